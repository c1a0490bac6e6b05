// Starting the desktop's helper programs with argument lists, never a shell.
#pragma once

#include <string>
#include <vector>

namespace qv::desktop {

constexpr int kRunNotFound = -2;   // the program is not on PATH
constexpr int kRunFailed = -1;     // could not start, killed, or timed out

// Runs argv[0] (searched on PATH) with the arguments, stdin from /dev/null,
// stderr discarded, stdout into *output when given (else discarded); waits at
// most timeoutMs. Returns the exit status or one of the codes above.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr,
               int timeoutMs = 30000);

}  // namespace qv::desktop
