* hc11p.asm - the part facts for HC11P, hc11prog's talker on the parts whose
* registers are at $1000 and whose RAM starts at $0000: A1, A2, E2 and E9.
* It keeps to 256 bytes, the smallest of their RAMs, so one file serves all
* four (the E9's loader ends its download on an idle line).
REGS    equ E2_REGS
RAMBASE equ E2_RAM          the loader jumps here
ROOM    equ E2_RAMSIZE
