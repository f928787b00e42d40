* sci_echo.asm - echoes every byte received on the SCI at 9600 baud,
* printing a greeting first. Loads into RAM at 0000 through the
* bootstrap loader (the first instruction must be at 0000).
baud    equ $2B
sccr2   equ $2D
scsr    equ $2E
scdr    equ $2F
tdre    equ $80
rdrf    equ $20

        org $0000
start   ldx #$1000
        ldaa #$30           9600 baud with an 8 MHz crystal
        staa baud,x
        ldaa #$0C           transmitter and receiver on
        staa sccr2,x
        ldy #hello
greet   ldaa 0,y
        beq echo
        bsr send
        iny
        bra greet
echo    brclr scsr,x rdrf echo
        ldaa scdr,x
        bsr send
        bra echo

send    brclr scsr,x tdre send
        staa scdr,x
        rts

hello   fcc /Echo ready/
        fcb 13,10,0
