// Looking into /proc for who holds the simulated target's pseudo-terminal:
// the programs with its slave open, and whether a live simulator serves a
// slave that a link names.
#include "sim/internal/target_loop.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>

namespace sim {
using namespace detail;

namespace {

// Calls f(pid, fdPath, target) for every descriptor of every process (this
// one included) that it may look at.
template <typename F>
void forEachDescriptor(F f) {
    DIR* proc = opendir("/proc");
    if (!proc) return;
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        if (*end || pid <= 0) continue;
        const std::string fdDir = std::string("/proc/") + e->d_name + "/fd/";
        DIR* fds = opendir(fdDir.c_str());
        if (!fds) continue;
        while (dirent* d = readdir(fds)) {
            if (d->d_name[0] == '.') continue;
            const std::string fdPath = fdDir + d->d_name;
            f(pid_t(pid), fdPath, linkTarget(fdPath));
        }
        closedir(fds);
    }
    closedir(proc);
}

}  // namespace

namespace detail {

// What the symbolic link `path` names; empty if it is none.
std::string linkTarget(const std::string& path) {
    char buf[256];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// Processes other than this one with the pseudo-terminal's slave open.
std::vector<pid_t> openersOf(const std::string& slave) {
    std::vector<pid_t> pids;
    const pid_t self = getpid();
    forEachDescriptor([&](pid_t pid, const std::string&, const std::string& target) {
        if (pid != self && target == slave && (pids.empty() || pids.back() != pid)) pids.push_back(pid);
    });
    return pids;
}

// Whether a live process holds both ends of the pseudo-terminal whose slave
// is `slave`, as a simulator does: the slave, and a /dev/ptmx descriptor
// whose fdinfo names its index (any /dev/ptmx descriptor on a kernel that
// does not say).
bool servedBySimulator(const std::string& slave) {
    if (slave.rfind("/dev/pts/", 0) != 0) return false;
    struct stat st{};
    if (stat(slave.c_str(), &st) != 0) return false;  // gone with its master
    const std::string index = slave.substr(9);
    std::map<pid_t, int> ends;  // bit 0: the slave, bit 1: its master
    forEachDescriptor([&](pid_t pid, const std::string& fdPath, const std::string& target) {
        if (target == slave) ends[pid] |= 1;
        if (target != "/dev/ptmx" && target != "/dev/pts/ptmx") return;
        std::string info = fdPath;
        info.replace(info.rfind("/fd/"), 4, "/fdinfo/");
        std::ifstream in(info);
        bool named = false, matches = false;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("tty-index:", 0) == 0) {
                named = true;
                matches = std::strtol(line.c_str() + 10, nullptr, 10) == std::strtol(index.c_str(), nullptr, 10);
            }
        if (!named || matches) ends[pid] |= 2;
    });
    for (auto [pid, both] : ends)
        if (both == 3) return true;
    return false;
}

}  // namespace detail

}  // namespace sim
