// The suite's picture clipboard: every copy puts the picture as an image
// (CF_DIB), and adds the private block (CxImage::Dump: selection,
// transparency, alpha) when the picture has any of them. A reader takes the
// private block first, then the image.
#pragma once

#include <QSize>
#include <QString>

#include "kximage/kximage.h"

extern const char kPrivateClipMime[];  // "application/x-rcf-kximage"

// True when pic needs the private block to survive the clipboard.
bool NeedsPrivateClip(const CxImage& pic);
// False when the picture is invalid.
bool CopyPictureToClipboard(const CxImage& pic);
// The first available format into out; false when none is there.
bool ReadPictureFromClipboard(CKXImage& out);
// Whether the clipboard holds a picture in either format.
bool IsClipboardPictureThere();
// The size of the picture ReadPictureFromClipboard would give; 0 x 0 when
// the clipboard holds none.
QSize GetClipboardImageSize();
