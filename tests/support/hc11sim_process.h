// hc11sim as a process of a test's own: started with its arguments, its
// pseudo-terminal read from the first line it prints (empty when it refused
// to start). Its stderr goes to `errors` when given, else stays the test's.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testsupport {

struct SimProcess {
    pid_t pid = -1;
    std::string pty;

    explicit SimProcess(std::vector<std::string> args, const std::string& errors = "",
                        const std::string& exe = std::string(KIT_BINARY_DIR) + "/sim/hc11sim",
                        int startTimeoutMs = 20000) {
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            int e = errors.empty() ? -1 : open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (e >= 0) dup2(e, 2);
            std::vector<char*> argv{const_cast<char*>("hc11sim")};
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        char c;
        pollfd p{out[0], POLLIN, 0};
        while (poll(&p, 1, startTimeoutMs) > 0 && read(out[0], &c, 1) == 1 && c != '\n') pty += c;
        close(out[0]);
    }
    bool started() const { return pty.rfind("/dev/pts/", 0) == 0; }
    // Stops it (SIGTERM) and returns its wait status.
    int stop() {
        if (pid > 0) kill(pid, SIGTERM);
        return wait();
    }
    int wait() {
        int status = 0;
        if (pid > 0) waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
};

}  // namespace testsupport
