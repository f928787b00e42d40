// hc11prog: reads HC11 parts through their bootstrap loader and a talker of
// its own, on one line or several at once. See man/hc11prog.1.in.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hc11prog/client.h"
#include "hc11prog/image.h"
#include "hc11prog/region.h"
#include "hc11prog/talker_image.h"

namespace {

using namespace hc11prog;

// Exit statuses.
constexpr int kOk = 0, kMismatch = 1 /* verify, not built yet */, kUsage = 2, kLinkFailed = 3, kRefused = 4,
              kNotBuilt = 5;

const char* kUsageText =
    "usage: hc11prog [--device PATH]... --part A1|A2|E2|E9|D3 [options] COMMAND [ARGS]\n"
    "commands:\n"
    "  info                   connect; print the part's map, CONFIG, BPROT, the security bit\n"
    "                         and the boot ROM id bytes where the part has them\n"
    "  read REGION -o FILE    REGION: ram, eeprom, eprom, config, registers or START-END (hex);\n"
    "                         FILE: .s19 (S-records) or .bin (raw bytes)\n"
    "  verify, write, erase, run: not built yet (exit status 5)\n"
    "options:\n"
    "  --device PATH[,PATH]   serial device (may be repeated); default $HC11PROG_DEVICE\n"
    "  --part NAME            A1, A2, E2, E9, D3 (or the full name)\n"
    "  -o, --output FILE      the file `read` writes; with several devices each gets\n"
    "                         FILE with '-' and the device's base name before the extension\n"
    "  --json                 print one JSON result object on stdout\n"
    "  --read-secured         read EEPROM or RAM even when CONFIG says the part is secured\n"
    "  --help, --version\n"
    "exit status: 0 every part succeeded, 2 usage, 3 link or connection, 4 refused,\n"
    "1 verify mismatch (kept for verify), 5 command not built yet\n";

// Returns kUsage so that callers can write return usage(...).
int usage(const std::string& message) {
    std::fprintf(stderr, "hc11prog: %s\n%s", message.c_str(), kUsageText);
    return kUsage;
}

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += '\\', out += char(c);
        else if (c < 0x20) {
            char t[8];
            std::snprintf(t, sizeof t, "\\u%04x", c);
            out += t;
        } else out += char(c);
    }
    return out + "\"";
}

// Only the low byte is printed, so 0x10C gives "0C".
std::string hex2(unsigned v) {
    char t[4];
    std::snprintf(t, sizeof t, "%02X", v & 0xFF);
    return t;
}

// One per device. Its own thread in runJob fills it, and main reads it only after every thread has
// joined.
struct Job {
    std::string device, output;
    int status = kOk;
    std::string result = "ok", message;
    // bytes counts what was read so far, also when a read failed partway through.
    int bytes = 0, retries = 0;
    double seconds = 0;
    std::vector<std::pair<std::string, std::string>> info;  // name, value (info)
    std::string infoText;
};

// Progress on standard error: one rewritten line on a terminal, plain
// lines at each quarter otherwise.
class Progress {
public:
    // total_ is the byte count over all devices; for info regionBytes is 0, so the total is 0.
    // tty_ checks standard error, where the progress is printed.
    Progress(int devices, int bytesEach) : total_(devices * bytesEach), tty_(isatty(2)) {
        start_ = std::chrono::steady_clock::now();
    }
    // before and now are one device's running totals from its read callback. Several job threads
    // call this, so the mutex guards every field.
    void update(const std::string& device, int before, int now, int each) {
        std::lock_guard<std::mutex> lock(m_);
        // The clock restarts at the first block, so the talker download and ping do not lower the
        // rate.
        if (!started_) {  // the rate counts the blocks, not the talker's download
            started_ = true;
            start_ = std::chrono::steady_clock::now();
        }
        done_ += now - before;
        if (tty_) {
            double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
            double rate = secs > 0 ? done_ / secs : 0;
            // Example: 2000 of 8000 bytes in 4 s gives 500 B/s and (8000 - 2000) / 500 = 12 s
            // left.
            double left = rate > 0 ? (total_ - done_) / rate : 0;
            std::fprintf(stderr, "\r%d/%d bytes  %.0f B/s  %.0f s left\033[K", done_, total_, rate, left);
            // The line stays open, without a newline, until every device's bytes have arrived.
            open_ = done_ != total_;
            if (!open_) std::fprintf(stderr, "\n");
        } else if (each > 0 && (now * 4 / each) != (before * 4 / each)) {
            std::fprintf(stderr, "%s: %d of %d bytes\n", device.c_str(), now, each);
        }
    }

