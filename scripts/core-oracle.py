#!/usr/bin/env python3
"""Random HC11 instruction streams traced by MAME: the reference the core's
replay test (tests/sim/core_oracle_test.cpp) compares against.

For each seed this writes a program into the 32 KB ROM of MAME's `mw4pole`
machine (an MC68HC11E1: RAM $0000-$01FF, ROM $8000-$FFFF), loads seeded random
bytes into RAM, runs it under MAME's debugger with a trace of the registers,
flags and cycle counter before every instruction, and reads RAM back once the
program's last instruction (WAI) has stacked its frame. The result is one text
file per seed holding everything the replay needs: ROM bytes, RAM before and
after, and the trace.

Layout the streams keep to, so that every run is safe and repeatable:
  $0000-$00DF  data (direct, extended and indexed operands)
  $00E0-$00FF  small subroutines in RAM for JSR direct (never written)
  $0100-$017F  data (extended and indexed operands)
  $0180-$01FF  stack (touched only by stack instructions)
  $8000-       the stream; $E000 the SWI handler; $E800 a catch-all for any
               other vector (reaching it fails the run); $FFC0-$FFFF vectors.

Opcodes that are never generated: TEST ($00; a test-mode instruction, in the
normal modes an illegal opcode, on which MAME stops). WAI runs once, as the
last instruction of every stream, since nothing here raises an interrupt to
end it: its stacked frame is checked, its cycle count cannot be. STOP runs
only with S set, where it is a two-cycle no-op; with S clear the part would
stop for good. The register block ($1000-$103F) and the on-chip devices are
never touched.
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

RAM_SIZE = 0x200
ROM_BASE = 0x8000
LOAD = 0x8000
MAIN_LIMIT = 0xB600          # the E1's EEPROM window starts here
SWI_HANDLER = 0xE000
CATCH_ALL = 0xE800
DATA_REGIONS = [(0x0000, 0x00DF), (0x0100, 0x017F)]
RAM_CODE = (0x00E0, 0x00FF)
STACK = (0x0180, 0x01FF)

# ---------------------------------------------------------------- opcode table
# (code bytes, mnemonic, mode, cycles in the reference manual)
OPS = []


def op(code, mn, mode, cyc):
    OPS.append((tuple(code), mn, mode, cyc))


for c, mn, cyc in [
        (0x01, "NOP", 2), (0x02, "IDIV", 41), (0x03, "FDIV", 41), (0x04, "LSRD", 3),
        (0x05, "ASLD", 3), (0x06, "TAP", 2), (0x07, "TPA", 2), (0x08, "INX", 3),
        (0x09, "DEX", 3), (0x0A, "CLV", 2), (0x0B, "SEV", 2), (0x0C, "CLC", 2),
        (0x0D, "SEC", 2), (0x0E, "CLI", 2), (0x0F, "SEI", 2), (0x10, "SBA", 2),
        (0x11, "CBA", 2), (0x16, "TAB", 2), (0x17, "TBA", 2), (0x19, "DAA", 2),
        (0x1B, "ABA", 2), (0x30, "TSX", 3), (0x31, "INS", 3), (0x32, "PULA", 4),
        (0x33, "PULB", 4), (0x34, "DES", 3), (0x35, "TXS", 3), (0x36, "PSHA", 3),
        (0x37, "PSHB", 3), (0x38, "PULX", 5), (0x39, "RTS", 5), (0x3A, "ABX", 3),
        (0x3B, "RTI", 12), (0x3C, "PSHX", 4), (0x3D, "MUL", 10), (0x3E, "WAI", 14),
        (0x3F, "SWI", 14), (0x8F, "XGDX", 3), (0xCF, "STOP", 2)]:
    op([c], mn, "inh", cyc)
for c, mn, cyc in [(0x08, "INY", 4), (0x09, "DEY", 4), (0x30, "TSY", 4), (0x35, "TYS", 4),
                   (0x38, "PULY", 6), (0x3A, "ABY", 4), (0x3C, "PSHY", 5), (0x8F, "XGDY", 4)]:
    op([0x18, c], mn, "inh", cyc)
for i, mn in enumerate(["NEG", None, None, "COM", "LSR", None, "ROR", "ASR",
                        "ASL", "ROL", "DEC", None, "INC", "TST", None, "CLR"]):
    if mn:
        op([0x40 + i], mn + "A", "inh", 2)
        op([0x50 + i], mn + "B", "inh", 2)
        op([0x60 + i], mn, "ix", 6)
        op([0x70 + i], mn, "ext", 6)
        op([0x18, 0x60 + i], mn, "iy", 7)
op([0x6E], "JMP", "ix", 3)
op([0x7E], "JMP", "ext", 3)
op([0x18, 0x6E], "JMP", "iy", 4)
for i, mn in enumerate(["BRA", "BRN", "BHI", "BLS", "BCC", "BCS", "BNE", "BEQ",
                        "BVC", "BVS", "BPL", "BMI", "BGE", "BLT", "BGT", "BLE"]):
    op([0x20 + i], mn, "rel", 3)
op([0x8D], "BSR", "rel", 6)
op([0x12], "BRSET", "brd", 6)
op([0x13], "BRCLR", "brd", 6)
op([0x14], "BSET", "bitd", 6)
op([0x15], "BCLR", "bitd", 6)
op([0x1C], "BSET", "bitx", 7)
op([0x1D], "BCLR", "bitx", 7)
op([0x1E], "BRSET", "brx", 7)
op([0x1F], "BRCLR", "brx", 7)
op([0x18, 0x1C], "BSET", "bity", 8)
op([0x18, 0x1D], "BCLR", "bity", 8)
op([0x18, 0x1E], "BRSET", "bry", 8)
op([0x18, 0x1F], "BRCLR", "bry", 8)
# Accumulator A column ($80-$BF) and B column ($C0-$FF); cycles imm, dir, ind X, ext, ind Y.
BYTE_CYC = (2, 3, 4, 4, 5)
WORD_CYC = (4, 5, 6, 6, 7)
for i, mn in enumerate(["SUBA", "CMPA", "SBCA", "SUBD", "ANDA", "BITA", "LDAA", "STAA",
                        "EORA", "ADCA", "ORAA", "ADDA"]):
    cyc = WORD_CYC if mn == "SUBD" else BYTE_CYC
    if mn != "STAA":
        op([0x80 + i], mn, "imm16" if mn == "SUBD" else "imm8", cyc[0])
    op([0x90 + i], mn, "dir", cyc[1])
    op([0xA0 + i], mn, "ix", cyc[2])
    op([0xB0 + i], mn, "ext", cyc[3])
    op([0x18, 0xA0 + i], mn, "iy", cyc[4])
for i, mn in enumerate(["SUBB", "CMPB", "SBCB", "ADDD", "ANDB", "BITB", "LDAB", "STAB",
                        "EORB", "ADCB", "ORAB", "ADDB"]):
    cyc = WORD_CYC if mn == "ADDD" else BYTE_CYC
    if mn != "STAB":
        op([0xC0 + i], mn, "imm16" if mn == "ADDD" else "imm8", cyc[0])
    op([0xD0 + i], mn, "dir", cyc[1])
    op([0xE0 + i], mn, "ix", cyc[2])
    op([0xF0 + i], mn, "ext", cyc[3])
    op([0x18, 0xE0 + i], mn, "iy", cyc[4])
# CPX, JSR, LDS, STS (A column $xC-$xF); LDD, STD, LDX, STX (B column).
for mn, codes, mode, cyc in [
        ("CPX", [[0x8C], [0x9C], [0xAC], [0xBC], [0xCD, 0xAC]], None, WORD_CYC),
        ("CPY", [[0x18, 0x8C], [0x18, 0x9C], [0x1A, 0xAC], [0x18, 0xBC], [0x18, 0xAC]], None, (5, 6, 7, 7, 7)),
        ("CPD", [[0x1A, 0x83], [0x1A, 0x93], [0x1A, 0xA3], [0x1A, 0xB3], [0xCD, 0xA3]], None, (5, 6, 7, 7, 7)),
        ("JSR", [None, [0x9D], [0xAD], [0xBD], [0x18, 0xAD]], None, (0, 5, 6, 6, 7)),
        ("LDS", [[0x8E], [0x9E], [0xAE], [0xBE], [0x18, 0xAE]], None, (3, 4, 5, 5, 6)),
        ("STS", [None, [0x9F], [0xAF], [0xBF], [0x18, 0xAF]], None, (0, 4, 5, 5, 6)),
        ("LDD", [[0xCC], [0xDC], [0xEC], [0xFC], [0x18, 0xEC]], None, (3, 4, 5, 5, 6)),
        ("STD", [None, [0xDD], [0xED], [0xFD], [0x18, 0xED]], None, (0, 4, 5, 5, 6)),
        ("LDX", [[0xCE], [0xDE], [0xEE], [0xFE], [0xCD, 0xEE]], None, (3, 4, 5, 5, 6)),
        ("STX", [None, [0xDF], [0xEF], [0xFF], [0xCD, 0xEF]], None, (0, 4, 5, 5, 6)),
        ("LDY", [[0x18, 0xCE], [0x18, 0xDE], [0x1A, 0xEE], [0x18, 0xFE], [0x18, 0xEE]], None, (4, 5, 6, 6, 6)),
        ("STY", [None, [0x18, 0xDF], [0x1A, 0xEF], [0x18, 0xFF], [0x18, 0xEF]], None, (0, 5, 6, 6, 6))]:
    for code, m, cy in zip(codes, ["imm16", "dir", "ix", "ext", "iy"], cyc):
        if code:
            op(code, mn, m, cy)

OPCODE = {o[0]: o for o in OPS}
assert len(OPCODE) == len(OPS), "duplicate opcode in the table"
EXCLUDED = {(0x00,): "TEST: test modes only; an illegal opcode in the normal modes"}


def decode(mem, pc):
    """Opcode key (prefix and opcode) of the instruction at pc."""
    b = mem(pc)
    if b in (0x18, 0x1A, 0xCD):
        return (b, mem(pc + 1))
    return (b,)


# Instructions that move X, Y or SP, or change the flow, and so are never
# placed where they may be skipped or inside a subroutine body.
X_CHANGERS = {"INX", "DEX", "ABX", "LDX", "PULX", "XGDX", "TSX", "IDIV", "FDIV"}
Y_CHANGERS = {"INY", "DEY", "ABY", "LDY", "PULY", "XGDY", "TSY"}
SP_CHANGERS = {"INS", "DES", "PSHA", "PSHB", "PSHX", "PSHY", "PULA", "PULB", "PULX", "PULY",
               "LDS", "TXS", "TYS"}
FLOW = {"JMP", "JSR", "BSR", "RTS", "RTI", "SWI", "WAI", "STOP", "BRSET", "BRCLR",
        "BRA", "BRN", "BHI", "BLS", "BCC", "BCS", "BNE", "BEQ", "BVC", "BVS", "BPL",
        "BMI", "BGE", "BLT", "BGT", "BLE"}
NEUTRAL = [o for o in OPS if o[1] not in X_CHANGERS | Y_CHANGERS | SP_CHANGERS | FLOW]
NEUTRAL_PLAIN = [o for o in NEUTRAL if o[2] not in ("ix", "iy", "bitx", "bity")]
RAM_SUB_OPS = [o for o in NEUTRAL if o[2] == "inh"]


def find(mn, mode):
    for o in OPS:
        if o[1] == mn and o[2] == mode:
            return o
    raise KeyError((mn, mode))


# ---------------------------------------------------------------- generator
class Stream:
    def __init__(self, seed, length):
        self.rng = random.Random(seed)
        self.seed = seed
        self.length = length
        self.rom = {}
        self.pc = LOAD
        self.x = self.y = self.sp = None     # (lo, hi) intervals, None when unknown
        self.ram = bytearray(self.rng.randrange(256) for _ in range(RAM_SIZE))
        self.ram_subs = []

    # -- emitting
    def put(self, data):
        for b in data:
            self.rom[self.pc] = b
            self.pc += 1

    def word(self, v):
        return [(v >> 8) & 0xFF, v & 0xFF]

    def emit(self, entry, operand=()):
        self.put(list(entry[0]) + list(operand))
        self.track(entry, operand)

    def emit_mn(self, mn, mode, operand=()):
        self.emit(find(mn, mode), operand)

    # -- what the stream knows about X, Y and SP
    def track(self, entry, operand):
        mn, mode = entry[1], entry[2]
        imm = (operand[0] << 8 | operand[1]) if mode == "imm16" else None
        shift = lambda r, lo, hi: None if r is None else (r[0] + lo, r[1] + hi)
        if mn in X_CHANGERS:
            self.x = {"INX": shift(self.x, 1, 1), "DEX": shift(self.x, -1, -1),
                      "ABX": shift(self.x, 0, 255)}.get(mn, (imm, imm) if imm is not None else None)
        if mn in Y_CHANGERS:
            self.y = {"INY": shift(self.y, 1, 1), "DEY": shift(self.y, -1, -1),
                      "ABY": shift(self.y, 0, 255)}.get(mn, (imm, imm) if imm is not None else None)
        if mn in SP_CHANGERS:
            delta = {"INS": 1, "DES": -1, "PSHA": -1, "PSHB": -1, "PSHX": -2, "PSHY": -2,
                     "PULA": 1, "PULB": 1, "PULX": 2, "PULY": 2}
            if mn in delta:
                self.sp = shift(self.sp, delta[mn], delta[mn])
            else:
                self.sp = (imm, imm) if imm is not None else None

    def stack_ok(self, below, above=0):
        """SP leaves room for `below` pushed bytes and `above` pulled ones."""
        return (self.sp is not None and self.sp[0] - below + 1 >= STACK[0] and
                self.sp[1] + above <= STACK[1] and self.sp[0] >= STACK[0] - 1 + below)

    def need_stack(self, below, above=0):
        if not self.stack_ok(below, above):
            self.emit_mn("LDS", "imm16", self.word(self.rng.randrange(0x01A0, 0x01F0)))

    # -- operands
    def data_address(self, lo_limit=0, hi_limit=0xFFFF, width=2):
        regions = [(max(a, lo_limit), min(b, hi_limit) - width + 1) for a, b in DATA_REGIONS]
        regions = [(a, b) for a, b in regions if a <= b]
        a, b = self.rng.choice(regions)
        return self.rng.randint(a, b)

    def index_offset(self, reg, width=2):
        """An offset that keeps reg+offset inside one data region, or None."""
        if reg is None:
            return None
        choices = []
        for a, b in DATA_REGIONS:
            lo, hi = max(0, a - reg[0]), min(255, b - width + 1 - reg[1])
            if lo <= hi:
                choices.append((lo, hi))
        if not choices:
            return None
        lo, hi = self.rng.choice(choices)
        return self.rng.randint(lo, hi)

    def fresh_index(self):
        a, b = self.rng.choice([(0x0000, 0x00C0), (0x0100, 0x0160)])
        return self.rng.randint(a, b)

    def operand(self, entry, fix=True):
        """Operand bytes for entry, emitting LDX/LDY first when fix allows; None if
        the operand cannot be made safe without such a fix."""
        code, mn, mode, _ = entry
        r = self.rng
        if mode == "inh":
            return []
        if mode == "imm8":
            return [r.randrange(256)]
        if mode == "imm16":
            return self.word(r.randrange(0x10000))
        if mode in ("dir", "bitd", "brd"):
            rest = [] if mode == "dir" else [self.mask()]
            return [self.data_address(hi_limit=0xFF)] + rest
        if mode == "ext":
            return self.word(self.data_address())
        if mode in ("ix", "iy", "bitx", "bity", "brx", "bry"):
            is_x = mode[-1] == "x"
            off = self.index_offset(self.x if is_x else self.y)
            if off is None:
                if not fix:
                    return None
                self.emit_mn("LDX" if is_x else "LDY", "imm16", self.word(self.fresh_index()))
                off = self.index_offset(self.x if is_x else self.y)
            rest = [] if mode in ("ix", "iy") else [self.mask()]
            return [off] + rest
        raise ValueError(mode)

    def mask(self):
        return self.rng.choice([0x00, 0xFF, 1 << self.rng.randrange(8)] + [self.rng.randrange(256)] * 5)

    # -- neutral instructions (no flow, X, Y and SP untouched)
    def neutral(self, plain=False):
        pool = NEUTRAL_PLAIN if plain else NEUTRAL
        while True:
            e = self.rng.choice(pool)
            if e[1] == "STOP":
                continue
            opnd = self.operand(e, fix=False)
            if opnd is not None:
                self.emit(e, opnd)
                return

    def skippable(self):
        """0-2 neutral instructions; returns their length for a forward branch."""
        start = self.pc
        for _ in range(self.rng.choice([0, 1, 1, 2])):
            self.neutral()
        return self.pc - start

    # -- patterns for the flow instructions
    def forward(self, entry, operand):
        """entry with operand and a one-byte displacement over what follows."""
        self.put(list(entry[0]) + list(operand) + [0])
        at = self.pc - 1
        n = self.skippable()
        self.rom[at] = n

    def inline_sub(self):
        """BRA over a subroutine of plain neutral instructions; its address."""
        self.put([0x20, 0])
        at = self.pc - 1
        sub = self.pc
        for _ in range(self.rng.randint(0, 3)):
            self.neutral(plain=True)
        self.put([0x39])                      # RTS
        self.rom[at] = self.pc - sub
        return sub

    def flow(self, entry):
        code, mn, mode, _ = entry
        r = self.rng
        if mode == "rel" and mn != "BSR":
            self.forward(entry, [])
        elif mode in ("brd", "brx", "bry"):
            self.forward(entry, self.operand(entry))
        elif mn == "JMP":
            if mode == "ext":
                self.put(list(code) + [0, 0])
                at = self.pc - 2
                self.skippable()
                self.rom[at], self.rom[at + 1] = self.word(self.pc)
            else:
                # LDX/LDY #target-offset; JMP offset,X — the target lies past the
                # skipped instructions, so the index is loaded with a known
                # placeholder and patched once the target is known.
                off = r.randrange(256)
                reg = "LDX" if mode == "ix" else "LDY"
                self.emit_mn(reg, "imm16", [0, 0])
                at = self.pc - 2
                self.put(list(code) + [off])
                self.skippable()
                self.rom[at], self.rom[at + 1] = self.word(self.pc - off)
                if mode == "ix":
                    self.x = (self.pc - off,) * 2
                else:
                    self.y = (self.pc - off,) * 2
        elif mn in ("BSR", "JSR") or mn == "RTS":
            if mn == "JSR" and mode == "dir":
                self.need_stack(2)
                self.put(list(code) + [r.choice(self.ram_subs)])
                return
            if mn == "RTS" and r.random() < 0.5:
                # RTS to an address pushed by hand.
                self.need_stack(2)
                self.emit_mn("LDX", "imm16", [0, 0])
                at = self.pc - 2
                self.emit_mn("PSHX", "inh")
                self.put([0x39])
                self.sp = (self.sp[0] + 2, self.sp[1] + 2)
                self.rom[at], self.rom[at + 1] = self.word(self.pc)
                self.x = (self.pc, self.pc)
                return
            sub = self.inline_sub()
            self.need_stack(2)
            if mn == "BSR":
                self.put([0x8D, (sub - (self.pc + 2)) & 0xFF])
            elif mode in ("ext",) or mn == "RTS":
                self.put([0xBD] + self.word(sub))
            else:
                off = r.randrange(256)
                self.emit_mn("LDX" if mode == "ix" else "LDY", "imm16", self.word(sub - off))
                self.put(list(code) + [off])
        elif mn == "SWI":
            self.need_stack(9)
            self.put(list(code))
        elif mn == "RTI":
            # A frame built by hand: CCR, B, A, X, Y, return address.
            self.need_stack(9)
            self.emit_mn("LDX", "imm16", [0, 0])
            at = self.pc - 2
            self.emit_mn("PSHX", "inh")
            self.emit_mn("LDY", "imm16", self.word(self.some_index()))
            self.emit_mn("PSHY", "inh")
            xv = self.some_index()
            self.emit_mn("LDX", "imm16", self.word(xv))
            self.emit_mn("PSHX", "inh")
            for reg in ("A", "B", "A"):
                self.emit_mn("LDA" + reg, "imm8", [r.randrange(256)])
                self.emit_mn("PSH" + reg, "inh")
            self.put([0x3B])
            self.sp = (self.sp[0] + 9, self.sp[1] + 9)
            self.rom[at], self.rom[at + 1] = self.word(self.pc)
            self.x = (xv, xv)
        elif mn == "STOP":
            # S set first: STOP is then a no-op.
            self.emit_mn("TPA", "inh")
            self.emit_mn("ORAA", "imm8", [0x80 | r.randrange(256)])
            self.emit_mn("TAP", "inh")
            self.put(list(code))
        else:
            raise ValueError(mn)

    def some_index(self):
        return self.fresh_index() if self.rng.random() < 0.7 else self.rng.randrange(0x10000)

    def randomize(self):
        """Fresh random A, B, X, Y, SP and flags."""
        r = self.rng
        self.emit_mn("LDS", "imm16", self.word(r.randrange(0x01A0, 0x01F0)))
        self.emit_mn("LDX", "imm16", self.word(self.some_index()))
        self.emit_mn("LDY", "imm16", self.word(self.some_index()))
        self.emit_mn("LDAA", "imm8", [r.randrange(256)])
        self.emit_mn("TAP", "inh")
        self.emit_mn("LDAA", "imm8", [r.randrange(256)])
        self.emit_mn("LDAB", "imm8", [r.randrange(256)])

    def edge_setup(self, mn):
        """Operand set-ups that reach the edge cases of a few instructions."""
        r = self.rng
        if mn in ("IDIV", "FDIV") and r.random() < 0.6:
            d = r.choice([0, 1, 0xFFFF, 0x8000, r.randrange(0x10000)])
            x = r.choice([0, 1, 0xFFFF, d, (d + 1) & 0xFFFF, r.randrange(0x10000), r.randrange(16)])
            self.emit_mn("LDD", "imm16", self.word(d))
            self.emit_mn("LDX", "imm16", self.word(x))
        elif mn == "DAA" and r.random() < 0.4:
            # Any A with any H and C, the cases outside the manual's table too.
            self.emit_mn("LDAA", "imm8", [r.randrange(256)])
            self.emit_mn("TAP", "inh")
            self.emit_mn("LDAA", "imm8", [r.randrange(256)])
        elif mn == "DAA" and r.random() < 0.7:
            bcd = lambda: r.randrange(10) << 4 | r.randrange(10)
            self.emit_mn("LDAA", "imm8", [bcd()])
            how = r.randrange(3)
            if how == 0:
                self.emit_mn("ADDA", "imm8", [bcd()])
            elif how == 1:
                self.emit_mn("ADCA", "imm8", [bcd()])
            else:
                self.emit_mn("LDAB", "imm8", [bcd()])
                self.emit_mn("ABA", "inh")

    def build(self):
        r = self.rng
        # Subroutines in RAM for JSR direct: inherent neutral instructions, RTS.
        a = RAM_CODE[0]
        while a < RAM_CODE[1] - 4:
            self.ram_subs.append(a)
            for _ in range(r.randint(0, 3)):
                e = r.choice(RAM_SUB_OPS)
                for b in e[0]:
                    self.ram[a] = b
                    a += 1
            self.ram[a] = 0x39
            a += 1
        while a <= RAM_CODE[1]:
            self.ram[a] = 0x01
            a += 1
        # The SWI handler: a few plain neutral instructions and RTI.
        self.pc = SWI_HANDLER
        for _ in range(r.randint(1, 3)):
            self.neutral(plain=True)
        self.put([0x3B])
        self.pc = CATCH_ALL
        self.put([0x3E])
        for v in range(0xFFC0, 0x10000, 2):
            self.rom[v], self.rom[v + 1] = self.word(CATCH_ALL)
        self.rom[0xFFF6], self.rom[0xFFF7] = self.word(SWI_HANDLER)
        self.rom[0xFFFE], self.rom[0xFFFF] = self.word(LOAD)
        # The stream: every documented opcode equally likely, but for the few
        # whose results depend most on their operands' values.
        pool = [o for o in OPS if o[0] not in EXCLUDED and o[1] != "WAI"]
        pool += [o for o in pool if o[1] in ("DAA", "IDIV", "FDIV", "MUL")] * 4
        self.pc = LOAD
        self.randomize()
        n = 0
        while n < self.length:
            if r.random() < 0.04:
                self.randomize()
            e = r.choice(pool)
            mn = e[1]
            self.edge_setup(mn)
            if mn in FLOW:
                self.flow(e)
            else:
                if mn in SP_CHANGERS - {"LDS", "TXS", "TYS"}:
                    pushes = {"PSHA": 1, "PSHB": 1, "PSHX": 2, "PSHY": 2, "DES": 1}.get(mn, 0)
                    pulls = {"PULA": 1, "PULB": 1, "PULX": 2, "PULY": 2, "INS": 1}.get(mn, 0)
                    self.need_stack(pushes + 1, pulls)
                self.emit(e, self.operand(e))
            n += 1
            assert self.pc < MAIN_LIMIT, "stream too long for the ROM"
        self.end = self.pc
        self.need_stack(9)
        self.end = self.pc
        self.put([0x3E])                      # WAI: stacks the frame, then waits

    def image(self):
        rom = bytearray([0xFF]) * 0x8000
        for a, b in self.rom.items():
            rom[a - ROM_BASE] = b
        return rom


# ---------------------------------------------------------------- MAME
# The trace stops at the final WAI (or at the catch-all); RAM is read once the
# CPU has sat there for two frames, so WAI has stacked its frame, and MAME is
# told to exit. MAME 0.251 with its debugger on sometimes crashes while
# shutting down, after the files are written: the run is then repeated.
LUA = """
local d = manager.machine.debugger
d:command('load {ram_in},0,200')
d:command('trace {trace},maincpu,noloop,{{tracelog "A=%02X B=%02X X=%04X Y=%04X S=%04X CC=%02X T=%d ",a,b,ix,iy,sp,ccr,totalcycles}}')
d:command('bpset {end:X},1,{{traceflush; trace off; go}}')
d:command('bpset {catch:X},1,{{traceflush; trace off; go}}')
local seen = 0
emu.register_periodic(function()
  local cpu = manager.machine.devices[":maincpu"]
  local pc = cpu.state["PC"].value
  if pc ~= 0x{end:X} and pc ~= 0x{catch:X} then return end
  seen = seen + 1
  if seen ~= 2 then return end
  local space = cpu.spaces["program"]
  local f = io.open("{ram_out}", "wb")
  for a = 0, 0x1ff do f:write(string.char(space:read_u8(a))) end
  f:close()
  manager.machine:exit()
end)
d:command('go')
"""

LINE = re.compile(r"^A=([0-9A-F]{2}) B=([0-9A-F]{2}) X=([0-9A-F]{4}) Y=([0-9A-F]{4}) "
                  r"S=([0-9A-F]{4}) CC=([0-9A-F]{2}) T=(\d+) ([0-9A-F]{4}): (\S+)")


def run_mame(mame, stream, work):
    romdir = os.path.join(work, "ROMS", "mw4pole")
    os.makedirs(romdir, exist_ok=True)
    with open(os.path.join(romdir, "4-pole v1.48 001eaf32.bin"), "wb") as f:
        f.write(stream.image())
    paths = {k: os.path.join(work, k) for k in ("ram_in", "ram_out", "trace")}
    with open(paths["ram_in"], "wb") as f:
        f.write(stream.ram)
    for p in (paths["ram_out"], paths["trace"]):
        if os.path.exists(p):
            os.remove(p)
    script = os.path.join(work, "t.lua")
    with open(script, "w") as f:
        f.write(LUA.format(end=stream.end, catch=CATCH_ALL, **paths))
    env = dict(os.environ, HOME=work)
    for attempt in range(10):
        for p in (paths["ram_out"], paths["trace"]):
            if os.path.exists(p):
                os.remove(p)
        rc = subprocess.run([mame, "mw4pole", "-rompath", "ROMS", "-video", "none", "-sound", "none",
                             "-nothrottle", "-skip_gameinfo", "-seconds_to_run", "1", "-debug",
                             "-debugger", "none", "-autoboot_script", script],
                            cwd=work, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL).returncode
        if rc == 0:
            break
    else:
        raise RuntimeError("mame failed ten times on seed %d (last exit status %d)" % (stream.seed, rc))
    if not os.path.exists(paths["ram_out"]):
        raise RuntimeError("seed %d: the run never reached its end" % stream.seed)
    records = []
    with open(paths["trace"]) as f:
        for line in f:
            m = LINE.match(line)
            if not m:
                if line.strip():
                    raise RuntimeError("unexpected trace line: " + line)
                continue
            a, b, x, y, s, cc, t, pc, mn = m.groups()
            records.append((int(pc, 16), int(a, 16), int(b, 16), int(x, 16), int(y, 16),
                            int(s, 16), int(cc, 16), int(t), mn))
    with open(paths["ram_out"], "rb") as f:
        ram_out = f.read()
    return records, ram_out


def hexlines(tag, base, data, width=32):
    out = []
    for i in range(0, len(data), width):
        out.append("%s %04X %s" % (tag, base + i, data[i:i + width].hex().upper()))
    return out


def rom_segments(rom):
    """Runs of programmed ROM bytes as (address, bytes)."""
    segs, addrs = [], sorted(rom)
    start = prev = None
    for a in addrs:
        if start is None or a != prev + 1:
            if start is not None:
                segs.append((start, bytes(rom[i] for i in range(start, prev + 1))))
            start = a
        prev = a
    if start is not None:
        segs.append((start, bytes(rom[i] for i in range(start, prev + 1))))
    return segs


def write_trace(path, stream, records, ram_out, mame_version):
    out = ["# MAME %s (mw4pole, MC68HC11E1) running a random instruction stream;" % mame_version,
           "# made by scripts/core-oracle.sh. Lines: 'rom ADDR HEX' program bytes (other",
           "# ROM bytes are FF), 'ram ADDR HEX' RAM before the run, 'final ADDR HEX' RAM",
           "# after the last instruction (WAI, whose cycles are not traced), and one line",
           "# per instruction: PC A B X Y SP CCR before it, the E-cycle counter before it,",
           "# MAME's mnemonic for it.",
           "seed %d" % stream.seed,
           "load %04X" % LOAD,
           "end %04X" % stream.end]
    for a, data in rom_segments(stream.rom):
        out += hexlines("rom", a, data)
    out += hexlines("ram", 0, bytes(stream.ram))
    for pc, a, b, x, y, s, cc, t, mn in records:
        out.append("%04X %02X %02X %04X %04X %04X %02X %d %s" % (pc, a, b, x, y, s, cc, t, mn))
    out += hexlines("final", 0, ram_out)
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def check_run(stream, records):
    """The run went where the generator put it: the last traced instruction is
    the final WAI, every other one lies in the program or the RAM subroutines."""
    if not records or records[-1][0] != stream.end:
        last = records[-1][0] if records else None
        raise RuntimeError("seed %d: trace ends at %s, not at %04X" % (stream.seed, last, stream.end))
    for r in records:
        pc = r[0]
        ok = pc in stream.rom or RAM_CODE[0] <= pc <= RAM_CODE[1]
        if not ok or pc == CATCH_ALL:
            raise RuntimeError("seed %d: ran at %04X" % (stream.seed, pc))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--mame", default=shutil.which("mame") or "/usr/games/mame")
    ap.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                  "..", "tests", "sim", "oracle"))
    ap.add_argument("--seeds", type=int, default=6)
    ap.add_argument("--first-seed", type=int, default=1)
    ap.add_argument("--length", type=int, default=600, help="random picks per stream")
    args = ap.parse_args()
    version = subprocess.run([args.mame, "-version"], capture_output=True, text=True,
                             check=True).stdout.split()[0]
    os.makedirs(args.out, exist_ok=True)
    covered = {}
    total = 0
    manual = {o[0]: o for o in OPS}
    cycle_notes = {}
    with tempfile.TemporaryDirectory() as work:
        for seed in range(args.first_seed, args.first_seed + args.seeds):
            s = Stream(seed, args.length)
            s.build()
            records, ram_out = run_mame(args.mame, s, work)
            check_run(s, records)
            path = os.path.join(args.out, "seed%02d.trace" % seed)
            write_trace(path, s, records, ram_out, version)
            mem = lambda a: s.rom.get(a, 0xFF) if a >= ROM_BASE else s.ram[a]
            for i, r in enumerate(records[:-1]):
                key = decode(mem, r[0])
                covered[key] = covered.get(key, 0) + 1
                cyc = records[i + 1][7] - r[7]
                entry = manual.get(key)
                if entry and entry[3] != cyc:
                    cycle_notes.setdefault((key, entry[1], entry[2], entry[3]), set()).add(cyc)
            total += len(records)
            print("seed %d: %d instructions, %d bytes" % (seed, len(records), os.path.getsize(path)))
    documented = [o[0] for o in OPS]
    fewest = min((n, k) for k, n in covered.items())
    print("fewest runs of one opcode: %d (%s); DAA %d, IDIV %d, FDIV %d, MUL %d" % (
        fewest[0], " ".join("%02X" % b for b in fewest[1]), covered.get((0x19,), 0),
        covered.get((0x02,), 0), covered.get((0x03,), 0), covered.get((0x3D,), 0)))
    missing = [k for k in documented if k not in covered and k != (0x3E,)]
    run = [k for k in documented if k in covered or k == (0x3E,)]
    print("%d instructions traced; %d distinct opcodes run, of %d documented (%d excluded: %s; "
          "WAI ends each stream)" % (total, len(run), len(documented) + len(EXCLUDED),
                                    len(EXCLUDED), "; ".join(EXCLUDED.values())))
    for (key, mn, mode, cyc), seen in sorted(cycle_notes.items()):
        print("cycles differ from the manual: %s %s %s: manual %d, MAME %s" % (
            " ".join("%02X" % b for b in key), mn, mode, cyc, sorted(seen)))
    if missing:
        print("not covered: " + ", ".join(" ".join("%02X" % b for b in k) for k in missing))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
