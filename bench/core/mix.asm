* Instruction mix for the core benchmark (bench/core/run.sh): one endless
* loop in RAM over loads and stores in every addressing mode, 8- and 16-bit
* arithmetic, shifts and rotates, bit operations, the stack, a subroutine
* call, MUL and IDIV, and taken and untaken branches. Entry at $0100.
buf     equ     $0000
work    equ     $0040
count   equ     $0042
        org     $0100
start   lds     #$01ff
        ldx     #buf
        ldy     #buf+16
        clr     count
loop    ldaa    0,x
        adda    1,x
        staa    2,x
        ldab    #$13
        mul
        std     work
        ldd     work
        addd    #$0101
        subd    4,y
        std     6,y
        inc     buf+8
        ldaa    buf+8
        lsra
        rora
        asl     9,x
        rol     10,y
        bset    11,x $81
        bclr    11,x $01
        brset   11,x $80 set
        nop
set     brclr   12,y $ff clear
        nop
clear   pshx
        pshy
        jsr     sub
        puly
        pulx
        ldaa    buf+8
        anda    #$0f
        oraa    #$20
        eora    #$05
        cmpa    #$25
        bls     low
        inca
low     tab
        aba
        sba
        ldd     #1000
        ldx     #7
        idiv
        cpx     #142
        bne     stuck
        ldx     #buf
        ldab    count
        incb
        stab    count
        cmpb    #$40
        bhs     wrap
        bra     loop
wrap    clr     count
        jmp     loop
sub     ldab    3,x
        stab    3,y
        tsx
        ldx     #buf
        rts
stuck   wai
