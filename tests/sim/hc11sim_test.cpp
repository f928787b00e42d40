// The hc11sim program as a user runs it: it prints its pseudo-terminal, makes
// the requested link, serves a load, and writes the PROM image when stopped.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "target_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(Hc11Sim, ServesALoadThroughItsLinkAndWritesTheImageOnExit) {
    fs::path dir = fs::temp_directory_path() / ("hc11sim_test_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path com2 = dir / "com2", image = dir / "out.s19";
    std::string exe = std::string(KIT_BINARY_DIR) + "/sim/hc11sim";

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        execl(exe.c_str(), "hc11sim", "--part", "A1", "--link", com2.c_str(), "--image", image.c_str(),
              (char*)nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    pollfd p{out[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    ASSERT_EQ(line.rfind("/dev/pts/", 0), 0u) << "printed: " << line;
    EXPECT_EQ(fs::read_symlink(com2).string(), line);

    auto link = pc::makeHostSerialLinkOn(com2.string());
    auto exchange = [&](uint8_t b) -> int {
        if (!link->writeByte(b) || !link->waitReadable(1000)) return -1;
        return uint8_t(link->readAll()[0]);
    };
    std::string err;
    ASSERT_TRUE(link->open("COM2:1200,N,8,1,CS,DS,CD", err)) << err;
    ASSERT_TRUE(link->writeByte(0xFF));
    for (int i = 0; i < 256; ++i) ASSERT_EQ(exchange(i < 3 ? 0x01 : 0x00), i < 3 ? 0x01 : 0x00) << i;
    link->close();
    ASSERT_TRUE(link->open("COM2:9600,N,8,1,CS,DS,CD", err)) << err;
    for (uint8_t b : {0x01, 0xC0, 0x00, 0x05, 0x12, 0x34}) ASSERT_EQ(exchange(b), b);
    link->close();

    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream in(image);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "S105C0001234F4\nS9030000FC\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(com2))) << "the link goes with the simulator";
    fs::remove_all(dir);
}

}  // namespace
