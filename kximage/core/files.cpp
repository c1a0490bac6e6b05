// Loading and saving by format id, extension or contents.
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "kximage/codecs/codec.h"
#include "kximage/codecs/module.h"
#include "kximage/core/buffer.h"
#include "kximage/core/dib.h"
#include "platform/win/temp_file.h"
#include "platform/win/text.h"
#include "kximage/damaged_load.h"
#include "kximage/ximage.h"
#include "kximage/xfile.h"

namespace {

// 2 GiB; a file of exactly this size is still accepted.
constexpr size_t kMaxFileSize = size_t(1) << 31;

// A regular file of at most kMaxFileSize bytes, opened for reading.
FILE* OpenRegular(const std::string& path, size_t* size) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  struct stat st;
  // Checks the open file and not the path, so the size and kind belong to the very file that is
  // read. On success the caller must close it.
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > kMaxFileSize) {
    std::fclose(f);
    return nullptr;
  }
  *size = static_cast<size_t>(st.st_size);
  return f;
}

// False on a short read, for instance when the file shrank after its size was taken. A size of 0
// succeeds with an empty buffer.
bool ReadWhole(FILE* f, size_t size, kx::PixelBuffer& out) {
  out.resize(size);
  const size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f);
  return got == out.size();
}

// Lower-case extension of a UTF-8 path, without the dot.
std::string ExtOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "a.b/photo" has no extension, while
  // "a.b/photo.JPG" gives "jpg".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  std::string e = path.substr(dot + 1);
  for (char& c : e)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return e;
}

}  // namespace

DWORD CxImage::GetTypeFromBuffer(const BYTE* d, size_t n) {
  if (!d || !n) return CXIMAGE_FORMAT_UNKNOWN;
  // The first codec whose probe accepts the data wins, so the order of Codecs() decides where two
  // would match.
  for (const kx::Codec* c : kx::Codecs())
    if (c->probe && c->probe(d, n)) return c->type;
  return CXIMAGE_FORMAT_UNKNOWN;
}

DWORD CxImage::GetTypeFromFile(const WCHAR* filename) {
  if (!filename) return CXIMAGE_FORMAT_UNKNOWN;
  size_t size = 0;
  FILE* f = OpenRegular(qv::ToUtf8(filename), &size);
  if (!f) return CXIMAGE_FORMAT_UNKNOWN;
  // A JPEG is known by its first three bytes, which no format probed before
  // it starts with: a photograph is not read whole for its type. Other
  // probes may need every byte.
  BYTE head[3];
  DWORD type = CXIMAGE_FORMAT_UNKNOWN;
  if (GetTypeFromBuffer(head, std::fread(head, 1, std::min(size, sizeof head), f)) == CXIMAGE_FORMAT_JPG) {
    type = CXIMAGE_FORMAT_JPG;
  } else {
    kx::PixelBuffer data;
    // The three bytes already read have to be part of the buffer the probes see.
    std::rewind(f);
    if (ReadWhole(f, size, data)) type = GetTypeFromBuffer(data.data(), data.size());
  }
  std::fclose(f);
  return type;
}

// Looks at no more than the first 512 KiB and decodes no pixels. Returns 0 for formats other than
// JPEG and PNG and for files that cannot be opened.
WORD GetPictureFileBpp(const WCHAR* filename) try {
  if (!filename) return 0;
  // The header and what comes before the pixels (EXIF, colour profiles).
  constexpr size_t kHead = 512 * 1024;
  std::vector<BYTE> data(kHead);
  FILE* f = std::fopen(qv::ToUtf8(filename).c_str(), "rb");
  if (!f) return 0;
  data.resize(std::fread(data.data(), 1, kHead, f));
  std::fclose(f);
  const BYTE* d = data.data();
  const size_t n = data.size();
  switch (CxImage::GetTypeFromBuffer(d, n)) {
    case CXIMAGE_FORMAT_JPG: return kx::JpegHeaderBpp(d, n);
    case CXIMAGE_FORMAT_PNG: return kx::PngHeaderBpp(d, n);
    default: return 0;
  }
} catch (...) {
  return 0;
}

kx::DamagedLoad& kx::ThreadDamagedLoad() {
  // One state per thread, so a tolerant load on one thread does not change how another thread
  // decodes.
  thread_local DamagedLoad state;
  return state;
}

namespace {

// Runs load with this thread's decoders keeping what a damaged file gave.
template <class Load>
bool KeepingDamaged(bool* damaged, Load load) {
  kx::DamagedLoad& state = kx::ThreadDamagedLoad();
  state = kx::DamagedLoad{true, false};
  const bool ok = load();
  // Read before the state is reset below. A load that failed outright reports false here, not
  // damaged.
  if (damaged) *damaged = ok && state.damaged;
  // Without this reset, later ordinary loads on the thread would also keep damaged pictures.
  state = kx::DamagedLoad{};
  return ok;
}

}  // namespace

bool LoadFileKeepingDamaged(CxImage& img, const WCHAR* path, bool* damaged) {
  return KeepingDamaged(damaged, [&] { return img.LoadFile(path); });
}

