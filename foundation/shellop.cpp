/*
 * Deletes, copies and moves lists of paths, driven by a record that holds the operation, the flags
 * and the path lists. The wrappers join a set of paths into one zero-separated list, fill in the
 * record and call SHFileOperationW, which splits the list again and treats each path on its own,
 * counting failures instead of stopping at the first. Deletes go for good or into the freedesktop
 * trash. The wrappers only add flags, so a record used again keeps those of earlier calls unless
 * it is cleared in between. The lists live only during the call, and the record's pointers to them
 * are reset afterwards.
 */
#include "foundation/shellop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/pathfunc.h"
#include "platform/win/text.h"

namespace {

// Stops at the first empty path, so an empty entry in the middle hides those after it. A null list
// gives no paths.
std::vector<std::u16string> SplitPathList(const WCHAR* list) {
  std::vector<std::u16string> paths;
  for (const WCHAR* p = list; p && *p; p += StrLenW(p) + 1) paths.emplace_back(p);
  return paths;
}

// Paths of the set, each followed by a zero, and one more zero at the end.
std::vector<WCHAR> JoinPathList(const TStringSet& paths) {
  // Starts at 1 for the closing zero: "a" and "bc" need 2 + 3 + 1 = 6 characters. The list is
  // zero-filled, so only the texts have to be copied in.
  size_t total = 1;
  for (TMapIter it = paths.GetFirst(); it != paths.End(); it.Next())
    total += TStringSet::Key(it).GetLength() + 1;
  std::vector<WCHAR> list(total, 0);
  size_t at = 0;
  for (TMapIter it = paths.GetFirst(); it != paths.End(); it.Next()) {
    const TStringW& path = TStringSet::Key(it);
    if (path.GetLength()) std::memcpy(&list[at], path.GetBuffer(), sizeof(WCHAR) * path.GetLength());
    at += path.GetLength() + 1;
  }
  return list;
}

// ---- The freedesktop trash: the home trash for files on its file system,
// else "$topdir/.Trash-$uid" of the file's own mount. The info file is made
// first (exclusively), so two deletes never claim one name.

bool MakeDirs(const std::string& path) {
  // Runs one step past the end so that the last part is made as well: "/a/b" makes "/a", then
  // "/a/b".
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also reported when a plain file has the name, so the result is confirmed to be a
  // folder.
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Works on UTF-8 bytes and keeps the slashes: a blank becomes %20 and é becomes %C3%A9. The
// unsigned type keeps each escape at two digits.
std::string EncodeTrashPath(const std::string& path) {
  std::string out;
  char hex[4];
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-_.~", c)) {
      out += static_cast<char>(c);
    } else {
      std::snprintf(hex, sizeof(hex), "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// The trash folder for a file on device dev, and how its info names it.
bool TrashFor(const std::string& absolute, dev_t dev, std::string& trash, std::string& infoPath) {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string dataHome = data && data[0] == '/' ? data : std::string(home ? home : "") + "/.local/share";
  struct stat st;
  // The home trash is taken only on the file's own device, because the later rename can't cross
  // file systems.
  if (dataHome[0] == '/' && MakeDirs(dataHome + "/Trash/files") && MakeDirs(dataHome + "/Trash/info") &&
      stat((dataHome + "/Trash").c_str(), &st) == 0 && st.st_dev == dev) {
    trash = dataHome + "/Trash";
    infoPath = absolute;
    return true;
  }
  // The top of the file's mount: the highest parent on the same device.
  std::string top = absolute.substr(0, absolute.rfind('/'));
  // For /mnt/usb/a/b.txt on a mount at /mnt/usb, top goes from /mnt/usb/a to /mnt/usb and stops
  // there, as /mnt is another device. The info path is then "a/b.txt", relative to top. On the
  // root file system top ends up empty.
  while (!top.empty()) {
    std::string up = top.substr(0, top.rfind('/'));
    if (stat(up.empty() ? "/" : up.c_str(), &st) != 0 || st.st_dev != dev) break;
    top = up;
  }
  trash = top + "/.Trash-" + std::to_string(getuid());
  if (mkdir(trash.c_str(), 0700) != 0 && errno != EEXIST) return false;
  // lstat does not follow links, so a link of this name is refused, and so is a folder owned by
  // another user.
  if (lstat(trash.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
  if (!MakeDirs(trash + "/files") || !MakeDirs(trash + "/info")) return false;
  infoPath = absolute.substr(top.size() + 1);
  return true;
}

bool MoveToTrash(const std::u16string& path) {
  std::string p = qv::ToUtf8(path);
  size_t slash = p.rfind('/');
  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  char real[PATH_MAX];
  struct stat st;
  // Only the parent is resolved, not the last name, so a symbolic link is itself moved to the
  // trash and not what it points to. A path ending in a slash has no name and fails.
  if (name.empty() || !realpath(parent.c_str(), real) || lstat(p.c_str(), &st) != 0) return false;
  std::string absolute = std::string(real) == "/" ? "/" + name : std::string(real) + "/" + name;
  std::string trash, infoPath;
  if (!TrashFor(absolute, st.st_dev, trash, infoPath)) return false;
  char date[32];
  time_t now = std::time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  std::strftime(date, sizeof(date), "%Y-%m-%dT%H:%M:%S", &local);
  std::string info = "[Trash Info]\nPath=" + EncodeTrashPath(infoPath) + "\nDeletionDate=" + date + "\n";
  size_t dot = name.rfind('.');
  // A second "photo.jpg" becomes "photo.2.jpg". A leading dot starts no extension, so ".profile"
  // becomes ".profile.2".
  std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  std::string ext = stem.size() == name.size() ? "" : name.substr(dot);
  for (int n = 1; n < 10000; ++n) {
    std::string entry = n == 1 ? name : stem + "." + std::to_string(n) + ext;
    std::string infoFile = trash + "/info/" + entry + ".trashinfo";
    // O_EXCL makes creating the info file the claim on the name: EEXIST means it is taken and the
    // next number is tried, while any other error ends the attempt.
    int fd = open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    bool written = write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size());
    close(fd);
    std::string target = trash + "/files/" + entry;
    struct stat taken;
    // The target is looked up first because rename would silently replace an existing file.
    if (written && lstat(target.c_str(), &taken) != 0 && rename(p.c_str(), target.c_str()) == 0) return true;
    // The claim is taken back, so a failed move leaves no info entry without its file.
    unlink(infoFile.c_str());
    if (written && lstat(target.c_str(), &taken) == 0) continue;  // a leftover without info
    return false;
  }
  return false;
}

bool Exists(const std::u16string& path) { return IsFile(path.c_str()) || IsFolder(path.c_str()); }

std::u16string WithoutTrailingSeparators(std::u16string path) {
  while (path.size() > 1 && (path.back() == u'/' || path.back() == u'\\')) path.pop_back();
  return path;
}

// "title (n).ext" (folders: "name (n)") with the first n from 2 that is free.
std::u16string FreeName(const std::u16string& path, bool folder) {
  const WCHAR* name = GetFileNamePtr(path.c_str());
  const WCHAR* ext = folder ? nullptr : GetFileExtPtr(path.c_str());
  // The stem ends before the dot: "/a/b.txt" gives "/a/b (2).txt". When the dot is the first
  // character of the name the number goes at the end, as in ".profile (2)".
  size_t stemEnd = ext && ext - 1 > name ? static_cast<size_t>(ext - 1 - path.c_str()) : path.size();
  for (int n = 2; n < 10000; ++n) {
    std::u16string candidate = path.substr(0, stemEnd) + u" (" + qv::FromUtf8(std::to_string(n)) + u")" +
                               path.substr(stemEnd);
    // An empty result stands for no usable name, either too long or all numbers taken, and the
    // caller counts it as a failure.
    if (candidate.size() >= static_cast<size_t>(kMaxPathChars)) return std::u16string();
    if (!Exists(candidate)) return candidate;
  }
  return std::u16string();
}

bool CopyOrMove(const std::u16string& source, const std::u16string& target, bool move) {
  bool folder = IsFolder(source.c_str());
  if (move && FileMove(source.c_str(), target.c_str())) return true;
  // Reached for a plain copy or when the direct move failed. The source is deleted only after a
  // complete copy; if that delete fails the result is false and both copies remain.
  bool copied = folder ? CopyFolder(source.c_str(), target.c_str()) : FileCopy(source.c_str(), target.c_str());
  if (!copied) return false;
  return !move || DeletePath(source.c_str());
}

// A folder copied into itself or below itself would never end.
bool IsInside(const std::u16string& path, const std::u16string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         (path[folder.size()] == u'/' || path[folder.size()] == u'\\');
}

}  // namespace

// Returns the number of failed paths, or 1 for a request it can't run. Paths skipped because of a
// collision are not in that number and show only in fAnyOperationsAborted, so a caller has to look
// at both.
int SHFileOperationW(SHFILEOPSTRUCTW* op) {
  if (!op) return 1;
  op->fAnyOperationsAborted = FALSE;
  std::vector<std::u16string> sources = SplitPathList(op->pFrom);
  if (sources.empty()) return 1;
  int failures = 0;
  if (op->wFunc == FO_DELETE) {
    for (const std::u16string& path : sources) {
      bool ok = Exists(path);
      if (ok && (op->fFlags & FOF_ALLOWUNDO))
        ok = MoveToTrash(path);
      else if (ok)
        ok = DeletePath(path.c_str());
      failures += ok ? 0 : 1;
    }
    return failures;
  }
  if (op->wFunc != FO_COPY && op->wFunc != FO_MOVE) return 1;
  if (StrLenW(op->pTo) == 0 || StrLenW(op->pTo) >= kMaxPathChars) return 1;
  std::u16string folder = WithoutTrailingSeparators(op->pTo);
  if (!IsFolder(folder.c_str()) && !CreateFolderPath(folder.c_str())) return 1;
  bool move = op->wFunc == FO_MOVE;
  for (const std::u16string& raw : sources) {
    std::u16string source = WithoutTrailingSeparators(raw);
    const WCHAR* name = GetFileNamePtr(source.c_str());
    if (!Exists(source) || !name || !*name) {
      ++failures;
      continue;
    }
    bool isFolder = IsFolder(source.c_str());
    std::u16string target = folder + u"/" + name;
    // The added slash makes the source folder itself count as inside, so copying "/a" into "/a" is
    // refused as well as into "/a/b".
    if (target.size() >= static_cast<size_t>(kMaxPathChars) || (isFolder && IsInside(folder + u"/", source))) {
      ++failures;
      continue;
    }
    if (target == source && move) continue;  // already there
    if (Exists(target)) {
      if (op->fFlags & FOF_RENAMEONCOLLISION) {
        target = FreeName(target, isFolder);
      } else if (!(op->fFlags & FOF_NOCONFIRMATION) || target == source || !DeletePath(target.c_str())) {
        op->fAnyOperationsAborted = TRUE;  // nobody to ask: the existing target is kept
        continue;
      }
      if (target.empty()) {
        ++failures;
        continue;
      }
    }
    if (!CopyOrMove(source, target, move)) ++failures;
  }
  return failures;
}

void InitFileOperation(SHFILEOPSTRUCTW* op) {
  if (op) std::memset(op, 0, sizeof(*op));
}

bool ShellDeleteFiles(SHFILEOPSTRUCTW* op, const TStringSet& paths, bool toRecycleBin) {
  if (!op) return false;
  op->fFlags |= FOF_NOERRORUI | FOF_NOCONFIRMATION;
  if (toRecycleBin) op->fFlags |= FOF_ALLOWUNDO;
  std::vector<WCHAR> list = JoinPathList(paths);
  op->wFunc = FO_DELETE;
  op->pFrom = list.data();
  op->pTo = nullptr;
  // An empty set gives an empty list, which the operation refuses, so the result is then false.
  int r = SHFileOperationW(op);
  op->pFrom = nullptr;
  return r == 0;
}

bool ShellDeleteFile(SHFILEOPSTRUCTW* op, const WCHAR* path, bool toRecycleBin) {
  TStringSet one;
  one.Insert(TStringW(path));
  return ShellDeleteFiles(op, one, toRecycleBin);
}

bool ShellCopyFiles(SHFILEOPSTRUCTW* op, const WCHAR* targetFolder, const TStringSet& paths, bool move,
                    bool renameOnCollision) {
  // At most kMaxPathChars - 1 characters pass, which leaves two zeros at the end of the buffer
  // below.
  if (!op || StrLenW(targetFolder) >= kMaxPathChars) return false;
  // FOF_NOCONFIRMATION is not added here, unlike for deletes: unless the caller set it or asks for
  // renaming, an existing target is kept and the result is false.
  op->fFlags |= FOF_NOERRORUI;
  if (renameOnCollision) op->fFlags |= FOF_RENAMEONCOLLISION;
  WCHAR target[kMaxPathChars + 1] = {0};  // zero-filled: double-zero-terminated
  StrCopyW(target, targetFolder);
  std::vector<WCHAR> list = JoinPathList(paths);
  op->wFunc = move ? FO_MOVE : FO_COPY;
  op->pFrom = list.data();
  op->pTo = target;
  int r = SHFileOperationW(op);
  op->pFrom = op->pTo = nullptr;
  return r == 0 && !op->fAnyOperationsAborted;
}

bool ShellCopyFile(SHFILEOPSTRUCTW* op, const WCHAR* targetFolder, const WCHAR* path, bool move,
                   bool renameOnCollision) {
  TStringSet one;
  one.Insert(TStringW(path));
  return ShellCopyFiles(op, targetFolder, one, move, renameOnCollision);
}
