/*
 * Resolves the program's folders by type and builds temporary file names. Folder paths live in
 * gNRCore.m_strFolders: LoadQVFolder fills it with registry overrides, GetQVFolder computes a
 * default for an entry still empty, and SetQVFolder changes the entry and, where the type has one,
 * its registry value. LoadQVFolder overwrites the entries it reads, so it belongs before the first
 * lookup. Buffers passed in by callers must hold kMaxPathChars characters.
 */
#include "core/qvfolder.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QStandardPaths>
#include <chrono>

#include "core/nrcore.h"
#include "foundation/pathfunc.h"
#include "foundation/regpath.h"
#include "foundation/sysfunc.h"
#include "platform/desktop/xdg_paths.h"
#include "platform/win/text.h"

namespace {

TStringW FromQ(const QString& s) { return TStringW(reinterpret_cast<const WCHAR*>(s.utf16())); }

TStringW Documents() {
  QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  QDir().mkpath(d);  // the shell is asked to create it too
  return FromQ(d);
}

// The import destination: on the file system with the most free space, the
// user's Pictures folder when that is where it lives, else a folder at its top.
TStringW ImportDefault() {
  const WCHAR* name = gMultiLanguage.TranslateString(u"Quorvane Shows");
  TStringW pictures = FromQ(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
  TStringW drive = GetDriveWithMostFreeSpace();
  TStringW base = pictures;
  if (!drive.IsEmpty() && StrCmpW(drive.c_str(), u"/") != 0) {
    // The closing slash makes the match stop at a folder boundary: /mnt/a/ does not match
    // /mnt/ab/Pictures, which a bare /mnt/a would.
    TStringW prefix = drive;
    prefix.TrimRight('/');
    prefix += u"/";
    bool holdsPictures = StrLenW(pictures.c_str()) >= prefix.GetLength() &&
                         std::char_traits<WCHAR>::compare(pictures.c_str(), prefix.c_str(),
                                                          prefix.GetLength()) == 0;
    // A mount point beside the home folder's file system plays a second drive.
    if (!holdsPictures && IsFileWritable(drive.c_str())) base = drive;
  }
  base.TrimRight('/');
  base += u"/";
  base += name;
  return base;
}

// The default of a type, with the folders the table says its computation makes.
TStringW DefaultOf(int type) {
  TStringW user = Documents() + u"/Quorvane";
  switch (type) {
    case QV_FOLDER_USERDATA:
      CreateFolderPath(user.c_str());
      return user;
    case QV_FOLDER_WALLPAPER: {
      TStringW p = user + u"/Wallpaper";
      CreateFolderPath(p.c_str());
      return p;
    }
    case QV_FOLDER_THUMBNAIL:
      CreateFolderPath(user.c_str());
      return user + u"/Thumbnail";
    case QV_FOLDER_CACHE: {
      TStringW p = user + u"/Quorvane/Cache";
      CreateFolderPath(p.c_str());
      return p;
    }
    case QV_FOLDER_IMAGECACHE: {
      TStringW t;
      GetTempFolder(t);
      TStringW p;
      // The process id in hexadecimal keeps concurrent processes apart: id 4660 gives a name
      // ending in _1234. Nothing is created here; that is left to GetQVFolder's create flag.
      p.Format(u"%sQuorvaneImageCache_%X", t.c_str(), static_cast<unsigned>(getpid()));
      return p;
    }
    default:
      return ImportDefault();
  }
}

bool Valid(int type) { return type >= 0 && type < QV_FOLDER_COUNT; }

// Copies a path only if it fits with its terminator, else leaves an empty string and returns
// false. A path of kMaxPathChars - 1 characters still fits, but not with a trailing slash added.
bool Put(WCHAR* buffer, const TStringW& path, bool trailingSlash) {
  int n = path.GetLength() + (trailingSlash ? 1 : 0);
  if (n >= kMaxPathChars) {
    buffer[0] = 0;
    return false;
  }
  StrCopyW(buffer, path.c_str());
  if (trailingSlash) StrCatW(buffer, u"/");
  return true;
}

void CreateIfMissing(const WCHAR* path) {
  if (*path && !IsFolder(path)) CreateFolderPath(path);
}

}  // namespace

const WCHAR* QVFolderRegistryPath(int type) {
  switch (type) {
    case 0: return u"HKCU\\Software\\Nortaven\\Quorvane\\UserDataFolder";
    case 1: return u"HKCU\\Software\\Nortaven\\Quorvane\\WallpaperFolder";
    case 2: return u"HKCU\\Software\\Nortaven\\Quorvane\\ThumbnailFolder";
    case 3: return u"HKCU\\Software\\Nortaven\\Quorvane\\QuorvaneCacheFolder";
    case 5: return u"HKCU\\Software\\Nortaven\\QuorvaneUserData\\QuorvaneShows\\ImportDesFolder";
    default: return nullptr;
  }
}

bool GetQVFolder(WCHAR* buffer, int type, bool forceDefault, bool trailingSlash, bool create) {
  if (!buffer) return false;
  buffer[0] = 0;
  if (!Valid(type)) return false;
  // This is a reference, so a computed default is kept for later calls. With forceDefault it also
  // replaces an override held in memory, while the registry value stays as it is.
  TStringW& cached = gNRCore.m_strFolders[type];
  if (cached.IsEmpty() || forceDefault) cached = DefaultOf(type);
  // The folder itself is made without the trailing separator.
  if (create) CreateIfMissing(cached.c_str());
  return Put(buffer, cached, trailingSlash);
}

TStringW GetQVFolder(int type, bool forceDefault, bool trailingSlash, bool create) {
  WCHAR buffer[kMaxPathChars];
  GetQVFolder(buffer, type, forceDefault, trailingSlash, create);
  return TStringW(buffer);
}

// A null or empty path resets the folder: a type with a registry path gets its default at once and
// loses the registry value, while one without gets an empty entry, which the next GetQVFolder call
// fills.
bool SetQVFolder(const WCHAR* path, int type) {
  if (!Valid(type)) return false;
  const WCHAR* reg = QVFolderRegistryPath(type);
  TStringW value;
  if (path && *path) {
    if (StrLenW(path) >= kMaxPathChars) return false;
    value = path;
  } else if (reg) {
    value = DefaultOf(type);
  }
  gNRCore.m_strFolders[type] = value;
  if (reg) {
    if (path && *path)
      RegSetPathValueW(reg, value.c_str(), REG_SZ, static_cast<DWORD>((value.GetLength() + 1) * 2));
    else
      RegDeletePathValueW(reg);
  }
  if (!value.IsEmpty()) CreateIfMissing(value.c_str());
  return true;
}

void LoadQVFolder() {
  for (int type : {0, 1, 2, 3, 5}) {
    // The 4096 bytes asked for are 2048 characters, and the extra element leaves room for the
    // terminator when the value fills the buffer. Without a value the entry ends up empty, which
    // GetQVFolder takes as no override.
    WCHAR value[2048 + 1] = {0};
    int bytes = RegQueryPathValueW(QVFolderRegistryPath(type), value, 4096);
    value[bytes > 0 ? bytes / 2 : 0] = 0;
    // Overrides that do not fit a path buffer are not used.
    gNRCore.m_strFolders[type] = StrLenW(value) < kMaxPathChars ? value : u"";
  }
}

TStringW GetQVDataFolder(const WCHAR* subFolder) {
  std::u16string data = qv::FromUtf8(qv::desktop::DataHome());
  TStringW out(data.c_str());
  out += u"/Quorvane";
  if (subFolder) {
    out += u"/";
    TStringW sub(subFolder);
    sub.Replace(u"\\", u"/");
    out += sub;
  }
  return out;
}

// Goes straight to the computed default, so an override set for the user data folder has no effect
// here.
bool GetAppSavePath(WCHAR* buffer) {
  if (!buffer) return false;
  TStringW p = DefaultOf(QV_FOLDER_USERDATA);
  return Put(buffer, p, false);
}

// Builds a name only; no file is created. Prefix "a", extension "jpg" and thread id 4660 give the
// temporary folder followed by _a_1234_.jpg; the dot is added here, so the extension comes without
// one.
bool GetQVTempFileName(WCHAR* buffer, const WCHAR* extension, const WCHAR* prefix) {
  if (!buffer) return false;
  buffer[0] = 0;
  TStringW temp;
  GetTempFolder(temp);
  WCHAR tick[16];
  if (!prefix) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    TStringW t;
    t.Format(u"%08X", static_cast<unsigned>(ms.count()));
    StrCopyW(tick, t.c_str());
    prefix = tick;
  }
  unsigned tid = static_cast<unsigned>(syscall(SYS_gettid));
  TStringW name;
  if (extension && *extension)
    name.Format(u"%s_%s_%X_.%s", temp.c_str(), prefix, tid, extension);
  else
    name.Format(u"%s_%s_%X_", temp.c_str(), prefix, tid);
  return Put(buffer, name, false);
}

TStringW GetQVTempFileName(const WCHAR* extension, const WCHAR* prefix) {
  WCHAR buffer[kMaxPathChars];
  GetQVTempFileName(buffer, extension, prefix);
  return TStringW(buffer);
}
