/*
 * Handles path texts, files, enumeration and folder trees on top of POSIX calls, for callers that
 * use UTF-16 paths. Functions that touch the disk convert the path with ToFsPath first and fail
 * when that fails. Copies and whole-file writes fill a TempFile and put it in place with Commit as
 * the last step. An enumeration lives in a FindData that the caller's ST_FindFile holds from a
 * successful FileFindFirst until FileFindClose, and WalkFolder and ListSubFolderNames are built on
 * it. Tree work asks lstat before it descends, so links met inside a tree are not followed.
 */
#include "foundation/pathfunc.h"

#include <dirent.h>
#include <stdlib.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/fsutil.h"
#include "platform/win/text.h"

using qv::fs::ToFsPath;

namespace {

bool IsSep(WCHAR c) { return c == u'/' || c == u'\\'; }
WCHAR Fold(WCHAR c) { return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c + 32) : c; }

bool HasWildcard(const WCHAR* s) {
  for (; s && *s; ++s)
    if (*s == u'*' || *s == u'?') return true;
  return false;
}

// Joins folder and name with "/" unless the folder ends in a separator;
// false when the result does not fit a path buffer.
bool JoinPath(const WCHAR* folder, const WCHAR* name, std::u16string& out) {
  // The result is filled in even when it turns out too long, so callers have to heed the return
  // value. The strict comparison below leaves room for the terminating zero.
  out = folder ? folder : u"";
  if (!out.empty() && !IsSep(out.back())) out += u'/';
  out += name ? name : u"";
  return out.size() < static_cast<size_t>(kMaxPathChars);
}

bool StatPath(const WCHAR* path, struct stat& st) {
  std::string p;
  return ToFsPath(path, p) && ::stat(p.c_str(), &st) == 0;
}

