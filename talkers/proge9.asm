* proge9.asm - the part facts for PROGE9: MC68HC11A1 and MC68HC711E9.
*
* EEPROM $B600-$B7FF on both; EPROM $D000-$FFFF on the 711E9 only (on the
* A1 nothing answers there and the read-back shows it). The 711E9's EPROM
* needs 12 V on XIRQ/VPPE.
REGS    equ $1000           register block after reset
RAMBASE equ $0000           the loader jumps here
ROOM    equ 256             the A1 loads exactly 256 bytes
PROGREG equ $3B             PPROG: EEPROM and EPROM share it
PROGON  equ $01             EEPGM / EPGM: programming voltage on
BPROT   equ REGS+$35          block protect (E series; reserved on the A1)
EESTART equ $B600           EEPROM
EEEND   equ $B800           one past the EEPROM
EPSTART equ $D000           EPROM, up to $FFFF (711E9)
EPLATCH equ $20             PPROG ELAT: EPROM latch
EPTIME  equ 4000            2 ms at E = 2 MHz
