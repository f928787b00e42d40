* proge2.asm - the part facts for PROGE2: MC68HC811A2 and MC68HC811E2.
*
* EEPROM $F800-$FFFF, where CONFIG puts it as shipped (erased). The values
* come from the parts' equates, listed before this file; the two parts agree
* on them.
REGS    equ E2_REGS         register block after reset
RAMBASE equ E2_RAM          the loader jumps here
ROOM    equ E2_RAMSIZE      the loader loads exactly 256 bytes
PROGREG equ REG_PPROG       PPROG
PROGON  equ EEPGM           programming voltage on
BPROT   equ REGS+REG_BPROT  block protect
EESTART equ E2_EESTART      EEPROM, up to $FFFF
