/*
 * Translates paths, file data and times between their Windows and POSIX forms for the file
 * functions. The functions keep no state; a wide path passes ToFsPath before its UTF-8 form can go
 * to Stat.
 */
#include "foundation/fsutil.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/win/text.h"

namespace qv {
namespace fs {

namespace {
constexpr int64_t kEpochDiff100ns = 116444736000000000LL;  // 1601 -> 1970
}

bool ToFsPath(const WCHAR* path, std::string& out) {
  size_t n = WStrLen(path);
  if (n == 0 || n >= static_cast<size_t>(MAX_PATH)) return false;
  out = ToUtf8(path, n);
  return true;
}

bool WriteAll(int fd, const void* data, size_t count) {
  const char* p = static_cast<const char*>(data);
  while (count > 0) {
    ssize_t n = ::write(fd, p, count);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as refusal too, or the loop might not end.
    if (n <= 0) return false;
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool Stat(const std::string& path, StatInfo& info) {
  if (::stat(path.c_str(), &info.st) != 0) return false;
  // The change time stands in until statx delivers a birth time; a failing statx is no failure of
  // Stat.
  info.birth = info.st.st_ctim;
  info.compressed = false;
  struct statx sx;
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0) {
    if (sx.stx_mask & STATX_BTIME) {
      info.birth.tv_sec = sx.stx_btime.tv_sec;
      info.birth.tv_nsec = sx.stx_btime.tv_nsec;
    }
    info.compressed = (sx.stx_attributes_mask & STATX_ATTR_COMPRESSED) &&
                      (sx.stx_attributes & STATX_ATTR_COMPRESSED);
  }
  return true;
}

mode_t CallerWriteBit(const struct stat& st) {
  uid_t uid = ::geteuid();
  // One class decides, as in POSIX: an owner without the write bit is refused even when the group
  // has it.
  if (uid == 0 || uid == st.st_uid) return S_IWUSR;
  if (::getegid() == st.st_gid) return S_IWGRP;
  return S_IWOTH;
}

bool CanWriteByMode(const struct stat& st) { return (st.st_mode & CallerWriteBit(st)) != 0; }

FILETIME ToFileTime(const struct timespec& ts) {
  int64_t v = static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 + kEpochDiff100ns;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(v) & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(v) >> 32);
  return ft;
}

struct timespec FromFileTime(const FILETIME& ft) {
  int64_t v = static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) -
              kEpochDiff100ns;
  struct timespec ts;
  ts.tv_sec = v / 10000000;
  ts.tv_nsec = (v % 10000000) * 100;
  // Division rounds toward zero, so times before 1970 need a borrow: half a second before gives 0
  // s and -500000000 ns, which becomes -1 s and 500000000 ns.
  if (ts.tv_nsec < 0) {
    ts.tv_nsec += 1000000000;
    --ts.tv_sec;
  }
  return ts;
}

}  // namespace fs
}  // namespace qv
