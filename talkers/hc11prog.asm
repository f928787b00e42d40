* hc11prog.asm - hc11prog's talker: the block protocol on the SCI.
*
* The bootstrap loader stores it from the first RAM byte at 1200 baud and
* jumps to it. It waits until the loader's last echo has left, sets 9600
* baud and serves frames (hc11prog/protocol.h has the full description):
*
*   request  cmd addrHi addrLo len sum       sum: the five bytes add to 0
*   reply    code addrHi addrLo len data... sum
*
*   cmd $A1 PING  reply $E1 from the id table: version, REGS, RAMBASE, ROOM
*   cmd $A2 READ  reply $E2 with len bytes from addr (len 0: none)
*   $A3-$A6       reserved (WRITE, ERASE, BAUD, RUN): reply $E7, refused
*   bad sum       reply $E5 (NAK) with the request's address, no data
* A byte that is not a command code while a frame is awaited is skipped,
* so the host resynchronises by sending a few $00 bytes.
*
* From the part's equates (listed before this file): REGS, RAMBASE, ROOM.
* Interrupts stay masked as the loader left them. The COP is served while
* the talker waits, in case CONFIG has it on.

VERSION equ 1
CPING   equ $A1
CREAD   equ $A2
CLAST   equ $A6             the last code a request may carry
RPING   equ $E1
RREAD   equ $E2
RNAK    equ $E5
RREFUSE equ $E7

BAUD    equ REGS+REG_BAUD   SCI rate
SCCR2   equ REGS+REG_SCCR2  SCI control 2: TE, RE
SCSR    equ REGS+REG_SCSR   SCI status
SCDR    equ REGS+REG_SCDR   SCI data
COPRST  equ REGS+REG_COPRST COP reset: $55 then $AA

* The variables at the top of the room, the stack below them. A request's
* five bytes are stored in order from cmd; the reply reuses them.
TOP     equ RAMBASE+ROOM    one past the last byte the talker may use
chk     equ TOP-1           the request's checksum, then the reply's running sum
len     equ TOP-2           the frame's length
addr    equ TOP-4           the frame's address (2 bytes)
cmd     equ TOP-5           the request's code, then the reply's
cnt     equ TOP-6           bytes still to send in a block
STACK   equ 7               deepest use: block 2, putc 2, cop 2 = 6, and 1 to spare
stktop  equ cnt-1           the first byte a push writes
stkbot  equ cnt-STACK       the lowest stack byte: the code ends below it

        org RAMBASE
start   lds  #stktop
waittc  bsr  cop            the loader's echo of its last byte leaves first
        ldab SCSR
        bitb #TC
        beq  waittc
        ldd  #$3000         BAUD = $30: 9615 baud from an 8 MHz crystal;
        std  BAUD           SCCR1 = 0 (the next register)
        ldab #TE+RE
        stab SCCR2
frame   lds  #stktop
idle    bsr  getc
        cmpa #CPING
        blo  idle           not a command: skipped
        cmpa #CLAST
        bhi  idle
        ldx  #cmd
        staa 0,x
        staa cnt            the running sum of the request
rx      inx                 address high, low, length, checksum
        bsr  getc
        staa 0,x
        adda cnt
        staa cnt
        cpx  #chk
        bne  rx
        tsta                the five bytes must add up to 0
        bne  nak            a damaged request: NAK, nothing done
        ldaa cmd
        cmpa #CREAD
        beq  read
        cmpa #CPING
        beq  ping
        ldaa #RREFUSE       not built into this talker
        bra  empty
nak     ldaa #RNAK
empty   clr  len
        bra  reply
ping    ldx  #ident         the id table
        stx  addr
        ldaa #IDLEN
        staa len
        ldaa #RPING
        bra  reply

* putc: sends A as soon as the transmitter takes it. B lost.
putc    bsr  cop
        ldab SCSR
        bitb #TDRE
        beq  putc
        staa SCDR
        rts

* getc: waits for a byte; A = the byte. B lost.
getc    bsr  cop
        ldab SCSR
        bitb #RDRF
        beq  getc
        ldaa SCDR
        rts

* cop: the COP service pair, harmless while the COP is off. B lost.
cop     ldab #$55
        stab >COPRST
        comb
        stab >COPRST
        rts

* block: sends A bytes from X (none when A = 0), adding each to chk.
* X ends past the last byte; A, B lost.
block   staa cnt
        beq  bdone
bloop   ldaa 0,x
        psha
        adda chk
        staa chk
        pula
        bsr  putc
        inx
        dec  cnt
        bne  bloop
bdone   rts

read    ldaa #RREAD
* reply: A = the code; sends it, the address, the length, len bytes from
* the address and the checksum, then waits for the next frame.
reply   staa cmd
        clr  chk
        ldx  #cmd
        ldaa #4
        bsr  block
        ldx  addr
        ldaa len
        bsr  block
        ldaa chk
        nega
        bsr  putc
        jmp  frame

* The id table PING answers with.
ident   fcb  VERSION
        fdb  REGS
        fdb  RAMBASE
        fdb  ROOM
IDLEN   equ  7
