// hc11-rmsalvage OLD NEW: copies what is sound in a record-manager file that
// the record manager refuses as damaged (status 19) into a new file, and
// says on standard output what could not be copied. OLD is only read.
// Exit status: 0 all copied, 1 copied with losses (listed), 2 no copy made.
#include <cstdio>
#include <cstring>
#include <string>

#include "hostfs/file_system.h"
#include "records/record_store.h"

namespace {

const char* why(pc::rm::Status st) {
    namespace s = pc::rm::status;
    switch (st) {
        case s::kFileNotFound: return "no such file";
        case s::kFileExists: return "the new file's name is taken";
        case s::kNotOurFile: return "not a record-manager file (its header is unreadable)";
        case s::kAccessDenied: return "access denied";
        case s::kFileInUse: return "a program has the file open for writing";
        case s::kDiskError: return "disk error";
        default: return "failed";
    }
}

}  // namespace

constexpr const char* kUsage =
    "Usage: hc11-rmsalvage OLD NEW\n"
    "Copies the sound records of the record-manager file OLD into the new file NEW\n"
    "and lists what could not be copied. OLD is left as it is. Exit status: 0 all\n"
    "copied, 1 copied with losses, 2 no copy made.\n";

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("hc11-rmsalvage (HC11 development kit) %s\n", KIT_VERSION);
        return 0;
    }
    if (argc != 3 || argv[1][0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    pc::HostFileSystem files;
    pc::rm::SalvageReport report;
    pc::rm::Status st = pc::rm::salvage(files, argv[1], argv[2], report);
    if (st != pc::rm::status::kOk) {
        std::fprintf(stderr, "hc11-rmsalvage: %s: status %u, %s; no copy made\n",
                     st == pc::rm::status::kFileExists ? argv[2] : argv[1], unsigned(st), why(st));
        return 2;
    }
    std::printf("%u records copied from %s to %s\n", unsigned(report.records), argv[1], argv[2]);
    for (const auto& l : report.lost)
        std::printf("lost: %llu bytes at offset %llu: %s\n", static_cast<unsigned long long>(l.bytes),
                    static_cast<unsigned long long>(l.offset), l.why.c_str());
    if (!report.lost.empty()) std::printf("%zu parts of %s could not be copied\n", report.lost.size(), argv[1]);
    return report.lost.empty() ? 0 : 1;
}
