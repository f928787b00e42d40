// A tmux server of a test's own, for driving a terminal program as a user
// would: a socket name no other test or run shares, one pane of a fixed size
// running a shell command, keys in with send-keys, the screen back with
// capture-pane. The session also owns a scratch folder for the pane's files;
// ending the session kills its server and removes the folder. Waits poll the
// screen and sleep between captures.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

namespace tmuxtest {

// Runs a shell command; returns what it wrote to standard output and error.
inline std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// `s` as a single shell word.
inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline bool installed() { return !run("command -v tmux").empty(); }

// Checks `ok` every 50 ms until it holds or `limit` has passed; the default is
// generous for loaded machines.
inline bool pollUntil(const std::function<bool()>& ok, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (ok()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class Session {
public:
    // The socket and the scratch folder are named `prefix`-<pid>-<n>.
    explicit Session(const std::string& prefix) {
        static int serial = 0;
        socket_ = prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
        dir_ = std::filesystem::temp_directory_path() / socket_;
        std::filesystem::create_directories(dir_);
    }
    ~Session() {
        kill();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::string& socket() const { return socket_; }
    const std::filesystem::path& dir() const { return dir_; }

    // Starts the server with one `cols` x `rows` window whose pane runs the
    // shell command `pane`; `config` is the server's whole configuration.
    void start(const std::string& pane, const std::string& config = "", int cols = 80, int rows = 25) {
        std::string conf = (dir_ / "tmux.conf").string();
        std::ofstream(conf) << config;
        started_ = true;
        command("-f " + shellQuote(conf) + " new-session -d -x " + std::to_string(cols) + " -y " +
                std::to_string(rows) + " " + shellQuote(pane));
        std::string path = display("#{socket_path}");
        if (path.ends_with("/" + socket_)) socketPath_ = path;  // not an error message
    }
    // Kills the server (and so the pane's programs) and removes its socket,
    // which the server leaves behind; the folder stays until the session ends.
    void kill() {
        if (started_) command("kill-server");
        if (!socketPath_.empty()) {
            std::error_code ignored;
            std::filesystem::remove(socketPath_, ignored);
        }
        started_ = false;
        socketPath_.clear();
    }

    // Runs `tmux <args>` against this server.
    std::string command(const std::string& args) const { return run("tmux -L " + shellQuote(socket_) + " " + args); }
    std::string screen() const { return command("capture-pane -p"); }
    // The screen with capture-pane's extra `flags` (-e for colours and attributes).
    std::string capture(const std::string& flags) const { return command("capture-pane -p " + flags); }
    // `keys` are send-keys arguments, as they would be typed on its command line.
    void send(const std::string& keys) const { command("send-keys " + keys); }
    // A display-message format expanded for the pane, without the line end.
    std::string display(const std::string& format) const {
        std::string s = command("display -p " + shellQuote(format));
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }

    bool waitFor(const std::function<bool(const std::string&)>& ok,
                 std::chrono::milliseconds limit = std::chrono::seconds(30)) const {
        return pollUntil([&] { return ok(screen()); }, limit);
    }
    bool waitForText(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(30)) const {
        return waitFor([&](const std::string& s) { return s.find(text) != std::string::npos; }, limit);
    }

private:
    std::string socket_;
    std::filesystem::path dir_;
    std::string socketPath_;
    bool started_ = false;
};

}  // namespace tmuxtest
