// A fresh temporary directory for one test, removed with everything in it
// when the fixture ends.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace testsupport {

struct ScratchDir {
    std::string path;
    explicit ScratchDir(const std::string& prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
        path = ::mkdtemp(pattern.data());
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};

}  // namespace testsupport
