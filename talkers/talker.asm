* talker.asm - the talker every part runs: serial line, records, read-back
* echo and the hand-over to the programmed code.
*
* The bootstrap loader stores it from the first RAM byte at 1200 baud and
* jumps to it. It then serves the programmer at 9600 baud:
*   N                       record count, echoed
*   per record              address high, address low, length L, each
*                           echoed at once, then L-3 data bytes (none if
*                           L <= 3: L counts the address and the checksum,
*                           which is not sent)
*   per data byte           the cell is programmed unless it already holds
*                           the byte, then read back; the echo is what it
*                           holds, so a byte that did not take comes back
*                           different
* After the last record it waits until the last echo has left and jumps
* through $FFFE when this load wrote both bytes there (held or programmed),
* else to the first record's address. N = 0 starts the talker over.
*
* From the part's equates (listed before this file, after the parts' own):
*   REGS     register block           RAMBASE  first RAM byte, the entry
*   ROOM     bytes the talker may use, stack included
*   PROGREG  programming register (offset into the block)
*   PROGON   its programming-voltage bit
* From the part's routines (listed after this file):
*   prepare  runs once before the first record
*   program  programs A into the cell at X if the cell lies in the part's
*            PROM, else leaves it alone; A, B lost, X kept
*
* X holds the cell throughout; the registers are addressed by their full
* address (direct where the block is at $0000). Interrupts stay masked as
* the loader left them (I and X set), so 12 V on XIRQ/VPPE does no harm.

* Registers (the same offsets on every part served; the REG_ offsets and
* the SCSR bits TDRE, TC, RDRF come from the parts' equates)
BAUD    equ REGS+REG_BAUD   SCI rate
SCCR1   equ REGS+REG_SCCR1  SCI control 1: 8 data bits, no wake-up
SCCR2   equ REGS+REG_SCCR2  SCI control 2: TE, RE
SCSR    equ REGS+REG_SCSR   SCI status
SCDR    equ REGS+REG_SCDR   SCI data
COPRST  equ REGS+REG_COPRST COP reset: $55 then $AA
PPROG   equ REGS+PROGREG    programming register

* RAM at the top of the talker's room: the variables, and the stack below.
TOP     equ RAMBASE+ROOM    one past the last byte the talker may use
first   equ TOP-2           the first record's address (2 bytes)
count   equ TOP-3           records still to come
left    equ TOP-4           data bytes still to come in this record
STACK   equ 12              deepest use: program 2, psha 1, eeburn 2,
*                           pshx 2, cop 2 = 9 bytes, and 3 to spare
stktop  equ left-1          the first byte a push writes
stkbot  equ left-STACK      the lowest stack byte: the code ends below it

* One pass of hold's loop in E cycles (E = 2 MHz: 2000 cycles a millisecond):
* bsr 6 + cop 17 + dex 3 + bne 3.
HOLDPASS equ 29

        org RAMBASE
start   lds  #stktop
        bsr  waittc         the loader's echo of its last byte has left
        ldd  #$3000         BAUD = $30: 9615 baud from an 8 MHz crystal;
        std  BAUD           SCCR1 = 0 (the next register)
        ldab #TE+RE         SCCR2: transmitter and receiver on
        stab SCCR2
        jsr  prepare
        bsr  getech         N
        staa count
        beq  start
        bsr  getadr
        stx  first
        bra  body
record  bsr  getadr
body    bsr  getech         L
        suba #3             data bytes: L less the address and checksum
        bls  next
        staa left
data    bsr  getc
        cmpa 0,x
        beq  held           the cell already holds it
        jsr  program
held    ldaa 0,x            read back: the echo is what the cell holds
        bsr  putc
        cpx  #$FFFE
        blo  notvec
        clr  vflags+2,x     X = $FFFE or $FFFF: the address wraps round to
*                           vflags or vflags+1
notvec  inx
        dec  left
        bne  data
next    dec  count
        bne  record
        bsr  waittc         the last echo has left
        ldx  $FFFE
        ldd  vflags
        beq  go             both vector bytes written: the reset vector
        ldx  first          else the first record
go      jmp  0,x
* Loaded as $FF $FF; the first goes 0 when a record of this load carries
* $FFFE, the second when one carries $FFFF.
vflags  fdb  $FFFF

* waittc: waits until the transmitter has sent everything. B lost.
waittc  bsr  cop
        ldab SCSR
        bitb #TC
        beq  waittc
        rts

* getadr: address high and low, each echoed; X = the address. A, B lost.
getadr  bsr  getech
        psha
        bsr  getech
        tab
        pula
        xgdx
        rts

* getech: the next byte from the line, echoed at once; A = the byte.
getech  bsr  getc
* putc: sends A as soon as the transmitter takes it. B lost.
putc    bsr  cop
        ldab SCSR
        bitb #TDRE
        beq  putc
        staa SCDR           SCSR read with TDRE set, then SCDR written
        rts

* getc: waits for a byte; A = the byte. B lost.
getc    bsr  cop
        ldab SCSR
        bitb #RDRF
        beq  getc
        ldaa SCDR           SCSR read with RDRF set, then SCDR read
        rts

* cop: the COP service pair, harmless while the COP is off. B lost.
* Extended stores on every part, so it always takes 17 E cycles:
* ldab 2, stab 4, comb 2, stab 4, rts 5.
cop     ldab #$55
        stab >COPRST
        comb                $AA
        stab >COPRST
        rts

* latch: PPROG = B (latch bits), A written to the cell at X, then
* B | PROGON turns the programming voltage on. B lost.
latch   stab PPROG
        staa 0,x
        orab #PROGON
        stab PPROG
        rts

* hold: keeps the voltage on for D passes of HOLDPASS E cycles, then clears
* PPROG. A, B lost, X kept.
hold    pshx
        xgdx                X = passes
hpass   bsr  cop
        dex
        bne  hpass
        clr  PPROG          voltage off, latch released
        pulx
        rts
