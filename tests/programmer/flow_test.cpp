// The programmer's screens and menus, in-process with the headless front end
// and the fake link: start-up, the part selection over a blank screen, the
// main menu, Escape from both menus, the typed selection and Pick.
#include "support.h"
#include "tests/support/menu_test_support.h"

#include "programmer/tables.h"

namespace {

using progtest::ProgrammerTest;

// Both menus show these two lines at the foot of the screen.
constexpr const char* kHelp1 = "Use the right/left/up/down/PgUp/PgDn keys to select";
constexpr const char* kHelp2 = "an item and then press <Enter>. Press 'Esc' to cancel.";

TEST_F(ProgrammerTest, PartSelectionOpensOverABlankScreenAndEscapeEndsTheProgram) {
    std::string during;
    // The callback runs once the earlier keys have been taken and before Escape, so it captures
    // the screen while the box is up.
    keys.then([&](pc::Machine& m) { during = pc::screenText(m); }).esc();
    EXPECT_EQ(prog::run(options()), 0);

    const std::string expected =
        "\n"
        "                        Select the part desired\n"
        "\n\n\n\n\n\n\n"
        "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
        "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\n"
        "\xBA MC68HC11A1       MC68HC711E9         \xBA\n"
        "\xBA MC68HC811A2      MC68HC711D3         \xBA\n"
        "\xBA MC68HC811E2                          \xBA\n"
        "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
        "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC\n"
        "\n\n\n\n\n\n\n" +
        std::string(kHelp1) + "\n" + kHelp2;
    EXPECT_EQ(during, expected);
    // The box is gone again and the answer stands at row 20.
    EXPECT_EQ(row(20), "You pressed 'Esc'");
    for (int r = 10; r <= 14; ++r) EXPECT_EQ(row(r), "") << "row " << r;
    // Escape at the part selection ends the program before any port is opened.
    EXPECT_TRUE(link.specs.empty());
}

TEST_F(ProgrammerTest, MainMenuShowsItsLinesAndEscapeEndsTheProgram) {
    std::map<int, std::string> during;
    // "9" picks the 711E9 at the part selection, so the main menu that follows is what the
    // callback captures.
    keys.text("9").then([&](pc::Machine&) {
        for (int r : {1, 2, 3, 4, 21, 22, 23}) during[r] = row(r);
    });
    keys.esc();
    EXPECT_EQ(prog::run(options()), 0);

    EXPECT_EQ(during[1], "Please highlight your selection and press <Enter> or type in your selection");
    EXPECT_EQ(during[2], "Your selection:");
    EXPECT_EQ(during[3], "  Test Pick Load");
    EXPECT_EQ(during[4], "Verify connection to selected part.");
    EXPECT_EQ(during[21], "Part Selected   MC68HC711E9");
    EXPECT_EQ(during[22], kHelp1);
    EXPECT_EQ(during[23], kHelp2);
    EXPECT_EQ(row(10), "You pressed 'Esc'");
    EXPECT_EQ(row(1).size(), 75u);
}

struct SchemeCase {
    pc::Adapter adapter;
    int16_t videoSeg, frame, normal, hot, bar;
    int16_t ovrTop, ovrBottom, insTop, insBottom;
};

// startUp chooses the attributes and cursor shapes from the adapter's video segment, B800h or
// B000h.
TEST_F(ProgrammerTest, StartUpTakesTheColourSchemeFromTheVideoSegment) {
    const SchemeCase cases[] = {
        {pc::Adapter::VgaColour, int16_t(0xB800), 30, 23, 28, 121, 0, 7, 4, 7},
        {pc::Adapter::Mda, int16_t(0xB000), 7, 7, 31, 112, 0, 13, 5, 13},
    };
    for (const SchemeCase& c : cases) {
        resetMachine(c.adapter);
        startUp();
        const prog::State& s = prog::state();
        SCOPED_TRACE(std::string(pc::profileOf(c.adapter).name));
        EXPECT_EQ(s.videoSeg, c.videoSeg);
        EXPECT_EQ(std::vector<int>({s.frameAttr, s.normalAttr, s.hotAttr, s.barAttr}),
                  std::vector<int>({c.frame, c.normal, c.hot, c.bar}));
        EXPECT_EQ(std::vector<int>({s.ovrCursorTop, s.ovrCursorBottom, s.insCursorTop, s.insCursorBottom}),
                  std::vector<int>({c.ovrTop, c.ovrBottom, c.insTop, c.insBottom}));
        // The main menu shows them: Test highlighted, the hot letter of Pick.
        keys.clear();
        // Row 3 reads "  Test Pick Load": column 3 is Test's T under the bar, column 8 is Pick's P
        // as hot letter, column 9 its plain i.
        keys.then([&](pc::Machine& m) {
            EXPECT_EQ(pc::attrAt(m, 3, 3), c.bar);
            EXPECT_EQ(pc::attrAt(m, 3, 8), c.hot);
            EXPECT_EQ(pc::attrAt(m, 3, 9), c.normal);
        });
        keys.esc();
        // The main menu shows the part name on row 21, so one is set before calling it.
        prog::state().partName = "MC68HC11A1";
        EXPECT_EQ(call(prog::MAINMENU), 0);
    }
}

TEST_F(ProgrammerTest, SaveBufferWithoutASegmentStopsBeforeAnyMenu) {
    prog::Options o = options();
    o.saveSegment = 0;
    // A zero save segment makes run return 1 with its two-line message before any menu is drawn.
    EXPECT_EQ(prog::run(o), 1);
    EXPECT_EQ(screen(), "You did not compute Dtaseg% correctly.\nPlease look at the top of this program.");
}

struct PartCase {
    const char* keys;
    const char* name;
    int16_t number, fillSize;
    const char* jumpLo;
    const char* talker;
};

TEST_F(ProgrammerTest, PartSelectionRecordsThePartsSettings) {
    // A digit or letter picks a part directly, arrows and Enter move to it; jumpHi is always BF,
    // and only the E9 and D3 fill 1000 bytes.
    const PartCase cases[] = {
        {"1", "MC68HC11A1", 1, 256, "40", "PROGE9.MX"},
        {"a", "MC68HC811A2", 2, 256, "40", "PROGE2.MX"},
        {"<Down><Down><Enter>", "MC68HC811E2", 3, 256, "40", "PROGE2.MX"},
        {"9", "MC68HC711E9", 4, 1000, "54", "PROGE9.MX"},
        {"<Right><Right><Enter>", "MC68HC711D3", 5, 1000, "46", "PROGD3.MX"},
    };
    for (const PartCase& c : cases) {
        SCOPED_TRACE(c.keys);
        resetMachine(pc::Adapter::VgaColour);
        startUp();
        keys.clear();
        menutest::script(keys, c.keys);
        EXPECT_EQ(call(prog::PARTSELECT), -1);
        const prog::State& s = prog::state();
        EXPECT_EQ(s.partName, c.name);
        EXPECT_EQ(s.choice, c.number);
        EXPECT_EQ(s.fillSize, c.fillSize);
        EXPECT_EQ(s.jumpHi, "BF");
        EXPECT_EQ(s.jumpLo, c.jumpLo);
        EXPECT_EQ(s.talkerFile, c.talker);
        std::string expected = "You chose selection number " + std::to_string(c.number) + " ";
        // "You chose selection number 1 " is 29 characters, so 13 spaces bring it to 42 and the
        // name starts in column 43.
        expected += std::string(42 - expected.size(), ' ') + c.name;
        EXPECT_EQ(row(20), expected);
        EXPECT_EQ(pc::cursor(pc::machine()), std::make_pair(21, 1));
    }
}

struct CommandCase {
    const char* keys;   // the main menu's keys, then what the command asks for
    const char* row10;  // what the menu's choice shows
    int status;         // -1: back to the main menu
    size_t opens;       // times the port was opened
};

TEST_F(ProgrammerTest, MainMenuCommandsLeadToTheirScreens) {
    // L fails with status 1 because NOSUCH.MX is missing; text that matches no command is echoed
    // on row 10, and the trailing 1 answers the part selection that follows.
    const CommandCase cases[] = {
        {"T<Enter>", "You chose Test", -1, 1},
        {"t<Enter>", "You chose Test", -1, 1},
        {"<Right><Enter>9", "You chose Pick", -1, 0},
        {"p9", "You chose Pick", -1, 0},
        {"L", "You chose Load", 1, 0},  // no talker file here: "File not found" ends it
        {"xy<Enter>1", "You entered xy", -1, 0},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.keys);
        resetMachine(pc::Adapter::VgaColour);
        // A fresh link each case, so specs counts only this case's port openings.
        link = progtest::FakeLink{};
        startUp();
        prog::state().partName = "MC68HC11A1";
        prog::state().fillSize = 256;
        prog::state().jumpHi = "BF";
        prog::state().jumpLo = "40";
        prog::state().talkerFile = "NOSUCH.MX";
        keys.clear();
        menutest::script(keys, c.keys);
        EXPECT_EQ(call(prog::MAINMENU), c.status);
        EXPECT_EQ(row(10), c.row10);
        EXPECT_EQ(link.specs.size(), c.opens);
        // Every scripted key must have been used, or the command read fewer keys than the case
        // expects.
        EXPECT_TRUE(keys.scriptDone());
    }
}

