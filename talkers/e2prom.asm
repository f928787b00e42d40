* e2prom.asm - where PROGE2 programs: EEPROM $F800-$FFFF.

* prepare: lets the EEPROM be written (bootstrap mode allows it any time).
prepare clr  BPROT
        rts

* program: A into the cell at X if it lies in the EEPROM.
program cpx  #EESTART
        bhs  eeprom
        rts
