/*
 * Sets the wallpaper by running each desktop's own command-line tool with an argument list.
 * SetWallpaper checks the style and the file first, then calls one helper for every known desktop
 * named in the environment: SetGnomeLike, SetXfce or SetPlasma. The helpers rely on those checks,
 * because the style tables return null for an unknown style. A helper's success is judged from the
 * exit status of its tools, and one successful helper is enough for the whole call.
 */
#include "platform/desktop/wallpaper.h"

#include <limits.h>
#include <stdlib.h>

#include <vector>

#include "platform/desktop/file_util.h"
#include "platform/desktop/key_file.h"
#include "platform/desktop/process.h"
#include "platform/desktop/xdg_paths.h"
#include "platform/win/text.h"

namespace qv::desktop {
namespace {

// GNOME, Cinnamon and MATE share the option names.
const char* GnomeOption(WallpaperStyle s) {
  switch (s) {
    case WallpaperStyle::Center: return "centered";
    case WallpaperStyle::Tile: return "wallpaper";
    case WallpaperStyle::Stretch: return "stretched";
    case WallpaperStyle::KeepAspect: return "scaled";
    case WallpaperStyle::Crop: return "zoom";
  }
  // Reached when a number outside the enum was cast to the type; SetWallpaper uses this null to
  // refuse the style.
  return nullptr;
}

// xfdesktop's image-style numbers.
const char* XfceStyle(WallpaperStyle s) {
  switch (s) {
    case WallpaperStyle::Center: return "1";
    case WallpaperStyle::Tile: return "2";
    case WallpaperStyle::Stretch: return "3";
    case WallpaperStyle::KeepAspect: return "4";
    case WallpaperStyle::Crop: return "5";
  }
  return nullptr;
}

std::string FileUri(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out = "file://";
  // The bytes must be unsigned: as a signed char, those from 0x80 up would give negative indexes
  // into hex. Byte C3 gives 12 and 3, written as %C3.
  for (unsigned char c : path) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

bool GsettingsWritable(const std::string& schema, const std::string& key) {
  std::string out;
  // The answer ends in a newline, so only its beginning is compared. A missing schema or key makes
  // the tool fail, which counts as not writable.
  return RunProgram({"gsettings", "writable", schema, key}, &out) == 0 && out.rfind("true", 0) == 0;
}

bool GsettingsSet(const std::string& schema, const std::string& key, const std::string& value) {
  return RunProgram({"gsettings", "set", schema, key, value}) == 0;
}

// GVariant text of a string value, as "gsettings set" parses it.
std::string GVariantString(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "'";
}

// With uri set the file goes in as a percent-encoded address, otherwise as a plain path, which is
// what MATE's picture-filename takes. The key is probed first, so a desktop whose schema is not
// installed fails before anything is written.
bool SetGnomeLike(const std::string& schema, const char* fileKey, bool uri, const std::string& path,
                  WallpaperStyle style) {
  if (!GsettingsWritable(schema, fileKey)) return false;
  std::string value = GVariantString(uri ? FileUri(path) : path);
  if (!GsettingsSet(schema, fileKey, value)) return false;
  // GNOME 42 and later show this one with the dark style.
  if (uri && GsettingsWritable(schema, "picture-uri-dark"))
    GsettingsSet(schema, "picture-uri-dark", value);
  // Only the main file key and this one decide the result; a failure to set the dark variant is
  // ignored. The style must be a known one, since a null option cannot become a string.
  return GsettingsSet(schema, "picture-options", GVariantString(GnomeOption(style)));
}

bool SetXfce(const std::string& path, WallpaperStyle style) {
  std::string list;
  // The property names contain monitor and workspace names, so they are asked for rather than
  // assumed.
  if (RunProgram({"xfconf-query", "-c", "xfce4-desktop", "-l"}, &list) != 0) return false;
  std::vector<std::string> props;
  // Keeps the part before /last-image: /backdrop/screen0/monitorHDMI-1/workspace0/last-image gives
  // the base /backdrop/screen0/monitorHDMI-1/workspace0, to which both property names are added
  // below.
  for (const std::string& p : SplitLines(list)) {
    const std::string tail = "/last-image";
    if (p.rfind("/backdrop/", 0) == 0 && p.size() > tail.size() &&
        p.compare(p.size() - tail.size(), tail.size(), tail) == 0)
      props.push_back(p.substr(0, p.size() - tail.size()));
  }
  // With nothing listed yet a default base is used; -n lets xfconf-query create properties that do
  // not exist.
  if (props.empty()) props.push_back("/backdrop/screen0/monitor0/workspace0");
  bool any = false;
  for (const auto& base : props) {
    bool ok = RunProgram({"xfconf-query", "-c", "xfce4-desktop", "-p", base + "/last-image", "-n",
                          "-t", "string", "-s", path}) == 0;
    if (ok)
      ok = RunProgram({"xfconf-query", "-c", "xfce4-desktop", "-p", base + "/image-style", "-n",
                       "-t", "int", "-s", XfceStyle(style)}) == 0;
    // A base counts only when both picture and style were set, and one such base makes the call
    // succeed.
    any = any || ok;
  }
  return any;
}

// Plasma's picture plug-in takes QtQuick's fill modes.
int PlasmaFillMode(WallpaperStyle s) {
  switch (s) {
    case WallpaperStyle::Center: return 6;      // pad
    case WallpaperStyle::Tile: return 3;
    case WallpaperStyle::Stretch: return 0;
    case WallpaperStyle::KeepAspect: return 1;  // fit
    case WallpaperStyle::Crop: return 2;        // crop to fill
  }
  return 1;
}

// Every desktop of the running shell, through its scripting interface. The
// address is percent-encoded (FileUri), so it cannot end the script's string.
bool SetPlasma(const std::string& path, WallpaperStyle style) {
  // currentConfigGroup has to be set before the writeConfig calls, because it selects the group
  // they write to.
  const std::string script =
      "var all = desktops();\n"
      "for (var i = 0; i < all.length; i++) {\n"
      "  var d = all[i];\n"
      "  d.wallpaperPlugin = 'org.kde.image';\n"
      "  d.currentConfigGroup = ['Wallpaper', 'org.kde.image', 'General'];\n"
      "  d.writeConfig('Image', '" + FileUri(path) + "');\n"
      "  d.writeConfig('FillMode', " + std::to_string(PlasmaFillMode(style)) + ");\n"
      "}\n";
  std::string reply;
  // With --print-reply dbus-send waits for the answer, here at most 10 seconds, and fails on an
  // error reply. Without it the tool would exit once the message was sent, whether or not a shell
  // took it.
  return RunProgram({"dbus-send", "--session", "--print-reply", "--reply-timeout=10000", "--dest=org.kde.plasmashell",
                     "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript", "string:" + script},
                    &reply) == 0;
}

}  // namespace

bool SetWallpaper(const std::u16string& file, WallpaperStyle style) {
  // Serves as the style check for all desktops, not just GNOME.
  if (!GnomeOption(style)) return false;
  char resolved[PATH_MAX];
  std::string utf8 = ToUtf8(file);
  // The tools hand the path to other processes with their own working folders, so it must be
  // absolute; realpath also resolves symbolic links and fails for a missing file.
  if (utf8.empty() || !realpath(utf8.c_str(), resolved) || !IsRegularFile(resolved)) return false;
  std::string path = resolved;

  bool gnome = false, cinnamon = false, mate = false, xfce = false, kde = false;
  // CurrentDesktops gives lower-case names, so the comparisons use lower case. Several flags can
  // be set by one list.
  for (const auto& d : CurrentDesktops()) {
    gnome = gnome || d == "gnome" || d == "unity" || d == "gnome-classic" || d == "gnome-flashback";
    cinnamon = cinnamon || d == "x-cinnamon" || d == "cinnamon";
    mate = mate || d == "mate";
    xfce = xfce || d == "xfce";
    kde = kde || d == "kde";
  }
  bool done = false;
  // The helper stands left of || so that it runs even when an earlier desktop has already
  // succeeded.
  if (gnome) done = SetGnomeLike("org.gnome.desktop.background", "picture-uri", true, path, style) || done;
  if (cinnamon)
    done = SetGnomeLike("org.cinnamon.desktop.background", "picture-uri", true, path, style) || done;
  if (mate) done = SetGnomeLike("org.mate.background", "picture-filename", false, path, style) || done;
  if (xfce) done = SetXfce(path, style) || done;
  if (kde) done = SetPlasma(path, style) || done;
  return done;
}

}  // namespace qv::desktop