// A real folder, not a link to one: trees are never followed through links.
bool IsRealFolder(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

DWORD AttrFromStat(const struct stat& st, const WCHAR* name, bool compressed) {
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= QV_ATTR_FOLDER;
  // The entries "." and ".." begin with a dot too but are not hidden files, so they are left out.
  if (name && name[0] == u'.' && StrCmpW(name, u".") && StrCmpW(name, u"..")) a |= QV_ATTR_HIDDEN;
  if (!qv::fs::CanWriteByMode(st)) a |= QV_ATTR_READONLY;
  if (compressed) a |= QV_ATTR_COMPRESSED;
  return a;
}

// Full-name match for enumeration patterns: "*" any run, "?" one character,
// A-Z folded; "*.*" is every name as on Windows.
bool GlobMatch(const WCHAR* p, const WCHAR* t) {
  // star is the pattern position after the latest "*", resume the text position that star was last
  // tried from. On a mismatch the star takes one more character and matching restarts there: "*ab"
  // on "aab" first fails at the second "a", then succeeds from index 1. Going back to the latest
  // star is enough, as an earlier one could gain nothing by taking more.
  const WCHAR* star = nullptr;
  const WCHAR* resume = nullptr;
  while (*t) {
    if (*p == u'*') {
      star = ++p;
      resume = t;
    } else if (*p && (*p == u'?' || Fold(*p) == Fold(*t))) {
      ++p;
      ++t;
    } else if (star) {
      p = star;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (*p == u'*') ++p;
  return !*p;
}

struct FindData {
  DIR* dir = nullptr;
  std::string folder;      // UTF-8, for stat of the entries
  std::u16string pattern;  // empty: a single entry was asked for
  bool single = false;
};

bool FillEntry(ST_FindFile* st, const std::string& fsPath, const std::u16string& name) {
  if (name.size() >= static_cast<size_t>(kMaxPathChars)) return false;
  StrCopyW(st->szName, name.c_str());
  struct stat s;
  // stat comes first so that a link shows the type and size of its target. A link whose target is
  // gone still gets listed through lstat, with the data of the link itself.
  if (::stat(fsPath.c_str(), &s) != 0 && ::lstat(fsPath.c_str(), &s) != 0) return false;
  st->dwAttr = AttrFromStat(s, name.c_str(), false) & (QV_ATTR_READONLY | QV_ATTR_HIDDEN | QV_ATTR_FOLDER);
  st->nSize = S_ISDIR(s.st_mode) ? 0 : static_cast<int64_t>(s.st_size);
  return true;
}

bool NextFromDir(ST_FindFile* st) {
  auto* fd = static_cast<FindData*>(st->pFindData);
  // A state for one named entry has no open directory, so asking it for a next entry ends the
  // enumeration here.
  if (!fd || !fd->dir) return false;
  while (dirent* e = ::readdir(fd->dir)) {
    std::u16string name = qv::FromUtf8(e->d_name);
    if (!GlobMatch(fd->pattern.c_str(), name.c_str())) continue;
    std::string full = fd->folder;
    if (full.empty() || full.back() != '/') full += '/';
    full += e->d_name;
    if (FillEntry(st, full, name)) return true;  // names that do not fit are passed over
  }
  return false;
}

// Copies one file through a temporary file beside the target, keeping the
// source's mode and times.
bool CopyFileContent(const std::string& src, const std::string& dst) {
  int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  // Opening a folder read-only succeeds on Linux, so folders have to be turned away explicitly
  // before any temporary file is made.
  if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(in);
    return false;
  }
  qv::fs::TempFile tmp;
  if (!tmp.Create(dst)) {
    ::close(in);
    return false;
  }
  std::vector<char> buf(1 << 20);
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!qv::fs::WriteAll(tmp.fd, buf.data(), static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  ::close(in);
  // The times are set after the last write, which would move them again. Neither result is
  // checked, so a file system that refuses modes or times still gets its copy.
  if (ok) {
    ::fchmod(tmp.fd, st.st_mode & 07777);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(tmp.fd, times);
  }
  return ok && tmp.Commit();
}

enum class CopyResult { kOk, kFailed, kAborted };

// Copies a file, a link to a folder or a whole tree, calling itself for each entry of a folder. A
// failure is remembered while the siblings go on; an abort ends every level at once. The callback
// is asked about files only, not about folders or links to folders.
CopyResult CopyTree(const std::u16string& source, const std::u16string& target, CopyFolderCallback cb,
                    void* user) {
  std::string src, dst;
  if (!ToFsPath(source.c_str(), src) || !ToFsPath(target.c_str(), dst)) return CopyResult::kFailed;
  struct stat lst, st;
  if (::lstat(src.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode) && ::stat(src.c_str(), &st) == 0 &&
      S_ISDIR(st.st_mode)) {
    // A link to a folder is copied as the link: following it could loop.
    char link[4096];
    // readlink does not terminate its text, so one byte is held back for the zero added below.
    ssize_t n = ::readlink(src.c_str(), link, sizeof(link) - 1);
    if (n <= 0) return CopyResult::kFailed;
    link[n] = 0;
    return ::symlink(link, dst.c_str()) == 0 ? CopyResult::kOk : CopyResult::kFailed;
  }
  // A link to a file comes this way and is copied as the content it points to; a link whose target
  // is gone fails when the source is opened.
  if (!IsRealFolder(src)) {
    if (cb) {
      int answer = cb(source.c_str(), target.c_str(), GetFileSizeByPath(source.c_str()), user);
      // Answer 1 skips the file and still counts as success, 2 aborts the whole copy, and other
      // answers let it go ahead.
      if (answer == 1) return CopyResult::kOk;
      if (answer == 2) return CopyResult::kAborted;
    }
    return CopyFileContent(src, dst) ? CopyResult::kOk : CopyResult::kFailed;
  }
  // An existing target folder is merged into. CreateFolder also makes missing parents.
  if (!IsFolder(target.c_str()) && !CreateFolder(target.c_str())) return CopyResult::kFailed;
  DIR* d = ::opendir(src.c_str());
  if (!d) return CopyResult::kFailed;
  CopyResult result = CopyResult::kOk;
  while (dirent* e = ::readdir(d)) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    std::u16string name = qv::FromUtf8(e->d_name), s, t;
    if (!JoinPath(source.c_str(), name.c_str(), s) || !JoinPath(target.c_str(), name.c_str(), t)) {
      // A path too long for the buffers counts as a loss like a failed copy, and the remaining
      // entries are still tried.
      result = CopyResult::kFailed;
      continue;
    }
    CopyResult r = CopyTree(s, t, cb, user);
    if (r == CopyResult::kAborted) {
      result = r;
      break;
    }
    if (r == CopyResult::kFailed) result = r;  // copy the rest, report the loss
  }
  ::closedir(d);
  return result;
}

// Empties a folder depth first, then removes it unless keep is set; nested calls pass false, so
// keep concerns the top folder alone. A file that cannot be removed is noted and its siblings are
// still deleted, while a subfolder that fails ends the loop. After any failure the folder itself
// stays.
bool DeleteTree(const std::string& folder, bool keep) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return false;
  bool ok = true;
  while (dirent* e = ::readdir(d)) {
    if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
    std::string p = folder + (folder.back() == '/' ? "" : "/") + e->d_name;
    // A link to a folder is not a real folder, so it is unlinked and the content behind it stays
    // untouched.
    if (IsRealFolder(p)) {
      if (!DeleteTree(p, false)) {
        ok = false;
        break;
      }
    } else if (::unlink(p.c_str()) != 0) {
      ok = false;
    }
  }
  ::closedir(d);
  if (!ok) return false;
  return keep ? true : ::rmdir(folder.c_str()) == 0;
}

bool IsAllDigits(const WCHAR* s) {
  if (!s || !*s) return false;
  for (; *s; ++s)
    if (*s < u'0' || *s > u'9') return false;
  return true;
}

// Returns true when the path was free (or null) and is left as it was. False means it was taken:
// the buffer then holds a free name, or an empty text when no candidate fits. The exists function
// decides what counts as taken.
bool MakeUniqueName(WCHAR* path, const WCHAR* prefix, WCHAR separator, bool (*exists)(const WCHAR*)) {
  if (!path || !exists(path)) return true;
  WCHAR folder[kMaxPathChars];
  WCHAR title[kMaxPathChars];
  GetFileFolder(path, folder);
  GetFileTitleNoExt(path, title);
  std::u16string ext;
  if (const WCHAR* e = GetFileExtPtr(path)) ext = e;
  std::u16string base = prefix ? prefix : u"";
  base += title;
  // A name without folder stays without one rather than moving to the root.
  std::u16string dir = folder;
  // GetFileFolder gives an empty text for "/a.txt" as well as for "a.txt"; the leading separator
  // tells them apart, so the first keeps its place in the root.
  if (!dir.empty() || (path[0] && IsSep(path[0]))) dir += u'/';
  auto fits = [&](const std::u16string& candidate) {
    if (candidate.size() >= static_cast<size_t>(kMaxPathChars)) return false;
    StrCopyW(path, candidate.c_str());
    return true;
  };
  // With a prefix, the prefixed name is tried once without a number before counting starts.
  if (prefix && *prefix) {
    std::u16string c = dir + base + (ext.empty() ? u"" : u"." + ext);
    if (c.size() < static_cast<size_t>(kMaxPathChars) && !exists(c.c_str())) {
      fits(c);
      return false;
    }
  }
  long long number = 1;
  size_t tilde = base.rfind(u'~');
  // A name that already ends in "~" and digits is counted on instead of getting a second suffix:
  // with the separator "~", "photo~7.jpg" is tried next as "photo~8.jpg". The limit of 10 covers
  // the tilde and at most 9 digits, which stoll can hold. The tilde is looked for whatever
  // separator was passed.
  if (tilde != std::u16string::npos && IsAllDigits(base.c_str() + tilde + 1) && base.size() - tilde <= 10) {
    number = std::stoll(qv::ToUtf8(base.c_str() + tilde + 1)) + 1;
    base.resize(tilde);
  }
  for (;; ++number) {
    std::u16string c = dir + base;
    c += separator;
    c += qv::FromUtf8(std::to_string(number));
    if (!ext.empty()) c += u"." + ext;
    if (c.size() >= static_cast<size_t>(kMaxPathChars)) {
      path[0] = 0;  // no free name fits: never hand back the taken one
      return false;
    }
    if (!exists(c.c_str())) {
      fits(c);
      return false;
    }
  }
}

}  // namespace

