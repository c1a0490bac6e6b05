/*
 * Writes, finds and deletes icon files below the user's hicolor folder. Installing and the
 * existence check share ThemeIconPath, which turns an unusable name or size into an empty path;
 * removal walks the size folders itself. No state is kept between calls, as the data folder is
 * worked out anew each time.
 */
#include "platform/desktop/theme_icons.h"

#include <dirent.h>
#include <sys/stat.h>
#include <utime.h>

#include "platform/desktop/file_util.h"
#include "platform/desktop/xdg_paths.h"
#include "platform/win/text.h"

namespace qv::desktop {
namespace {

std::string ThemeDir() {
  std::string home = DataHome();
  return home.empty() ? std::string() : home + "/icons/hicolor";
}

const char* ContextDir(IconContext ctx) { return ctx == IconContext::Apps ? "apps" : "mimetypes"; }

std::string SizeDir(int size) {
  if (size == kScalableIcon) return "scalable";
  return std::to_string(size) + "x" + std::to_string(size);
}

// Data shorter than the 8 signature bytes compares unequal, so an empty file is refused too.
bool IsPng(const std::string& data) { return data.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }

// The element may follow an XML declaration or comments, but must begin within the first 4096
// bytes.
bool IsSvg(const std::string& data) {
  size_t at = data.find("<svg");
  return at != std::string::npos && at < 4096;
}

// GTK and Qt notice new icons when the theme folder's time changes.
void TouchTheme() {
  std::string dir = ThemeDir();
  // A null time argument sets the folder's times to now.
  if (!dir.empty()) utime(dir.c_str(), nullptr);
}

}  // namespace

std::u16string MimeTypeIconName(const std::u16string& type) {
  std::u16string out = type;
  for (char16_t& c : out)
    if (c == u'/') c = u'-';
  return out;
}

std::string ThemeIconPath(IconContext ctx, int size, const std::u16string& name, bool svg) {
  std::string dir = ThemeDir(), safe = SafeId(name);
  if (dir.empty() || safe.empty()) return std::string();
  // The format and the size must agree: SVG only with kScalableIcon, PNG only with a pixel size.
  if (svg != (size == kScalableIcon)) return std::string();
  if (!svg && (size < 8 || size > 1024)) return std::string();
  return dir + "/" + SizeDir(size) + "/" + ContextDir(ctx) + "/" + safe + (svg ? ".svg" : ".png");
}

bool InstallThemeIcon(IconContext ctx, int size, const std::u16string& name,
                      const std::u16string& sourceFile) {
  std::string data;
  if (!ReadWholeFile(ToUtf8(sourceFile), &data)) return false;
  bool svg = size == kScalableIcon;
  // Content and path are both checked before anything is written, so a refused icon leaves the
  // theme as it was.
  if (svg ? !IsSvg(data) : !IsPng(data)) return false;
  std::string path = ThemeIconPath(ctx, size, name, svg);
  if (path.empty() || !ReplaceFile(path, data, 0644)) return false;
  TouchTheme();
  return true;
}

bool RemoveThemeIcon(IconContext ctx, const std::u16string& name) {
  std::string dir = ThemeDir(), safe = SafeId(name);
  if (dir.empty() || safe.empty()) return false;
  DIR* d = opendir(dir.c_str());
  // A theme folder that cannot be opened is taken as having nothing to remove.
  if (!d) return true;
  bool ok = true;
  // Walks the folders that are really there, so sizes need not be known in advance.
  while (dirent* e = readdir(d)) {
    std::string sub = e->d_name;
    if (sub == "." || sub == "..") continue;
    std::string base = dir + "/" + sub + "/" + ContextDir(ctx) + "/" + safe;
    // The removal stands left of && so that it still runs after an earlier one has failed.
    ok = RemoveFile(base + ".png") && ok;
    ok = RemoveFile(base + ".svg") && ok;
  }
  closedir(d);
  TouchTheme();
  return ok;
}

bool ThemeIconExists(IconContext ctx, int size, const std::u16string& name) {
  std::string path = ThemeIconPath(ctx, size, name, size == kScalableIcon);
  return !path.empty() && IsRegularFile(path);
}

}  // namespace qv::desktop
