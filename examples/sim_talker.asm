* sim_talker.asm - NOT FIRMWARE. A stand-in talker for the SIMULATED part only.
*
* The simulated HC11 (hc11sim) takes any bootstrap download that is not a
* jump back into its loader as "the talker" and then plays the talker's part
* itself: it echoes and programs the records it is sent. This program only
* marks the download; it cannot program a PROM. A real part needs a real
* talker. Loaded into a real part it just loops at its first instruction.
        org $0000
here    bra here            a real part stops here, harmlessly
        fcc /hc11sim talker stand-in - not firmware/