// ---- Path texts

const WCHAR* GetFileNamePtr(const WCHAR* path) {
  // Null or empty input gives null. A path without a separator is its own name, and one that ends
  // in its separator gives an empty name, not null. "/" is looked for only when the path holds no
  // backslash.
  if (!path || !*path) return nullptr;
  const WCHAR* sep = StrRChrW(path, u'\\');
  if (!sep) sep = StrRChrW(path, u'/');
  return sep ? sep + 1 : path;
}
WCHAR* GetFileNamePtr(WCHAR* path) {
  return const_cast<WCHAR*>(GetFileNamePtr(static_cast<const WCHAR*>(path)));
}

const WCHAR* GetFileExtPtr(const WCHAR* path) {
  const WCHAR* name = GetFileNamePtr(path);
  if (!name) return nullptr;
  // The dot is searched for in the name alone, so "a.b/c" has no extension. A dot at the very end
  // gives null, and ".profile" gives "profile".
  const WCHAR* dot = StrRChrW(name, u'.');
  return (dot && dot[1]) ? dot + 1 : nullptr;
}

int GetFileFolder(const WCHAR* path, WCHAR* buffer) {
  if (buffer) buffer[0] = 0;
  const WCHAR* name = GetFileNamePtr(path);
  if (!name || name == path) return 0;
  // Repeated separators before the name are dropped together: "/a//b.txt" gives "/a" and returns
  // 2. For "/a" nothing is left and the result is 0, as for a name without a folder. The buffer
  // may be null when just the length is wanted.
  const WCHAR* end = name - 1;  // the separator
  while (end > path && IsSep(end[-1])) --end;
  int n = static_cast<int>(end - path);
  if (n >= kMaxPathChars) return 0;
  if (buffer) {
    for (int i = 0; i < n; ++i) buffer[i] = path[i];
    buffer[n] = 0;
  }
  return n;
}

int GetFileTitleNoExt(const WCHAR* path, WCHAR* buffer) {
  if (!buffer) return 0;
  buffer[0] = 0;
  const WCHAR* name = GetFileNamePtr(path);
  if (!name) return 0;
  // Only the last extension is cut: "a.tar.gz" gives "a.tar". A name such as ".profile" has its
  // dot at index 0 and so gives an empty title.
  const WCHAR* dot = StrRChrW(name, u'.');
  int n = dot ? static_cast<int>(dot - name) : StrLenW(name);
  if (n >= kMaxPathChars) return 0;
  for (int i = 0; i < n; ++i) buffer[i] = name[i];
  buffer[n] = 0;
  return n;
}

bool IsUncServerOnly(const WCHAR* path) {
  // True for "\\server" but not for "\\server\share", nor for "\\server\", since any further
  // backslash rules it out.
  return StrLenW(path) > 2 && path[0] == u'\\' && path[1] == u'\\' && !StrChrW(path + 2, '\\');
}

bool IsFileExtInList(const WCHAR* path, const WCHAR* list) {
  const WCHAR* ext = GetFileExtPtr(path);
  // A file without an extension is in no list, not even the empty one that accepts every
  // extension.
  return ext && MatchWildcardList(list, ext);
}

