* blink.asm - toggles port A bit 6 (PA6) about twice a second and serves the
* COP watchdog while it waits, so that it also runs with the COP on.
* Runs from the 711E9's EPROM at D000; the reset vector points at start.
regs    equ $1000           register block after reset
porta   equ $00             port A data, as an offset into the block
coprst  equ $3A             COP reset: $55 then $AA restarts the watchdog
ramtop  equ $01FF

        org $D000
start   lds #ramtop         stack at the top of RAM
        ldx #regs
loop    ldaa porta,x
        eora #$40           flip PA6
        staa porta,x
        bsr delay
        bra loop

* delay: about 250 ms at E = 2 MHz (outer 250 x inner 1 ms), serving the
* COP every millisecond (its shortest time-out is 16 ms)
delay   ldab #250
outer   ldaa #$55
        staa coprst,x
        ldaa #$AA
        staa coprst,x
        ldy #285            285 x 7 cycles = about 1 ms
inner   dey
        bne inner
        decb
        bne outer
        rts

        org $FFFE
        fdb start           reset vector
