* d3prom.asm - where PROGD3 programs: EPROM $F000-$FFFF.

* prepare: nothing to unlock.
prepare rts

* program: A into the cell at X if it lies in the EPROM.
program cpx  #EPSTART
        bhs  eprom
        rts
