* proge2.asm - the part facts for PROGE2: MC68HC811A2 and MC68HC811E2.
*
* EEPROM $F800-$FFFF, where CONFIG puts it as shipped (erased).
REGS    equ $1000           register block after reset
RAMBASE equ $0000           the loader jumps here
ROOM    equ 256             the loader loads exactly 256 bytes
PROGREG equ $3B             PPROG
PROGON  equ $01             EEPGM: programming voltage on
BPROT   equ REGS+$35          block protect
EESTART equ $F800           EEPROM, up to $FFFF
