// DOS on the machine. The machine knows nothing of DOS: DOS fits itself in.
// A program that includes a DOS header has interrupt 21h and the vectors DOS
// sets up installed at every machine reset, as a program that includes
// <iostream> has its standard streams; the DOS file layer's state (current
// drive and directories, searches) is kept by the machine per reset.
#pragma once

namespace pc {

class Machine;
class DosFiles;

// Installs the DOS services (interrupt 21h) and the vectors DOS sets up.
void installDos(Machine& m);
// Has every later machine reset install DOS; returns true.
bool fitDos();
inline const bool kDosFitted = fitDos();

// The DOS file layer's state, made at first use after each reset.
DosFiles& dosFiles(Machine& m);

}  // namespace pc
