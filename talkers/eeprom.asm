* eeprom.asm - programs one EEPROM byte (A and E series, registers at REGS).
*
* Programming only clears bits; a byte erase (to $FF) comes first when a bit
* of the new byte must go from 0 to 1. Both steps hold the voltage 10 ms.

* PPROG's BYTE (one byte), ERASE (erase instead of program), EELAT (EEPROM
* latch) and EECYCLES (the pulse) come from the parts' equates.
EEPASS  equ EECYCLES/HOLDPASS+1  10 ms = 20000 E cycles: 690 passes, 20010 cycles

* eeprom: A into the EEPROM cell at X. A, B lost, X kept.
eeprom  tab
        andb 0,x            the 1s the cell still has of the new byte
        cba
        beq  eewrite        no bit has to go from 0 to 1
        psha
        ldab #BYTE+ERASE+EELAT  $16, then $17 with the voltage on
        bsr  eeburn
        pula
eewrite ldab #EELAT         $02, then $03 with the voltage on
eeburn  bsr  latch
        ldd  #EEPASS
        bra  hold
