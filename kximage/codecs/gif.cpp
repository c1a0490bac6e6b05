// GIF through giflib: every frame composed onto the logical screen with its
// disposal and transparency; writing through CxImageGIF.
#include <gif_lib.h>

#include <cstring>
#include <memory>

#include "kximage/codecs/codec.h"
#include "kximage/core/dib.h"
#include "kximage/ximagegif.h"

namespace kx {
namespace {

struct MemIn {
  const BYTE* data;
  size_t size, pos;
};

int ReadMem(GifFileType* gif, GifByteType* buf, int n) {
  MemIn* m = static_cast<MemIn*>(gif->UserData);
  size_t k = std::min<size_t>(static_cast<size_t>(n), m->size - m->pos);
  std::memcpy(buf, m->data + m->pos, k);
  m->pos += k;
  return static_cast<int>(k);
}

bool Probe(const BYTE* d, size_t n) { return n >= 6 && std::memcmp(d, "GIF8", 4) == 0 && (d[4] == '7' || d[4] == '9') && d[5] == 'a'; }

void ToRgbQuads(const ColorMapObject* cm, RGBQUAD* pal) {
  for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{0, 0, 0, 0};
  if (!cm) return;
  for (int i = 0; i < cm->ColorCount && i < 256; ++i)
    pal[i] = RGBQUAD{cm->Colors[i].Blue, cm->Colors[i].Green, cm->Colors[i].Red, 0};
}

bool Load(CxImage& img, const BYTE* d, size_t n) {
  if (!Probe(d, n)) return false;
  MemIn in{d, n, 0};
  int err = 0;
  GifFileType* gif = DGifOpen(&in, ReadMem, &err);
  if (!gif) return false;
  std::unique_ptr<GifFileType, void (*)(GifFileType*)> guard(gif, [](GifFileType* g) {
    int e;
    DGifCloseFile(g, &e);
  });
  // The screen is the canvas every frame is drawn on: refused before any frame is read.
  if (!SizeAllowed(gif->SWidth > 0 ? gif->SWidth : 0, gif->SHeight > 0 ? gif->SHeight : 0)) return false;
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) return false;
  const long W = gif->SWidth, H = gif->SHeight;
  bool local = false;
  for (int i = 0; i < gif->ImageCount; ++i)
    if (gif->SavedImages[i].ImageDesc.ColorMap) local = true;
  if (!gif->SColorMap && !local) return false;
  // Frames sharing the global table compose as indices; otherwise as RGBA.
  const bool indexed = !local || gif->ImageCount == 1;
  const ColorMapObject* gmap = gif->SColorMap ? gif->SColorMap : gif->SavedImages[0].ImageDesc.ColorMap;
  RGBQUAD gpal[256];
  ToRgbQuads(gmap, gpal);
  const int frames = gif->ImageCount;
  const long wanted = img.GetRetreiveAllFrames() ? -1 : std::max(0L, std::min<long>(img.GetFrame(), frames - 1));
  if (!TakeDecodeRoom(uint64_t(W) * H * (indexed ? 1 : 4))) return false;
  std::vector<BYTE> canvas(static_cast<size_t>(W) * H * (indexed ? 1 : 4), 0);
  std::vector<BYTE> saved;
  // Cleared areas take a transparent index when any frame has one.
  int firstTrans = -1;
  for (int f = 0; f < gif->ImageCount && firstTrans < 0; ++f) {
    GraphicsControlBlock gcb;
    if (DGifSavedExtensionToGCB(gif, f, &gcb) == GIF_OK) firstTrans = gcb.TransparentColor;
  }
  const int bgIndex = firstTrans >= 0 ? firstTrans : gif->SBackGroundColor;
  if (indexed) std::fill(canvas.begin(), canvas.end(), static_cast<BYTE>(bgIndex));
  std::vector<std::unique_ptr<CxImage>> out;
  for (int f = 0; f < frames; ++f) {
    if (img.GetEscape()) return false;
    const SavedImage& si = gif->SavedImages[f];
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(gif, f, &gcb);
    const long fx = si.ImageDesc.Left, fy = si.ImageDesc.Top, fw = si.ImageDesc.Width, fh = si.ImageDesc.Height;
    if (fw <= 0 || fh <= 0 || !si.RasterBits) return false;
    if (gcb.DisposalMode == DISPOSE_PREVIOUS) saved = canvas;
    RGBQUAD lpal[256];
    ToRgbQuads(si.ImageDesc.ColorMap ? si.ImageDesc.ColorMap : gmap, lpal);
    const int ncol = (si.ImageDesc.ColorMap ? si.ImageDesc.ColorMap : gmap)->ColorCount;
    for (long y = 0; y < fh; ++y) {
      long cy = fy + y;
      if (cy < 0 || cy >= H) continue;
      for (long x = 0; x < fw; ++x) {
        long cx = fx + x;
        if (cx < 0 || cx >= W) continue;
        BYTE i = si.RasterBits[static_cast<size_t>(y) * fw + x];
        if (i == gcb.TransparentColor || i >= ncol) continue;
        size_t p = static_cast<size_t>(cy) * W + cx;
        if (indexed) {
          canvas[p] = i;
        } else {
          canvas[p * 4] = lpal[i].rgbBlue;
          canvas[p * 4 + 1] = lpal[i].rgbGreen;
          canvas[p * 4 + 2] = lpal[i].rgbRed;
          canvas[p * 4 + 3] = 255;
        }
      }
    }
    if (wanted < 0 || wanted == f) {
      std::unique_ptr<CxImage> fr(new CxImage(CXIMAGE_FORMAT_GIF));
      if (!fr->Create(W, H, indexed ? 8 : 32, CXIMAGE_FORMAT_GIF)) return false;
      if (indexed) {
        fr->SetPalette(gpal, 256);
        fr->SetTransIndex(firstTrans >= 0 ? firstTrans : (gcb.TransparentColor >= 0 ? gcb.TransparentColor : -1));
      }
      for (long y = 0; y < H; ++y)
        std::memcpy(fr->GetBits(H - 1 - y), &canvas[static_cast<size_t>(y) * W * (indexed ? 1 : 4)], W * (indexed ? 1 : 4));
      fr->SetFrameDelay(static_cast<DWORD>(gcb.DelayTime));
      fr->SetDisposalMethod(static_cast<BYTE>(gcb.DisposalMode));
      out.push_back(std::move(fr));
    }
    if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
      for (long y = std::max(0L, fy); y < std::min(H, fy + fh); ++y)
        for (long x = std::max(0L, fx); x < std::min(W, fx + fw); ++x) {
          size_t p = static_cast<size_t>(y) * W + x;
          if (indexed) canvas[p] = static_cast<BYTE>(bgIndex);
          else std::memset(&canvas[p * 4], 0, 4);
        }
    } else if (gcb.DisposalMode == DISPOSE_PREVIOUS && !saved.empty()) {
      canvas = saved;
    }
    if (wanted >= 0 && wanted == f) break;
  }
  if (out.empty()) return false;
  img.Copy(*out[0]);
  img.SetType(CXIMAGE_FORMAT_GIF);
  if (wanted < 0 && frames > 1)
    for (auto& fr : out) img.AddFrame(fr.release());
  img.SetNumFrames(frames);
  return true;
}

