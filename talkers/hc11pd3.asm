* hc11pd3.asm - the part facts for HC11PD3, hc11prog's talker on the
* MC68HC711D3: RAM $0040-$00FF, registers where parts/ puts them.
REGS    equ D3_REGS
RAMBASE equ D3_RAM          the loader jumps here
ROOM    equ D3_RAMSIZE
