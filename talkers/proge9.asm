* proge9.asm - the part facts for PROGE9: MC68HC11A1 and MC68HC711E9.
*
* EEPROM $B600-$B7FF on both; EPROM $D000-$FFFF on the 711E9 only (on the
* A1 nothing answers there and the read-back shows it). The 711E9's EPROM
* needs 12 V on XIRQ/VPPE. The values come from the parts' equates, listed
* before this file; the two parts agree on the ones both use.
REGS    equ E9_REGS         register block after reset
RAMBASE equ E9_RAM          the loader jumps here
ROOM    equ A1_RAMSIZE      the A1 loads exactly 256 bytes
PROGREG equ REG_PPROG       PPROG: EEPROM and EPROM share it
PROGON  equ E9_EPPROG       EEPGM / EPGM: programming voltage on
BPROT   equ REGS+REG_BPROT  block protect (E series; reserved on the A1)
EESTART equ E9_EESTART      EEPROM
EEEND   equ E9_EELAST+1     one past the EEPROM
EPSTART equ E9_EPSTART      EPROM, up to $FFFF (711E9)
EPLATCH equ E9_EPLATCH      PPROG ELAT: EPROM latch
EPTIME  equ E9_EPCYCLES     2 ms at E = 2 MHz
