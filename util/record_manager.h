// The record-manager interface: BCALL packs one call into the manager's
// parameter block and makes it through interrupt 7Bh (or a network requester
// on 2Fh); BTRVSTAT and BCREATE read and make a file's description with it;
// BFILESIZ and BPAGESIZ estimate the room a file takes. Operation codes,
// statuses and the description layout are the manager's (records/record_manager.h).
//
// Key description arrays, integer unless said otherwise:
//   flags(i), positions(i), lengths(i)  per key segment i = 1, 2, ...
//   flags(0)      BTRVSTAT: the number of indexes it found;
//                 BCREATE, BFILESIZ: the number of key segments they read
//   positions(0)  BTRVSTAT: the number of key segments it read
//   counts(0)     BTRVSTAT (reals): the number of records; counts(k) the
//                 count of key k (by key, not by segment)
// An element an array does not have is never written, and reads as 0.
#pragma once
#include <cstdint>
#include <string>

#include "pc/array.h"

namespace util {

// One record-manager call. The data buffer lies in the data segment at
// dataOffset + 188. The position block (at least 128 characters), the key
// buffer (its length's low byte is the key buffer length) and the status word
// are copied to the library's area of the data segment for the call and
// back. Gives the status, also as the result: 20 when interrupt 7Bh does not
// enter at offset 33h, 23 for a position block under 128 characters (the
// manager is not called then). While the call lasts, the critical-error
// vector is the handler at 0:051Ah. The multi-user check and the requester's
// process id last until the machine is reset.
int16_t BCALL(const int16_t& operation, int16_t& status, std::string& positionBlock, const int16_t& dataOffset,
              int16_t& dataLength, std::string& keyBuffer, const int16_t& keyNumber);

// A file's statistics: record length, page size, file flags, its indexes in
// flags(0), the records in counts(0), and per key segment its position,
// length and flags, up to the end of the description the manager gave back.
// The status of the open, of a failing statistics call, or of the close.
void BTRVSTAT(const std::string& fileName, pc::Array<int16_t>& flags, pc::Array<int16_t>& positions,
              pc::Array<int16_t>& lengths, int16_t& recordLength, int16_t& pageSize, int16_t& fileFlags,
              pc::Array<float>& counts, int16_t& status);

// Creates a file from flags(0) key segments (at most 255, the room of the
// 4096-byte description buffer; more gives status 5 and no call).
void BCREATE(const pc::Array<int16_t>& flags, const pc::Array<int16_t>& positions, const pc::Array<int16_t>& lengths,
             const int16_t& recordLength, const int16_t& pageSize, const int16_t& fileFlags,
             const std::string& fileName, int16_t& status);

// Estimated bytes on disk; 0 when a record or a key entry does not fit a page
// (or the record length is below 1), where a division by zero would follow.
void BFILESIZ(const float& records, const int16_t& pageSize, const int16_t& recordLength,
              const pc::Array<int16_t>& flags, const pc::Array<int16_t>& lengths, float& bytes);

// The page size (512-4096) wasting least room for the record length; 0 when
// none fits (record length below 1, 4091-4095, above 4096).
void BPAGESIZ(const int16_t& keyCount, const int16_t& recordLength, int16_t& pageSize);

}  // namespace util