bool Save(const CxImage& img, std::vector<BYTE>& out) {
  CxMemFile mem;
  CxImageGIF gif;
  gif.Copy(img);
  if (img.GetNumFrames() > 1 && img.GetFrame(1)) {
    std::vector<CxImage*> frames;
    for (long i = 0; i < img.GetNumFrames() && img.GetFrame(i); ++i) frames.push_back(img.GetFrame(i));
    gif.SetLoops(-1);
    if (!gif.Encode(&mem, frames.data(), static_cast<int>(frames.size()), true, true)) return false;
  } else if (!gif.Encode(&mem)) {
    return false;
  }
  out = mem.GetData();
  return true;
}

}  // namespace

extern const Codec kCodecGif = {CXIMAGE_FORMAT_GIF, "gif", Probe, Load, Save};

}  // namespace kx

// ---- writer ----

namespace {

int WriteFile(GifFileType* gif, const GifByteType* buf, int n) {
  CxFile* f = static_cast<CxFile*>(gif->UserData);
  return static_cast<int>(f->Write(buf, 1, static_cast<size_t>(n)));
}

ColorMapObject* MakeMap(const CxImage& img) {
  ColorMapObject* cm = GifMakeMapObject(256, nullptr);
  if (!cm) return nullptr;
  for (int i = 0; i < 256; ++i) {
    RGBQUAD c = img.GetPaletteColor(static_cast<BYTE>(i));
    cm->Colors[i] = GifColorType{c.rgbRed, c.rgbGreen, c.rgbBlue};
  }
  return cm;
}

// An 8-bit version of the frame (quantised when needed), laid out top-down.
bool Prepare(const CxImage& src, CxImage& out) {
  if (!src.IsValid()) return false;
  if (!out.Copy(src, true, false, true, true)) return false;
  if (out.GetBpp() < 8 && !out.IncreaseBpp(8)) return false;
  if (out.GetBpp() > 8) {
    const bool alpha = out.AlphaIsValid();
    std::vector<BYTE> clear;
    if (alpha) {
      clear.resize(static_cast<size_t>(out.GetWidth()) * out.GetHeight());
      for (long y = 0; y < static_cast<long>(out.GetHeight()); ++y)
        for (long x = 0; x < static_cast<long>(out.GetWidth()); ++x)
          clear[static_cast<size_t>(y) * out.GetWidth() + x] = out.AlphaGet(x, y) < 128;
    }
    if (!out.DecreaseBpp(8, false, nullptr, alpha ? 255 : 256)) return false;
    if (alpha) {
      // The spare last entry becomes the transparent index.
      out.SetPaletteColor(255, 0, 0, 0, 0);
      for (long y = 0; y < static_cast<long>(out.GetHeight()); ++y)
        for (long x = 0; x < static_cast<long>(out.GetWidth()); ++x)
          if (clear[static_cast<size_t>(y) * out.GetWidth() + x]) out.SetPixelIndex(x, y, 255);
      out.SetTransIndex(255);
    }
  }
  return true;
}

}  // namespace

