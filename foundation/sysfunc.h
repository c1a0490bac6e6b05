// System functions: processors, ticks, the pseudo-random generator, the
// temporary folder, drives, keeping the system awake, rounding. The
// program's own folder (GetModuleFolderW, CModulePathStr) is in pathfunc.h.
#pragma once

#include <cstdint>

#include "foundation/tstring.h"
#include "platform/win/wintypes.h"

// NUMBER_OF_PROCESSORS when it holds a decimal number, else the number of
// processors this process may run on.
int GetProcessorCount();

// Adds the milliseconds since the previous call anywhere in the process to
// *counter (32-bit tick difference); the first call adds the whole tick count.
void GetTickDelta(uint64_t* counter);

// A pseudo-random number from low to high inclusive; low when high <= low.
// Not for anything secret; process-wide state, not locked.
uint32_t RandomInRange(uint32_t low, uint32_t high);

// The temporary folder (TMPDIR, else /tmp) with a trailing "/".
void GetTempFolder(TStringW& out);

// The temporary folder with a trailing separator, from its construction.
class CTempPathStr : public TStringW {
 public:
  CTempPathStr() { GetTempFolder(*this); }
};

// Drives are mount points here. The mount point of the local, non-removable
// file system with the most free bytes that the user can write to; "/" when
// none qualifies. A later mount wins only with strictly more free bytes.
TStringW GetDriveWithMostFreeSpace();
// True when the path lies on a local non-removable disk or a RAM disk
// (tmpfs, ramfs); false for a null or relative path, network, optical,
// removable and unknown file systems.
bool IsFixedDrive(const WCHAR* path);

// Asks the desktop session to keep the system (and the display when asked)
// awake while the calling thread runs; a later call replaces the request.
// Does nothing where no session bus answers.
void KeepSystemAwake(bool displayToo);
// Ends the calling thread's request (the system may sleep again); a thread's
// request also ends with the thread.
void EndKeepSystemAwake();

// The suite answers version checks as the system its programs declare: 6.2.
bool IsWindowsVersionAtLeast(int major, int minor, int servicePackMajor);
bool IsVistaOrLater();
bool IsWin10OrLater();

// The value rounded half up (away from zero for negatives) to digits decimals.
double RoundDecimal(double value, int16_t digits);
