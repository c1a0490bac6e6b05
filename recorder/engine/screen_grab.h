// Copies a region of the X screen with the cursor and the watermark drawn in,
// as a packed 24-bit bottom-up DIB or as the encoder's I420 planes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win/wintypes.h"

class QFont;
class QImage;
class QPoint;
class QString;

// One captured frame: the DIB header and its rows, or (layout kI420, asked for
// by the caller) the planes the encoder takes without converting them itself.
// The pixels are followed by zeroed padding, since the encoder's SIMD code
// reads past the end of a plane.
struct ScreenFrame {
  static constexpr size_t kPadding = 64;
  enum class Layout { kDib24, kI420 };
  Layout layout = Layout::kDib24;
  BITMAPINFOHEADER header{};  // of the region as a 24-bit DIB, whatever the layout
  DWORD stride = 0;  // of the DIB's rows, or of the Y plane
  std::vector<BYTE> data;
  BYTE* Bits() { return data.data(); }
  const BYTE* Bits() const { return data.data(); }
};

// Row stride of a 24-bit DIB.
constexpr DWORD DibStride24(LONG width) { return static_cast<DWORD>(((width * 24 + 31) / 32) * 4); }

// Header of a packed 24-bit bottom-up DIB of the size.
BITMAPINFOHEADER MakeDib24Header(LONG width, LONG height);

// The marks around the recorded region; recoloured around every grab so that
// they flash while recording. Called on the recording thread.
class IRegionFrame {
 public:
  virtual ~IRegionFrame() = default;
  virtual void PlaceFrame(LONG left, LONG top, LONG width, LONG height) = 0;
  virtual void ShowFrame() = 0;
  virtual void PaintFrame(COLORREF colour) = 0;
};

constexpr COLORREF kFrameGrabbing = 0xC8C8C8;
constexpr COLORREF kFrameIdle = 0xB96B24;

struct WatermarkStyle {
  std::u16string text;
  DWORD pos = 3;
  DWORD size = 5;
};

// "Arial" (or the generic sans-serif family), regular, of the given pixel size.
QFont CreateWatermarkFont(int size);
// Width and height of the bounding box of the text's outline.
void MeasureWatermark(const QFont& font, const QString& text, double* width, double* height);
// The watermark of a w x h region as a premultiplied picture and where its
// top-left corner goes; null for an empty text. Needs a QGuiApplication for fonts.
QImage RenderWatermark(const WatermarkStyle& mark, int w, int h, QPoint* origin);
// Draws the watermark into a picture.
void DrawWatermark(QImage& image, const WatermarkStyle& mark);

class CScreenGrabber {
 public:
  CScreenGrabber();
  ~CScreenGrabber();
  // Connects to the X display ($DISPLAY); false without one.
  bool Open();
  void Close();
  LONG ScreenWidth() const;
  LONG ScreenHeight() const;
  // One frame of the region in the frame's layout (clipped to the screen is
  // refused: the region must lie inside it). The frame marks are recoloured
  // unless this is the first grab.
  bool GrabScreenFrame(LONG left, LONG top, LONG width, LONG height, bool firstGrab, const WatermarkStyle* watermark,
                       IRegionFrame* regionFrame, ScreenFrame* frame);

 private:
  struct Impl;
  std::unique_ptr<Impl> m;
};
