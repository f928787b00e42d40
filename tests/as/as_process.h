// Runs the built `as` program as a process in a directory of its own, with
// no standard input, and collects its standard output and exit status.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace astest {

inline std::filesystem::path as_program() { return std::filesystem::path(KIT_BINARY_DIR) / "as" / "as"; }

// A fresh temporary directory, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "as_test_XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

private:
    std::filesystem::path path_;
};

struct Run {
    int status = -1;        // exit status, or -1 when the program did not exit normally
    std::string out;        // standard output
};

// Runs `program` (the built as by default) with `args` in `dir`.
inline Run run_in(const std::filesystem::path& dir, const std::vector<std::string>& args,
                  const std::filesystem::path& program = as_program()) {
    Run result;
    // Everything the child needs is prepared before fork: the child of a
    // threaded test may only call async-signal-safe functions.
    std::string prog = program.string();
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    argv.push_back(prog.data());
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string where = dir.string();
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0) return result;   // no other child inherits it
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(pipefd[1], 1);
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        if (::chdir(where.c_str()) != 0) ::_exit(126);
        ::execv(prog.c_str(), argv.data());
        ::_exit(127);
    }
    if (pid < 0) {
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        return result;
    }
    ::close(pipefd[1]);
    char buf[65536];
    for (ssize_t n; (n = ::read(pipefd[0], buf, sizeof buf)) != 0;) {
        if (n < 0) { if (errno == EINTR) continue; break; }
        result.out.append(buf, static_cast<size_t>(n));
    }
    ::close(pipefd[0]);
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {}
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

}  // namespace astest
