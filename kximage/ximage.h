// CxImage: one picture in the DIB layout, with its frames, selection and alpha.
//
// Layout: rows bottom-up, each row GetEffWidth() bytes (4-byte aligned),
// pixels BGR (24 bits) or BGRA (32 bits), palettes for 1, 4 and 8 bits.
// Pictures below 32 bits may carry a separate alpha plane (one byte a pixel,
// bottom-up, no padding). Every coordinate passed in counts y from the
// bottom row; rectangles may give top and bottom in either order.
// Failures are results (false, null, 0); nothing throws.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/wintypes.h"

class QPainter;
class QImage;
class QPixmap;
class QWidget;
class CxFile;

// Format ids, as saved in settings and passed by the callers.
enum ENUM_CXIMAGE_FORMATS : DWORD {
  CXIMAGE_FORMAT_UNKNOWN = 0,
  CXIMAGE_FORMAT_BMP = 1,
  CXIMAGE_FORMAT_GIF = 2,
  CXIMAGE_FORMAT_JPG = 3,
  CXIMAGE_FORMAT_PNG = 4,
  CXIMAGE_FORMAT_ICO = 5,
  CXIMAGE_FORMAT_TIF = 6,
  CXIMAGE_FORMAT_TGA = 7,
  CXIMAGE_FORMAT_PCX = 8,
  CXIMAGE_FORMAT_WBMP = 9,
  CXIMAGE_FORMAT_WMF = 10,
  CXIMAGE_FORMAT_JP2 = 11,
  CXIMAGE_FORMAT_JPC = 12,
  CXIMAGE_FORMAT_PGX = 13,
  CXIMAGE_FORMAT_PNM = 14,
  CXIMAGE_FORMAT_RAS = 15,
  CXIMAGE_FORMAT_JBG = 16,
  CXIMAGE_FORMAT_MNG = 17,
  CXIMAGE_FORMAT_SKA = 18,
  CXIMAGE_FORMAT_RAW = 19,
  CXIMAGE_FORMAT_PSD = 20,
  CXIMAGE_FORMAT_WEBP = 21,
  CXIMAGE_FORMAT_HEIC = 22,
  CXIMAGE_FORMAT_SVG = 23,
  CXIMAGE_FORMAT_CUR = 24,
};

class CxImage {
 public:
  // ---- life ----
  explicit CxImage(DWORD imagetype = 0);
  CxImage(const CxImage& src);
  CxImage& operator=(const CxImage& src);
  virtual ~CxImage();

  // Pixels, selection, alpha, and palette with the state (type, DPI, delay,
  // quality, transparency, frames, escape flag cleared).
  bool Copy(const CxImage& src, bool copypixels = true, bool copyselection = true,
            bool copyalpha = true, bool copyinfo = true);
  // As Copy, but 24- and 32-bit pixel rows are shared with src until either
  // picture is written: the first non-const GetBits of a sharing picture
  // copies its rows then (pointers taken before the share see both).
  // Without copyinfo this picture keeps its own state (type, DPI, EXIF ...).
  bool CopyShared(const CxImage& src, bool copyinfo = true);
  // The pixel rows are shared with another picture.
  bool IsShared() const;
  // Names the pixel block: new when the pixels are made, replaced or
  // unshared, the same while they are written in place; 0 without pixels.
  uint64_t GetPixelsId() const;
  // Moves everything from `from` into this picture and empties `from`.
  bool Transfer(CxImage& from, bool bTransferFrames = true);
  // As Copy, into this picture's own pixel block (and its own alpha plane and
  // selection), when both pictures have the same size and depth, either both
  // or neither have an alpha plane, and likewise a selection, and neither has
  // frames (a block written before needs no fresh pages); false, nothing
  // changed, otherwise.
  bool CopyPixelsFrom(const CxImage& src);
  // Frees pixels, selection, alpha and frames; the state stays.
  bool Destroy();
  bool DestroyFrames();
  // A w x h picture of 1, 4, 8, 24 or 32 bits (palettes grey, pixels zero).
  void* Create(DWORD dwWidth, DWORD dwHeight, DWORD wBpp, DWORD imagetype = 0);
  void Clear(BYTE bval = 0);

