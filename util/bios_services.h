// The machine type from the ROM model byte, and the BIOS tables and status
// registers of the printer and serial ports.
//
//   printer port n (1-4): I/O base word at 0:0406h + 2n
//   serial port n (1-4):  I/O base word at 0:03FEh + 2n      (0: no such port)
#pragma once
#include <cstdint>

namespace util {

// 1 for an AT-class machine (model byte FCh, the one with the battery clock),
// 2, 3, 4 for FDh, FEh, FFh, else 0.
void COMPUTER(int16_t& type);
// Exchange two entries of the port table: result 0 when done; otherwise the
// first port number that is outside 1-4 or has no port, or -1 when that
// number is 0 (so that it cannot read as success).
void LPTSWAP(const int16_t& first, const int16_t& second, int16_t& result);
void COMSWAP(const int16_t& first, const int16_t& second, int16_t& result);
// Printer status (bit 7 busy, 6 acknowledge, 5 out of paper, 4 selected,
// 3 error); 2 when there is no such port (a number outside 1-4 included).
int16_t LPTSTAT(const int16_t& port);
// The serial port's I/O base; 0 when there is none or the number is outside 1-4.
int16_t COMADDR(const int16_t& port);
// Line status * 256 + modem status of the UART at base; 7FFFh for base 0.
int16_t COMSTAT(const int16_t& base);

}  // namespace util
