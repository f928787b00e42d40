// DOS serial device specifications, and which host device each COM name
// stands for: the name's environment variable when set, else the build's
// default (the CMake settings of the same names).
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "serial/serial_host.h"

#ifndef LOADALL_COM1_DEVICE
// Used only when the build defines no LOADALL_COM1_DEVICE; the same name is also looked up as an
// environment variable at run time through kComPorts.
#define LOADALL_COM1_DEVICE "/dev/ttyS0"
#endif
#ifndef LOADALL_COM2_DEVICE
#define LOADALL_COM2_DEVICE "/dev/ttyS1"
#endif

namespace pc {
namespace {

// One row for each COM name comDevice() knows; a name not in this table keeps an empty path, which
// parseSerialSpec reports as an unknown device.
struct ComRow {
    std::string_view name;
    const char* variable;
    const char* device;  // the build's default
};
constexpr ComRow kComPorts[] = {
    {"COM1", "LOADALL_COM1_DEVICE", LOADALL_COM1_DEVICE},
    {"COM2", "LOADALL_COM2_DEVICE", LOADALL_COM2_DEVICE},
};

// The speed field must equal one of these exactly: "1200" passes, "1201" fails with "unsupported
// speed".
constexpr int kSpeeds[] = {75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// Options that may follow the stop bits. The modem-line ones may carry a
// time-out figure ("CS1000"); the others stand alone.
struct OptionRow {
    std::string_view name;
    bool takesFigure;
};
// A row matches when its name is a prefix of the option; the remainder must be empty, or digits
// when takesFigure is set (RB, TB and OP take figures here too).
constexpr OptionRow kOptions[] = {
    {"CS", true}, {"DS", true}, {"CD", true}, {"RB", true}, {"TB", true},
    {"RS", false}, {"OP", true}, {"LF", false}, {"BIN", false}, {"ASC", false}, {"PE", false},
};

// Bytes go to toupper as unsigned char, so characters above 127 never reach it as negative values.
std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// Only spaces are stripped; a tab stays in the field and then fails the field's check.
std::string trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// False for an empty view, so an empty speed field fails with "no speed".
bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Tries each row whose name prefixes opt. "CS1000" leaves "1000" after CS, which takes a figure,
// so it passes; "RSX" leaves "X" after RS, which takes none, and no other row prefixes it, so it
// fails. An empty option matches no row and fails.
bool validOption(const std::string& opt) {
    for (const OptionRow& row : kOptions) {
        if (opt.rfind(row.name, 0) != 0) continue;
        std::string_view rest = std::string_view(opt).substr(row.name.size());
        if (rest.empty() || (row.takesFigure && allDigits(rest))) return true;
    }
    return false;
}

}  // namespace

// A variable that is set but empty counts as unset. A non-empty buildDefault overrides the table's
// default but never the environment; a name not in kComPorts leaves path and variable empty.
ComDevice comDevice(const std::string& comName, const std::string& buildDefault) {
    ComDevice d;
    d.comName = upper(comName);
    for (const ComRow& row : kComPorts) {
        if (row.name != d.comName) continue;
        d.variable = row.variable;
        const char* chosen = std::getenv(row.variable);
        d.fromVariable = chosen && *chosen;
        d.path = d.fromVariable ? chosen : !buildDefault.empty() ? buildDefault : row.device;
    }
    return d;
}

// Three cases for messages: a name without a port, a path chosen by the variable, and the build's
// default with a hint naming the variable.
std::string ComDevice::describe() const {
    if (path.empty()) return comName + " is not a serial port of this build";
    if (fromVariable) return comName + " is " + path + " (from " + variable + ")";
    return comName + " is " + path + " (the build's default; set " + variable + " to choose another)";
}

std::string comDevicePath(const std::string& comName) { return comDevice(comName).path; }

// The name before ':' must be a known COM name; the rest splits at commas into speed, parity, data
// bits, stop bits and options.
bool parseSerialSpec(const std::string& spec, SerialSettings& out, std::string& error) {
    auto fail = [&](const std::string& why) {
        error = "Bad device specification \"" + spec + "\": " + why;
        return false;
    };
    size_t colon = spec.find(':');
    if (colon == std::string::npos) return fail("no ':' after the device name");
    SerialSettings s;
    s.comName = upper(trim(std::string_view(spec).substr(0, colon)));
    if (comDevicePath(s.comName).empty()) return fail("unknown device " + s.comName);

    std::string_view rest = std::string_view(spec).substr(colon + 1);
    // Sixteen slots, and reaching n == 16 is rejected, so at most fifteen fields (speed plus
    // fourteen more) are accepted.
    std::string fields[16];
    int n = 0;
    while (n < 16) {
        size_t comma = rest.find(',');
        // Each field is trimmed and upper-cased, so " n " becomes "N"; a trailing comma leaves a
        // final empty field, which then fails as an unknown option.
        fields[n++] = upper(trim(rest.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (n == 16) return fail("too many fields");

    // Empty positional fields keep the defaults (1200 is not a default: the
    // speed must be given).
    if (!allDigits(fields[0])) return fail("no speed");
    s.baud = std::atoi(fields[0].c_str());
    bool known = false;
    for (int sp : kSpeeds) known = known || sp == s.baud;
    if (!known) return fail("unsupported speed " + fields[0]);
    // The n guards let "COM1:9600" keep parity, data and stop bits at their defaults, like an
    // empty field such as "9600,,7".
    if (n > 1 && !fields[1].empty()) {
        if (fields[1] != "N" && fields[1] != "E" && fields[1] != "O") return fail("unsupported parity " + fields[1]);
        s.parity = fields[1][0];
    }
    if (n > 2 && !fields[2].empty()) {
        if (fields[2] != "7" && fields[2] != "8") return fail("unsupported data bits " + fields[2]);
        s.dataBits = fields[2][0] - '0';
    }
    if (n > 3 && !fields[3].empty()) {
        if (fields[3] != "1" && fields[3] != "2") return fail("unsupported stop bits " + fields[3]);
        s.stopBits = fields[3][0] - '0';
    }
    for (int i = 4; i < n; ++i)
        if (!validOption(fields[i])) return fail("unknown option " + fields[i]);
    // out is assigned only on success, so a failed parse leaves the caller's settings untouched.
    out = s;
    return true;
}

}  // namespace pc
