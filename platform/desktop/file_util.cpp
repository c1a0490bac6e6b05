/*
 * Reads, replaces and removes whole files, and can undo a run of such changes. ReplaceFile and
 * RemoveFile first pass the path to the active journal, if there is one, which keeps the file's
 * earlier content and mode, and they report a failure to it afterwards. Rollback sends the saved
 * states through the same two functions while the journal is switched off. The active journal is a
 * plain global pointer, so it has to be created before the first change that may need undoing.
 */
#include "platform/desktop/file_util.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::desktop {

std::string DirName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Recurses up to the nearest existing ancestor and creates folders on the way back: with only "/a"
// present, "/a/b/c" makes "/a/b" first. An existing path that is not a folder gives false.
bool MakeDirs(const std::string& dir) {
  if (dir.empty()) return false;
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = DirName(dir);
  if (parent != dir && parent != "." && !MakeDirs(parent)) return false;
  if (mkdir(dir.c_str(), 0755) == 0) return true;
  // Another process may create the folder between the stat and the mkdir, so EEXIST is fine as
  // long as a folder is there now.
  return errno == EEXIST && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ReadWholeFile(const std::string& path, std::string* out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Collected locally so that *out keeps its old value when a read fails halfway.
  std::string data;
  char buf[16384];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  *out = std::move(data);
  return true;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

static bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    // write may take fewer bytes than offered, so the loop goes on from what is done.
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

namespace {
// The write itself, with no note taken.
bool ReplaceFileNow(const std::string& path, const std::string& data, int mode);
}  // namespace

namespace {
FileChangeJournal* gJournal = nullptr;
}  // namespace

FileChangeJournal::FileChangeJournal() { gJournal = this; }

FileChangeJournal::~FileChangeJournal() {
  // A journal created later may have taken over the pointer, which must then stay.
  if (gJournal == this) gJournal = nullptr;
}

void FileChangeJournal::Note(const std::string& path) {
  // The first note wins; a second change of the file must not replace the state from before the
  // first.
  if (before_.count(path)) return;
  Before b;
  struct stat st;
  b.existed = stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (b.existed) {
    b.mode = st.st_mode & 07777;
    if (!ReadWholeFile(path, &b.data)) return;  // unreadable: nothing to put back
  }
  before_[path] = b;
}

void FileChangeJournal::Failed(const std::string& path, bool remove) {
  if (!failedPath_.empty()) return;
  failedPath_ = path;
  failedRemove_ = remove;
}

bool FileChangeJournal::Rollback() {
  FileChangeJournal* active = gJournal;
  gJournal = nullptr;  // putting back is not noted again
  bool ok = true;
  // The call stands before "&& ok" so that the remaining files are still put back after one fails.
  for (const auto& [path, b] : before_) ok = (b.existed ? ReplaceFile(path, b.data, b.mode) : RemoveFile(path)) && ok;
  before_.clear();
  gJournal = active;
  return ok;
}

bool ReplaceFile(const std::string& path, const std::string& data, int mode) {
  if (path.empty() || path.back() == '/') return false;
  if (gJournal) gJournal->Note(path);
  const bool ok = ReplaceFileNow(path, data, mode);
  if (!ok && gJournal) gJournal->Failed(path, false);
  return ok;
}

namespace {
bool ReplaceFileNow(const std::string& path, const std::string& data, int mode) {
  // Replace the file a link points at, not the link (dotfile managers use links).
  std::string target = path;
  struct stat lst;
  if (lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) target = resolved;
  }
  std::string dir = DirName(target);
  if (!MakeDirs(dir)) return false;
  mode_t finalMode = 0644;
  struct stat st;
  if (mode >= 0)
    finalMode = static_cast<mode_t>(mode);
  else if (stat(target.c_str(), &st) == 0)
    finalMode = st.st_mode & 07777;

  std::string name = target.substr(target.rfind('/') + 1);
  // The temporary file shares the target's folder because rename cannot cross file systems.
  std::string tmp = dir + "/." + name + ".tmpXXXXXX";
  int fd = mkostemp(&tmp[0], O_CLOEXEC);
  if (fd < 0) return false;
  // mkostemp creates the file with mode 0600, so the final mode is set here. The fsync comes
  // before the rename so that a crash does not leave the target name on unwritten data.
  bool ok = WriteAll(fd, data) && fchmod(fd, finalMode) == 0 && fsync(fd) == 0;
  if (close(fd) != 0) ok = false;
  if (ok && rename(tmp.c_str(), target.c_str()) == 0) return true;
  unlink(tmp.c_str());
  return false;
}
}  // namespace

bool RemoveFile(const std::string& path) {
  if (gJournal) gJournal->Note(path);
  if (unlink(path.c_str()) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return true;
  if (gJournal) gJournal->Failed(path, true);
  return false;
}

}  // namespace qv::desktop
