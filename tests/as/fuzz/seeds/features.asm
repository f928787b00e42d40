* Seed source for the fuzzer: every kind of line the assembler knows.
        opt     l
        opt     c
        nam     seed
        ttl     features
regs    equ     $1000
porta   equ     regs+0
count   equ     %1010
mask    equ     @17
        org     $F800
start:  lds     #$00FF
        ldx     #regs
        ldaa    #'A
        staa    porta
        ldab    <count
        ldd     >later
        ldy     0,x
        cpd     2,y
        bset    4,x #$01
        bclr    $10 mask
loop    brset   0,y $80 loop
        brclr   $20 #1 done
        inc     porta
        dec     5,y
        jsr     sub
        bne     loop
        bra     *
sub     pshx
        pulx
        rts
done    swi
table   fcb     1,2,3,-1,256,<256
        fdb     $1234,5,table
        fcc     /text/
        fcc     'it'
        rmb     4
        zmb     3
        bsz     0
        fill    $FF,4
later   equ     2+3*4-10/2%7&$FF|1^2
        page
        spc
        opt     s
        opt     cre
        end
