#include "foundation/fsutil.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>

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
    if (n <= 0) return false;
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

TempFile::~TempFile() {
  if (fd >= 0) ::close(fd);
  if (!m_temp.empty()) ::unlink(m_temp.c_str());
}

bool TempFile::Create(const std::string& target, bool keepMode) {
  m_target = target;
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Replace the file the link points to, not the link.
    char* real = ::realpath(target.c_str(), nullptr);
    if (real) {
      m_target = real;
      ::free(real);
    }
  }
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[40];
    std::snprintf(suffix, sizeof(suffix), ".~%x%04x.tmp", rd(), counter++ & 0xFFFF);
    std::string name = m_target + suffix;
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      m_temp = name;
      if (keepMode && ::stat(m_target.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool TempFile::Commit() {
  if (fd < 0) return false;
  int r = ::close(fd);
  fd = -1;
  if (r != 0) return false;
  if (::rename(m_temp.c_str(), m_target.c_str()) != 0) return false;
  m_temp.clear();
  return true;
}

bool Stat(const std::string& path, StatInfo& info) {
  if (::stat(path.c_str(), &info.st) != 0) return false;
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
  if (ts.tv_nsec < 0) {
    ts.tv_nsec += 1000000000;
    --ts.tv_sec;
  }
  return ts;
}

}  // namespace fs
}  // namespace qv
