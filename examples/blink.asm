* blink.asm - toggles port A bit 6 (PA6) about twice a second.
* Runs from the 711E9's EPROM at D000; the reset vector points at start.
regs    equ $1000           register block after reset
porta   equ $00             port A data, as an offset into the block
config  equ $3F
ramtop  equ $01FF

        org $D000
start   lds #ramtop         stack at the top of RAM
        ldx #regs
loop    ldaa porta,x
        eora #$40           flip PA6
        staa porta,x
        bsr delay
        bra loop

* delay: about 250 ms at E = 2 MHz (outer 250 x inner 1 ms)
delay   ldab #250
outer   ldy #285            285 x 7 cycles = about 1 ms
inner   dey
        bne inner
        decb
        bne outer
        rts

        org $FFFE
        fdb start           reset vector
