* e9prom.asm - where PROGE9 programs: EEPROM $B600-$B7FF, EPROM $D000-$FFFF.

* prepare: lets the EEPROM be written (bootstrap mode allows it any time).
prepare clr  BPROT
        rts

* program: A into the cell at X if it lies in the EEPROM or the EPROM.
program cpx  #EESTART
        blo  outside
        cpx  #EEEND
        blo  eeprom
        cpx  #EPSTART
        bhs  eprom
outside rts
