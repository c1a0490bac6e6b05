/*
 * Writes a file out of sight and swaps it into place when it is complete. Create opens either an
 * unnamed file or a named one beside the target, the caller writes through fd or OpenStream, and
 * Commit links or renames the result over the target. m_temp holds a name only while there is a
 * file to remove, which is what the destructor goes by. Names carry the writer's process number,
 * and the sweep reads it back to tell leftovers from files still being written.
 */
#include "platform/win/temp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

namespace qv {
namespace fs {

namespace {

// NextTempName writes this mark and IsReplacingTempName parses it, so the two must change
// together. Its sizeof counts the closing NUL, hence the "- 1" where the length is needed.
constexpr char kMark[] = ".kxtmp";
// Left by an earlier browser's batch convert beside its output.
constexpr char kOldBatchMark[] = ".qvbatch-";

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// For "/a/b.txt" in process 123 the first name is "/a/b.txt.kxtmp123-0". The counter is atomic and
// shared by the whole process, so two threads never get the same suffix.
std::string NextTempName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  const std::string suffix = kMark + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
  const size_t slash = target.rfind('/');
  const size_t base = target.size() - (slash == std::string::npos ? 0 : slash + 1);
  // A name too long for the suffix gets a name of the suffix alone.
  if (base + suffix.size() > NAME_MAX) return FolderOf(target) + "/" + suffix;
  return target + suffix;
}

bool AllDigits(const std::string& s) {
  // At most 11 digits, so a 64-bit long holds the number strtol makes of them.
  return !s.empty() && s.size() < 12 && s.find_first_not_of("0123456789") == std::string::npos;
}

// Seconds since the epoch at which process pid started; 0 when unknown.
time_t ProcessStart(long pid) {
  static const time_t boot = [] {
    std::ifstream in("/proc/stat");
    std::string key;
    long long v = 0;
    while (in >> key) {
      if (key == "btime" && (in >> v)) return time_t(v);
      in.ignore(1 << 20, '\n');
    }
    return time_t(0);
  }();
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The process name stands in brackets and may itself hold spaces or brackets, so fields are
  // counted only after the last ')'.
  const size_t close = all.rfind(')');
  if (!boot || close == std::string::npos) return 0;
  std::istringstream rest(all.substr(close + 1));
  std::string field;
  unsigned long long ticks = 0;
  // Fields after the name start at the third; the start time is the 22nd.
  for (int i = 3; i <= 22 && rest >> field; ++i)
    if (i == 22) ticks = std::strtoull(field.c_str(), nullptr, 10);
  const long hz = ::sysconf(_SC_CLK_TCK);
  // The start time is in clock ticks since boot: 250000 ticks at 100 per second is 2500 seconds
  // after boot.
  return ticks && hz > 0 ? boot + time_t(ticks / (unsigned long long)hz) : 0;
}

// The writer is gone, or its number now names a process started after the
// file was last written.
bool WriterGone(long pid, const struct stat& st) {
  // Our own number counts as alive, so a sweep leaves the files other threads are writing.
  if (pid <= 0 || pid == long(::getpid())) return false;
  // Signal 0 only asks whether the process exists. Other errors, such as EPERM for another user's
  // process, do not mean it is gone.
  if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) return true;
  const time_t start = ProcessStart(pid);
  // Both times are cut to whole seconds, so one second of slack is given. An unknown start, 0,
  // keeps the file.
  return start && start > st.st_mtime + 1;
}

bool ProcFdUsable() {
  static const bool ok = ::access("/proc/self/fd", X_OK) == 0;
  return ok;
}

}  // namespace

// "b.txt.kxtmp123-4" gives 123 and ".qvbatch-55.png" gives 55. The last mark counts, since the
// target's own name may contain one. A name with neither mark leaves digits empty and is refused
// by AllDigits.
bool IsReplacingTempName(const std::string& name, long* pid) {
  std::string digits;
  const size_t mark = name.rfind(kMark);
  if (mark != std::string::npos) {
    const std::string tail = name.substr(mark + sizeof kMark - 1);
    const size_t dash = tail.find('-');
    if (dash == std::string::npos || !AllDigits(tail.substr(dash + 1))) return false;
    digits = tail.substr(0, dash);
  } else if (name.compare(0, sizeof kOldBatchMark - 1, kOldBatchMark) == 0) {
    const std::string tail = name.substr(sizeof kOldBatchMark - 1);
    const size_t dot = tail.find('.');
    if (dot == std::string::npos || tail.find('.', dot + 1) != std::string::npos) return false;
    digits = tail.substr(0, dot);
  }
  if (!AllDigits(digits)) return false;
  if (pid) *pid = std::strtol(digits.c_str(), nullptr, 10);
  return true;
}