bool MatchWildcardList(const WCHAR* list, const WCHAR* text) {
  if (!text) return false;
  // A missing list accepts every text, whereas one of 1024 characters or more accepts none.
  if (!list || !*list) return true;
  const int kListChars = 1024;
  int n = StrLenW(list);
  if (n >= kListChars) return false;
  std::u16string copy(list, n);
  // An empty pattern matches everything, so without this the empty piece after a closing ";" would
  // make "jpg;" accept "png" too.
  if (copy.back() == u';') copy.pop_back();
  size_t start = 0;
  for (;;) {
    size_t end = copy.find(u';', start);
    std::u16string piece = copy.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    if (MatchWildcard(piece.c_str(), text)) return true;
    if (end == std::u16string::npos) return false;
    start = end + 1;
  }
}

namespace {
// The match with each (pattern, text) entry that failed remembered, so
// patterns with many stars stay polynomial instead of backtracking forever.
class WildcardMatcher {
 public:
  // The table has one flag for each pair of pattern and text positions, the two ends included: 4
  // pattern characters and 10 text characters give 5 * 11 = 55 flags.
  WildcardMatcher(const WCHAR* p, const WCHAR* t)
      : m_p(p), m_t(t), m_lt(StrLenW(t)), m_failed((StrLenW(p) + 1) * (m_lt + 1), false) {}
  bool Run(size_t pi, size_t ti) {
    if (!m_p[pi]) return true;  // an empty (rest of the) pattern matches
    // Rows are pattern positions: with a text of 10 characters, pattern index 2 and text index 3
    // share flag 2 * 11 + 3 = 25. Only failures need remembering, because a success returns
    // straight through all levels.
    size_t key = pi * (m_lt + 1) + ti;
    if (m_failed[key]) return false;
    bool r = Loop(pi, ti);
    if (!r) m_failed[key] = true;
    return r;
  }

 private:
  bool Loop(size_t pi, size_t ti) {
    while (m_t[ti]) {
      if (m_p[pi] == u'*') {
        size_t q = pi + 1;
        if (!m_p[q]) return true;
        for (;; ++ti) {
          if (!m_t[ti]) return m_p[q] == u'*';
          if ((m_p[q] == u'?' || Fold(m_p[q]) == Fold(m_t[ti])) && Run(q + 1, ti + 1)) return true;
        }
      }
      if (!m_p[pi]) return false;  // the pattern ended while text remains
      if (m_p[pi] != u'?' && Fold(m_p[pi]) != Fold(m_t[ti])) return false;
      ++pi;
      ++ti;
    }
    return !m_p[pi] || m_p[pi] == u'*';
  }
  const WCHAR* m_p;
  const WCHAR* m_t;
  size_t m_lt;
  std::vector<bool> m_failed;
};
}  // namespace

bool MatchWildcard(const WCHAR* p, const WCHAR* t) {
  // A null text is treated as empty below, but an empty or null pattern is settled here before any
  // table is allocated.
  if (!p || !*p) return true;
  return WildcardMatcher(p, t ? t : u"").Run(0, 0);
}

int GetModuleFolderW(WCHAR* buffer, bool keepSlash) {
  if (!buffer) return 0;
  buffer[0] = 0;
  char exe[4096];
  // The link /proc/self/exe names the running program whatever the current folder is. For
  // "/opt/app/tool" the result is "/opt/app/" with keepSlash and "/opt/app" without; on failure
  // the buffer stays empty and 0 is returned.
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) return 0;
  exe[n] = 0;
  std::u16string w = qv::FromUtf8(exe, static_cast<size_t>(n));
  size_t slash = w.rfind(u'/');
  if (slash != std::u16string::npos) w.resize(keepSlash ? slash + 1 : slash);
  if (w.size() >= static_cast<size_t>(kMaxPathChars)) return 0;
  return StrCopyW(buffer, w.c_str());
}

CModulePathStr::CModulePathStr() {
  WCHAR folder[kMaxPathChars];
  // The slash is kept so that a file name can be appended directly. GetModuleFolderW clears the
  // buffer first, so a failed lookup passes on an empty text and not an uninitialised one.
  GetModuleFolderW(folder, true);
  AllocBuffer(kMaxPathChars + 1, folder);
}

// ---- Files