bool LoadThumbnailKeepingDamaged(CxImage& img, const WCHAR* path, long maxSide, SIZE* originalSize, bool* damaged) {
  return KeepingDamaged(damaged, [&] { return img.LoadThumbnail(path, maxSide, originalSize); });
}

DWORD CxImage::GetTypeFromFileName(const WCHAR* filename) {
  if (!filename) return CXIMAGE_FORMAT_UNKNOWN;
  const kx::Codec* c = kx::FindCodecByExt(ExtOf(qv::ToUtf8(filename)).c_str());
  return c ? c->type : CXIMAGE_FORMAT_UNKNOWN;
}

bool CxImage::IsTypeSupported(DWORD type, bool bWrite) try {
  const kx::Codec* c = kx::FindCodec(type);
  return c && (!bWrite || c->save);
} catch (...) {
  return CallFailed(nullptr);
}

// The codec for imagetype is used only if its probe accepts the data; otherwise the contents
// decide, so a wrong type does not stop a known format from loading. On failure the old picture
// and its frames are gone.
bool CxImage::LoadFromBuffer(const BYTE* d, size_t n, DWORD imagetype) try {
  // Cleared first so that a failure below cannot report a message from an earlier load.
  kx::ClearModuleError();
  const kx::Codec* codec = nullptr;
  const kx::Codec* hint = imagetype ? kx::FindCodec(imagetype) : nullptr;
  if (hint && hint->probe && hint->probe(d, n)) codec = hint;
  if (!codec) {
    DWORD t = GetTypeFromBuffer(d, n);
    codec = t ? kx::FindCodec(t) : nullptr;
  }
  if (!codec || !codec->load) {
    Destroy();
    DestroyFrames();
    SetLastError(*kx::MissingSupport() ? kx::MissingSupport() : "unknown format");
    return false;
  }
  CxImage tmp;
  PrepareLoad(tmp);
  bool ok;
  {
    kx::DecodeRoom room(n);
    ok = codec->load(tmp, d, n) && tmp.IsValid();
  }
  return FinishLoad(tmp, codec->type, ok);
} catch (...) {
  return CallFailed(this);
}

// The decoder works on tmp alone, so options set on this picture have to be copied there before
// decoding.
void CxImage::PrepareLoad(CxImage& tmp) const {
  tmp.info.bGetAllFrames = info.bGetAllFrames;
  tmp.info.nFrame = info.nFrame;
  tmp.info.nJpegScale = info.nJpegScale;
  tmp.info.nQuality = info.nQuality;
  tmp.info.bDecodeBGRA = info.bDecodeBGRA;
}

bool CxImage::FinishLoad(CxImage& tmp, DWORD type, bool ok) {
  if (!ok) {
    Destroy();
    DestroyFrames();
    SetLastError(*kx::MissingSupport() ? kx::MissingSupport() : "damaged or unsupported file");
    return false;
  }
  if (tmp.info.nNumFrames < 1) tmp.info.nNumFrames = 1;
  tmp.info.dwType = type;
  // These options are taken from this picture again, overriding whatever the decoder left in tmp.
  // The JPEG scale and quality are not, so there the decoder's values go along.
  tmp.info.bGetAllFrames = info.bGetAllFrames;
  tmp.info.nFrame = info.nFrame;
  tmp.info.bDecodeBGRA = info.bDecodeBGRA;
  Transfer(tmp);
  return true;
}

bool CxImage::Decode(const BYTE* buffer, size_t size, DWORD imagetype) try {
  if (!buffer || !size) return false;
  return LoadFromBuffer(buffer, size, imagetype);
} catch (...) {
  return CallFailed(this);
}

// Tries a codec that reads straight from the file first and falls back to loading the whole file
// into memory for LoadFromBuffer.
bool CxImage::LoadFile(const WCHAR* filename, DWORD imagetype) try {
  if (!filename || !*filename) {
    Destroy();
    DestroyFrames();
    return false;
  }
  size_t size = 0;
  FILE* f = OpenRegular(qv::ToUtf8(filename), &size);
  kx::PixelBuffer data;
  bool read = f && size > 0;
  if (read && (imagetype == 0 || imagetype == CXIMAGE_FORMAT_PNM)) {
    // Formats that read straight from the file, known by their first bytes.
    BYTE head[64];
    const size_t n = std::fread(head, 1, sizeof head, f);
    const kx::Codec* codec = kx::FindCodec(GetTypeFromBuffer(head, n));
    std::rewind(f);
    if (codec && codec->read) {
      kx::ClearModuleError();
      CxImage tmp;
      PrepareLoad(tmp);
      int got;
      {
        kx::DecodeRoom room(size);
        got = codec->read(tmp, f, size);
      }
      // Above 0 means decoded and below 0 failed, and both end here. 0 means the codec passed on
      // this file, so it is read again from the start as a buffer.
      if (got != 0) {
        std::fclose(f);
        return FinishLoad(tmp, codec->type, got > 0 && tmp.IsValid());
      }
      std::rewind(f);
    }
  }
  // If the open failed, read is already false and ReadWhole never sees the null file.
  read = read && ReadWhole(f, size, data);
  if (f) std::fclose(f);
  if (!read) {
    Destroy();
    DestroyFrames();
    SetLastError("cannot read file");
    return false;
  }
  return LoadFromBuffer(data.data(), data.size(), imagetype);
} catch (...) {
  return CallFailed(this);
}