void SweepStaleTemps(const std::string& folder) {
  static std::mutex lock;
  static std::set<std::string> swept;
  {
    std::lock_guard<std::mutex> hold(lock);
    // The folder is noted before it is read, so a failed opendir is not tried again. The lock
    // covers only the set, not the walk through the folder.
    if (!swept.insert(folder).second) return;
  }
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  const int dfd = ::dirfd(d);
  const uid_t me = ::geteuid();
  while (dirent* e = ::readdir(d)) {
    long pid = 0;
    if (!IsReplacingTempName(e->d_name, &pid)) continue;
    struct stat st;
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me)
      continue;
    if (WriterGone(pid, st)) ::unlinkat(dfd, e->d_name, 0);
  }
  ::closedir(d);
}

std::string NamedTempFor(const std::string& target) {
  SweepStaleTemps(FolderOf(target));
  return NextTempName(target);
}

TempFile::~TempFile() {
  // Closing is enough for an unnamed file, which vanishes with its last descriptor. m_temp is set
  // for one only when the rename in Place failed.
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
  const std::string folder = FolderOf(m_target);
  SweepStaleTemps(folder);
  // From here st describes the target, and its mode is used by both fchmod calls below.
  const bool keep = keepMode && ::stat(m_target.c_str(), &st) == 0;
#ifdef O_TMPFILE
  if (ProcFdUsable()) {
    // O_EXCL must stay out: with O_TMPFILE it would forbid linking the file into the folder later.
    fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
      m_unnamed = true;
      if (keep) ::fchmod(fd, st.st_mode & 07777);
      return true;
    }
    // File systems without unnamed files say so in several ways; a named
    // file shows whether the folder takes files at all.
  }
#endif
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = NextTempName(m_target);
    fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      m_temp = name;
      if (keep) ::fchmod(fd, st.st_mode & 07777);
      return true;
    }
    // Only a name already taken is worth another try; other errors would come back.
    if (errno != EEXIST) return false;
  }
  return false;
}

FILE* TempFile::OpenStream(const char* mode) {
  if (fd < 0) return nullptr;
  // The stream gets its own descriptor, so fclose leaves fd open for Commit. Both share one file
  // position.
  const int copy = ::dup(fd);
  if (copy < 0) return nullptr;
  FILE* f = ::fdopen(copy, mode);
  if (!f) ::close(copy);
  return f;
}

bool TempFile::Place() {
  char proc[48];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  // linkat gives the open file a name through its /proc link, but never replaces an existing
  // entry, so EEXIST leads to the detour below.
  if (::linkat(AT_FDCWD, proc, AT_FDCWD, m_target.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != EEXIST) return false;
  // The target exists: a name of our own first, renamed over it.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = NextTempName(m_target);
    if (::linkat(AT_FDCWD, proc, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      // Set before the rename, so that the destructor removes the name if the rename fails.
      m_temp = name;
      if (::rename(name.c_str(), m_target.c_str()) != 0) return false;
      m_temp.clear();
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool TempFile::Commit() {
  if (fd < 0) return false;
  if (m_unnamed) {
    // The link must come before the close, which would discard the unnamed file.
    const bool placed = Place();
    const int r = ::close(fd);
    fd = -1;
    return placed && r == 0;
  }
  // Closed before the rename, so a write error reported only at close leaves the old target in
  // place.
  const int r = ::close(fd);
  fd = -1;
  if (r != 0) return false;
  if (::rename(m_temp.c_str(), m_target.c_str()) != 0) return false;
  m_temp.clear();
  return true;
}

}  // namespace fs
}  // namespace qv
