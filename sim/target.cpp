// The simulated target (sim/target.h): its start, with the part's PROM and
// RAM set as the options ask, the pseudo-terminal, its link and the watch
// for opens; its stop, reset and snapshots; and the thread, whose pieces
// sim/internal/target_loop.h declares.
#include "sim/target.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sim/internal/target_loop.h"

namespace sim {
using namespace detail;

namespace detail {

// The boot ROM's first act on a secured part; the note for the log, or empty.
// The talker double's PROM image (the part's own, with the double) follows.
std::string eraseIfSecured(Chip& chip, Hc11& part) {
    if (!chip.secured()) return {};
    chip.securityErase();
    const PartMap& map = chip.part();
    for (int i = 0; i < map.eepromSize; ++i) part.prom.bytes[size_t(chip.eepromBase() + i) & 0xFFFF] = 0xFF;
    part.prom.bytes[size_t(map.regBase + reg::CONFIG)] = 0xFF;
    return "secured part (CONFIG NOSEC clear): the boot ROM erased EEPROM, CONFIG and RAM before the download";
}

}  // namespace detail

std::vector<uint8_t> State::receivedBytes() const {
    std::vector<uint8_t> v;
    for (const Received& r : received) v.push_back(r.byte);
    return v;
}

std::vector<int> State::speedsSeen() const {
    std::vector<int> v;
    for (const Received& r : received)
        if (v.empty() || v.back() != r.baud) v.push_back(r.baud);
    return v;
}

Target::Target(Options o) : opt_(std::move(o)) {}

Target::~Target() { stop(); }

bool Target::start(std::string& error) {
    const PartMap* part = findPart(opt_.part);
    if (!part) {
        error = "Unknown part " + opt_.part;
        return false;
    }
    part_ = std::make_unique<Hc11>(*part, !opt_.nativeTalker);
    chip_ = std::make_unique<Chip>(*part, opt_.vpp);
    const std::string partName(part->name);
    char buf[160];
    if (opt_.secured && !(part->hasConfig && hasSecurityOption(part->alias))) {
        error = "The " + partName + " is not taken to have the security option: it cannot be secured";
        return false;
    }
    if (opt_.config >= 0 || opt_.secured) {
        if (!part->hasConfig) {
            error = "The " + partName + " has no CONFIG cell to set";
            return false;
        }
        int config = opt_.config >= 0 ? opt_.config : part->configShipped;
        if (opt_.secured) config &= ~kConfigNosec;
        chip_->setPromByte(uint16_t(part->regBase + reg::CONFIG), uint8_t(config));
        part_->prom.bytes[part->regBase + reg::CONFIG] = uint8_t(config);
    }
    for (auto [address, value] : opt_.promStart) {
        if (!chip_->setPromByte(address, value)) {
            std::snprintf(buf, sizeof buf, "$%04X holds no EEPROM, EPROM or CONFIG on the %s", address,
                          std::string(part->name).c_str());
            error = buf;
            return false;
        }
        part_->prom.bytes[address] = value;
    }
    for (auto [address, value] : opt_.epromStart) {
        if (!chip_->setEpromByte(address, value)) {
            if (part->epromSize == 0)
                std::snprintf(buf, sizeof buf, "$%04X: the %s has no EPROM", address, partName.c_str());
            else
                std::snprintf(buf, sizeof buf, "$%04X is outside the %s's EPROM ($%04X-$%04X)", address,
                              partName.c_str(), part->epromBase, unsigned(part->epromBase + part->epromSize - 1));
            error = buf;
            return false;
        }
        part_->prom.bytes[address] = value;
    }
    for (auto [address, value] : opt_.ramStart) {
        if (!chip_->inRam(address)) {
            std::snprintf(buf, sizeof buf, "$%04X is outside the %s's RAM ($%04X-$%04X)", address, partName.c_str(),
                          part->ramBase, unsigned(part->ramBase + part->ramSize - 1));
            error = buf;
            return false;
        }
        chip_->loadRam(address, {value});
    }
    if (std::string n = eraseIfSecured(*chip_, *part_); !n.empty()) {
        state_.notes.push_back(n);
        if (opt_.log) opt_.log(n);
    }
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        error = std::string("Cannot create a pseudo-terminal: ") + std::strerror(errno);
        stop();
        return false;
    }
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) {
        error = std::string("Cannot name the pseudo-terminal: ") + std::strerror(errno);
        stop();
        return false;
    }
    slavePath_ = name;
    // The thread keeps the slave open: the master then never reads as hung up
    // while the far side closes and reopens its port, and the settings stay.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        error = "Cannot open " + slavePath_ + ": " + std::strerror(errno);
        stop();
        return false;
    }
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);  // no line-discipline echo before the far side sets its own mode
    tcsetattr(slave_, TCSANOW, &t);
    if (!opt_.linkPath.empty()) {
        struct stat st{};
        if (lstat(opt_.linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            const std::string old = linkTarget(opt_.linkPath);
            // Naming this target's own new slave, it outlived an earlier pty of that number.
            if (old != slavePath_ && servedBySimulator(old)) {
                error = opt_.linkPath + " is the link of another running simulator (on " + old +
                        "): stop that one or choose another path";
                stop();
                return false;
            }
            ::unlink(opt_.linkPath.c_str());  // stale: its simulator is gone
        }
        if (::symlink(slavePath_.c_str(), opt_.linkPath.c_str()) != 0) {
            error = "Cannot make the link " + opt_.linkPath + ": " + std::strerror(errno);
            stop();
            return false;
        }
        ownsLink_ = true;
    }
    if (opt_.resetOnNewOpener) {
        // After the thread's own open of the slave, which is no program's.
        openWatch_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (openWatch_ < 0 || inotify_add_watch(openWatch_, slavePath_.c_str(), IN_OPEN) < 0) {
            error = std::string("Cannot watch the pseudo-terminal for opens: ") + std::strerror(errno);
            stop();
            return false;
        }
    }
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("Cannot make a pipe: ") + std::strerror(errno);
        stop();
        return false;
    }
    thread_ = std::thread([this] { run(); });
    return true;
}

void Target::stop() {
    if (thread_.joinable()) {
        char c = 0;
        (void)!::write(wake_[1], &c, 1);
        thread_.join();
    }
    for (int* fd : {&master_, &slave_, &wake_[0], &wake_[1], &openWatch_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    // Another simulator may have replaced the link since (this one hung, say).
    if (ownsLink_ && linkTarget(opt_.linkPath) == slavePath_) ::unlink(opt_.linkPath.c_str());
    ownsLink_ = false;
}

void Target::reset() {
    if (!thread_.joinable()) return;
    char c = 'R';
    (void)!::write(wake_[1], &c, 1);
}

State Target::snapshot() const {
    std::lock_guard<std::mutex> lock(mu_);
    State s = state_;
    if (opt_.nativeTalker && part_) s.prom = std::make_shared<const PromImage>(part_->prom);
    if (!opt_.nativeTalker && chip_) {
        s.prom = std::make_shared<const PromImage>(chip_->prom());
        const PartMap& p = chip_->part();
        for (int i = 0; i < p.ramSize; ++i) s.ram.push_back(chip_->peek(uint16_t(p.ramBase + i)));
    }
    return s;
}

bool Target::waitUntil(const std::function<bool(const State&)>& pred, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mu_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return pred(state_); });
}

bool Target::waitForPhase(Phase p, int timeoutMs) const {
    return waitUntil([p](const State& s) { return s.phase == p; }, timeoutMs);
}

void Target::run() {
    Loop loop(*this);
    loop.run();
}

}  // namespace sim
