/*
 * Moves documents between the node tree and files, memory blocks or strings. Every load empties
 * the document first, so a failed one leaves it empty, and then gives the input to XmlReader.
 * Saving renders the whole tree into memory through XmlWriter before the disk is touched, and
 * ReplaceFile then swaps the finished file into place. Failures are reported as false.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/slimxml/slimxml.h"
#include "platform/slimxml/xml_io.h"
#include "platform/win/text.h"

namespace slim {

namespace {

bool ReadWholeFile(const std::string& path, std::vector<char>& data) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // Folders, pipes and devices are refused; the size of a regular file tells how much to read.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    try {
      data.resize(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  size_t done = 0;
  while (ok && done < data.size()) {
    ssize_t r = read(fd, data.data() + done, data.size() - done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      ok = false;  // error, or the file shrank while reading
    } else {
      done += static_cast<size_t>(r);
    }
  }
  close(fd);
  return ok;
}

bool WriteAll(int fd, const BYTE* p, size_t n) {
  while (n > 0) {
    // write may take fewer bytes than asked, so the loop advances by what was accepted.
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// A name no other writer picks: the target's, hidden, with pid and a counter.
std::string TempNameFor(const std::string& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // For /a/b.xml in process 42 the first call gives /a/.b.xml.42.0.0.tmp. Staying in the target's
  // folder keeps the rename within one file system.
  return dir + "." + base + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + "." +
         std::to_string(attempt) + ".tmp";
}

// Flushes the folder entry so that a finished rename survives a power loss. Errors are ignored,
// since the new file is already in place by then.
void SyncFolderOf(const std::string& target) {
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// Replaces target with data so that readers see the old or the new file, never
// a part: write a temporary file beside it, flush it, rename it over.
bool ReplaceFile(std::string target, const std::vector<BYTE>& data) {
  struct stat st;
  if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Keep the link; replace the file it points at.
    char* real = realpath(target.c_str(), nullptr);
    if (!real) return false;
    target = real;
    free(real);
  }
  bool existed = stat(target.c_str(), &st) == 0;
  if (existed && !S_ISREG(st.st_mode)) return false;

  std::string tmp;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    tmp = TempNameFor(target, attempt);
    // O_EXCL makes the call fail if the name exists, so another writer's file is not overwritten;
    // that error alone leads to another attempt.
    fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  // The old mode is copied because the umask cuts the mode of a new file. Flushing comes before
  // the rename so that the target name does not point at unflushed data.
  bool ok = (!existed || fchmod(fd, st.st_mode & 07777) == 0) && WriteAll(fd, data.data(), data.size()) &&
            fsync(fd) == 0;
  if (close(fd) != 0) ok = false;
  if (ok) ok = rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(tmp.c_str());
    return false;
  }
  SyncFolderOf(target);
  return true;
}

}  // namespace

void XmlDocument::clear() { removeAllChildren(); }

bool XmlDocument::loadFromFile(const WCHAR* path) {
  clear();
  if (!path || !*path) return false;
  std::vector<char> data;
  if (!ReadWholeFile(qv::ToUtf8(path), data)) return false;
  // The parser may overwrite the buffer, because data belongs to this call and outlives the parse.
  return XmlReader::ParseInPlace(*this, data.data(), data.size());
}

bool XmlDocument::loadFromMemory(const void* data, size_t size) {
  clear();
  if (!data) return false;
  return XmlReader::Parse(*this, data, size, false);
}

bool XmlDocument::loadFromString(const WCHAR* xml) {
  clear();
  if (!xml) return false;
  // The length is passed in bytes, and true skips encoding detection because the text is known to
  // be UTF-16.
  return XmlReader::Parse(*this, xml, qv::WStrLen(xml) * sizeof(WCHAR), true);
}

bool XmlDocument::saveToMemory(std::vector<BYTE>& out, Encode encode) const {
  return XmlWriter::Write(*this, encode, out);
}

bool XmlDocument::save(const WCHAR* path, Encode encode) const {
  if (!path || !*path) return false;
  std::vector<BYTE> data;
  if (!XmlWriter::Write(*this, encode, data)) return false;
  return ReplaceFile(qv::ToUtf8(path), data);
}

}  // namespace slim