  // ---- state ----
  bool IsValid() const { return pDib != nullptr; }
  bool IsValid24bits() const { return IsValid() && head.biBitCount == 24; }
  bool IsValid32bits() const { return IsValid() && head.biBitCount == 32; }
  DWORD GetWidth() const { return IsValid() ? static_cast<DWORD>(head.biWidth) : 0; }
  DWORD GetHeight() const { return IsValid() ? static_cast<DWORD>(head.biHeight) : 0; }
  WORD GetBpp() const { return IsValid() ? head.biBitCount : 0; }
  DWORD GetEffWidth() const { return info.dwEffWidth; }
  DWORD GetSize() const;  // size of the packed DIB (header, palette, rows)
  BYTE* GetBits(DWORD row = 0);
  const BYTE* GetBits(DWORD row = 0) const;
  // The packed DIB: BITMAPINFOHEADER, palette, rows; valid while unchanged.
  void* GetDIB() const { return pDib; }
  const BITMAPINFOHEADER& GetHeader() const { return head; }
  DWORD GetType() const { return info.dwType; }
  void SetType(DWORD type) { info.dwType = type; }
  long GetXDPI() const { return info.xDPI; }
  long GetYDPI() const { return info.yDPI; }
  void SetXDPI(long dpi);
  void SetYDPI(long dpi);
  BYTE GetJpegQuality() const { return info.nQuality; }
  void SetJpegQuality(BYTE q);
  // 1, 2, 4 or 8: JPEG decoding at that reduction (DCT scaling).
  BYTE GetJpegScale() const { return info.nJpegScale; }
  void SetJpegScale(BYTE scale);
  // Loads into this picture decode colour JPEG straight to 32-bit BGRA
  // (opaque); other formats load as they are.
  void SetDecodeBGRA(bool b) { info.bDecodeBGRA = b; }
  bool GetDecodeBGRA() const { return info.bDecodeBGRA; }
  DWORD GetFrameDelay() const { return info.dwFrameDelay; }  // 1/100 s
  void SetFrameDelay(DWORD d) { info.dwFrameDelay = d; }
  long GetXOffset() const { return info.xOffset; }
  long GetYOffset() const { return info.yOffset; }
  void SetOffset(long x, long y) { info.xOffset = x; info.yOffset = y; }
  const char* GetLastError() const { return info.szLastError; }

  // ---- cancellation and progress ----
  // A non-zero escape makes a running operation on this picture stop early.
  void SetEscape(long i) { m_nEscape.store(i); }
  long GetEscape() const { return m_nEscape.load(); }
  // 0..100 of the running operation.
  long GetProgress() const { return m_nProgress.load(); }
  void SetProgress(long p) { m_nProgress.store(p); }

  // ---- palette and transparency ----
  DWORD GetNumColors() const { return IsValid() ? head.biClrUsed : 0; }
  RGBQUAD* GetPalette() const;
  DWORD GetPaletteSize() const { return GetNumColors() * sizeof(RGBQUAD); }
  RGBQUAD GetPaletteColor(BYTE idx) const;
  bool SetPaletteColor(BYTE idx, BYTE r, BYTE g, BYTE b, BYTE alpha = 0);
  bool SetPaletteColor(BYTE idx, RGBQUAD c);
  bool SetPaletteColor(BYTE idx, COLORREF cr);
  void SetPalette(const RGBQUAD* pPal, DWORD nColors = 256);
  void SetGrayPalette();
  bool IsGrayScale() const;
  BYTE GetNearestIndex(RGBQUAD c) const;
  long GetTransIndex() const { return info.nBkgndIndex; }
  void SetTransIndex(long idx) { info.nBkgndIndex = idx; }
  RGBQUAD GetTransColor() const;
  void SetTransColor(RGBQUAD rgb);
  // True when a transparent index (or colour) is set.
  bool IsTransparent() const { return info.nBkgndIndex >= 0; }
  // Forgets the transparent colour or index.
  void ClearTransColor() { info.nBkgndIndex = -1; }

