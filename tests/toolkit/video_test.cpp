// Direct video output, the retrace wait and adapter detection.
#include "toolkit/video.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pc/bda.h"
#include "pc/headless.h"
#include "pc/machine.h"
#include "pc/port_trace.h"
#include "pc/screen_readback.h"
#include "pc/video_adapter.h"

namespace {

using pc::Adapter;

struct VideoTest : ::testing::Test {
    pc::FakeClock clock;
    pc::NullFrontEnd front;
    pc::Machine& m = pc::machine();
    void SetUp() override { use(Adapter::VgaColour); }
    void use(Adapter a) {
        m.reset(a, clock, front);
        tk::resetVideoState();
    }
    // Copies the 64 KiB from B0000h to C0000h, which covers both the monochrome and the colour
    // segments, for before-and-after comparisons.
    std::vector<uint8_t> videoMemory() { return {m.raw() + 0xB0000, m.raw() + 0xC0000}; }
    std::string row(int r) { return pc::rowText(m, r); }
};

// The 90 characters go to row 1 from column 1. The first 80 fill the row, and the last 10 continue
// on row 2, columns 1-10. Column 11 keeps the zero attribute left by the reset.
TEST_F(VideoTest, LongStringContinuesOnTheNextRow) {
    std::string s;
    for (int i = 0; i < 90; ++i) s += char('0' + i % 10);
    tk::VWRITE(s, 0, 1, 1, 0x1E);
    EXPECT_EQ(row(1), s.substr(0, 80));
    EXPECT_EQ(row(2).substr(0, 10), s.substr(80));
    EXPECT_EQ(pc::attrAt(m, 2, 10), 0x1E);
    EXPECT_EQ(pc::attrAt(m, 2, 11), 0x00);
}

TEST_F(VideoTest, PageSelectsTheFourKilobyteBlock) {
    tk::VWRITE("P3", 3, 2, 5, 0x70);
    // Page 3, row 2, column 5 is offset 3*4096 + (2-1)*160 + (5-1)*2 = 12456. The word there is
    // attribute 0x70 in the high byte and 'P' (0x50) in the low byte.
    EXPECT_EQ(m.peekw(0xB800, 3 * 4096 + 160 + 8), 0x7050);
    std::string back(2, '?');
    tk::VREAD(back, 3, 2, 5, 2);
    EXPECT_EQ(back, "P3");
}

TEST_F(VideoTest, PagesOutsideZeroToThreeAndZeroCountsChangeNothing) {
    tk::VWRITE("seed", 0, 1, 1, 7);
    const auto before = videoMemory();
    std::string dest = "abcde";
    // Pages outside 0-3 are refused by all three calls, including the int16_t extremes. Zero
    // counts and an empty string below also leave memory and the destination untouched.
    for (int16_t page : {4, -1, 32767, -32768}) {
        tk::VWRITE("xx", page, 1, 1, 0x4F);
        tk::VATTR(page, 1, 1, 0x4F, 5);
        tk::VREAD(dest, page, 1, 1, 5);
    }
    tk::VATTR(0, 1, 1, 0x4F, 0);
    tk::VWRITE("", 0, 1, 1, 0x4F);
    tk::VREAD(dest, 0, 1, 1, 0);
    EXPECT_EQ(videoMemory(), before);
    EXPECT_EQ(dest, "abcde");
}

TEST_F(VideoTest, AttributeRunRecoloursCellsAndKeepsTheirCharacters) {
    tk::VWRITE("abcd", 0, 5, 10, 0x07);
    tk::VATTR(0, 5, 10, 0x1E, 3);
    EXPECT_EQ(row(5).substr(9, 4), "abcd");
    for (int c = 10; c < 13; ++c) EXPECT_EQ(pc::attrAt(m, 5, c), 0x1E) << c;
    EXPECT_EQ(pc::attrAt(m, 5, 13), 0x07);
}

TEST_F(VideoTest, ReadFillsAtMostTheDestinationOrTheCount) {
    tk::VWRITE("HELLOWORLD", 0, 3, 1, 7);
    struct Case {
        std::string dest;
        int16_t count;
        const char* want;
    } cases[] = {{"12345", 10, "HELLO"}, {"1234567890", 3, "HEL4567890"}, {"", 5, ""}, {"xyz", -1, "HEL"}};
    for (auto c : cases) {
        tk::VREAD(c.dest, 0, 3, 1, c.count);
        EXPECT_EQ(c.dest, c.want) << "count " << c.count;
    }
}

TEST_F(VideoTest, OffScreenPositionsStayInsideTheVideoSegment) {
    // Rows and columns are not refused; the address wraps inside the segment.
    tk::VWRITE(std::string(300, 'x'), 3, 32767, -32768, 7);
    tk::VATTR(3, -32768, 32767, 7, -1);  // a negative count is a huge unsigned one
    // The arguments are fill attribute, style, frame attribute, page and two corners. Here page 3
    // and extreme corners exercise the address wrap as well.
    tk::VBOX(7, 2, 7, 3, 32760, -32768, 32767, 32767);
    SUCCEED() << "no write outside the model's memory (the sanitizer build checks)";
}

// ---- the retrace wait -----------------------------------------------------

// Watches the status port: every change to video memory must come right after
// a read that showed the start of a retrace, one cell at a time.
struct RetraceWatch {
    pc::Machine& m;
    std::vector<uint8_t> shadow;
    int reads = 0, accesses = 0, violations = 0;
    bool retraceSeen = false;
    std::unique_ptr<pc::PortTrace> trace;
    // shadow is the last known contents of both video segments, compared cell by cell at each
    // status read.
    explicit RetraceWatch(pc::Machine& mm) : m(mm), shadow(mm.raw() + 0xB0000, mm.raw() + 0xC0000) {
        // The status port is the CRT base port from the BIOS data area plus 6. For example, a
        // colour base of 3D4h gives 3DAh.
        uint16_t status = uint16_t(pc::bda::peekw(m, pc::bda::kCrtBasePort) + 6);
        trace = std::make_unique<pc::PortTrace>(m, [this, status](uint16_t port, bool write, uint8_t v) {
            if (write || port != status) return;
            // Changes made since the previous read are settled before this read is counted, so
            // they are judged against what the previous read reported.
            settle();
            ++reads;
            // Bit 0 of the status value is what this watcher treats as a retrace having started.
            retraceSeen = v & 1;
        });
    }
    // A cell counts as changed if its character or attribute byte differs. A violation is any
    // batch of changes that did not follow a read with bit 0 set, or that touched more than one
    // cell. Clearing retraceSeen means each such read allows only one cell.
    void settle() {
        int changed = 0;
        for (size_t i = 0; i < shadow.size(); i += 2)
            if (shadow[i] != m.raw()[0xB0000 + i] || shadow[i + 1] != m.raw()[0xB0001 + i]) ++changed;
        if (changed == 0) return;
        accesses += changed;
        if (!retraceSeen || changed > 1) ++violations;
        retraceSeen = false;
        shadow.assign(m.raw() + 0xB0000, m.raw() + 0xC0000);
    }
};

struct WaitCase {
    Adapter adapter;
    bool waits;
};
constexpr WaitCase kWaitCases[] = {{Adapter::Cga, true},      {Adapter::EgaColour, true}, {Adapter::VgaColour, true},
                                   {Adapter::Mda, false},     {Adapter::Hercules, false}, {Adapter::EgaMono, false},
                                   {Adapter::VgaMono, false}};

// Expected accesses: VWRITE writes 7 cells, VATTR 7, and the box from (5,5) to (8,12) 4 rows by 8
// columns, which is 32 cells.
TEST_F(VideoTest, ColourAdaptersWaitForARetraceBeforeEveryCellAndMonochromeNever) {
    for (auto c : kWaitCases) {
        use(c.adapter);
        RetraceWatch w(m);
        tk::VWRITE("retrace", 0, 2, 3, 0x1F);
        tk::VATTR(0, 2, 3, 0x2E, 7);
        tk::VBOX(0x17, 1, 0x1E, 0, 5, 5, 8, 12);
        // The last box cell changes after the final status read, so it is settled by hand. The
        // trace is then dropped so nothing more is counted.
        w.settle();
        w.trace.reset();
        SCOPED_TRACE(pc::profileOf(c.adapter).name);
        if (c.waits) {
            EXPECT_EQ(w.accesses, 7 + 7 + 32);
            EXPECT_EQ(w.violations, 0) << "an access made outside a retrace";
            // A waiting adapter shows at least two status reads for each cell written.
            EXPECT_GE(w.reads, 2 * w.accesses);
        } else {
            EXPECT_EQ(w.reads, 0);
        }
        // After these calls, noWaitFlag is 0 on the colour adapters and 1 on the monochrome ones.
        EXPECT_EQ(tk::noWaitFlag(), c.waits ? 0 : 1);
    }
}

TEST_F(VideoTest, VideoSegmentIsChosenOnceFromTheEquipmentByte) {
    use(Adapter::Mda);
    // Page 4 is refused before the video segment is chosen, so the flag stays 0. The empty write
    // on page 0 that follows is enough to make the choice.
    tk::VWRITE("x", 4, 1, 1, 7);
    EXPECT_EQ(tk::noWaitFlag(), 0) << "a refused page makes no choice yet";
    tk::VWRITE("", 0, 1, 1, 7);
    EXPECT_EQ(tk::VIDSEG(), 0xB000);
    EXPECT_EQ(tk::noWaitFlag(), 1);
    // An equipment byte of 20h would mean 80-column colour, yet VIDSEG keeps B000h because the
    // choice was made once, earlier.
    pc::bda::poke(m, pc::bda::kEquipment, 0x20);  // the equipment byte changes later: the choice is kept
    EXPECT_EQ(tk::VIDSEG(), 0xB000);
}

// The arguments are source segment, source offset, byte count, destination segment and destination
// offset, where -1 means the data segment. On MDA the status reads go to 3BAh.
TEST_F(VideoTest, BlockMoveWaitsOnlyForB800AndSeesTheFlagOnlyAfterAnotherRoutineRan) {
    use(Adapter::Mda);
    int reads = 0;
    auto trace = std::make_unique<pc::PortTrace>(m, [&](uint16_t port, bool write, uint8_t) { reads += !write && port == 0x3BA; });
    tk::BLKMOVE(int16_t(0xB800), 0, 4, -1, 0);
    EXPECT_EQ(reads >= 8, true) << "before VIDSEG ran the flag is 0: B800h waits";
    reads = 0;
    tk::BLKMOVE(int16_t(0xB000), 0, 4, -1, 0);
    EXPECT_EQ(reads, 0) << "B000h never waits";
    // VATTR chooses the video segment, and on MDA that sets the no-wait flag. BLKMOVE only reads
    // that flag, so only then does B800h stop waiting.
    tk::VATTR(0, 1, 1, 7, 1);
    tk::BLKMOVE(int16_t(0xB800), 0, 4, -1, 0);
    EXPECT_EQ(reads, 0) << "the no-wait flag is set now";
    trace.reset();
}

TEST_F(VideoTest, UnfittedStatusPortDoesNotHangTheWait) {
    use(Adapter::Cga);
    // With every device detached, bit 0 of the status port reads as set for ever. The write must
    // still finish and show its text.
    m.detachAll();  // nothing answers: the status port reads FFh for ever
    tk::VWRITE("ok", 0, 1, 1, 7);
    EXPECT_EQ(row(1).substr(0, 2), "ok");
}

// ---- BLKMOVE ----------------------------------------------------------------

TEST_F(VideoTest, BlockMoveHandlesOverlapInBothDirections) {
    const uint16_t ds = m.dataSegment();
    // Moving 100→101 overlaps forward, yet the result keeps every source byte: 101..110 get A..J
    // and 100 keeps A. Moving 101→100 gives B..K at 100..109, and byte 110 keeps K.
    struct Case {
        int16_t from, to;
        const char* want;  // bytes 99..112 afterwards
    } cases[] = {
        {100, 101, ".AABCDEFGHIJ.."},
        {101, 100, ".BCDEFGHIJKK.."},
        {100, 100, ".ABCDEFGHIJK.."},
    };
    for (auto c : cases) {
        for (int i = 99; i < 113; ++i) m.poke(ds, uint16_t(i), '.');
        for (int i = 0; i < 11; ++i) m.poke(ds, uint16_t(100 + i), uint8_t('A' + i));
        tk::BLKMOVE(-1, c.from, c.from == 101 ? 10 : 10, -1, c.to);
        std::string got;
        for (int i = 99; i < 113; ++i) got += char(m.peek(ds, uint16_t(i)));
        // 10 bytes move; the 11th source byte (K) is only there to show what stays.
        EXPECT_EQ(got, c.want) << c.from << " -> " << c.to;
    }
}

TEST_F(VideoTest, BlockMoveSavesAndRestoresTheScreenThroughTheDataSegment) {
    tk::VWRITE("saved text", 0, 10, 1, 0x1E);
    // Row 10 starts at offset 9*160 = 1440. Twenty bytes are ten character-and-attribute cells, so
    // data byte 500 gets 's' and byte 501 gets 0x1E.
    tk::BLKMOVE(int16_t(0xB800), 9 * 160, 20, -1, 500);
    EXPECT_EQ(m.peek(m.dataSegment(), 500), 's');
    EXPECT_EQ(m.peek(m.dataSegment(), 501), 0x1E);
    tk::VWRITE("xxxxxxxxxx", 0, 10, 1, 7);
    tk::BLKMOVE(-1, 500, 20, int16_t(0xB800), 9 * 160);
    EXPECT_EQ(row(10).substr(0, 10), "saved text");
    EXPECT_EQ(pc::attrAt(m, 10, 1), 0x1E);
    const auto before = videoMemory();
    tk::BLKMOVE(-1, 500, 0, int16_t(0xB800), 0);
    EXPECT_EQ(videoMemory(), before) << "count 0 copies nothing";
}

// ---- VBOX -------------------------------------------------------------------

// The screen region rows 1-8, columns 1-12 with the double frame shown as
// / \ = H and everything that is not written as '.'.
std::string region(pc::Machine& m) {
    std::string s;
    for (int r = 1; r <= 8; ++r) {
        for (int c = 1; c <= 12; ++c) {
            uint8_t ch = pc::charAt(m, r, c);
            switch (ch) {
                case 0xC9: case 0xBC: s += '/'; break;
                case 0xBB: case 0xC8: s += '\\'; break;
                case 0xCD: s += '='; break;
                case 0xBA: s += 'H'; break;
                case 0: s += '.'; break;
                default: s += char(ch);
            }
        }
        s += '\n';
    }
    return s;
}

// The box is drawn on page 0 from a fresh reset each time. Corners given in reverse are put in
// order first. One row gives only a top line, and two rows give top and bottom with no sides
// between.
TEST_F(VideoTest, BoxGeometry) {
    struct Case {
        int16_t r1, c1, r2, c2;
        const char* want;
    } cases[] = {
        {2, 2, 5, 6,
         "............\n./===\\......\n.H   H......\n.H   H......\n.\\===/......\n............\n............\n............\n"},
        {5, 6, 2, 2,  // corners given the other way round: the same box
         "............\n./===\\......\n.H   H......\n.H   H......\n.\\===/......\n............\n............\n............\n"},
        {3, 2, 3, 6,  // one row: only the top line
         "............\n............\n./===\\......\n............\n............\n............\n............\n............\n"},
        {3, 2, 4, 6,  // two rows: top and bottom, no inner rows
         "............\n............\n./===\\......\n.\\===/......\n............\n............\n............\n............\n"},
        {2, 2, 4, 3,  // two columns wide: only the left edge and its corners
         "............\n./..........\n.H..........\n.\\..........\n............\n............\n............\n............\n"},
        {2, 4, 4, 4,  // one column wide: the inner width is negative, nothing more is drawn
         "............\n.../........\n...H........\n...\\........\n............\n............\n............\n............\n"},
    };
    // The reset clears what the previous case drew, so each region comparison sees one box only.
    for (auto c : cases) {
        use(Adapter::VgaColour);
        tk::VBOX(0x17, 2, 0x1E, 0, c.r1, c.c1, c.r2, c.c2);
        EXPECT_EQ(region(m), c.want) << "(" << c.r1 << "," << c.c1 << ")-(" << c.r2 << "," << c.c2 << ")";
    }
}

// Styles 1-4 choose single, double, and the two mixed CP437 frames. Any other style draws every
// frame cell with the style's low byte: 32 gives spaces, and 0x12A gives 0x2A, '*'.
TEST_F(VideoTest, BoxStylesChooseTheFrameCharacters) {
    struct Case {
        int16_t style;
        uint8_t tl, tr, bl, br, h, v;
    } cases[] = {
        {1, 0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3}, {2, 0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
        {3, 0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3}, {4, 0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
        {32, 32, 32, 32, 32, 32, 32},            {0x12A, '*', '*', '*', '*', '*', '*'},
    };
    for (auto c : cases) {
        tk::VBOX(0x17, c.style, 0x1E, 1, 1, 1, 3, 4);
        // Reads a character on page 1, which starts 4096 bytes into B800h, from a 1-based row and
        // column.
        auto at = [&](int r, int col) { return m.peek(0xB800, uint16_t(4096 + (r - 1) * 160 + (col - 1) * 2)); };
        SCOPED_TRACE(c.style);
        EXPECT_EQ(at(1, 1), c.tl);
        EXPECT_EQ(at(1, 4), c.tr);
        EXPECT_EQ(at(3, 1), c.bl);
        EXPECT_EQ(at(3, 4), c.br);
        EXPECT_EQ(at(1, 2), c.h);
        EXPECT_EQ(at(2, 1), c.v);
        EXPECT_EQ(at(2, 2), ' ');
        // The attribute byte of the top-left corner carries the frame attribute. Row 2, column 2
        // is inside the box and carries the fill attribute.
        EXPECT_EQ(m.peek(0xB800, 4096 + 1), 0x1E) << "frame attribute";
        EXPECT_EQ(m.peek(0xB800, 4096 + 160 + 3), 0x17) << "fill attribute";
    }
}

// ---- VIDEOID ----------------------------------------------------------------

struct IdCase {
    Adapter adapter;
    int16_t mode, columns, rows, egaMemKB, flags;
};
// VIDEOID leaves the memory output as it was on CGA, MDA and Hercules, so this sentinel being
// unchanged shows the output was not written.
constexpr int16_t kUntouched = -7;
constexpr IdCase kIdCases[] = {
    {Adapter::Cga, 3, 80, 25, kUntouched, 129},     {Adapter::Mda, 7, 80, 25, kUntouched, 2},
    {Adapter::Hercules, 7, 80, 25, kUntouched, 66}, {Adapter::EgaColour, 3, 80, 25, 256, 132},
    {Adapter::EgaMono, 7, 80, 25, 256, 8},          {Adapter::VgaColour, 3, 80, 25, 256, 144},
    {Adapter::VgaMono, 7, 80, 25, 256, 32},
};

TEST_F(VideoTest, AdapterIdentificationPerProfile) {
    for (auto c : kIdCases) {
        use(c.adapter);
        // 0x0FA0 is 4000, the first byte past an 80 x 25 colour page. A marker there shows whether
        // the memory test puts back what it probes.
        m.pokew(0xB800, 0x0FA0, 0x1234);
        int16_t mode = -1, columns = -1, rows = -1, mem = kUntouched, flags = -1;
        tk::VIDEOID(mode, columns, rows, mem, flags);
        SCOPED_TRACE(pc::profileOf(c.adapter).name);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(mem, c.egaMemKB);
        if (pc::profileOf(c.adapter).colourMemory) {
            EXPECT_EQ(m.peekw(0xB800, 0x0FA0), 0x1234) << "memory test restores";
        }
    }
}

TEST_F(VideoTest, HerculesConfigurationSwitchIsLeftSet) {
    use(Adapter::Hercules);
    int16_t mode, columns, rows, mem = 0, flags;
    tk::VIDEOID(mode, columns, rows, mem, flags);
    // After detection, the Hercules configuration switch reads 1.
    EXPECT_EQ(pc::videoAdapter(m).herculesConfig(), 1);
    EXPECT_EQ(flags & 64, 64);
}

TEST_F(VideoTest, EgaReportsRowsFromTheBios) {
    use(Adapter::EgaColour);
    // The BIOS rows byte holds rows minus one, so 42 means the 43-line mode and VIDEOID reports
    // 43.
    pc::bda::poke(m, pc::bda::kRows, 42);  // 43-line mode
    int16_t mode, columns, rows, mem, flags;
    tk::VIDEOID(mode, columns, rows, mem, flags);
    EXPECT_EQ(rows, 43);
}

}  // namespace
