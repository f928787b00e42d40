// The data-entry routines on the user's terminal: a pick-list menu of demos,
// each running one routine on a screen of its own. Back at the menu, a panel
// shows what the routine gave back (values, exit key, position). The forms,
// the grid and the tag list keep their values while the program runs, so a
// demo opened again starts from what was left in it. Esc in the menu ends
// the program.
//
// Menu screen (rows 1-25):
//   1      title bar
//   3-10   the menu (pick-list box, columns 3-30), its keys to the right
//   12-22  framed panel: what came back from the last demo (rows 13-21)
//   25     help line
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "entry/explbox.h"
#include "entry/fsinput.h"
#include "entry/inverse.h"
#include "entry/ssinput.h"
#include "entry/tagbox.h"
#include "entry/vinput.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "pc/scancode.h"
#include "terminal/terminal.h"
#include "toolkit/keyboard.h"
#include "toolkit/pickbox.h"
#include "toolkit/tbinit.h"
#include "toolkit/video.h"

namespace {

namespace scan = pc::scan;

// The attributes for each part of the screens. main picks one of the two schemes below by whether
// the terminal has colours, and Demo keeps a reference to it.
struct Scheme {
    int16_t screen, frame, hot, bar, title, field, heading, tag, help, shadow;
};
constexpr Scheme kColour{0x17, 0x1E, 0x1C, 0x79, 0x1F, 0x30, 0x1E, 0x1E, 0x70, 0x08};
constexpr Scheme kMono{0x07, 0x0F, 0x0F, 0x70, 0x0F, 0x70, 0x0F, 0x0F, 0x70, 0x07};

// The panel is framed at rows 12 and 22, so 22 - 12 - 1 = 9 lines of result fit inside, on rows
// 13-21.
constexpr int16_t kPanelTop = 12, kPanelBottom = 22, kPanelLines = kPanelBottom - kPanelTop - 1;
constexpr int16_t kPanelWidth = 74;  // columns 4-77 inside the frame at 2-79

// resize both pads and cuts: a string longer than width loses its tail, so every caller gets
// exactly width characters.
std::string padded(std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// An exit key as words and codes: "F10 (0 68)", "Enter (13)".
std::string keyName(const std::string& key) {
    // An empty key string happens when a routine returned without reading a key.
    if (key.empty()) return "none";
    // A two-byte key beginning with a zero byte is an extended key; its second byte is a scan
    // code, compared against the pc::scan constants.
    if (key.size() == 2 && key[0] == '\0') {
        uint8_t s = uint8_t(key[1]);
        std::string name;
        // F1-F10 are taken as a run of scan codes, so the number is the offset from kF1 plus one.
        if (s >= scan::kF1 && s <= scan::kF10) name = "F" + std::to_string(s - scan::kF1 + 1);
        else if (s == scan::kUp) name = "Up";
        else if (s == scan::kDown) name = "Down";
        else if (s == scan::kPgUp) name = "PgUp";
        else if (s == scan::kPgDn) name = "PgDn";
        else name = "extended key";
        return name + " (0 " + std::to_string(s) + ")";
    }
    // Any other key is named by its first byte alone: Enter, Esc and Space by name, anything else
    // quoted, as "'a' (97)".
    uint8_t c = uint8_t(key[0]);
    std::string name = c == 13 ? "Enter" : c == 27 ? "Esc" : c == 32 ? "Space" : std::string("'") + char(c) + "'";
    return name + " (" + std::to_string(c) + ")";
}

// INKEYX can return an empty string, so it is polled until a key arrives.
std::string waitKey() {
    std::string key;
    do tk::INKEYX(key, 0);
    while (key.empty());
    return key;
}

// Adds the items to the panel's lines, as many to a line as the panel's width
// allows (for lists of values).
void addPacked(std::vector<std::string>& out, const std::vector<std::string>& items, const std::string& indent) {
    // Items are joined with two blanks after the indent. A line is emitted when the next item
    // would push it past kPanelWidth: a 70-character line and a 5-character item give 70 + 2 + 5 =
    // 77 > 74, so the line is pushed and the item opens a new one. The first item on a line is
    // always placed, even when it alone is too long.
    std::string line = indent;
    for (const std::string& item : items) {
        if (line.size() > indent.size() && line.size() + 2 + item.size() > size_t(kPanelWidth)) {
            out.push_back(line);
            line = indent;
        }
        if (line.size() > indent.size()) line += "  ";
        line += item;
    }
    // The last line is added only if it holds an item, so an empty list adds nothing.
    if (line.size() > indent.size()) out.push_back(line);
}

// Every demo's arrays and positions are members filled once by the constructor, so the values, the
// current field and the view survive from one opening of a demo to the next while the program
// runs.
class Demo {
public:
    // TBINIT's cursor shapes are not kept; only the video segment is, for the pick-list box, the
    // tag box and block marking.
    explicit Demo(const Scheme& s) : s_(s) {
        int16_t videoSeg, ovrTop, ovrBottom, insTop, insBottom;
        tk::TBINIT(videoSeg, ovrTop, ovrBottom, insTop, insBottom);
        videoSeg_ = videoSeg;
        setUpForm();
        setUpPage();
        setUpGrid();
        setUpTags();
    }

    void run() {
        // choice lives outside the loop, so the bar comes back on the demo last opened.
        int16_t choice = 1;
        result_ = {"Nothing yet: pick a demo."};
        resultTitle_ = "What came back";
        for (;;) {
            drawMenuScreen();
            pc::Array<std::string> items(
                0, {"", "Form", "Scrolling form", "Grid", "Tag list", "Block marking", "Exploding box"});
            pc::Array<int16_t> hotPos(0, {6, 1, 1, 1, 1, 1, 1});
            pc::Array<int16_t> keyParams(0, {0, 0, 0, 0, 0, 0, 0});
            std::string hotKeys = "FSGTBE\x1b";
            int16_t extCode = 0, keyCode = 0;
            tk::PICKBOX(0, videoSeg_, 0, 3, 3, 10, 30, choice, s_.screen, 1, s_.frame, s_.hot, s_.bar, extCode,
                        keyCode, hotKeys, hotPos, items, keyParams);
            // Only Esc (key code 27) ends the program; any other way out of the box opens the demo
            // at choice, and a choice outside 1-6 just redraws the menu.
            if (keyCode == 27) return;
            switch (choice) {
                case 1: form(); break;
                case 2: page(); break;
                case 3: grid(); break;
                case 4: tagList(); break;
                case 5: blockMarking(); break;
                case 6: explodingBox(); break;
            }
        }
    }

private:
    pc::Console& con() { return pc::machine().console(); }

    void titleBar(const std::string& title) {
        tk::VWRITE(padded(" " + title, 80), 0, 1, 1, s_.help);
    }
    void helpLine(const std::string& text, int16_t row = 25) { tk::VWRITE(padded(" " + text, 80), 0, row, 1, s_.help); }
    void clearScreen() {
        con().setColor(uint8_t(s_.screen));
        con().cls();
        con().setCursorVisible(false);
    }

    // Every demo clears the screen, so the whole menu screen, panel included, is drawn again on
    // each pass.
    void drawMenuScreen() {
        clearScreen();
        titleBar("Entry routines");
        tk::VWRITE("Up and Down move the bar, Enter opens the demo;", 0, 4, 34, s_.screen);
        tk::VWRITE("a highlighted letter opens its demo at once.", 0, 5, 34, s_.screen);
        tk::VWRITE("Inside a form, F10 (or any of F1-F10) ends it.", 0, 7, 34, s_.screen);
        tk::VWRITE("Esc here leaves the program.", 0, 9, 34, s_.screen);
        tk::VBOX(s_.screen, 1, s_.frame, 0, kPanelTop, 2, kPanelBottom, 79);
        tk::VWRITE(" " + resultTitle_ + " ", 0, kPanelTop, 4, s_.title);
        // Only the first kPanelLines entries of result_ are shown; each is padded or cut to the
        // panel's width.
        for (int16_t i = 0; i < kPanelLines && i < int16_t(result_.size()); ++i)
            tk::VWRITE(padded(result_[size_t(i)], kPanelWidth), 0, int16_t(kPanelTop + 1 + i), 4, s_.screen);
        helpLine("F S G T B E open a demo   Esc leaves");
    }

    // --- Form: fields at fixed places, edited in turn ----------------------

    struct FormField {
        const char* label;
        int16_t row, col;
        const char* mask;
        const char* value;
    };
    // Table order gives the field numbers FSINPUT works with: Name is field 1 and Note is field 6.
    // Date and Order no. share row 12.
    static constexpr FormField kFormFields[] = {
        {"Name", 6, 20, "????????????????????????", ""},
        {"Part", 8, 20, "AA99AA99A9", "MC68HC11A1"},
        {"Quantity", 10, 20, "9999", ""},
        {"Date", 12, 20, "99 99 99", "13/12/26"},
        {"Order no.", 12, 50, "@@@@@@", ""},
        {"Note", 14, 20, "????????????????????????????????????????", ""},
    };
    static constexpr int16_t kFormCount = int16_t(std::size(kFormFields));

    // Members, so FSINPUT's edits stay for the next opening.
    pc::Array<std::string> formValues_, formMasks_;
    pc::Array<int16_t> formRows_, formCols_, formKeyParams_;
    int16_t formCurrent_ = 1, formCursor_ = 1;

    void setUpForm() {
        formValues_ = pc::Array<std::string>(1, kFormCount);
        formMasks_ = pc::Array<std::string>(1, kFormCount);
        formRows_ = pc::Array<int16_t>(1, kFormCount);
        formCols_ = pc::Array<int16_t>(1, kFormCount);
        formKeyParams_ = pc::Array<int16_t>(1, kFormCount);
        for (int i = 1; i <= kFormCount; ++i) {
            const FormField& f = kFormFields[i - 1];
            // Fields are numbered from 1 while the table starts at 0, hence i - 1.
            formValues_[i] = f.value;
            formMasks_[i] = f.mask;
            formRows_[i] = f.row;
            formCols_[i] = f.col;
        }
    }

    void form() {
        clearScreen();
        titleBar("Form");
        tk::VWRITE("Fields at fixed places. Part takes letters and digits by its mask,", 0, 3, 5, s_.screen);
        tk::VWRITE("Date keeps its separators, Quantity and Order no. take digits.", 0, 4, 5, s_.screen);
        for (int i = 1; i <= kFormCount; ++i) {
            const FormField& f = kFormFields[i - 1];
            // Labels stand 15 columns left of a field, or 12 for fields right of column 40: Name
            // at column 20 gets its label at 5, Order no. at 50 at 38.
            tk::VWRITE(f.label, 0, f.row, int16_t(f.col - (f.col > 40 ? 12 : 15)), s_.screen);
            // The value is padded to its mask's width, so the whole field shows in the field
            // attribute even when it is empty.
            tk::VWRITE(padded(formValues_[i], formMasks_[i].size()), 0, f.row, f.col, s_.field);
        }
        helpLine("Enter/Esc next/previous field  Up/Down other row  PgUp/PgDn first/last  F10 ends", 24);
        // The colour is set to the field attribute before the editor runs, as entry_demo leaves it
        // to the caller.
        con().setColor(uint8_t(s_.field));
        std::string exitKey;
        // formCurrent_ and formCursor_ are passed by reference and written back, so the next
        // opening resumes on the same field and position.
        entry::FSINPUT(kFormCount, formValues_, formRows_, formCols_, formMasks_, formCurrent_, formCursor_, exitKey,
                       formKeyParams_);
        resultTitle_ = "Form";
        // formCurrent_ counts from 1; minus one gives the table row for the label.
        result_ = {"Ended with " + keyName(exitKey) + " on field " + std::to_string(formCurrent_) + " (" +
                   kFormFields[formCurrent_ - 1].label + "), cursor at " + std::to_string(formCursor_)};
        for (int i = 1; i <= kFormCount; ++i)
            result_.push_back(padded("  " + std::string(kFormFields[i - 1].label), 14) + quoted(formValues_[i]));
    }

    // --- Scrolling form: a 60-row page seen through a window ---------------

    static constexpr int16_t kPageRows = 60, kPageLines = 19;  // order lines on page rows 4, 7, ..., 58
    // Three fields to an order line: 19 × 3 = 57 fields.
    static constexpr int16_t kPageFields = kPageLines * 3;
    pc::Array<std::string> pageValues_, pageMasks_, pageText_;
    pc::Array<int16_t> pageRows_, pageCols_, pageKeyParams_;
    int16_t pageCurrent_ = 1, pageCursor_ = 1, pageTop_ = 1, pageLeft_ = 1;

    static int16_t pageLineRow(int line) { return int16_t(1 + 3 * line); }
    // Fields come in threes in the order Part, Qty, Note: field 4 gives (4 - 1) % 3 = 0, Part;
    // field 57 gives 56 % 3 = 2, Note.
    static const char* pageFieldName(int field) {
        static const char* const kNames[] = {"Part", "Qty", "Note"};
        return kNames[(field - 1) % 3];
    }

    void setUpPage() {
        pageValues_ = pc::Array<std::string>(1, kPageFields);
        pageMasks_ = pc::Array<std::string>(1, kPageFields);
        pageRows_ = pc::Array<int16_t>(1, kPageFields);
        pageCols_ = pc::Array<int16_t>(1, kPageFields);
        pageKeyParams_ = pc::Array<int16_t>(1, kPageFields);
        // One background line per page row, 1-60; VINPUT shows row k from element k.
        pageText_ = pc::Array<std::string>(1, kPageRows);
        pageText_[1] = "Order sheet: 60 page rows, the window shows 18 of them at a time.";
        pageText_[2] = std::string(70, '\xC4');
        for (int line = 1; line <= kPageLines; ++line) {
            int16_t row = pageLineRow(line);
            char label[16];
            std::snprintf(label, sizeof label, "Line %2d", line);
            // Labels at columns 1, 11, 30 and 40; the fields follow them at 16, 34 and 45.
            pageText_[row] = padded(label, 10) + padded("Part", 19) + padded("Qty", 10) + "Note";
            const int16_t cols[] = {16, 34, 45};
            const char* masks[] = {"????????????", "9999", "????????????????????????"};
            for (int k = 0; k < 3; ++k) {
                int field = (line - 1) * 3 + k + 1;
                pageRows_[field] = row;
                pageCols_[field] = cols[k];
                pageMasks_[field] = masks[k];
            }
        }
        pageText_[kPageRows] = "End of the page (row 60).";
        pageValues_[1] = "MC68HC11A1";
        pageValues_[2] = "25";
        pageValues_[3] = "for the test rig";
    }

    void page() {
        clearScreen();
        titleBar("Scrolling form: a 60-row page in the window of rows 4-21");
        tk::VBOX(s_.screen, 1, s_.frame, 0, 3, 2, 22, 79);
        helpLine("Enter/Esc next/previous  Up/Down row (wraps)  PgUp/PgDn a window  F10 ends", 24);
        std::string exitKey;
        // The window lies just inside the frame at rows 3-22 and columns 2-79: 18 rows of 76
        // columns. These are locals, so every opening starts from this window whatever VINPUT
        // writes back; redraw 1 draws it at once.
        int16_t winTop = 4, winLeft = 3, winBottom = 21, winRight = 78, redraw = 1;
        // pageTop_ and pageLeft_ are members, so the view as well as the field is kept between
        // openings.
        entry::VINPUT(kPageFields, pageValues_, pageRows_, pageCols_, pageMasks_, pageCurrent_, pageCursor_, exitKey,
                      pageTop_, pageLeft_, winTop, winLeft, winBottom, winRight, pageText_, kPageRows, s_.screen,
                      s_.field, redraw, pageKeyParams_);
        resultTitle_ = "Scrolling form";
        // The order line of a field: field 5 gives (5 - 1) / 3 + 1 = 2.
        int line = (pageCurrent_ - 1) / 3 + 1;
        result_ = {"Ended with " + keyName(exitKey) + " on field " + std::to_string(pageCurrent_) + " (line " +
                       std::to_string(line) + ", " + pageFieldName(pageCurrent_) + "), cursor at " +
                       std::to_string(pageCursor_),
                   "The view starts at page row " + std::to_string(pageTop_) + ", column " +
                       std::to_string(pageLeft_) + "; window rows " + std::to_string(winTop) + "-" +
                       std::to_string(winBottom) + ", columns " + std::to_string(winLeft) + "-" +
                       std::to_string(winRight)};
        // Only fields with text are listed, named by line and field name, in field order.
        std::vector<std::string> filled;
        for (int f = 1; f <= kPageFields; ++f)
            if (!pageValues_[f].empty())
                filled.push_back(std::to_string((f - 1) / 3 + 1) + "." + pageFieldName(f) + " " +
                                 quoted(pageValues_[f]));
        if (filled.empty()) result_.push_back("Every field is empty.");
        else {
            result_.push_back("Filled (line.field):");
            addPacked(result_, filled, "  ");
        }
    }

    // --- Grid: cells in rows and columns, headings and row numbers ---------

    static constexpr int16_t kGridRows = 40, kGridCols = 8;
    // The cells are indexed by grid row, then grid column, both from 1.
    pc::Array2<std::string> cells_;
    pc::Array<int16_t> gridColPos_, gridKeyParams_;
    pc::Array<std::string> gridMasks_, gridHeaders_;
    // View, current cell and cursor are members, written back by SSINPUT and kept for the next
    // opening.
    int16_t gridTop_ = 1, gridLeft_ = 1, gridRow_ = 1, gridCol_ = 1, gridCursor_ = 1;

    void setUpGrid() {
        cells_ = pc::Array2<std::string>(1, kGridRows, 1, kGridCols);
        gridColPos_ = pc::Array<int16_t>(1, kGridCols);
        gridKeyParams_ = pc::Array<int16_t>(1, kGridCols);
        gridMasks_ = pc::Array<std::string>(1, kGridCols);
        gridHeaders_ = pc::Array<std::string>(1, 1);
        // Column A (parts) is 12 wide at page column 1; the number columns are 10 wide, one blank apart.
        for (int c = 1; c <= kGridCols; ++c) {
            // Column 1 takes page columns 1-12 and column 2 starts at 14 after one blank; each
            // later column is 11 further on: column 3 at 25, column 8 at 14 + 6 × 11 = 80.
            gridColPos_[c] = int16_t(c == 1 ? 1 : 14 + (c - 2) * 11);
            // The mask's length sets the column's width: 12 for column 1 and 10 for the others.
            gridMasks_[c] = c == 1 ? "????????????" : "##########";
        }
        const char* parts[] = {"MC68HC11A1", "MC68HC11E9", "MC68HC711E9", "MC68HC811E2"};
        // Rows 1-4 start with a part in column 1 and 10, 20, 30 or 40 in column 2.
        for (int r = 1; r <= 4; ++r) {
            cells_(r, 1) = parts[r - 1];
            cells_(r, 2) = std::to_string(r * 10);
        }
    }

    void grid() {
        clearScreen();
        titleBar("Grid: 40 rows by 8 columns, column names above, row numbers at the left");
        helpLine("Enter/Esc next/previous cell  Up/Down/PgUp/PgDn rows  F10 ends", 24);
        std::string exitKey;
        int16_t winTop = 4, winLeft = 5, winBottom = 21, winRight = 78, headerMode = -1, redraw = 1;
        // gridTop_, gridRow_, gridCol_, gridCursor_ and gridLeft_ come back changed in place.
        entry::SSINPUT(kGridRows, kGridCols, cells_, gridColPos_, gridMasks_, gridTop_, gridRow_, gridCol_,
                       gridCursor_, exitKey, gridLeft_, winTop, winLeft, winBottom, winRight, gridHeaders_,
                       headerMode, s_.heading, s_.field, redraw, gridKeyParams_);
        resultTitle_ = "Grid";
        result_ = {"Ended with " + keyName(exitKey) + " on cell " + entry::columnName(gridCol_) +
                       std::to_string(gridRow_) + " (row " + std::to_string(gridRow_) + ", column " +
                       std::to_string(gridCol_) + "), cursor at " + std::to_string(gridCursor_),
                   "The view starts at grid row " + std::to_string(gridTop_) + ", page column " +
                       std::to_string(gridLeft_)};
        std::vector<std::string> filled;
        // All 40 × 8 = 320 cells are scanned row by row, so the panel lists the cells in that
        // order.
        for (int r = 1; r <= kGridRows; ++r)
            for (int c = 1; c <= kGridCols; ++c)
                if (!cells_(r, c).empty())
                    filled.push_back(entry::columnName(c) + std::to_string(r) + " " + quoted(cells_(r, c)));
        if (filled.empty()) result_.push_back("Every cell is empty.");
        else {
            result_.push_back("Cells with text:");
            addPacked(result_, filled, "  ");
        }
    }

    // --- Tag list: any number of items tagged with Space -------------------

    pc::Array<std::string> tagItems_;
    pc::Array<int16_t> tags_, tagKeyParams_;

    void setUpTags() {
        // Element 0 is left empty, so the 16 parts are elements 1-16.
        tagItems_ = pc::Array<std::string>(
            0, {"", "MC68HC11A0", "MC68HC11A1", "MC68HC11A8", "MC68HC11D3", "MC68HC11E0", "MC68HC11E1",
                "MC68HC11E9", "MC68HC11F1", "MC68HC11K4", "MC68HC11P2", "MC68HC711D3", "MC68HC711E9",
                "MC68HC711K4", "MC68HC811A2", "MC68HC811E2", "MC68HC11E20"});
        int16_t n = int16_t(tagItems_.ubound());
        // tags_ spans 0-16. Element 0 holds the number of items, and the result loop below takes
        // its bound from there; a nonzero element 1-16 marks that part tagged.
        tags_ = pc::Array<int16_t>(0, n);
        tags_[0] = n;
        tagKeyParams_ = pc::Array<int16_t>(0, n);
    }

    void tagList() {
        clearScreen();
        titleBar("Tag list: parts to program");
        tk::VWRITE("Space tags or untags the highlighted part and moves on; the arrows,", 0, 3, 5, s_.screen);
        tk::VWRITE("Home, End, PgUp and PgDn move. Enter or Esc ends the list.", 0, 4, 5, s_.screen);
        tk::VWRITE("The list scrolls sideways: 16 parts, 15 places.", 0, 14, 5, s_.screen);
        helpLine("Space tags  Enter or Esc ends", 24);
        // Enter and Esc are the keys that end the list.
        std::string hotKeys = "\r\x1b";
        int16_t choice = 1, extCode = 0, keyCode = 0;
        int16_t saveSeg = int16_t(pc::machine().dataSegment());
        // tags_ is a member, so tags set now are still set when the list is opened again.
        entry::TAGBOX(saveSeg, videoSeg_, 0, 6, 5, 12, 45, choice, s_.screen, 2, s_.frame, s_.tag, s_.bar, extCode,
                      keyCode, hotKeys, tags_, tagItems_, tagKeyParams_);
        resultTitle_ = "Tag list";
        // The key for keyName is built from the two codes: the extended code when it is not zero,
        // else the key code as one character.
        std::string key = extCode != 0 ? tk::key::ext(uint8_t(extCode)) : std::string(1, char(keyCode));
        result_ = {"Ended with " + keyName(key) + ": keyCode " + std::to_string(keyCode) + ", extCode " +
                   std::to_string(extCode) + ", choice " + std::to_string(choice)};
        std::vector<std::string> tagged;
        // Bound read from tags_[0], the count set in setUpTags.
        for (int i = 1; i <= tags_[0]; ++i)
            if (tags_[i] != 0) tagged.push_back(tagItems_[i]);
        if (tagged.empty()) result_.push_back("No part is tagged.");
        else {
            result_.push_back(std::to_string(tagged.size()) + " tagged:");
            addPacked(result_, tagged, "  ");
        }
    }

    // --- Block marking: a rectangle of the screen marked with the arrows ---

    void blockMarking() {
        clearScreen();
        titleBar("Block marking: mark a rectangle of this listing");
        static const char* const kListing[] = {
            "* blink.asm - toggles port A bit 6 (PA6) about twice a second.",
            "* Runs from the 711E9's EPROM at D000; the reset vector points at start.",
            "regs    equ $1000           register block after reset",
            "porta   equ $00             port A data, as an offset into the block",
            "ramtop  equ $01FF",
            "",
            "        org $D000",
            "start   lds #ramtop         stack at the top of RAM",
            "        ldx #regs",
            "loop    ldaa porta,x",
            "        eora #$40           flip PA6",
            "        staa porta,x",
            "        bsr delay",
            "        bra loop",
            "",
            "* delay: about 250 ms at E = 2 MHz (outer 250 x inner 1 ms)",
            "delay   ldab #250",
            "outer   ldy #285            285 x 7 cycles = about 1 ms",
            "inner   dey",
            "        bne inner",
            "        decb",
            "        bne outer",
            "        rts",
        };
        int16_t row = 2;
        // 23 listing lines, on screen rows 2-24 from column 3.
        for (const char* line : kListing) tk::VWRITE(line, 0, row++, 3, s_.screen);
        // The area is the whole screen; the rectangle comes back in the same variables.
        int16_t top = 0, left = 0, bottom = 0, right = 0, cursorChar = 219, boxStyle = 1, keyParam = 0;
        int16_t saveSeg = int16_t(pc::machine().dataSegment());
        // INVERSE writes the marked rectangle back into top, left, bottom and right.
        entry::INVERSE(videoSeg_, top, left, bottom, right, s_.help, s_.help, s_.bar, cursorChar, s_.hot, boxStyle,
                       saveSeg, keyParam);
        resultTitle_ = "Block marking";
        result_ = {"Marked rows " + std::to_string(top) + "-" + std::to_string(bottom) + ", columns " +
                   std::to_string(left) + "-" + std::to_string(right) + " (" + std::to_string(bottom - top + 1) +
                   " x " + std::to_string(right - left + 1) + " cells); what it holds:"};
        // Each panel line gets a two-blank indent, so the text is capped at 74 - 2 = 72 columns.
        int16_t width = int16_t(std::min<int>(right - left + 1, kPanelWidth - 2));
        // Rows stop once the panel is full: the heading plus at most 8 rows of the block.
        for (int16_t r = top; r <= bottom && int(result_.size()) < kPanelLines; ++r) {
            std::string text(size_t(width), ' ');  // VREAD fills the room the text already has
            tk::VREAD(text, 0, r, left, width);
            result_.push_back("  " + text);
        }
    }

    // --- Exploding box: title, shadow, rising tone, text -------------------

    void explodingBox() {
        clearScreen();
        // Rows 2-23 are covered with a pattern so that the box and its shadow stand out.
        for (int16_t row = 2; row <= 23; ++row) tk::VWRITE(std::string(80, '\xB0'), 0, row, 1, s_.screen);
        titleBar("Exploding box");
        int16_t top = 5, left = 12, bottom = 19, right = 68, style = 2, shadowChar = 219, titleAttr = s_.title,
                sound = 1;
        float delay = 1.0f;
        // The inside text is indexed by screen row; it starts at column left + 2.
        pc::Array<std::string> lines(0, 25);
        lines[7] = "The box grew from its middle, one frame per row,";
        lines[8] = "with a rising tone, and showed this text as it";
        lines[9] = "grew. The title sits on the top border and the";
        lines[10] = "shadow falls to the lower right.";
        lines[12] = "Nothing comes back from this routine: the box";
        lines[13] = "stays on the screen until it is drawn over.";
        lines[17] = "Press any key for the menu.";
        int16_t lineCount = 18;
        std::string title = "Exploding box";
        entry::EXPLBOX(top, left, bottom, right, delay, style, s_.frame, s_.screen, shadowChar, s_.shadow, title,
                       titleAttr, sound, lines, lineCount);
        helpLine("Any key returns to the menu");
        // The key is read only after EXPLBOX returns, and is reported in the panel.
        std::string key = waitKey();
        resultTitle_ = "Exploding box";
        result_ = {"Drew rows " + std::to_string(top) + "-" + std::to_string(bottom) + ", columns " +
                       std::to_string(left) + "-" + std::to_string(right) + ", double frame, text on rows 7-17",
                   "Title " + quoted(title) + ", shadow of character " + std::to_string(shadowChar) +
                       " in attribute " + std::to_string(s_.shadow),
                   "Rising tone from 1500 Hz, " + std::to_string(int(delay)) + " clock tick per frame",
                   "Nothing comes back; the box was left with " + keyName(key)};
    }

    // A reference: kColour and kMono are namespace constants, so the scheme outlives the Demo.
    const Scheme& s_;
    // Set once in the constructor from TBINIT.
    int16_t videoSeg_ = 0;
    std::string resultTitle_;
    // The panel's lines, rebuilt by each demo and drawn by drawMenuScreen; lines past kPanelLines
    // are not shown.
    std::vector<std::string> result_;
};

}  // namespace

int main() {
    // The terminal must start before the machine is reset on it; without one the program ends with
    // status 1.
    pc::Terminal terminal;
    if (!terminal.start()) {
        std::fprintf(stderr, "entry_demo: needs a terminal (standard input and output)\n");
        return 1;
    }
    static pc::HostClock clock;
    bool colour = terminal.hasColours();
    // The adapter follows the terminal: colour when it has colours, monochrome otherwise; the
    // scheme below matches.
    pc::machine().reset(colour ? pc::Adapter::VgaColour : pc::Adapter::VgaMono, clock, terminal);
    Demo demo(colour ? kColour : kMono);
    demo.run();
    // After Esc in the menu, the colour is reset and the screen cleared before the terminal is
    // handed back.
    pc::machine().console().setColor(0x07);
    pc::machine().console().cls();
    terminal.stop();
    return 0;
}