  // ---- pixels ----
  bool IsInside(long x, long y) const;
  BYTE GetPixelIndex(long x, long y) const;
  void SetPixelIndex(long x, long y, BYTE i);
  // With bGetAlpha the reserved byte carries the alpha (255 without alpha).
  RGBQUAD GetPixelColor(long x, long y, bool bGetAlpha = true) const;
  // bSetAlpha: alpha = c.rgbReserved; otherwise the pixel becomes opaque.
  void SetPixelColor(long x, long y, RGBQUAD c, bool bSetAlpha = false);
  void SetPixelColor(long x, long y, COLORREF cr);
  // Fills the rectangle (right and the upper row exclusive), as SetPixelColor.
  bool SetRectColor(long left, long top, long right, long bottom, RGBQUAD c, bool bSetAlpha = false);
  bool SetRectColor(const RECT& rc, RGBQUAD c, bool bSetAlpha = false);
  // Fills 256-entry tables (any may be null); returns the largest count.
  long Histogram(long* red, long* green = nullptr, long* blue = nullptr, long* gray = nullptr,
                 long colorspace = 0) const;

  // ---- depth ----
  bool IncreaseBpp(DWORD nbit);
  // To 1, 4 or 8 bits; with a palette the pixels map onto it, otherwise the
  // quantiser builds one (up to clrimportant colours, 256 when 0).
  bool DecreaseBpp(DWORD nbit, bool bErrorDiffusion, const RGBQUAD* ppal = nullptr,
                   DWORD clrimportant = 0);
  bool GrayScale();
  // 24 (or less) to 32 bits; the alpha plane, if any, becomes the pixel alpha.
  bool Convert24To32(CxImage* iDst = nullptr);
  // 32 to 24 bits; the alpha is dropped.
  bool Convert32To24(CxImage* iDst = nullptr);

  // ---- alpha ----
  bool AlphaCreate();
  void AlphaDelete();
  bool AlphaIsValid() const { return pAlpha != nullptr || IsValid32bits(); }
  void AlphaClear();           // all 0
  bool AlphaSet(BYTE level);   // all `level`
  void AlphaSet(long x, long y, BYTE level);
  BYTE AlphaGet(long x, long y) const;
  bool AlphaSet32(BYTE level = 255);
  // Blends the picture onto white and drops the alpha (32 bits become 24).
  bool AlphaStrip();
  bool AlphaSetMax(BYTE nAlphaMax);
  bool AlphaInvert();
  bool AlphaMirror();
  bool AlphaFlip();
  // Alpha = the grey level of the mask (same size; black is clear).
  bool AlphaSetMask(const CxImage* mask);
  // Inside the selection (the whole picture without one) the alpha becomes level.
  bool AlphaSetFromSelection(BYTE level);
  // The alpha as an 8-bit grey picture.
  bool AlphaSplit(CxImage* dest) const;