bool CxImageGIF::Encode(CxFile* f) {
  CxImage* self = this;
  return Encode(f, &self, 1, false, false);
}

bool CxImageGIF::Encode(CxFile* f, CxImage** pImages, int pagecount, bool bLocalColorMap, bool bLocalDispMeth) {
  if (!f || !pImages || pagecount < 1) return false;
  std::vector<CxImage> frames(static_cast<size_t>(pagecount));
  long W = 0, H = 0;
  for (int i = 0; i < pagecount; ++i) {
    if (!pImages[i] || !Prepare(*pImages[i], frames[i])) return false;
    W = std::max<long>(W, frames[i].GetWidth() + std::max(0L, frames[i].GetXOffset()));
    H = std::max<long>(H, frames[i].GetHeight() + std::max(0L, frames[i].GetYOffset()));
  }
  if (W > 65535 || H > 65535) return false;
  int err = 0;
  GifFileType* gif = EGifOpen(f, WriteFile, &err);
  if (!gif) return false;
  bool ok = true;
  ColorMapObject* global = MakeMap(frames[0]);
  EGifSetGifVersion(gif, true);
  ok = global && EGifPutScreenDesc(gif, static_cast<int>(W), static_cast<int>(H), 8, 0, global) == GIF_OK;
  if (ok && m_loops != 0) {
    int loops = m_loops < 0 ? 0 : std::min(m_loops, 65535);
    const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    const GifByteType sub[] = {1, static_cast<GifByteType>(loops & 0xFF), static_cast<GifByteType>(loops >> 8)};
    ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof(app), app) == GIF_OK && EGifPutExtensionBlock(gif, sizeof(sub), sub) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
  }
  if (ok && !m_comment.empty()) ok = EGifPutComment(gif, m_comment.c_str()) == GIF_OK;
  for (int i = 0; ok && i < pagecount; ++i) {
    CxImage& fr = frames[i];
    if (GetEscape()) {
      ok = false;
      break;
    }
    // Shared table: frames with another palette are mapped onto the first one's.
    if (!bLocalColorMap && i > 0 &&
        std::memcmp(fr.GetPalette(), frames[0].GetPalette(), 256 * sizeof(RGBQUAD)) != 0) {
      long ti = fr.GetTransIndex();
      CxImage mapped;
      mapped.Create(fr.GetWidth(), fr.GetHeight(), 8, CXIMAGE_FORMAT_GIF);
      mapped.SetPalette(frames[0].GetPalette(), 256);
      for (long y = 0; y < static_cast<long>(fr.GetHeight()); ++y)
        for (long x = 0; x < static_cast<long>(fr.GetWidth()); ++x) {
          BYTE idx = fr.GetPixelIndex(x, y);
          mapped.SetPixelIndex(x, y, (ti >= 0 && idx == ti && frames[0].GetTransIndex() >= 0)
                                         ? static_cast<BYTE>(frames[0].GetTransIndex())
                                         : frames[0].GetNearestIndex(fr.GetPaletteColor(idx)));
        }
      mapped.SetTransIndex(ti >= 0 ? frames[0].GetTransIndex() : -1);
      mapped.SetFrameDelay(fr.GetFrameDelay());
      mapped.SetDisposalMethod(fr.GetDisposalMethod());
      mapped.SetOffset(fr.GetXOffset(), fr.GetYOffset());
      fr.Transfer(mapped);
    }
    GraphicsControlBlock gcb;
    gcb.DisposalMode = bLocalDispMeth ? fr.GetDisposalMethod() : GetDisposalMethod();
    gcb.UserInputFlag = false;
    gcb.DelayTime = static_cast<int>(std::min<DWORD>(fr.GetFrameDelay(), 65535));
    gcb.TransparentColor = fr.GetTransIndex() >= 0 && fr.GetTransIndex() < 256 ? static_cast<int>(fr.GetTransIndex())
                                                                                : NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    size_t len = EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext) == GIF_OK;
    ColorMapObject* lmap = bLocalColorMap && i > 0 ? MakeMap(fr) : nullptr;
    const long fw = fr.GetWidth(), fh = fr.GetHeight();
    ok = ok && EGifPutImageDesc(gif, static_cast<int>(std::max(0L, fr.GetXOffset())), static_cast<int>(std::max(0L, fr.GetYOffset())),
                                static_cast<int>(fw), static_cast<int>(fh), false, lmap) == GIF_OK;
    if (lmap) GifFreeMapObject(lmap);
    std::vector<GifPixelType> line(fw);
    for (long y = 0; ok && y < fh; ++y) {
      std::memcpy(line.data(), fr.GetBits(fh - 1 - y), fw);
      ok = EGifPutLine(gif, line.data(), static_cast<int>(fw)) == GIF_OK;
    }
    SetProgress((i + 1) * 100 / pagecount);
  }
  if (global) GifFreeMapObject(global);
  int cerr = 0;
  if (EGifCloseFile(gif, &cerr) != GIF_OK) ok = false;
  return ok && !f->Error();
}