bool CxImage::LoadResource(const char* path, DWORD imagetype) try {
  if (!path) return false;
  // QFile also opens ":/" paths, the resources built into the program.
  QFile f(QString::fromUtf8(path));
  if (!f.open(QIODevice::ReadOnly)) {
    Destroy();
    return false;
  }
  QByteArray bytes = f.readAll();
  if (bytes.isEmpty()) {
    Destroy();
    return false;
  }
  return LoadFromBuffer(reinterpret_cast<const BYTE*>(bytes.constData()), bytes.size(), imagetype);
} catch (...) {
  return CallFailed(this);
}

bool CxImage::LoadPNG(UINT nID, const char* module) try {
  // Number 12 with module "ui" gives ":/ui/png/12.png", and without a module ":/png/12.png".
  std::string path = ":/";
  if (module && *module) path += std::string(module) + "/";
  path += "png/" + std::to_string(nID) + ".png";
  return LoadResource(path.c_str(), CXIMAGE_FORMAT_PNG);
} catch (...) {
  return CallFailed(this);
}

bool CxImage::Encode(std::vector<BYTE>& out, DWORD imagetype) const try {
  out.clear();
  if (!IsValid()) return false;
  const kx::Codec* c = kx::FindCodec(imagetype);
  if (!c || !c->save) return false;
  kx::ClearModuleError();
  // A codec that reports success but produced no bytes still counts as failed.
  return c->save(*this, out) && !out.empty();
} catch (...) {
  return CallFailed(this);
}

bool CxImage::SaveFile(const WCHAR* filename, DWORD imagetype) try {
  if (!filename || !*filename || !IsValid()) return false;
  std::string path = qv::ToUtf8(filename);
  if (imagetype == 0) {
    const kx::Codec* c = kx::FindCodecByExt(ExtOf(path).c_str());
    if (!c) return false;
    imagetype = c->type;
  }
  const kx::Codec* c = kx::FindCodec(imagetype);
  std::vector<BYTE> data;
  if (imagetype == CXIMAGE_FORMAT_MNG && ExtOf(path) == "jng") {
    if (!kx::EncodeJng(*this, data)) return false;
    // Makes the write below take the finished bytes in data and not the MNG codec's own writer.
    c = nullptr;
  } else if (!(c && c->write) && !Encode(data, imagetype)) {
    return false;
  }
  // Written beside the target and put in its place once complete.
  qv::fs::TempFile tmp;
  FILE* f = tmp.Create(path, true) ? tmp.OpenStream() : nullptr;
  if (!f) return false;
  bool ok = c && c->write ? c->write(*this, f) : std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // The call stands before ok so that it runs even after a failed write; the same holds for
  // fclose, which must always release the stream. A full disk may show up only here.
  ok = (std::fflush(f) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  // Commit is reached only if writing, flushing and closing all worked; otherwise the target is
  // not replaced.
  return ok && tmp.Commit();
} catch (...) {
  return CallFailed(this);
}

void CxImage::DestoryMetadata() {
  m_exif.clear();
  info.nExifOrientation = 0;
}

bool CxImage::RotateExif(int orientation) try {
  if (!IsValid()) return false;
  // 0 or less means the orientation remembered from the file.
  if (orientation <= 0) orientation = info.nExifOrientation;
  bool ok = true;
  switch (orientation) {
    case 2: ok = Mirror(true, true); break;
    case 3: ok = Rotate180(); break;
    case 4: ok = Flip(true, true); break;
    // Orientations 5 and 7 are a quarter turn plus a mirroring, in this order; mirroring first
    // would give the other one's result.
    case 5: ok = RotateRight() && Mirror(true, true); break;
    case 6: ok = RotateRight(); break;
    case 7: ok = RotateLeft() && Mirror(true, true); break;
    case 8: ok = RotateLeft(); break;
    default: return true;
  }
  if (ok) {
    // Both the remembered value and the EXIF block are set to upright, so a second call does
    // nothing and a viewer reading the saved block does not turn the picture again.
    info.nExifOrientation = 1;
    if (!m_exif.empty()) kx::ExifSetOrientation(m_exif.data(), m_exif.size(), 1);
  }
  return ok;
} catch (...) {
  return CallFailed(this);
}

bool CxImage::Encode(CxFile* f, DWORD imagetype) const try {
  if (!f) return false;
  std::vector<BYTE> data;
  // Encoded completely before the first write, so a failed encode writes nothing to f.
  if (!Encode(data, imagetype)) return false;
  return f->Write(data.data(), 1, data.size()) == data.size();
} catch (...) {
  return CallFailed(this);
}
