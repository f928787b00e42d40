 ldaa #1
 bra *
lab nop
 after end of file