    // Ends a line left open on the terminal, so that messages start on their own.
    void finish() {
        if (open_) std::fprintf(stderr, "\n");
        open_ = false;
    }

private:
    std::mutex m_;
    int total_, done_ = 0;
    bool tty_, open_ = false, started_ = false;
    std::chrono::steady_clock::time_point start_;
};

struct Options {
    std::vector<std::string> devices;
    const parts::PartMap* part = nullptr;
    std::string command, region, output;
    bool json = false;
    bool readSecured = false;  // read EEPROM/RAM of a part whose CONFIG says secured
};

// read's length check in transact guarantees exactly one byte here.
uint8_t readByte(Client& c, uint16_t at) { return c.read(at, 1).at(0); }

void doInfo(Client& c, const parts::PartMap& p, Job& job) {
    auto add = [&](const std::string& k, const std::string& v) { job.info.emplace_back(k, v); };
    add("part", std::string(p.name));
    add("ram", hex4(p.ramBase) + "-" + hex4(p.ramBase + p.ramSize - 1));
    add("registers", hex4(p.regBase) + "-" + hex4(p.regBase + kRegisterBlock - 1));
    // Parts without a CONFIG register use the shipped value, which still decides the EEPROM base
    // below.
    uint8_t config = p.configShipped;
    if (p.hasConfig) {
        config = readByte(c, uint16_t(p.regBase + parts::reg::CONFIG));
        add("config", "$" + hex2(config));
        add("nosec", (config & 0x08) ? "1 (not secured)" : "0 (secured: the boot ROM erased EEPROM and RAM)");
    } else {
        add("config", "none");
    }
    if (p.eepromSize)
        add("eeprom", hex4(parts::eepromBaseFor(p, config)) + "-" + hex4(parts::eepromBaseFor(p, config) + p.eepromSize - 1));
    if (p.epromSize) add("eprom", hex4(p.epromBase) + "-" + hex4(p.epromBase + p.epromSize - 1));
    if (p.hasBprot) add("bprot", "$" + hex2(readByte(c, uint16_t(p.regBase + parts::reg::BPROT))));
    add("bootrom", hex4(p.bootRomBase) + "-" + hex4(parts::kBootRomEnd));
    if (p.alias == "D3") {  // the only part of the five whose boot ROM carries a type id
        std::vector<uint8_t> id = c.read(0xBFD4, 2);
        add("bootrom-id", hex4(0xBFD4) + ": $" + hex2(id[0]) + hex2(id[1]));
    }
}

