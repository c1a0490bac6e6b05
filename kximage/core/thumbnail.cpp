// Reduced loading for thumbnails: each format's fastest way to a small
// picture, then one filtered reduction and the EXIF turn.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "kximage/codecs/codec.h"
#include "kximage/codecs/jpeg_eighth.h"
#include "kximage/codecs/module.h"
#include "kximage/core/buffer.h"
#include "kximage/kximage.h"
#include "platform/win/text.h"

namespace {

constexpr size_t kMaxFileSize = size_t(1) << 31;

bool ReadFileBytes(const std::string& path, kx::LargeBuffer& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  struct stat st;
  bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= kMaxFileSize &&
            st.st_size > 0;
  if (ok) ok = out.Allocate(static_cast<size_t>(st.st_size));
  if (ok) {
    out.SetSize(static_cast<size_t>(st.st_size));
    ok = std::fread(out.data(), 1, out.size(), f) == out.size();
  }
  std::fclose(f);
  return ok;
}

// The JPEG reduction 1/8, 1/4, 1/2 or 1 whose output still reaches maxSide.
BYTE JpegScaleFor(long w, long h, long maxSide) {
  const long side = std::max(w, h);
  for (BYTE s : {8, 4, 2}) {
    if ((side + s - 1) / s >= maxSide) return s;
  }
  return 1;
}

constexpr size_t kHead = size_t(256) << 10;  // what is read first of a file that may be a JPEG

}  // namespace

// A JPEG reduced to 1/8 by its own reader from the file read in pieces, each
// unstuffed while it is in the cache, with no copy of the whole file. False
// for anything else (or a decode that did not finish): the caller reads the
// whole file and goes the usual way.
bool CxImage::LoadEighthFromFile(const WCHAR* filename, long maxSide, CxImage& out, SIZE& full) {
  FILE* f = std::fopen(qv::ToUtf8(filename).c_str(), "rb");
  if (!f) return false;
  std::unique_ptr<FILE, int (*)(FILE*)> closer(f, &std::fclose);
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > kMaxFileSize ||
      st.st_size <= 0)
    return false;
  const size_t size = static_cast<size_t>(st.st_size);
  // A JPEG is known by its first bytes alone: no format probed before it
  // starts with them. Other files are left after those.
  std::vector<BYTE> head(std::min<size_t>(size, 3));
  if (std::fread(head.data(), 1, head.size(), f) != head.size() ||
      GetTypeFromBuffer(head.data(), head.size()) != CXIMAGE_FORMAT_JPG)
    return false;
  head.resize(std::min(size, kHead));
  if (std::fread(head.data() + 3, 1, head.size() - 3, f) != head.size() - 3) return false;
  long w = 0, h = 0;
  if (!kx::JpegHeaderSize(head.data(), head.size(), &w, &h) || JpegScaleFor(w, h, maxSide) != 8) return false;
  kx::ClearModuleError();
  out.SetJpegScale(8);
  CxImage tmp;
  out.PrepareLoad(tmp);
  kx::EighthDecode r;
  {
    kx::DecodeRoom room(size);
    r = kx::DecodeJpegEighth(tmp, head.data(), head.size(), size,
                             [f](BYTE* buf, size_t n) { return std::fread(buf, 1, n, f); });
  }
  if (r != kx::EighthDecode::kDecoded || !tmp.IsValid()) return false;
  out.FinishLoad(tmp, CXIMAGE_FORMAT_JPG, true);
  full = SIZE{static_cast<LONG>(w), static_cast<LONG>(h)};
  return true;
}

bool CxImage::LoadThumbnail(const WCHAR* filename, long maxSide, SIZE* originalSize) try {
  Destroy();
  DestroyFrames();
  if (!filename || !*filename || maxSide < 1) return false;
  CKXImage img;
  SIZE full{0, 0};
  bool loaded = LoadEighthFromFile(filename, maxSide, img, full);
  bool upright = false;  // the fast paths that turn the picture themselves
  kx::LargeBuffer data;
  if (!loaded && !ReadFileBytes(qv::ToUtf8(filename), data)) {
    SetLastError("cannot read file");
    return false;
  }
  const BYTE* d = data.data();
  const size_t n = data.size();
  const DWORD type = loaded ? DWORD(CXIMAGE_FORMAT_JPG) : GetTypeFromBuffer(d, n);
  if (loaded) {
    // Read above, from the file itself.
  } else if (type == CXIMAGE_FORMAT_JPG) {
    long w = 0, h = 0;
    if (kx::JpegHeaderSize(d, n, &w, &h)) {
      img.SetJpegScale(JpegScaleFor(w, h, maxSide));
      loaded = img.Decode(d, n, CXIMAGE_FORMAT_JPG);
      full = SIZE{static_cast<LONG>(w), static_cast<LONG>(h)};
    }
  } else if (type == CXIMAGE_FORMAT_WEBP) {
    loaded = kx::WebpLoadScaled(img, d, n, maxSide, &full);
  } else if (type == CXIMAGE_FORMAT_RAW) {
    loaded = upright = kx::RawLoadPreview(img, d, n, maxSide, &full);
  } else if (type == CXIMAGE_FORMAT_HEIC) {
    loaded = upright = kx::HeicLoadPreview(img, d, n, maxSide, &full);
  }
  if (!loaded) {
    img.SetJpegScale(1);
    img.SetRetreiveAllFrames(false);
    img.SetFrame(0);
    if (!img.Decode(d, n, type)) {
      SetLastError(img.GetLastError());
      return false;
    }
    full = SIZE{static_cast<LONG>(img.GetWidth()), static_cast<LONG>(img.GetHeight())};
    upright = type == CXIMAGE_FORMAT_RAW || type == CXIMAGE_FORMAT_HEIC;
  }
  const BYTE orientation = img.GetExifOrientation();
  if (!upright && orientation >= 5 && orientation <= 8) std::swap(full.cx, full.cy);
  const long w = img.GetWidth(), h = img.GetHeight();
  if (std::max(w, h) > maxSide) {
    long tw = maxSide, th = maxSide;
    if (w >= h)
      th = std::max(1L, (h * maxSide + w / 2) / w);
    else
      tw = std::max(1L, (w * maxSide + h / 2) / h);
    if (!img.Zoom(tw, th)) return false;
  }
  if (!upright && !img.RotateExif(orientation)) return false;
  img.SetJpegScale(1);
  if (originalSize) *originalSize = full;
  return Transfer(img);
} catch (...) {
  return CallFailed(this);
}
