/*
 * Turns environment variables into absolute folders, folder lists and desktop names, and cleans
 * text for use as a file name. The public folder functions only supply a variable name and a
 * default to HomeDir or DirList. Nothing is cached, and failure shows as an empty string or list
 * rather than an error.
 */
#include "platform/desktop/xdg_paths.h"

#include <cstdlib>

#include "platform/win/text.h"

namespace qv::desktop {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// A lone "/" is kept, since stripping it would leave an empty path.
std::string StripSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The base-directory rules ignore relative values and falls back to the default under HOME.
std::string HomeDir(const char* var, const char* underHome) {
  std::string v = Env(var);
  if (!v.empty() && v[0] == '/') return StripSlashes(v);
  std::string home = Env("HOME");
  if (home.empty() || home[0] != '/') return std::string();
  return StripSlashes(home) + "/" + underHome;
}

std::vector<std::string> DirList(const char* var, const char* fallback) {
  std::string v = Env(var);
  // A variable that is set but empty counts as unset.
  if (v.empty()) v = fallback;
  std::vector<std::string> out;
  size_t start = 0;
  // "/a/:b:/c" gives "/a" and "/c": the relative b is dropped. An empty item, also one after a
  // trailing colon, is dropped as well.
  while (start <= v.size()) {
    size_t end = v.find(':', start);
    if (end == std::string::npos) end = v.size();
    std::string item = v.substr(start, end - start);
    if (!item.empty() && item[0] == '/') out.push_back(StripSlashes(item));
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string DataHome() { return HomeDir("XDG_DATA_HOME", ".local/share"); }
std::string ConfigHome() { return HomeDir("XDG_CONFIG_HOME", ".config"); }
std::vector<std::string> DataDirs() { return DirList("XDG_DATA_DIRS", "/usr/local/share:/usr/share"); }
std::vector<std::string> ConfigDirs() { return DirList("XDG_CONFIG_DIRS", "/etc/xdg"); }

std::vector<std::string> CurrentDesktops() {
  std::vector<std::string> out;
  std::string s = Env("XDG_CURRENT_DESKTOP");
  size_t start = 0;
  while (start < s.size()) {
    size_t end = s.find(':', start);
    if (end == std::string::npos) end = s.size();
    std::string name = s.substr(start, end - start);
    // Only ASCII letters are lowered, so the result does not depend on the locale.
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!name.empty()) out.push_back(name);
    start = end + 1;
  }
  return out;
}

std::string SafeId(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    bool keep = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                c == u'-' || c == u'_' || c == u'.';
    // Tests the output, not the position: "..a" gives "a" and ".." gives nothing, while the dot in
    // "a.b" stays.
    if (c == u'.' && out.empty()) continue;
    // Works on UTF-16 units, so a character stored as a surrogate pair becomes two underscores.
    out.push_back(keep ? static_cast<char>(c) : '_');
  }
  if (out.size() > kMaxNameBytes) return std::string();
  return out;
}

std::string SafeFileName(const std::u16string& text) {
  std::u16string s;
  for (char16_t c : text) {
    // Comes before the skipping of leading characters, so a control character at the front is kept
    // as "_".
    if (c == u'/' || c < 0x20 || c == 0x7F) c = u'_';
    if (s.empty() && (c == u'.' || c == u' ')) continue;
    s.push_back(c);
  }
  while (!s.empty() && s.back() == u' ') s.pop_back();
  std::string out = ToUtf8(s);
  // The limit applies to UTF-8 bytes, not characters: 101 letters é take 202 bytes and are
  // refused.
  if (out.size() > kMaxNameBytes) return std::string();
  return out;
}

}  // namespace qv::desktop
