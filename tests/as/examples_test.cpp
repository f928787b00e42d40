// The example programs assemble cleanly into loadable S-record files.
#include <gtest/gtest.h>

#include "as_process.h"
#include "srec_check.h"

namespace {

namespace fs = std::filesystem;

// One example source, with the address ranges its S-record file is expected to fill.
struct Example {
    const char* file;
    std::vector<srec::Range> ranges;
};

TEST(Examples, AssembleWithoutMessagesIntoValidRecords) {
    const Example examples[] = {
        {"blink.asm", {{0xD000, 0xD025}, {0xFFFE, 0xFFFF}}},
        {"sci_echo.asm", {{0x0000, 0x0037}}},
        {"table.asm", {{0xE000, 0xE038}}},
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(e.file);
        // Each example is assembled in a fresh directory of its own, so no earlier object file is
        // checked.
        astest::TempDir dir;
        fs::copy_file(fs::path(KIT_SOURCE_DIR) / "examples" / e.file, dir / e.file);
        astest::Run run = astest::run_in(dir.path(), {e.file});
        EXPECT_EQ(run.status, 0);
        // An empty output means no warning either.
        EXPECT_EQ(run.out, "");
        // The object name is the source name cut at its first ".", e.g. "sci_echo.asm" gives
        // "sci_echo.s19".
        std::string object = std::string(e.file).substr(0, std::string(e.file).find('.')) + ".s19";
        EXPECT_TRUE(srec::srec_check(dir / object, e.ranges));
    }
}

}  // namespace
