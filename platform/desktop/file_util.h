// File helpers of the freedesktop layer (UTF-8 paths).
#pragma once

#include <sys/types.h>

#include <string>

namespace qv::desktop {

// Creates the folder and its missing parents.
bool MakeDirs(const std::string& dir);
// Whole file into *out; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string* out);
// Writes a temporary file in the target's folder and renames it over the
// target (a symbolic link is followed, so the linked file is replaced).
// mode < 0 keeps the mode of an existing target, 0644 for a new one.
bool ReplaceFile(const std::string& path, const std::string& data, int mode = -1);
// Removes a file; true when it is gone afterwards (also when it never existed).
bool RemoveFile(const std::string& path);
bool IsRegularFile(const std::string& path);
// Everything up to the last "/" (no trailing slash), "." when there is none.
std::string DirName(const std::string& path);

}  // namespace qv::desktop
