* e9prom.asm - where PROGE9 programs: EEPROM $B600-$B7FF on both parts,
* EPROM $D000-$FFFF on the 711E9 only.
*
* The two parts run the same talker; what their loaders leave in Y tells
* them apart: $D000 on the 711E9 (its EPROM, for the boot ROM's own PROGRAM
* routine), $0100 on the A1. Were Y ever otherwise on a 711E9, its EPROM
* bytes would be left alone and come back wrong in the echo: a refused load,
* never a write where the A1 has nothing.

* prepare: lets the EEPROM be written (bootstrap mode allows it any time)
* and keeps Y as the loader left it.
prepare clr  BPROT
        sty  handy
        rts

* program: A into the cell at X if it lies in the EEPROM, or in the EPROM
* of a 711E9. B lost.
program cpx  #EESTART
        blo  outside
        cpx  #EEEND
        blo  eeprom
        cpx  #EPSTART
        blo  outside
        ldab handy
        cmpb #E9_HANDY/256  Y at the 711E9 loader's hand-over
        beq  eprom
outside rts
* Y as the loader left it (loaded as 0).
handy   fdb  0
