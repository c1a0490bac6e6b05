// File-system plumbing shared by the file functions: the UTF-8 boundary,
// whole writes, replacing writes through a temporary file (temp_file.h), and
// stat data.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <string>

#include "platform/win/temp_file.h"
#include "platform/win/wintypes.h"

namespace qv {
namespace fs {

// UTF-8 form of a path; false for null, empty or too long (>= 260 units).
bool ToFsPath(const WCHAR* path, std::string& out);

// Writes every byte, retrying short writes; false when the file refused some.
bool WriteAll(int fd, const void* data, size_t count);

struct StatInfo {
  struct stat st;
  struct timespec birth;  // birth time where kept, else the change time
  bool compressed = false;
};
bool Stat(const std::string& path, StatInfo& info);

// Whether the permission class of the calling user allows writing (by the
// mode bits alone, so a read-only file reads as such for root too).
bool CanWriteByMode(const struct stat& st);
mode_t CallerWriteBit(const struct stat& st);

FILETIME ToFileTime(const struct timespec& ts);
struct timespec FromFileTime(const FILETIME& ft);

}  // namespace fs
}  // namespace qv