  // ---- selection: one byte a pixel, 0 outside ----
  bool SelectionCreate();
  bool SelectionDelete();
  bool SelectionClear(BYTE level = 0);
  bool SelectionIsValid() const { return pSelection != nullptr; }
  // Sets the pixels of the shape to level (0 removes them from the selection).
  bool SelectionAddRect(RECT r, BYTE level = 255);
  bool SelectionAddEllipse(RECT r, BYTE level = 255);
  bool SelectionAddPolygon(const POINT* points, long npoints, BYTE level = 255);
  bool SelectionAddPixel(long x, long y, BYTE level = 255);
  bool SelectionInvert();
  // The selected pixels take c (its reserved byte ignored) or the alpha
  // level, mixed by their selection level; false without a selection.
  bool SetSelectionColor(RGBQUAD c);
  bool SetSelectionAlpha(BYTE level);
  bool SelectionFlip();
  bool SelectionMirror();
  BYTE SelectionGet(long x, long y) const;
  bool SelectionIsInside(long x, long y) const;
  // Box of the selected pixels: left/bottom inclusive, right/top exclusive (top > bottom).
  void SelectionGetBox(RECT& r) const { r = info.rSelectionBox; }
  bool SelectionRebuildBox();
  // Outline of the pixels at or above level, as a closed polygon.
  bool GetSelectionPolygon(std::vector<POINT>& points, BYTE level = 255) const;
  void SelectionSetColor(RGBQUAD c) { info.rgbSelection = c; }
  RGBQUAD SelectionGetColor() const { return info.rgbSelection; }
  const BYTE* GetSelectionMask() const { return pSelection; }
  const BYTE* GetAlphaPlane() const { return pAlpha; }
  BYTE* AlphaGetPointer() { return pAlpha; }

  // ---- files ----
  // Format found from the contents; imagetype, when given, is tried first.
  virtual bool LoadFile(const WCHAR* filename, DWORD imagetype = 0);
  bool Load(const WCHAR* filename, DWORD imagetype = 0) { return LoadFile(filename, imagetype); }
  bool LoadxImage(const WCHAR* filename, DWORD imagetype) { return LoadFile(filename, imagetype); }
  // A PNG of the Qt resources: ":/<module>/png/<id>.png", ":/png/<id>.png" without module.
  bool LoadPNG(UINT nID, const char* module = nullptr);
  bool LoadResource(const char* qtResourcePath, DWORD imagetype = 0);
  bool Decode(const BYTE* buffer, size_t size, DWORD imagetype = 0);
  // A reduced picture for thumbnails: its longer side at most maxSide, frame 0,
  // upright (the EXIF orientation applied, as RotateExif after LoadFile gives
  // it). JPEG decodes at the smallest DCT scale still maxSide long, WebP
  // scaled while decoding, camera raw and HEIC from their embedded previews
  // when those are large enough; other files load whole and are reduced.
  // originalSize receives the full picture's upright size.
  bool LoadThumbnail(const WCHAR* filename, long maxSide, SIZE* originalSize = nullptr);
  // type 0: by the extension. Written to a temporary file and renamed over.
  virtual bool SaveFile(const WCHAR* filename, DWORD imagetype = 0);
  bool Save(const WCHAR* filename, DWORD imagetype = 0) { return SaveFile(filename, imagetype); }
  bool Encode(std::vector<BYTE>& out, DWORD imagetype) const;
  bool Encode(CxFile* f, DWORD imagetype) const;
  static DWORD GetTypeFromFile(const WCHAR* filename);
  static DWORD GetTypeFromBuffer(const BYTE* buffer, size_t size);
  static DWORD GetTypeFromFileName(const WCHAR* filename);
  static bool IsTypeSupported(DWORD type, bool bWrite);
  // Whether a picture of w × h in 32-bit pixels fits what loading a file of
  // fileSize bytes may take (the side and pixel limits and the decode memory).
  static bool IsSizeLoadable(uint64_t w, uint64_t h, uint64_t fileSize);
  // EXIF orientation read at load time (1..8, 0 when none).
  BYTE GetExifOrientation() const { return info.nExifOrientation; }
  void SetExifOrientation(BYTE o) { info.nExifOrientation = o; }
  // Turns the picture upright; orientation 0 means the one stored at load time.
  bool RotateExif(int orientation = 0);
  // Drops the EXIF block kept from the loaded file so saves write none.
  void DestoryMetadata();
  const std::vector<BYTE>& GetExifData() const { return m_exif; }
  void SetExifData(const std::vector<BYTE>& exif) { m_exif = exif; }

