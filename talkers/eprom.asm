* eprom.asm - programs one EPROM byte: latch, voltage on for EPTIME E cycles,
* off. The byte only clears bits; a 0 that should be 1 stays 0 and the
* read-back shows it. Needs the programming voltage on the part's VPP pin.
*
* From the part's equates: EPLATCH (the latch bit of PROGREG) and EPTIME.

EPPASS  equ EPTIME/HOLDPASS+1  at least EPTIME cycles (4000: 138 passes, 4002)

* eprom: A into the EPROM cell at X. A, B lost, X kept.
eprom   ldab #EPLATCH
        bsr  latch
        ldd  #EPPASS
        bra  hold