bool FileOpen(const WCHAR* path, FILEHANDLE* handle, DWORD flags) {
  // The handle is made invalid before anything can fail, so a caller never keeps an old value
  // after a failed open.
  if (handle) *handle = INVALID_FILE_HANDLE;
  std::string p;
  if (!handle || !ToFsPath(path, p)) return false;
  int mode = O_RDONLY;
  // The flags are tested in this order: truncating creation wins over creation of a new file,
  // which fails if the path exists, and that wins over plain read and write. With none of them the
  // file is opened read-only.
  if (flags & FILE_OPEN_CREATE) mode = O_RDWR | O_CREAT | O_TRUNC;
  else if (flags & FILE_OPEN_CREATE_NEW) mode = O_RDWR | O_CREAT | O_EXCL;
  else if (flags & FILE_OPEN_READWRITE) mode = O_RDWR;
  int fd = ::open(p.c_str(), mode | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {  // folders are not files
    ::close(fd);
    // Set after the close, which may change errno itself.
    errno = EISDIR;
    return false;
  }
  *handle = fd;
  return true;
}

bool FileCreate(const WCHAR* path, FILEHANDLE* handle, DWORD flags) {
  return FileOpen(path, handle, flags | FILE_OPEN_CREATE);
}

bool FileClose(FILEHANDLE handle) { return handle >= 0 && ::close(handle) == 0; }

int64_t FileSeek(FILEHANDLE handle, int64_t distance, int method) {
  // Method 0 counts from the start, 1 from the current position and 2 from the end; other values
  // give -1 without a seek.
  static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (handle < 0 || method < 0 || method > 2) return -1;
  off_t r = ::lseek(handle, static_cast<off_t>(distance), whence[method]);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

DWORD FileRead(FILEHANDLE handle, void* buffer, DWORD count) {
  if (handle < 0 || !buffer) return 0;
  DWORD done = 0;
  // read may deliver less than asked for, so the loop goes on until the count is reached, the file
  // ends or an error occurs. A short result does not say which of the last two it was.
  while (done < count) {
    ssize_t n = ::read(handle, static_cast<char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<DWORD>(n);
  }
  return done;
}

DWORD FileWrite(FILEHANDLE handle, const void* buffer, DWORD count) {
  if (handle < 0 || (!buffer && count)) return 0;
  DWORD done = 0;
  // A partial write is continued from where it stopped, so a result below count means that writing
  // failed.
  while (done < count) {
    ssize_t n = ::write(handle, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<DWORD>(n);
  }
  return done;
}

DWORD FileReadAt(FILEHANDLE handle, void* buffer, DWORD count, int64_t position) {
  // The read moves the handle's own position and leaves it after the bytes read. Code that also
  // reads in sequence, or from another thread on the same handle, has to allow for that.
  if (position < 0 || FileSeek(handle, position, 0) < 0) return 0;
  return FileRead(handle, buffer, count);
}

DWORD FileWriteAt(FILEHANDLE handle, const void* buffer, DWORD count, int64_t position) {
  if (position < 0 || FileSeek(handle, position, 0) < 0) return 0;
  return FileWrite(handle, buffer, count);
}

int64_t FileGetSize(FILEHANDLE handle) {
  struct stat st;
  if (handle < 0 || ::fstat(handle, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool FileSetSize(FILEHANDLE handle, int64_t length) {
  // The seek leaves the position at the new end, also when the length change then fails. A file
  // that grows reads as zeros in the added part.
  if (length < 0 || FileSeek(handle, length, 0) < 0) return false;
  return ::ftruncate(handle, static_cast<off_t>(length)) == 0;
}

bool FileFlush(FILEHANDLE handle) { return handle >= 0 && ::fsync(handle) == 0; }

// Reads at most count bytes: a longer file is cut without notice, and 0 stands for an empty file
// as well as for a failure.
DWORD ReadWholeFile(const WCHAR* path, void* buffer, DWORD count) {
  FILEHANDLE h;
  if (!buffer || count == 0 || !FileOpen(path, &h, FILE_OPEN_READ)) return 0;
  DWORD n = FileRead(h, buffer, count);
  FileClose(h);
  return n;
}

bool WriteWholeFile(const WCHAR* path, const void* data, DWORD count) {
  std::string p;
  if (!ToFsPath(path, p) || (!data && count)) return false;
  struct stat st;
  if (::stat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // Devices and pipes are written in place; a folder is refused by open.
    int fd = ::open(p.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = qv::fs::WriteAll(fd, data, count);
    // The close comes first in the expression so that it happens even after a failed write, and
    // its own error counts as a failure too.
    return ::close(fd) == 0 && ok;
  }
  qv::fs::TempFile tmp;
  if (!tmp.Create(p, true)) return false;
  if (!qv::fs::WriteAll(tmp.fd, data, count)) return false;
  return tmp.Commit();
}

bool FileCopy(const WCHAR* source, const WCHAR* target) {
  std::string s, t;
  if (!ToFsPath(source, s) || !ToFsPath(target, t)) return false;
  return CopyFileContent(s, t);
}

bool FileMove(const WCHAR* source, const WCHAR* target) {
  std::string s, t;
  if (!ToFsPath(source, s) || !ToFsPath(target, t)) return false;
  // The kernel refuses the rename if the target exists, in one step with the move. That error is
  // neither of the two handled below, so it ends in false at the EXDEV test.
  if (::renameat2(AT_FDCWD, s.c_str(), AT_FDCWD, t.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EINVAL) {  // a file system without no-replace renames
    struct stat st;
    if (::lstat(t.c_str(), &st) == 0) return false;
    return ::rename(s.c_str(), t.c_str()) == 0;
  }
  // A rename cannot cross file systems, so there a file is copied and then deleted; folders are
  // not moved that way. lstat makes even a link without a target count as an existing one. If the
  // final unlink fails, the result is false and both files remain.
  if (errno != EXDEV || IsRealFolder(s)) return false;
  struct stat st;
  if (::lstat(t.c_str(), &st) == 0) return false;
  if (!CopyFileContent(s, t)) return false;
  return ::unlink(s.c_str()) == 0;
}

bool FileDelete(const WCHAR* path) {
  std::string p;
  return ToFsPath(path, p) && ::unlink(p.c_str()) == 0;
}

bool IsFile(const WCHAR* path) {
  struct stat st;
  // Everything that exists and is not a folder counts, devices and pipes included. Links are
  // followed, so one without a target is neither a file nor a folder.
  return StatPath(path, st) && !S_ISDIR(st.st_mode);
}

bool IsFolder(const WCHAR* path) {
  struct stat st;
  return StatPath(path, st) && S_ISDIR(st.st_mode);
}

bool IsFileWritable(const WCHAR* path) {
  FILEHANDLE h;
  // The file is really opened for writing, so read-only mounts and access rules beyond the mode
  // bits are taken into account; folders give false.
  if (!FileOpen(path, &h, FILE_OPEN_READWRITE)) return false;
  FileClose(h);
  return true;
}

DWORD GetFileAttr(const WCHAR* path) {
  // An empty path gives 0, the same as a file with no attribute set; QV_ATTR_INVALID is kept for
  // paths that cannot be converted or queried.
  if (!path || !*path) return 0;
  std::string p;
  if (!ToFsPath(path, p)) return QV_ATTR_INVALID;
  qv::fs::StatInfo info;
  if (!qv::fs::Stat(p, info)) return QV_ATTR_INVALID;
  return AttrFromStat(info.st, GetFileNamePtr(path), info.compressed);
}

bool SetFileAttr(const WCHAR* path, DWORD bits) {
  std::string p;
  struct stat st;
  if (!ToFsPath(path, p) || ::stat(p.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  // Only the read-only bit is acted on. Setting it takes write permission from everyone, so mode
  // 0664 becomes 0444. Clearing it adds a single write bit for the caller, and only if the caller
  // cannot write already, so the old group and other bits do not come back.
  if (bits & QV_ATTR_READONLY) mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else if (!qv::fs::CanWriteByMode(st)) mode |= qv::fs::CallerWriteBit(st);
  // chmod needs ownership of the file, so leaving it out when nothing changes lets other users
  // succeed as well.
  return mode == (st.st_mode & 07777) || ::chmod(p.c_str(), mode) == 0;
}

bool ClearReadOnlyAttr(const WCHAR* path) {
  DWORD a = GetFileAttr(path);
  // Zero is ambiguous here: for a real path it means that nothing has to be cleared, for a null or
  // empty one it is a failure.
  if (a == QV_ATTR_INVALID || a == 0) return a == 0 && path && *path;
  if (!(a & (QV_ATTR_READONLY | QV_ATTR_SYSTEM))) return true;
  return SetFileAttr(path, a & ~(QV_ATTR_READONLY | QV_ATTR_SYSTEM));
}

bool GetFileTimes(const WCHAR* path, FILETIME* lastWrite, FILETIME* creation, FILETIME* lastAccess) {
  std::string p;
  qv::fs::StatInfo info;
  if (!ToFsPath(path, p) || !qv::fs::Stat(p, info)) return false;
  if (lastWrite) *lastWrite = qv::fs::ToFileTime(info.st.st_mtim);
  if (creation) *creation = qv::fs::ToFileTime(info.birth);
  if (lastAccess) *lastAccess = qv::fs::ToFileTime(info.st.st_atim);
  return true;
}

bool SetFileTimes(const WCHAR* path, const FILETIME* lastWrite, const FILETIME* creation,
                  const FILETIME* lastAccess) {
  std::string p;
  if (!ToFsPath(path, p)) return false;
  struct timespec times[2];
  // UTIME_OMIT keeps a time whose pointer is null as it is. The array order is fixed by utimensat:
  // access time first, then modification time.
  times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
  if (lastAccess) times[0] = qv::fs::FromFileTime(*lastAccess);
  if (lastWrite) times[1] = qv::fs::FromFileTime(*lastWrite);
  (void)creation;  // Linux offers no way to set the birth time
  return ::utimensat(AT_FDCWD, p.c_str(), times, 0) == 0;
}

bool TouchFile(const WCHAR* path, bool alsoCreation) {
  FILEHANDLE h;
  if (!FileOpen(path, &h, FILE_OPEN_READWRITE)) return false;
  // A null times argument sets both the access and the modification time to now.
  bool ok = ::futimens(h, nullptr) == 0;
  (void)alsoCreation;  // the birth time cannot be set; the change time moves anyway
  FileClose(h);
  return ok;
}

int64_t GetFileSizeByPath(const WCHAR* path) {
  // An empty path has size 0, while -1 marks a failure. Folders give -1, because FileOpen refuses
  // them.
  if (!path || !*path) return 0;
  FILEHANDLE h;
  if (!FileOpen(path, &h, FILE_OPEN_READ)) return -1;
  int64_t n = FileGetSize(h);
  FileClose(h);
  return n;
}

uint64_t GetDiskFreeBytes(const WCHAR* path) {
  std::string p;
  struct statvfs v;
  if (!ToFsPath(path, p) || ::statvfs(p.c_str(), &v) != 0) return 0;
  // f_bavail leaves out the blocks reserved for root, and it is counted in units of f_frsize, not
  // f_bsize.
  return static_cast<uint64_t>(v.f_bavail) * v.f_frsize;
}

int FormatDiskSize(uint64_t bytes, WCHAR* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  // Both units are rounded down first: 1023 bytes give "<1K", 1536 bytes "1K" and 1572864 bytes (k
  // = 1536) "1.50M". Exactly 1024 megabytes still read "1024.00M", since G starts above that.
  uint64_t m = bytes / 1048576, k = bytes / 1024;
  TStringW s;
  if (m > 1024) s.Format(u"%.2fG", m / 1024.0);
  else if (k >= 1024) s.Format(u"%.2fM", k / 1024.0);
  else if (k < 1) s = u"<1K";
  else s.Format(u"%dK", static_cast<int>(k));
  // A text that does not fit with its terminating zero is left out entirely, never cut short.
  if (s.GetLength() >= size) return 0;
  return StrCopyW(buffer, s.c_str());
}

int64_t GetPathSizeText(const WCHAR* path, WCHAR* buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  int64_t n = GetFileSizeByPath(path);
  if (n != -1) FormatDiskSize(static_cast<uint64_t>(n), buffer, size);
  return n;
}

// ---- Enumeration

bool FileFindFirst(const WCHAR* path, ST_FindFile* state) {
  if (!state) return false;
  std::memset(state, 0, sizeof(*state));
  if (!path || !*path) return false;
  std::u16string full = path;
  if (!HasWildcard(GetFileNamePtr(path)) && IsFolder(path)) {
    if (!JoinPath(path, u"*", full)) return false;
  }
  const WCHAR* name = GetFileNamePtr(full.c_str());
  auto* fd = new FindData;
  std::u16string folder(full.c_str(), name - full.c_str());
  if (folder.size() > 1 && IsSep(folder.back())) folder.pop_back();
  if (folder.empty()) folder = u".";
  std::string fsFolder;
  if (!ToFsPath(folder.c_str(), fsFolder)) {
    delete fd;
    return false;
  }
  fd->folder = fsFolder;
  // From here on the state owns the FindData, so the failure paths below release it with
  // FileFindClose. After a false result the caller has nothing to close; after true it must call
  // FileFindClose.
  state->pFindData = fd;
  if (!HasWildcard(name)) {  // one named entry
    std::string fsFull;
    fd->single = true;
    if (ToFsPath(full.c_str(), fsFull) && FillEntry(state, fsFull, name)) return true;
    FileFindClose(state);
    return false;
  }
  // GlobMatch would demand a dot for "*.*" and miss names without one, hence the replacement by
  // "*".
  fd->pattern = StrCmpW(name, u"*.*") == 0 ? u"*" : name;
  fd->dir = ::opendir(fsFolder.c_str());
  state->hFind = fd->dir;
  if (fd->dir && NextFromDir(state)) return true;
  FileFindClose(state);
  return false;
}

bool FileFindNext(ST_FindFile* state) {
  if (!state || !state->pFindData) return false;
  return NextFromDir(state);
}

void FileFindClose(ST_FindFile* state) {
  if (!state) return;
  auto* fd = static_cast<FindData*>(state->pFindData);
  if (fd) {
    if (fd->dir) ::closedir(fd->dir);
    delete fd;
  }
  // The cleared pointers make a second close do nothing and a later FileFindNext return false.
  state->pFindData = nullptr;
  state->hFind = nullptr;
}

// Walks a folder and returns the number of files for which the callback answered 0, or of all
// matching files without a callback. Answer 1 stops the whole walk; another non-zero answer leaves
// a file uncounted or a folder unentered. The path may end in a pattern list, which is applied to
// files at every level but not to folders.
int WalkFolder(const WCHAR* path, WalkFolderCallback callback, void* user, bool recursive, int* stopFlag,
               bool reportFolders) {
  int localStop = 0;
  // Nested calls get this same flag, so a stop deep in the tree reaches every level above even
  // when the caller passed none.
  if (!stopFlag) stopFlag = &localStop;
  if (!path || !*path) return 0;
  const WCHAR* name = GetFileNamePtr(path);
  std::u16string folder, pattern;
  if (HasWildcard(name)) {
    pattern = name;
    folder.assign(path, name - path);
    while (folder.size() > 1 && IsSep(folder.back())) folder.pop_back();
    if (folder.empty()) folder = u".";
  } else {
    if (IsFile(path)) return (!callback || callback(path, GetFileSizeByPath(path), user) == 0) ? 1 : 0;
    folder = path;
  }
  ST_FindFile find;
  if (!FileFindFirst(folder.c_str(), &find)) return 0;
  int count = 0;
  do {
    // continue in this loop still evaluates the FileFindNext condition, so skipped entries do not
    // stall the walk.
    if (!StrCmpW(find.szName, u".") || !StrCmpW(find.szName, u"..")) continue;
    std::u16string full;
    if (!JoinPath(folder.c_str(), find.szName, full)) continue;
    if (find.dwAttr & QV_ATTR_FOLDER) {
      int answer = 0;
      if (reportFolders && callback) answer = callback(full.c_str(), -1, user);
      if (answer == 1) {
        *stopFlag = 1;
        break;
      }
      std::string fs;
      // The folder attribute is also set for links to folders; the lstat test keeps the walk out
      // of them, so a link to a parent cannot make it endless.
      if (recursive && answer == 0 && ToFsPath(full.c_str(), fs) && IsRealFolder(fs)) {
        std::u16string sub = full;
        // The pattern is attached to the subfolder again, so that the nested call splits it off in
        // the same way.
        if (!pattern.empty() && !JoinPath(full.c_str(), pattern.c_str(), sub)) continue;
        count += WalkFolder(sub.c_str(), callback, user, true, stopFlag, reportFolders);
        if (*stopFlag == 1) break;
      }
    } else if (pattern.empty() || MatchWildcardList(pattern.c_str(), full.c_str())) {
      int answer = callback ? callback(full.c_str(), find.nSize, user) : 0;
      if (answer == 1) {
        *stopFlag = 1;
        break;
      }
      if (answer == 0) ++count;
    }
  } while (FileFindNext(&find));
  FileFindClose(&find);
  return count;
}

int ListSubFolderNames(const WCHAR* folder, TStringSet& names) {
  ST_FindFile find;
  if (FileFindFirst(folder, &find)) {
    do {
      // Links to folders are included here, as the attribute describes the target.
      if ((find.dwAttr & QV_ATTR_FOLDER) && StrCmpW(find.szName, u".") && StrCmpW(find.szName, u".."))
        names.Insert(TStringW(find.szName));
    } while (FileFindNext(&find));
    FileFindClose(&find);
  }
  // The set is not emptied first, so the count includes names it held before the call.
  return names.GetCount();
}

// ---- Folder trees

bool CreateFolder(const WCHAR* path) {
  std::string p;
  if (!ToFsPath(path, p)) return false;
  WCHAR parent[kMaxPathChars];
  // Missing parents are made from the top down by recursion, which ends where GetFileFolder finds
  // no folder part. The parent's result is ignored because mkdir then fails by itself. An existing
  // folder makes this function return false, unlike CreateFolderPath.
  if (GetFileFolder(path, parent) > 0 && !IsFolder(parent)) CreateFolder(parent);
  return ::mkdir(p.c_str(), 0777) == 0;
}

bool CreateFolderPath(const WCHAR* path) {
  if (!path || !*path || StrLenW(path) >= kMaxPathChars) return false;
  if (IsFolder(path)) return true;
  std::u16string acc;
  const WCHAR* p = path;
  while (IsSep(*p)) acc += *p++;
  // The leading separators are kept as given, and lead marks their length so that none is added
  // before the first part. "/a//b/" is built up as "/a" and then "/a/b".
  const size_t lead = acc.size();
  while (*p) {
    const WCHAR* end = p;
    while (*end && !IsSep(*end)) ++end;
    if (end > p) {
      if (acc.size() > lead) acc += u'/';
      acc.append(p, end - p);
      // The server part of a network path is no folder that could be created, so it is passed
      // over. Single failures are ignored too; the check at the end decides the result.
      if (!IsFolder(acc.c_str()) && !IsUncServerOnly(acc.c_str())) CreateFolder(acc.c_str());
    }
    p = end;
    while (IsSep(*p)) ++p;
  }
  return IsFolder(path);
}

// The file-system root is never emptied, whatever path names it.
bool IsRoot(const std::string& p) {
  // realpath resolves links and "..", so "/tmp/.." is recognised as the root as well. A path that
  // cannot be resolved counts as not being the root.
  char* real = ::realpath(p.c_str(), nullptr);
  bool root = real && std::strcmp(real, "/") == 0;
  ::free(real);
  return root;
}

bool DeleteFolder(const WCHAR* folder, bool keepFolder) {
  std::string p;
  // A link to a folder is refused here, whereas DeletePath removes the link itself.
  if (!ToFsPath(folder, p) || !IsRealFolder(p) || IsRoot(p)) return false;
  return DeleteTree(p, keepFolder);
}

bool RemoveFolder(const WCHAR* path) {
  std::string p;
  return ToFsPath(path, p) && ::rmdir(p.c_str()) == 0;
}

bool DeletePath(const WCHAR* path) {
  std::string p;
  if (!ToFsPath(path, p)) return false;
  if (IsRealFolder(p)) return !IsRoot(p) && DeleteTree(p, false);
  return ::unlink(p.c_str()) == 0;
}

bool DeleteListedPaths(TStringList& list) {
  bool ok = true;
  // DeletePath stands before ok, so the short circuit cannot skip it and the remaining paths are
  // tried after a failure. The list is emptied in either case.
  for (const TStringW& path : list) ok = DeletePath(path.c_str()) && ok;
  list.RemoveAll();
  return ok;
}

bool CopyFolder(const WCHAR* source, const WCHAR* target) {
  // The null test has to come before the call, since CopyTree's string parameters cannot be built
  // from a null pointer.
  if (!source || !target) return false;
  return CopyTree(source, target, nullptr, nullptr) == CopyResult::kOk;
}

bool CopyFolderEx(const WCHAR* source, const WCHAR* target, CopyFolderCallback callback, void* user) {
  if (!source || !target) return false;
  return CopyTree(source, target, callback, user) == CopyResult::kOk;
}

bool MakeUniqueFileName(WCHAR* path, const WCHAR* prefix, WCHAR separator) {
  // Only the test for a taken name differs between the two functions: a folder of the same name
  // does not count here, and a file does not count in the folder version.
  return MakeUniqueName(path, prefix, separator, IsFile);
}

bool MakeUniqueFolderName(WCHAR* path, const WCHAR* prefix, WCHAR separator) {
  return MakeUniqueName(path, prefix, separator, IsFolder);
}