  // ---- frames ----
  void SetRetreiveAllFrames(bool flag) { info.bGetAllFrames = flag; }
  bool GetRetreiveAllFrames() const { return info.bGetAllFrames; }
  // Frame of a multi-frame file to load (when not all frames are kept).
  void SetFrame(long nFrame) { info.nFrame = nFrame; }
  long GetFrame() const { return info.nFrame; }
  long GetNumFrames() const { return info.nNumFrames; }
  // Frames beyond n are freed; 0 drops them all.
  void SetNumFrames(long n);
  // Kept frame i; with no kept frames frame 0 is this picture itself.
  CxImage* GetFrame(long nFrame) const;
  // Takes ownership.
  bool AddFrame(CxImage* frame);
  BYTE GetDisposalMethod() const { return info.dispmeth; }
  void SetDisposalMethod(BYTE dm) { info.dispmeth = dm; }

  // ---- geometry ----
  bool Flip(bool bFlipSelection = false, bool bFlipAlpha = true);
  bool Mirror(bool bMirrorSelection = false, bool bMirrorAlpha = true);
  bool RotateLeft(CxImage* iDst = nullptr);
  bool RotateRight(CxImage* iDst = nullptr);
  bool Rotate180(CxImage* iDst = nullptr);
  // Rotates clockwise by angle (degrees) and scales by zoomx, zoomy; the
  // picture grows to hold the result.
  bool RotaryZoom(float angle, float zoomx, float zoomy, CxImage* iDst = nullptr);
  // Rows counted from the bottom.
  bool Crop(long left, long top, long right, long bottom, CxImage* iDst = nullptr);
  bool Crop(const RECT& rect, CxImage* iDst = nullptr);
  // The polygon's box; outside the polygon the alpha is 0.
  bool CropPolygon(const POINT* points, long npoints, CxImage* iDst = nullptr);
  bool Expand(long left, long top, long right, long bottom, RGBQUAD canvascolor,
              CxImage* iDst = nullptr);
  // 0 nearest, 1 bilinear, 2 bicubic, 3 Lanczos.
  bool Resample(long newx, long newy, int mode = 1, CxImage* iDst = nullptr);

  // ---- drawing (a device context is a QPainter) ----
  // Scaled into (x, y, cx, cy) (top-down device coordinates; -1 = own size),
  // with the alpha or transparent colour honoured.
  bool Draw(QPainter* hdc, long x = 0, long y = 0, long cx = -1, long cy = -1,
            const RECT* pClipRect = nullptr, bool bSmooth = false) const;
  bool Draw(QPainter* hdc, const RECT& rect, const RECT* pClipRect = nullptr, bool bSmooth = false) const;
  bool Stretch(QPainter* hdc, long xoffset, long yoffset, long xsize, long ysize) const;
  bool Stretch(QPainter* hdc, const RECT& rect) const;
  bool Tile(QPainter* hdc, const RECT& rc) const;
  // The rectangle the picture takes fitted and centred in rcWindow (never enlarged).
  RECT GetAutoFitRect(const RECT& rcWindow) const;
  virtual bool DrawAutoFit(QPainter* hdc, const RECT& rcWindow);
  virtual bool DrawFullSupport(QPainter* hdc, const RECT& rcWindow);
  virtual bool DrawCenter(QPainter* hdc, const RECT& rcWindow);
  // Drawn at its height, stretched across the width of the rectangle.
  virtual bool DrawBanner(QPainter* hdc, const RECT& rcWindow);
  virtual bool Close() { return Destroy(); }

  // ---- exchange ----
  // A packed DIB (BITMAPINFOHEADER, palette, rows), as the clipboard's CF_DIB.
  std::vector<BYTE> CopyToHandle() const;
  bool CreateFromHANDLE(const void* hMem, size_t size);
  bool CreateFromHANDLE(const std::vector<BYTE>& mem) { return CreateFromHANDLE(mem.data(), mem.size()); }
  // The private block (pixels, palette, state, selection, alpha).
  DWORD DumpSize() const;
  DWORD Dump(BYTE* dst) const;
  DWORD UnDump(const BYTE* src, DWORD size);
  // Top-down QImage: 32 bits ARGB32, 24 bits BGR888, palettes Indexed8.
  QImage ToQImage() const;
  bool CreateFromQImage(const QImage& img);
  bool CreateFromHBITMAP(const QImage& img) { return CreateFromQImage(img); }
  bool CreateFromHBITMAP(const QPixmap& pm);
  bool CreateFromHICON(const QPixmap& icon);
  // Puts the picture on the system clipboard (image and CF_DIB bytes).
  bool CopyToClipboard(QWidget* owner = nullptr) const;