TEST_F(ProgrammerTest, PickDrawsTheSelectionOverTheMainMenu) {
    startUp();
    prog::state().partName = "MC68HC11A1";
    std::string during;
    keys.text("P").then([&](pc::Machine& m) { during = pc::screenText(m); }).text("d");
    EXPECT_EQ(call(prog::MAINMENU), -1);
    std::istringstream lines(during);
    // A leading empty element makes r[n] row n, and resizing to 26 lets missing trailing rows read
    // as empty.
    std::vector<std::string> r(1);
    for (std::string l; std::getline(lines, l);) r.push_back(l);
    r.resize(26);
    EXPECT_EQ(r[1], "Please highlight your selection and press <Enter> or type in your selection");
    EXPECT_EQ(r[2].substr(0, 16), "Your selection: ");
    // The part box's title overwrites row 2 from column 25 while the main menu's prompt keeps its
    // first 16 columns.
    EXPECT_EQ(r[2].substr(24), "Select the part desired");
    EXPECT_EQ(r[10].substr(0, 2), "\xC9\xCD") << "the box's frame covers row 10";
    EXPECT_EQ(r[11].substr(0, 13), "\xBA MC68HC11A1 ");
    EXPECT_EQ(r[21], "Part Selected   MC68HC11A1");
    // After the choice the new part is selected; the next main menu shows it.
    EXPECT_EQ(prog::state().partName, "MC68HC711D3");
    EXPECT_EQ(row(10), "You chose Pick");
}

}  // namespace
