// Starting programs with an argument list (never through a shell), shown or
// hidden, with an optional wait for the exit code.
#pragma once

#include <string>
#include <vector>

#include "platform/win/wintypes.h"

constexpr int kCommandLineMaxChars = 1023;  // longer command lines are refused

// Set in the environment of a program started hidden; it shows no window.
constexpr char kStartHiddenVariable[] = "QV_START_HIDDEN";

// True when this program was started hidden. The first call reads and clears
// the request, so programs this one starts do not inherit it.
bool IsStartedHidden();

// Splits a command line with the Windows rules: blanks and tabs separate
// outside double quotes; 2n backslashes before a quote give n and the quote
// opens or closes a quoted part, 2n + 1 give n and a literal quote; "" inside
// a quoted part is a literal quote; other backslashes stay. With
// firstIsProgram the first token is a program name: it ends at the next
// blank, or at the closing quote, with no escapes.
std::vector<std::u16string> SplitCommandLine(const WCHAR* commandLine, bool firstIsProgram);

// Opens a file: a program is started with the parameters as its arguments,
// any other existing file or folder is handed to its default application
// (xdg-open; the parameters are not used then). The working folder is the
// given one, else the file's own folder. With wait, waits for the end and
// stores the exit code (128 + signal for a program ended by a signal).
// Returns whether the start succeeded.
bool RunProgram(const WCHAR* file, const WCHAR* parameters, bool wait, bool hidden, const WCHAR* folder,
                int* exitCode = nullptr);

// Starts a process. With an application, every token of the command line is
// an argument; without one, its first token names the program (searched in
// PATH when it holds no "/"). The working folder defaults to the
// application's folder, else the caller's. The environment is the caller's;
// no descriptors beyond standard input, output and error are inherited.
bool RunCommandLine(const WCHAR* application, const WCHAR* commandLine, bool wait, bool hidden,
                    const WCHAR* folder, int* exitCode = nullptr);
