/*
 * Makes small previews of picture files and shows files in the desktop's file manager. The preview
 * functions share Thumbnail and differ in how they hand over the result: the pointer versions
 * return a new object the caller must delete, or null, while the reference version leaves the
 * pixmap unchanged on failure.
 */
#include "core/shellthumb.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QUrl>

#include "foundation/pathfunc.h"
#include "kximage/kximage.h"

namespace {

constexpr int kThumbWidth = 128;
constexpr int kThumbHeight = 96;

QImage Thumbnail(const WCHAR* path) {
  if (!path || !IsFile(path)) return QImage();
  CKXImage img;
  // JPEG decodes straight at a reduced scale; others are shrunk after loading.
  DWORD type = CxImage::GetTypeFromFile(path);
  if (type == CXIMAGE_FORMAT_JPG) img.SetJpegScale(8);
  if (!img.LoadFile(path, type)) return QImage();
  // A reduced decode of, say, 100 x 75 is too small for the frame, so the file is loaded again at
  // scale 1 instead of enlarging a coarse picture.
  if (type == CXIMAGE_FORMAT_JPG && (img.GetWidth() < kThumbWidth || img.GetHeight() < kThumbHeight)) {
    img.SetJpegScale(1);
    if (!img.LoadFile(path, type)) return QImage();
  }
  img.ResampleInFrame(kThumbWidth, kThumbHeight, true);
  return img.ToQImage();
}

QString Q(const WCHAR* s) { return QString::fromUtf16(s); }

}  // namespace

QImage* GetFileShellThumbQImage(const WCHAR* path) {
  QImage t = Thumbnail(path);
  return t.isNull() ? nullptr : new QImage(t);
}

QPixmap* GetFileShellThumbQPixmap(const WCHAR* path) {
  QImage t = Thumbnail(path);
  return t.isNull() ? nullptr : new QPixmap(QPixmap::fromImage(t));
}

bool GetFileShellThumbQPixmap(const WCHAR* path, QPixmap& pixmap) {
  QImage t = Thumbnail(path);
  if (t.isNull()) return false;
  pixmap = QPixmap::fromImage(t);
  return true;
}

TStringW GetKnownFolder(QStandardPaths::StandardLocation folder) {
  QString p = QStandardPaths::writableLocation(folder);
  return TStringW(reinterpret_cast<const WCHAR*>(p.utf16()));
}

// An existing folder is opened itself; for a path that is neither file nor folder, the folder part
// of it is opened.
bool OpenFolderAndSelectFile(const WCHAR* path) {
  if (!path || !*path) return false;
  QString p = Q(path);
  if (IsFile(path)) {
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(QFileInfo(p).absoluteFilePath()).toString()} << QString();
    // Blocks the caller for up to 5000 milliseconds. Anything but a proper reply, a timeout
    // included, falls through to opening the file's folder.
    QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    // No file manager on the bus: its folder at least.
    p = QFileInfo(p).absolutePath();
  } else if (!IsFolder(path)) {
    WCHAR folder[kMaxPathChars];
    if (GetFileFolder(path, folder) == 0) return false;
    p = Q(folder);
  }
  return QDesktopServices::openUrl(QUrl::fromLocalFile(p));
}
