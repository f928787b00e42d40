// The hc11sim program as a user runs it: it prints its pseudo-terminal, makes
// the requested link, serves a load, and writes the PROM image when stopped.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

#include "sim/srecord.h"
#include "target_fixture.h"
#include "tests/support/hc11sim_process.h"

namespace {

namespace fs = std::filesystem;

// Address -> byte of an image hc11sim wrote.
std::map<uint16_t, uint8_t> imageCells(const fs::path& image) {
    std::vector<std::pair<uint16_t, uint8_t>> cells;
    std::string err;
    EXPECT_TRUE(sim::readS1Records(image.string(), cells, err)) << err;
    return std::map<uint16_t, uint8_t>(cells.begin(), cells.end());
}

// The A1's 512 bytes of EEPROM at $B600: erased but for `programmed`.
std::map<uint16_t, uint8_t> eepromOfA1(const std::map<uint16_t, uint8_t>& programmed) {
    std::map<uint16_t, uint8_t> cells;
    for (int a = 0xB600; a < 0xB800; ++a) cells[uint16_t(a)] = 0xFF;
    for (auto [address, value] : programmed) cells[address] = value;
    return cells;
}

// Starts hc11sim by hand rather than through SimProcess so that its standard output comes through
// a pipe and its standard error goes to a file. It then loads the talker at 1200 baud and sends
// one record at 9600 baud. After SIGTERM it checks the written image and the reported part time.
TEST(Hc11Sim, ServesALoadThroughItsLinkAndWritesTheImageOnExit) {
    // The process id in the directory name keeps test runs that happen at the same time from
    // sharing files.
    fs::path dir = fs::temp_directory_path() / ("hc11sim_test_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path com2 = dir / "com2", image = dir / "out.s19", log = dir / "stderr.txt";
    std::string exe = std::string(KIT_BINARY_DIR) + "/sim/hc11sim";
    // The A1's talker as the build assembled it.
    std::vector<std::pair<uint16_t, uint8_t>> talker;
    std::string err;
    // Only the bytes of the talker are used, sent in file order. Their addresses are ignored, and
    // the loader below always sends 256 bytes, so a longer talker could not fit.
    ASSERT_TRUE(sim::readS1Records(std::string(KIT_TALKER_BUILD_DIR) + "/PROGE9.MX", talker, err)) << err;
    ASSERT_LE(talker.size(), 256u);

    // Only standard output goes through the pipe; the first line there is the pseudo-terminal.
    // Standard error goes to `log` so that the part-time line can be read once the child has
    // exited.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // In the child, `_exit(127)` runs only when execl fails, so the child never goes on into the
    // parent's test code.
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        int e = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (e >= 0) dup2(e, 2);
        execl(exe.c_str(), "hc11sim", "--part", "A1", "--link", com2.c_str(), "--image", image.c_str(),
              (char*)nullptr);
        _exit(127);
    }
    // Closing the parent's write end lets the read below see end of file if the simulator dies
    // before it prints anything.
    close(out[1]);
    std::string line;
    char c;
    pollfd p{out[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    // `rfind(x, 0) == 0` is a prefix test: the line must start with "/dev/pts/".
    ASSERT_EQ(line.rfind("/dev/pts/", 0), 0u) << "printed: " << line;
    // The `--link` path must be a symbolic link whose target is exactly the printed
    // pseudo-terminal.
    EXPECT_EQ(fs::read_symlink(com2).string(), line);

    auto link = pc::makeHostSerialLinkOn(com2.string());
    // Writes one byte and returns the first byte read back within 1 s, or -1 if the write or the
    // wait fails.
    auto exchange = [&](uint8_t b) -> int {
        if (!link->writeByte(b) || !link->waitReadable(1000)) return -1;
        return uint8_t(link->readAll()[0]);
    };
    ASSERT_TRUE(link->open("COM2:1200,N,8,1,CS,DS,CD", err)) << err;
    // The 0xFF start byte is written without expecting an echo. Each of the 256 bytes after it
    // must echo. With a 200-byte talker, for example, bytes 200 to 255 go out as 0x00.
    ASSERT_TRUE(link->writeByte(0xFF));
    for (size_t i = 0; i < 256; ++i) {
        const uint8_t b = i < talker.size() ? talker[i].second : 0x00;
        ASSERT_EQ(exchange(b), b) << i;
    }
    // The link is closed and reopened, rather than changed in place, to move from 1200 to 9600
    // baud.
    link->close();
    usleep(50'000);  // the talker takes the line at 9600 baud once the loader's last echo has gone
    ASSERT_TRUE(link->open("COM2:9600,N,8,1,CS,DS,CD", err)) << err;
    // One record: BRA * into the EEPROM at $B600, where the talker then jumps.
    for (uint8_t b : {0x01, 0xB6, 0x00, 0x05, 0x20, 0xFE}) ASSERT_EQ(exchange(b), b);
    link->close();

    // SIGTERM is the ordinary stop: the simulator must exit with status 0, and only then is the
    // image read.
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Every cell of the A1's EEPROM, the programmed ones and the erased rest.
    EXPECT_EQ(imageCells(image), eepromOfA1({{0xB600, 0x20}, {0xB601, 0xFE}}));
    // The part's time, with the two EEPROM bytes' 10 ms each in it.
    std::ifstream errors(log);
    // stod parses the number that directly follows "part time ", and throws if no number starts
    // there. At least 0.020 s means two EEPROM bytes at 10 ms each.
    std::string all((std::istreambuf_iterator<char>(errors)), {}), partTime = "part time ";
    size_t at = all.find(partTime);
    ASSERT_NE(at, std::string::npos) << all;
    EXPECT_GE(std::stod(all.substr(at + partTime.size())), 0.020) << all;
    // symlink_status looks at the link itself, so a dangling link left behind still counts as
    // existing and fails this check.
    EXPECT_FALSE(fs::exists(fs::symlink_status(com2))) << "the link goes with the simulator";
    fs::remove_all(dir);
}

using Sim = testsupport::SimProcess;

// Reads the whole file into a string; a file that cannot be opened gives an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Order matters here. The first simulator holds the link, a second one is refused with exit status
// 1, and then the first is stopped. Recreating the link to the first simulator's old
// pseudo-terminal stands in for a crash that left the link behind, and a third simulator must
// replace it.
TEST(Hc11Sim, ALinkIsRefusedWhileItsSimulatorRunsAndTakenOverOnceItIsGone) {
    fs::path dir = fs::temp_directory_path() / ("hc11sim_link_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path link = dir / "com2", errors = dir / "second.txt";
    Sim first({"--link", link.string()});
    ASSERT_EQ(first.pty.rfind("/dev/pts/", 0), 0u) << first.pty;

    Sim second({"--link", link.string()}, errors.string());
    const int status = second.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(second.pty, "") << "a refused simulator serves nothing";
    const std::string message = readFile(errors);
    EXPECT_NE(message.find(link.string() + " is the link of another running simulator (on " + first.pty + ")"),
              std::string::npos)
        << message;
    EXPECT_EQ(fs::read_symlink(link).string(), first.pty) << "the first keeps its link";

    // A link whose simulator died without removing it is stale.
    EXPECT_TRUE(WIFEXITED(first.stop()));
    // create_symlink throws if the path exists, so this relies on first.stop() having removed the
    // link.
    fs::create_symlink(first.pty, link);
    Sim third({"--link", link.string()});
    ASSERT_EQ(third.pty.rfind("/dev/pts/", 0), 0u) << third.pty;
    EXPECT_EQ(fs::read_symlink(link).string(), third.pty);
    EXPECT_TRUE(WIFEXITED(third.stop()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    fs::remove_all(dir);
}

// The log is seeded with "kept\n". That line must still open the file afterwards, which shows the
// log is appended to rather than truncated, and nothing may reach standard error.
TEST(Hc11Sim, WithALogItsMessagesGoThereAndStandardErrorStaysQuiet) {
    fs::path dir = fs::temp_directory_path() / ("hc11sim_log_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path log = dir / "hc11sim.log", errors = dir / "stderr.txt", image = dir / "image.s19";
    std::ofstream(log) << "kept\n";
    Sim sim({"--log", log.string(), "--image", image.string()}, errors.string());
    ASSERT_EQ(sim.pty.rfind("/dev/pts/", 0), 0u) << sim.pty;
    EXPECT_TRUE(WIFEXITED(sim.stop()));
    const std::string logged = readFile(log);
    EXPECT_EQ(logged.rfind("kept\n", 0), 0u) << "the log is appended to";
    EXPECT_NE(logged.find("hc11sim: part time "), std::string::npos) << logged;
    EXPECT_EQ(readFile(errors), "");
    fs::remove_all(dir);
}

TEST(Hc11Sim, ASimulatorLeavesALinkThatIsNoLongerItsOwn) {
    fs::path dir = fs::temp_directory_path() / ("hc11sim_relink_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path link = dir / "com2";
    Sim sim({"--link", link.string()});
    ASSERT_EQ(sim.pty.rfind("/dev/pts/", 0), 0u) << sim.pty;
    // The old link is removed first because create_symlink refuses a path that already exists.
    fs::remove(link);
    fs::create_symlink("/dev/null", link);  // the user pointed it elsewhere
    EXPECT_TRUE(WIFEXITED(sim.stop()));
    // At stop, the simulator must leave a link that no longer points to its own pseudo-terminal.
    EXPECT_EQ(fs::read_symlink(link).string(), "/dev/null");
    fs::remove_all(dir);
}

// One byte out, the first byte back within `ms`, or -1.
int exchangeOn(pc::SerialLink& link, uint8_t b, int ms = 1000) {
    // Unlike the lambda in the first test, this also returns -1 when readAll comes back empty.
    if (!link.writeByte(b) || !link.waitReadable(ms)) return -1;
    std::string got = link.readAll();
    return got.empty() ? -1 : uint8_t(got[0]);
}

// Loses the part, then brings it back with SIGUSR1 and checks the echo. It sends SIGUSR1 again
// partway through a download, loses the part again, and finally checks that a new opener of the
// port in another process gets an echo.
TEST(Hc11Sim, AResetOrAnotherProgramOnThePortBringsALostPartBack) {
    Sim sim({"--part", "E9"});
    ASSERT_EQ(sim.pty.rfind("/dev/pts/", 0), 0u) << sim.pty;
    auto link = pc::makeHostSerialLinkOn(sim.pty);
    std::string err;
    ASSERT_TRUE(link->open("COM2:1200,N,8,1,CS,DS,CD", err)) << err;
    auto lose = [&] {
        // JMP $BF40: on the 711E9 inside the boot ROM's programming routine.
        ASSERT_TRUE(link->writeByte(0xFF));
        for (uint8_t b : {0x7E, 0xBF, 0x40}) ASSERT_EQ(exchangeOn(*link, b), b);
        usleep(100'000);  // the loader's idle time, then the jump
        ASSERT_TRUE(link->writeByte(0xFF));
        // The 300 ms timeout keeps the expected silence short.
        EXPECT_EQ(exchangeOn(*link, 0x86, 300), -1) << "a lost part is silent";
    };
    lose();
    kill(sim.pid, SIGUSR1);
    usleep(100'000);
    ASSERT_TRUE(link->writeByte(0xFF));
    EXPECT_EQ(exchangeOn(*link, 0x86), 0x86) << "answers after SIGUSR1";
    // This second SIGUSR1 arrives after a start byte and one data byte, and lose() must then work
    // from its own start byte.
    kill(sim.pid, SIGUSR1);  // in the middle of that download
    usleep(100'000);
    lose();
    // Another process opens the port: a new connection resets the part.
    link->close();
    // The port is opened in a forked child so that it is a different process. Exit codes 2 and 3
    // mark a failed open or write, 1 a wrong or missing echo, and 0 success.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto other = pc::makeHostSerialLinkOn(sim.pty);
        std::string e;
        if (!other->open("COM2:1200,N,8,1,CS,DS,CD", e)) _exit(2);
        usleep(200'000);
        if (!other->writeByte(0xFF)) _exit(3);
        _exit(exchangeOn(*other, 0x86) == 0x86 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other program got its echo: " << status;
    EXPECT_TRUE(WIFEXITED(sim.stop()));
}

// The start file holds one S1 record with 0x42 at $B600, followed by an S9 record. The loaded
// program reads $B600 and sends the value out, so the byte that arrives after the echoes is the
// EEPROM contents.
TEST(Hc11Sim, EepromStartContentsAreWhatAProgramReads) {
    fs::path dir = fs::temp_directory_path() / ("hc11sim_eeprom_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path start = dir / "start.s19", image = dir / "image.s19";
    const uint8_t value = 0x42;
    std::ofstream(start) << sim::s1Record(0xB600, &value, 1) << "\nS9030000FC\n";
    Sim sim({"--part", "E9", "--eeprom", start.string(), "--image", image.string()});
    auto link = pc::makeHostSerialLinkOn(sim.pty);
    std::string err;
    ASSERT_TRUE(link->open("COM2:1200,N,8,1,CS,DS,CD", err)) << err;
    ASSERT_TRUE(link->writeByte(0xFF));
    // LDAA $B600, STAA SCDR, BRA *
    for (uint8_t b : {0xB6, 0xB6, 0x00, 0xB7, 0x10, 0x2F, 0x20, 0xFE}) ASSERT_EQ(exchangeOn(*link, b), b);
    // This wait is for the byte the program sends, not for an echo, which is why it gets a longer
    // 2 s timeout.
    ASSERT_TRUE(link->waitReadable(2000));
    // Comparing against a one-character string also checks that no more than that one byte
    // arrived.
    EXPECT_EQ(link->readAll(), "\x42");
    link->close();
    EXPECT_TRUE(WIFEXITED(sim.stop()));
    EXPECT_EQ(imageCells(image)[0xB600], 0x42) << "the image is what the part's EEPROM holds";
    fs::remove_all(dir);
}

// Four A1 simulators each have their own link and standard-error file. Bytes are sent to them in
// interleaved rounds. Each must echo only its own bytes, and at stop each must count only the
// bytes sent to it.
TEST(Hc11Sim, FourSimulatorsSideBySideEachServeTheirOwnPart) {
    fs::path dir = fs::temp_directory_path() / ("hc11sim_four_" + std::to_string(getpid()));
    fs::create_directories(dir);
    constexpr int kParts = 4;
    std::vector<std::unique_ptr<Sim>> sims;
    std::vector<std::unique_ptr<pc::SerialLink>> links;
    for (int k = 0; k < kParts; ++k) {
        const fs::path link = dir / ("com" + std::to_string(k)), errors = dir / ("sim" + std::to_string(k) + ".txt");
        sims.push_back(std::make_unique<Sim>(std::vector<std::string>{"--part", "A1", "--link", link.string()},
                                             errors.string()));
        ASSERT_EQ(sims[k]->pty.rfind("/dev/pts/", 0), 0u) << sims[k]->pty;
        EXPECT_EQ(fs::read_symlink(link).string(), sims[k]->pty);
        // Each new pseudo-terminal is compared with every earlier one, so any two parts sharing a
        // terminal would show up.
        for (int j = 0; j < k; ++j) EXPECT_NE(sims[j]->pty, sims[k]->pty) << "each its own pseudo-terminal";
        links.push_back(pc::makeHostSerialLinkOn(link.string()));
        std::string err;
        ASSERT_TRUE(links[k]->open("COM2:1200,N,8,1,CS,DS,CD", err)) << err;
    }
    // The start byte to each, then part k gets k + 1 bytes of its own, in turns.
    for (auto& link : links) ASSERT_TRUE(link->writeByte(0xFF));
    // In round r, only parts k >= r get a byte, so part k gets k + 1 bytes in all. The value
    // 0x10*(k+1)+round is unique per part and round; part 2 in round 1, for example, gets 0x31.
    for (int round = 0; round < kParts; ++round)
        for (int k = round; k < kParts; ++k) {
            const uint8_t b = uint8_t(0x10 * (k + 1) + round);
            EXPECT_EQ(exchangeOn(*links[size_t(k)], b, 5000), b) << "part " << k << ", byte " << round + 1;
        }
    for (auto& link : links) link->close();
    for (int k = 0; k < kParts; ++k) {
        EXPECT_TRUE(WIFEXITED(sims[size_t(k)]->stop()));
        // Each counts only what was sent to it: the start byte and its own bytes.
        const std::string said = readFile(dir / ("sim" + std::to_string(k) + ".txt"));
        // The expected count is the start byte plus k + 1 bytes, so part 3 must report ", 5 bytes
        // received".
        EXPECT_NE(said.find(", " + std::to_string(k + 2) + " bytes received"), std::string::npos) << k << ": " << said;
    }
    fs::remove_all(dir);
}

// Each case must exit with its status before a pseudo-terminal is reported, and its message must
// appear in standard error. Status 1 marks a preload or option the part cannot take, and status 2
// marks a malformed --config value ("1G" is not hexadecimal; "100" is more than one byte).
TEST(Hc11Sim, APreloadOrSettingThePartCannotTakeIsRefusedBeforeAnythingIsServed) {
    fs::path dir = fs::temp_directory_path() / ("hc11sim_refused_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path eeprom = dir / "eeprom.s19", errors = dir / "errors.txt";
    const uint8_t value = 0x00;
    std::ofstream(eeprom) << sim::s1Record(0xB600, &value, 1) << "\nS9030000FC\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{"--part", "E9", "--eprom", eeprom.string()}, 1, "$B600 is outside the MC68HC711E9's EPROM"},
        {{"--part", "A1", "--eprom", eeprom.string()}, 1, "the MC68HC11A1 has no EPROM"},
        {{"--part", "E9", "--config", "1G"}, 2, "--config takes one byte in hexadecimal"},
        {{"--part", "E9", "--config", "100"}, 2, "--config takes one byte in hexadecimal"},
        {{"--part", "D3", "--secured"}, 1, "is not taken to have the security option"},
    };
    for (const Case& c : cases) {
        // The trace labels the case with its third and last arguments, for example "--config 1G".
        SCOPED_TRACE(c.args[2] + " " + c.args.back());
        Sim sim(c.args, errors.string());
        const int status = sim.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status;
        EXPECT_EQ(sim.pty, "");
        const std::string said = readFile(errors);
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
    }
    fs::remove_all(dir);
}

// With CONFIG $07, the 0x42 preloaded at $B600 must come out erased, the CONFIG cell at $103F must
// read 0xFF too, and the log must name the secured part.
TEST(Hc11Sim, ASecuredPartSaysInItsLogThatTheBootRomErasedIt) {
    fs::path dir = fs::temp_directory_path() / ("hc11sim_secured_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path start = dir / "start.s19", image = dir / "image.s19", log = dir / "log.txt";
    const uint8_t value = 0x42;
    std::ofstream(start) << sim::s1Record(0xB600, &value, 1) << "\nS9030000FC\n";
    Sim sim({"--part", "E9", "--config", "$07", "--eeprom", start.string(), "--image", image.string(), "--log",
             log.string()});
    ASSERT_EQ(sim.pty.rfind("/dev/pts/", 0), 0u) << sim.pty;
    EXPECT_TRUE(WIFEXITED(sim.stop()));
    EXPECT_NE(readFile(log).find("secured part"), std::string::npos) << readFile(log);
    // The map's operator[] inserts 0 for a missing address, so a cell absent from the image fails
    // these checks instead of passing.
    auto cells = imageCells(image);
    EXPECT_EQ(cells[0xB600], 0xFF) << "CONFIG $07 has NOSEC clear: the EEPROM is erased";
    EXPECT_EQ(cells[0x103F], 0xFF) << "and so is the CONFIG cell";
    fs::remove_all(dir);
}

}  // namespace

namespace {

// Collects every option that --help lists on a line starting with two spaces and "--". Each one
// must appear in the manual page source as `.BI name ` or `.B name` at the end of a line. The page
// must also mention SIGUSR1.
TEST(Hc11Sim, TheManualPageDescribesEveryOptionOfTheUsage) {
    const std::string exe = std::string(KIT_BINARY_DIR) + "/sim/hc11sim";
    FILE* p = popen((exe + " --help").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string usage;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) usage.append(buf, n);
    EXPECT_EQ(pclose(p), 0);
    const std::string page = readFile(fs::path(KIT_SOURCE_DIR) / "man" / "hc11sim.1.in");
    std::vector<std::string> options;
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  --", 0) != 0) continue;
        // The name runs up to the first space or tab. If there is neither, find_first_of gives
        // npos and substr takes the rest of the line.
        std::string name = line.substr(2, line.find_first_of(" \t", 2) - 2);
        options.push_back(name);
    }
    // Requiring --part guards against a usage text that parses to no options at all, which would
    // let the loop pass vacuously.
    ASSERT_NE(std::find(options.begin(), options.end(), "--part"), options.end()) << usage;
    for (const std::string& option : options) {
        std::string roff;  // as the page writes it: each '-' as "\-"
        // Each '-' becomes the two characters "\-", so "--link" is looked up as "\-\-link".
        for (char c : option) roff += c == '-' ? std::string("\\-") : std::string(1, c);
        const bool described =
            page.find(".BI " + roff + " ") != std::string::npos || page.find(".B " + roff + "\n") != std::string::npos;
        EXPECT_TRUE(described) << option << " is not described";
    }
    EXPECT_NE(page.find("SIGUSR1"), std::string::npos);
}

}  // namespace
