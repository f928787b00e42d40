* Expressions: bases, character constants, operators left to right.
        org $0100
        fdb $1F          = 00 1f
        fdb $1f          = 00 1f
        fdb 31           = 00 1f
        fdb %1010        = 00 0a
        fdb @17          = 00 0f
        fdb 'A           = 00 41
        fdb 'A'          = 00 41
        fdb '            = 00 20
        fdb 2+3*4        = 00 14
        fdb 10-2-3       = 00 05
        fdb -2*3         = ff fa
        fdb 4--2         = 00 06
        fdb --5          = ff fb
        fdb 65535        = ff ff
        fdb -1           = ff ff
        fdb 70000        = 11 70
        fdb *+2          = 01 22
        fdb #$10         = 00 10
        fdb 12abc        = 00 0c
        fdb $            = 00 00
        fdb 7/2          = 00 03
        fdb -7/2         = ff fd
        fdb -7%2         = ff ff
        fdb 7%-2         = 00 01
        fdb $8000/-1     = 80 00
        fdb $8000%-1     = 00 00
        fdb 6&3|8^1      = 00 0b
        fdb $ff00&$0ff0  = 0f 00
        fdb 300*300      = 5f 90
        fdb ahead-back   = 00 06
back    fdb ahead+1      = 01 43 @013c
        fdb *            = 01 3e
        fdb ahead        = 01 42
ahead   fdb .dot_name$1  = 12 34
.dot_name$1 equ $1234
* Names are kept whole: these differ only after their 15th character.
a_very_long_label_one equ 1
a_very_long_label_two equ 2
        fcb a_very_long_label_one,a_very_long_label_two = 01 02
