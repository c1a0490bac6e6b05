// GIF read through giflib: every frame composed onto the logical screen with
// its disposal and transparency; writing through CxImageGIF (gif_writer.cpp).
#include <gif_lib.h>

#include <cstring>
#include <memory>

#include "kximage/codecs/codec.h"
#include "kximage/core/dib.h"
#include "kximage/ximagegif.h"

namespace kx {
namespace {

// Reads a GIF from memory into composed, full-screen pictures and writes pictures back through
// CxImageGIF. Load lets giflib fetch the whole file through ReadMem, then draws frame after frame
// on one canvas, copies the canvas into a picture when that frame is wanted, and carries out the
// frame's disposal before the next is drawn. The canvas carries state between frames, so a single
// wanted frame still needs those before it. It holds either palette indices or four-byte colours,
// chosen once for the file.
struct MemIn {
  const BYTE* data;
  size_t size, pos;
};

// Gives giflib fewer bytes than asked at the end of the data, which it takes as a read error. pos
// never passes size, so the subtraction cannot wrap.
int ReadMem(GifFileType* gif, GifByteType* buf, int n) {
  MemIn* m = static_cast<MemIn*>(gif->UserData);
  size_t k = std::min<size_t>(static_cast<size_t>(n), m->size - m->pos);
  std::memcpy(buf, m->data + m->pos, k);
  m->pos += k;
  return static_cast<int>(k);
}

bool Probe(const BYTE* d, size_t n) { return n >= 6 && std::memcmp(d, "GIF8", 4) == 0 && (d[4] == '7' || d[4] == '9') && d[5] == 'a'; }

// All 256 entries are blackened first, as a table may be shorter than what an index byte can name.
void ToRgbQuads(const ColorMapObject* cm, RGBQUAD* pal) {
  for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{0, 0, 0, 0};
  if (!cm) return;
  for (int i = 0; i < cm->ColorCount && i < 256; ++i)
    pal[i] = RGBQUAD{cm->Colors[i].Blue, cm->Colors[i].Green, cm->Colors[i].Red, 0};
}

bool Load(CxImage& img, const BYTE* d, size_t n) {
  if (!Probe(d, n)) return false;
  // giflib keeps a pointer to in, so it is declared before guard and outlives the close.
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
  // -1 asks for all frames; otherwise the frame number is held in range: 9 of 4 frames gives 3, a
  // negative one 0.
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
    // Taken before the frame is drawn; put back once its picture has been copied.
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
        // A transparent index, or one past the table, leaves what earlier frames drew.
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
      // The canvas runs top-down, the picture bottom-up: with H = 10, canvas row 0 goes to picture
      // row 9.
      for (long y = 0; y < H; ++y)
        std::memcpy(fr->GetBits(H - 1 - y), &canvas[static_cast<size_t>(y) * W * (indexed ? 1 : 4)], W * (indexed ? 1 : 4));
      fr->SetFrameDelay(static_cast<DWORD>(gcb.DelayTime));
      fr->SetDisposalMethod(static_cast<BYTE>(gcb.DisposalMode));
      out.push_back(std::move(fr));
    }
    // Disposal comes after the copy, as it shapes only the following frames. Just the frame's own
    // rectangle is cleared, clipped to the screen: Left 90 and width 20 on a screen 100 wide
    // clears columns 90 to 99.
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
    // Later frames cannot change the wanted one.
    if (wanted >= 0 && wanted == f) break;
  }
  if (out.empty()) return false;
  img.Copy(*out[0]);
  img.SetType(CXIMAGE_FORMAT_GIF);
  if (wanted < 0 && frames > 1)
    for (auto& fr : out) img.AddFrame(fr.release());
  // The file's count, even when one frame was kept.
  img.SetNumFrames(frames);
  return true;
}

bool Save(const CxImage& img, std::vector<BYTE>& out) {
  CxMemFile mem;
  CxImageGIF gif;
  gif.Copy(img);
  // A picture loaded with one frame still has the file's count, so the second frame must be there
  // too before an animation is written.
  if (img.GetNumFrames() > 1 && img.GetFrame(1)) {
    std::vector<CxImage*> frames;
    for (long i = 0; i < img.GetNumFrames() && img.GetFrame(i); ++i) frames.push_back(img.GetFrame(i));
    // The writer stores a negative count as 0, an endless loop; 0 itself would leave the loop
    // block out.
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
