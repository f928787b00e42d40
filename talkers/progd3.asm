* progd3.asm - the part facts for PROGD3: MC68HC711D3.
*
* EPROM $F000-$FFFF, 12 V on XIRQ/VPP. Its register block, the loader's jump
* target and the EPROM programming register, bits and time are not confirmed
* (parts/unconfirmed.h); they come from the parts' equates, listed before
* this file.
REGS    equ D3_REGS
RAMBASE equ D3_RAM          the loader jumps here
ROOM    equ D3_RAMSIZE      RAM $0040-$00FF
PROGREG equ D3_EPREG
PROGON  equ D3_EPPROG
EPLATCH equ D3_EPLATCH
EPTIME  equ D3_EPCYCLES
EPSTART equ D3_EPSTART      EPROM, up to $FFFF
