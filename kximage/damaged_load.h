// Loading a picture the way a viewer wants a cut or damaged file: the part
// that decodes, the rest grey; and the depth a load would give, from the
// file's header alone.
#pragma once

#include "kximage/ximage.h"

// Loads path into img; a JPEG or PNG cut short or damaged after its header
// keeps the rows it gave (the rest grey) and sets *damaged. False as
// LoadFile is when nothing could be decoded.
bool LoadFileKeepingDamaged(CxImage& img, const WCHAR* path, bool* damaged);

// The same for a thumbnail (CxImage::LoadThumbnail): a list shows the part
// of a cut file that decodes, as the viewer does.
bool LoadThumbnailKeepingDamaged(CxImage& img, const WCHAR* path, long maxSide, SIZE* originalSize,
                                 bool* damaged = nullptr);

// Bits per pixel a load of the file gives (JPEG, PNG), read from its
// header; 0 when the header does not tell.
WORD GetPictureFileBpp(const WCHAR* path);
