// Writing what was read: S-records or raw bytes, by the file's extension,
// replacing an existing file only whole (a temporary file beside it, synced,
// then renamed over it).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace hc11prog {

enum class Format { S19, Bin, Unknown };
Format formatOf(const std::string& path);  // .s19/.s28/.srec/.mot: S19; .bin: Bin

// S1 records of 32 bytes from `first`, an S0 header and an S9 end record.
std::string s19Text(uint16_t first, const std::vector<uint8_t>& bytes);

// Writes the image; false with `error` set, the old file untouched.
bool writeImageFile(const std::string& path, Format format, uint16_t first, const std::vector<uint8_t>& bytes,
                    std::string& error);

// The output name for one of several devices: the device's base name
// inserted before the extension ("backup.s19", "/dev/ttyUSB1" -> "backup-ttyUSB1.s19").
std::string perDeviceName(const std::string& path, const std::string& device);

}  // namespace hc11prog
