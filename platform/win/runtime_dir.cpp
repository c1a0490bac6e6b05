/*
 * Finds or makes the user's folder and turns object names into file names. RuntimeDir passes each
 * level it needs through EnsurePrivateDir, the base before sub, and writes *dir last, so a failure
 * leaves the caller's string as it was. EncodeObjectName works on text alone and touches no file.
 */
#include "platform/win/runtime_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/win/text.h"

namespace qv {

// mkdir that accepts an existing folder only when it is a real folder of ours,
// and closes it to others if it was left open.
static bool EnsurePrivateDir(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  // lstat looks at the entry itself, so a symbolic link fails the S_ISDIR test even when it leads
  // to a folder of ours.
  if (lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  if ((st.st_mode & 0077) != 0 && chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

bool RuntimeDir(const char* sub, std::string* dir) {
  std::string base;
  const char* xdg = getenv("XDG_RUNTIME_DIR");
  if (xdg && xdg[0] == '/') {
    base = std::string(xdg) + "/Nortaven";
  } else {
    base = "/tmp/Nortaven-" + std::to_string(geteuid());
  }
  if (!EnsurePrivateDir(base)) return false;
  if (sub && *sub) {
    base += '/';
    base += sub;
    if (!EnsurePrivateDir(base)) return false;
  }
  *dir = base;
  return true;
}

std::string EncodeObjectName(const std::u16string& name, size_t maxBytes) {
  static const char kHex[] = "0123456789ABCDEF";
  const std::string utf8 = ToUtf8(name);
  std::string out;
  out.reserve(utf8.size());
  for (unsigned char c : utf8) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      // '%' is escaped too, as %25, so different UTF-8 strings keep different encodings. A dot,
      // 0x2E, becomes %2E.
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  // The loop never yields '~', so a hashed name cannot equal an encoded one.
  if (out.size() <= maxBytes) return out;
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : out) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  char buf[20];
  snprintf(buf, sizeof buf, "~%016llx", static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace qv
