// Thumbnails of files as Qt pictures (from the picture library, decoded at a
// reduced size), the user's standard folders, and showing a file in its folder.
#pragma once

#include <QStandardPaths>

#include "foundation/tstring.h"

class QImage;
class QPixmap;

// A new picture of at most 128 x 96 (proportions kept), owned by the caller;
// null when the file is not a picture the library reads.
QImage* GetFileShellThumbQImage(const WCHAR* path);
QPixmap* GetFileShellThumbQPixmap(const WCHAR* path);
// False, with the pixmap unchanged, when there is no thumbnail.
bool GetFileShellThumbQPixmap(const WCHAR* path, QPixmap& pixmap);
// The folder's path (xdg-user-dirs for Documents, Pictures, Downloads …); empty when unknown.
TStringW GetKnownFolder(QStandardPaths::StandardLocation folder);
// The file selected in the desktop's file manager; a folder, or the folder
// of a missing file, is opened instead. False when nothing could be asked.
bool OpenFolderAndSelectFile(const WCHAR* path);
