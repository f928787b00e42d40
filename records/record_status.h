// Record-manager statuses and key flags, shared by the store and the
// interrupt 7Bh service (records/record_manager.h says what each status means).
#pragma once
#include <cstdint>

namespace pc::rm {

using Status = uint16_t;

namespace status {
inline constexpr Status kOk = 0;
inline constexpr Status kUnknownOperation = 1;
inline constexpr Status kBadInterface = 2;
inline constexpr Status kFileNotFound = 3;
inline constexpr Status kFileExists = 4;
inline constexpr Status kBadDescription = 5;
inline constexpr Status kNotOpen = 6;
inline constexpr Status kNotOurFile = 7;
inline constexpr Status kBadKeyNumber = 8;
inline constexpr Status kKeyNotFound = 9;
inline constexpr Status kEndOfKey = 10;
inline constexpr Status kDuplicateKey = 11;
inline constexpr Status kBadDataLength = 12;
inline constexpr Status kDataBufferShort = 13;
inline constexpr Status kKeyBufferShort = 14;
inline constexpr Status kNoCurrentRecord = 15;
inline constexpr Status kDiskError = 16;
inline constexpr Status kAccessDenied = 17;
inline constexpr Status kAlreadyOpen = 18;
inline constexpr Status kDamagedFile = 19;
inline constexpr Status kIdsUsedUp = 21;
inline constexpr Status kFileInUse = 85;
inline constexpr Status kNoManager = 20;          // BCALL's own
inline constexpr Status kPositionBlockShort = 23;  // BCALL's own
}  // namespace status

// Key flags: kSegmented joins a segment to the next one in one key;
// kDuplicates lets a key hold duplicates.
inline constexpr uint16_t kSegmented = 0x10;
inline constexpr uint16_t kDuplicates = 0x01;

}  // namespace pc::rm
