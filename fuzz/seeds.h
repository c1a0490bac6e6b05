// Seeds a harness makes at run time (pictures encoded by the library, small
// texts), used by the replay and written into libFuzzer's corpus folder.
#pragma once

#include <string>
#include <vector>

// Defined by a harness that has seeds of its own; the others use their
// corpus folder only.
void QvFuzzSeeds(std::vector<std::string>& seeds) __attribute__((weak));