  // ---- filters (Filter, GaussianBlur, Noise, Negative, Edge, ShiftRGB …) ----
  // Declared here by the effects part of the library, in effects/*.cpp.
#include "kximage/effects/cximage_effects.inc"

 protected:
  struct CXIMAGEINFO {
    DWORD dwEffWidth = 0;
    DWORD dwType = 0;
    long nBkgndIndex = -1;
    RGBQUAD nBkgndColor{0, 0, 0, 0};
    BYTE nQuality = 90;
    BYTE nJpegScale = 1;
    long nFrame = 0;
    long nNumFrames = 0;
    DWORD dwFrameDelay = 0;
    long xDPI = 96;
    long yDPI = 96;
    RECT rSelectionBox{0, 0, 0, 0};
    RGBQUAD rgbSelection{255, 255, 255, 255};
    long xOffset = 0;
    long yOffset = 0;
    BYTE dispmeth = 0;
    bool bGetAllFrames = false;
    BYTE nExifOrientation = 0;
    bool bDecodeBGRA = false;
    char szLastError[256] = {0};
  };

  void Startup(DWORD imagetype);
  void SetLastError(const char* msg);
  // The failure result of a public call that threw (OpenCV, an allocation):
  // no exception leaves the library; the reason goes to the last error.
  static bool CallFailed(const CxImage* img) noexcept;
  // Swaps pixels, alpha, selection and size with `other` (state stays).
  void SwapPixels(CxImage& other);
  // Copies the result into iDst or, without one, into this picture.
  bool Finish(CxImage& result, CxImage* iDst);
  // Hands alpha (as a plane) and selection to a same-size picture.
  void MovePlanesTo(CxImage& tmp);
  bool LoadFromBuffer(const BYTE* buffer, size_t size, DWORD imagetype);
  // The load options carried into a fresh picture, and the loaded picture
  // taken over (or the failure recorded).
  void PrepareLoad(CxImage& tmp) const;
  bool FinishLoad(CxImage& tmp, DWORD type, bool ok);
  // LoadThumbnail's way for a large JPEG (core/thumbnail.cpp).
  static bool LoadEighthFromFile(const WCHAR* filename, long maxSide, CxImage& out, SIZE& full);
  bool CopyImpl(const CxImage& src, bool copypixels, bool copyselection, bool copyalpha, bool copyinfo, bool share);
  // The pixel block, made this picture's own first when it is shared.
  BYTE* OwnDib();

  BYTE* pDib = nullptr;        // header + palette + rows
  BITMAPINFOHEADER head{};
  CXIMAGEINFO info;
  BYTE* pSelection = nullptr;  // w * h
  BYTE* pAlpha = nullptr;      // w * h, only below 32 bits
  std::vector<CxImage*> ppFrames;
  std::vector<BYTE> m_exif;
  std::atomic<long> m_nEscape{0};
  std::atomic<long> m_nProgress{0};

  friend class CxImageGIF;
};

namespace kx {
// Text in SVG pictures and metafiles needs Qt's font database, which only a
// GUI application object sets up. A console host that makes none at start
// hands over a set-up, called on the first such picture when there is no
// application object yet.
void SetTextSetUp(void (*setUp)());
// HEIF, camera raw, SVG, metafiles and the OpenCV effects are modules opened
// on first use; when one could not be opened, what is missing (else ""), for
// this thread.
const char* MissingSupport();
}  // namespace kx
