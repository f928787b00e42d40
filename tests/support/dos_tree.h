// A temporary directory mapped as drive C: of a freshly reset machine, for
// tests of the DOS file layer and the routines on it. Files and folders are
// made on the host; the folder is removed when the fixture ends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "hostfs/file_system.h"
#include "pc/machine.h"

namespace dostest {

// The host's disks with a hook on directory listings, for tests that make a
// device fail or look at the machine while DOS works.
struct HookedDisk final : pc::FileSystem {
    pc::HostFileSystem host;
    std::function<pc::FsStatus()> onList;  // a failure to give instead of the listing
    explicit HookedDisk(const std::string& root) : host(root, root) {}
    pc::DriveKind drive(int n) const override { return host.drive(n); }
    std::string root(int n) const override { return host.root(n); }
    std::string startDirectory(int n) const override { return host.startDirectory(n); }
    pc::FsStatus list(const std::string& d, std::vector<pc::HostEntry>& out) override {
        if (onList)
            if (pc::FsStatus st = onList(); !st.ok()) return st;
        return host.list(d, out);
    }
    pc::FsStatus stat(const std::string& p, pc::HostEntry& e) override { return host.stat(p, e); }
    pc::FsStatus makeDirectory(const std::string& p) override { return host.makeDirectory(p); }
    pc::FsStatus removeDirectory(const std::string& p) override { return host.removeDirectory(p); }
    pc::FsStatus open(const std::string& p, pc::OpenMode mode, std::unique_ptr<pc::HostFile>& f) override {
        return host.open(p, mode, f);
    }
    pc::FsStatus rename(const std::string& a, const std::string& b) override { return host.rename(a, b); }
    pc::FsStatus remove(const std::string& p) override { return host.remove(p); }
    pc::FsStatus syncDirectory(const std::string& d) override { return host.syncDirectory(d); }
};

struct DosTree : ::testing::Test {
    pc::FakeClock clock;
    pc::NullFrontEnd front;
    pc::Machine& m = pc::machine();
    std::filesystem::path root;
    std::unique_ptr<pc::HostFileSystem> files;

    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        root = std::filesystem::temp_directory_path() / ("dostree-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        files = std::make_unique<pc::HostFileSystem>(root.string(), root.string());
        m.reset(pc::Adapter::VgaColour, clock, front, *files);
    }
    void TearDown() override {
        // Back to the host's disks before the mapping goes away.
        m.reset(pc::Adapter::VgaColour, clock, front);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // A file (its folders made as needed) holding `text`.
    void file(const std::string& rel, const std::string& text = "x") {
        std::filesystem::path p = root / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    void dir(const std::string& rel) { std::filesystem::create_directories(root / rel); }
    // Makes the folder `rel` (made as needed) C:'s start directory, as if
    // the program had been started there, and resets the machine.
    void startIn(const std::string& rel) {
        dir(rel);
        auto moved = std::make_unique<pc::HostFileSystem>(root.string(), (root / rel).string());
        m.reset(pc::Adapter::VgaColour, clock, front, *moved);
        files = std::move(moved);
    }
    bool exists(const std::string& rel) const { return std::filesystem::exists(root / rel); }
};

}  // namespace dostest