// Runs on its own thread per device. Every Failure becomes the job's status, result and message,
// so the other devices carry on.
void runJob(const Options& o, Job& job, Progress* progress, int regionBytes) {
    const auto t0 = std::chrono::steady_clock::now();
    const parts::PartMap& p = *o.part;
    try {
        std::string error;
        std::unique_ptr<Link> link = openTermios(job.device, error);
        if (!link) throw Failure(Failure::Link, job.device + ": " + error);
        Client client(*link, job.device);
        // The talker must be downloaded and must answer ping before any read, including CONFIG.
        client.download(talkerFor(p), p);
        client.ping(p);
        if (o.command == "info") {
            doInfo(client, p, job);
        } else {
            uint8_t config = p.configShipped;
            // The region is resolved again with the CONFIG just read, since main checked it only
            // with the shipped value.
            if (p.hasConfig) config = readByte(client, uint16_t(p.regBase + parts::reg::CONFIG));
            auto range = regionOf(o.region, p, config, error);
            if (!range) throw Failure(Failure::Refused, job.device + ": " + error);
            // A secured part's boot ROM erased EEPROM and RAM before the download:
            // a "backup" of them would be blank, and would replace a good file.
            const bool erasedBySecurity =
                (range->first < p.ramBase + p.ramSize && range->first + range->count > p.ramBase) ||
                (p.eepromSize && range->first < parts::eepromBaseFor(p, config) + p.eepromSize &&
                 range->first + range->count > parts::eepromBaseFor(p, config));
            if (p.hasConfig && !(config & 0x08) && erasedBySecurity && !o.readSecured)
                throw Failure(Failure::Refused,
                              job.device + ": the part is secured (CONFIG $" + hex2(config) +
                                  ", NOSEC = 0): its boot ROM erased EEPROM and RAM before the download, so " +
                                  hex4(range->first) + " would read blank; --read-secured reads it all the same");
            // last holds the previous running total, so update can add just the difference.
            int last = 0;
            std::vector<uint8_t> data = client.read(range->first, range->count, [&](int now) {
                if (progress) progress->update(job.device, last, now, regionBytes);
                last = now;
                job.bytes = now;  // what was read so far, also when the read fails later
            });
            // The file is written only after the whole read succeeded, so a failed read leaves an
            // existing file untouched.
            if (!writeImageFile(job.output, formatOf(job.output), range->first, data, error))
                throw Failure(Failure::Refused, job.device + ": " + error);
            job.bytes = int(data.size());
        }
        // retries is recorded only when the job succeeds.
        job.retries = client.retries();
    } catch (const Failure& f) {
        job.status = f.kind == Failure::Link ? kLinkFailed : kRefused;
        job.result = f.kind == Failure::Link ? "link failed" : "refused";
        job.message = f.what();
    }
    // The time is measured on both paths, failure included.
    job.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Empty items are dropped: "a,,b," gives a and b.
std::vector<std::string> splitList(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) out.push_back(item);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and advances i past it; it returns false
        // when the option is last.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsageText, stdout);
            std::puts("The default device is the environment variable HC11PROG_DEVICE (a comma list allowed).");
            return kOk;
        } else if (a == "--version") {
            std::printf("hc11prog (HC11 development kit) %s\n", KIT_VERSION);
            return kOk;
        } else if (a == "--device") {
            if (!value(v)) return usage("--device needs a path");
            for (auto& d : splitList(v)) o.devices.push_back(d);
        } else if (a == "--part") {
            if (!value(v)) return usage("--part needs a name");
            o.part = parts::findPart(v);
            if (!o.part) return usage("no such part: " + v);
        } else if (a == "-o" || a == "--output") {
            if (!value(o.output)) return usage(a + " needs a file name");
        } else if (a == "--read-secured") {
            o.readSecured = true;
        } else if (a == "--json") {
            o.json = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return usage("unknown option: " + a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.empty()) return usage("no command");
    o.command = positional[0];
    // These commands end with status 5 before any part, region or device is checked.
    if (o.command == "verify" || o.command == "write" || o.command == "erase" || o.command == "run") {
        std::fprintf(stderr, "hc11prog: %s is not built yet\n", o.command.c_str());
        return kNotBuilt;
    }
    if (o.command != "info" && o.command != "read") return usage("unknown command: " + o.command);
    if (!o.part) return usage("--part is required");
    if (o.command == "info" && positional.size() != 1) return usage("info takes no arguments");
    int regionBytes = 0;
    if (o.command == "read") {
        if (positional.size() != 2) return usage("read takes one REGION");
        o.region = positional[1];
        if (o.output.empty()) return usage("read needs -o FILE");
        if (formatOf(o.output) == Format::Unknown) return usage(o.output + ": the name must end in .s19 or .bin");
        std::string error;
        // The region is checked with the shipped CONFIG before any device is opened, and its count
        // sizes the progress total.
        auto range = regionOf(o.region, *o.part, o.part->configShipped, error);  // checked before any byte is sent
        if (!range) return usage(error);
        regionBytes = range->count;
    }
    // HC11PROG_DEVICE is read only when no --device was given.
    if (o.devices.empty()) {
        const char* env = std::getenv("HC11PROG_DEVICE");
        if (env) o.devices = splitList(env);
        if (o.devices.empty()) return usage("no device: give --device or set HC11PROG_DEVICE");
    }

    std::vector<Job> jobs(o.devices.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        jobs[i].device = o.devices[i];
        // With several devices each gets its own name; a single device writes the file exactly as
        // given.
        jobs[i].output = jobs.size() > 1 ? perDeviceName(o.output, o.devices[i]) : o.output;
    }
    // Different paths can share a base name: /dev/ttyUSB0 and /tmp/ttyUSB0 both map backup.s19 to
    // backup-ttyUSB0.s19, which is a usage error here.
    if (o.command == "read") {  // two devices must not write one file
        std::map<std::string, std::string> seen;
        for (const Job& j : jobs)
            if (!seen.emplace(j.output, j.device).second)
                return usage("devices " + seen[j.output] + " and " + j.device + " would both write " + j.output);
    }
    Progress progress(int(jobs.size()), regionBytes);
    std::vector<std::thread> threads;
    // Every thread shares o and progress; each gets its own Job by reference. All of them live
    // until the joins below.
    for (Job& j : jobs) threads.emplace_back(runJob, std::cref(o), std::ref(j), &progress, regionBytes);
    for (std::thread& t : threads) t.join();
    // Called after every join, so the first message starts on its own line.
    progress.finish();

    // A link failure outranks a refusal: one refused device and one failed link give status 3.
    int status = kOk;
    for (const Job& j : jobs) {
        if (j.status == kLinkFailed) status = kLinkFailed;
        else if (j.status == kRefused && status == kOk) status = kRefused;
        if (!j.message.empty()) std::fprintf(stderr, "hc11prog: %s\n", j.message.c_str());
    }
    // JSON goes to standard output; the messages above are already on standard error.
    if (o.json) {
        std::string out = "{\"command\":" + jsonString(o.command) + ",\"part\":" + jsonString(std::string(o.part->alias)) +
                          ",\"status\":" + std::to_string(status) + ",\"devices\":[";
        for (size_t i = 0; i < jobs.size(); ++i) {
            const Job& j = jobs[i];
            char secs[32];
            std::snprintf(secs, sizeof secs, "%.3f", j.seconds);
            out += std::string(i ? "," : "") + "{\"device\":" + jsonString(j.device) + ",\"result\":" +
                   jsonString(j.result) + ",\"bytes\":" + std::to_string(j.bytes) + ",\"seconds\":" + secs +
                   ",\"retries\":" + std::to_string(j.retries);
            if (o.command == "read") out += ",\"file\":" + jsonString(j.output);
            if (!j.message.empty()) out += ",\"message\":" + jsonString(j.message);
            if (!j.info.empty()) {
                out += ",\"info\":{";
                for (size_t k = 0; k < j.info.size(); ++k)
                    out += std::string(k ? "," : "") + jsonString(j.info[k].first) + ":" + jsonString(j.info[k].second);
                out += "}";
            }
            out += "}";
        }
        std::printf("%s]}\n", out.c_str());
        return status;
    }
    // Info entries come first, under the device's name when there are several devices; then one
    // table row per device.
    for (const Job& j : jobs) {
        if (j.info.empty()) continue;
        if (jobs.size() > 1) std::printf("%s:\n", j.device.c_str());
        for (auto& [k, v] : j.info) std::printf("  %-11s %s\n", k.c_str(), v.c_str());
    }
    std::printf("%-24s %-12s %8s %8s\n", "device", "result", "bytes", "time");
    for (const Job& j : jobs) std::printf("%-24s %-12s %8d %7.1fs\n", j.device.c_str(), j.result.c_str(), j.bytes, j.seconds);
    return status;
}
