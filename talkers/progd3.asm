* progd3.asm - the part facts for PROGD3: MC68HC711D3.
*
* EPROM $F000-$FFFF, 12 V on XIRQ/VPP. Its register block, the loader's jump
* target and the EPROM programming register, bits and time are not confirmed:
* they come from the equates generated from the simulator's list of them,
* listed before this file.
REGS    equ kD3RegisterBase
RAMBASE equ kD3DownloadStart  the loader jumps here
ROOM    equ 192             RAM $0040-$00FF
PROGREG equ kD3EpromControlOffset
PROGON  equ kD3EpromProgramBit
EPLATCH equ kD3EpromLatchBit
EPTIME  equ kD3EpromPulseCycles
EPSTART equ $F000           EPROM, up to $FFFF
