* Pseudo-operations: bytes and the address column of each line.
        org $0100        = @0100
buf     rmb 10           = @0100
        fcb 1,2,3        = 01 02 03 @010a
        fcb 1, 2         = 01 02
        fcb 1 ,2         = 01
        fcb 256          = 00 ~ Value truncated
        fcb <256         = 00
        fcb -1           = ff
        fcb              = 00
        fdb $1234,5      = 12 34 00 05
        fcc /ABC/        = 41 42 43
        fcc 'it'         = 69 74
        fcc "a b"        = 61 20 62
        zmb 3            = 00 00 00
        bsz 0            = @0123
        fill $FF,4       = ff ff ff ff
        fill $1234, 2    = 34 34
five    equ 5            = @0005
        fcb five         = 05
        fcc /twenty characters!!!/ = 74 77 65 6e 74 79 20 63 68 61 72 61 63 74 65 72 73 21 21 21
        opt contc        = @-
        ldaa #1          = 86 01 [2]
        opt noc
        opt c
        end              = @-
        nop              = 01 [2]
        nam whatever
        ttl a title
        spc
        nop              * a comment running past the end of the line: what lies beyond it ----------------------------------- clra and so on = 01 ~ Line too long
        fcb later        = 07
later   equ 7
