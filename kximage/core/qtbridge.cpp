// QImage conversions, drawing onto a QPainter and the system clipboard.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>

#include <cstring>

#include "kximage/core/dib.h"
#include "kximage/core/parallel.h"
#include "kximage/kximage.h"

QImage CxImage::ToQImage() const {
  if (!IsValid()) return QImage();
  const long w = head.biWidth, h = head.biHeight;
  const bool alpha = AlphaIsValid() || (IsTransparent() && head.biBitCount <= 24);
  if (head.biBitCount == 32 && !pAlpha) {
    // BGRA rows are ARGB32 rows in memory: copied whole, flipped.
    QImage out(w, h, QImage::Format_ARGB32);
    if (out.isNull()) return out;
    // The non-const bits() may detach the image, so it is called once before the workers start;
    // they then only compute addresses, each call on its own line.
    uchar* const base = out.bits();
    const size_t line = size_t(out.bytesPerLine());
    kx::ParallelFor(h, [&](long y) {
      std::memcpy(base + size_t(h - 1 - y) * line, GetBits(DWORD(y)), static_cast<size_t>(w) * 4);
    });
    return out;
  }
  if (head.biBitCount == 32 || alpha) {
    QImage out(w, h, QImage::Format_ARGB32);
    if (out.isNull()) return out;
    for (long y = 0; y < h; ++y) {
      QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(h - 1 - y));
      for (long x = 0; x < w; ++x) {
        RGBQUAD c = GetPixelColor(x, y, true);
        // The transparent colour overrides any alpha already in c. Palette pictures compare the
        // index, so another entry of the same colour keeps its alpha; pictures without a palette
        // compare red, green and blue.
        if (IsTransparent() && head.biBitCount < 32) {
          bool t = head.biClrUsed ? GetPixelIndex(x, y) == info.nBkgndIndex
                                  : (c.rgbRed == info.nBkgndColor.rgbRed && c.rgbGreen == info.nBkgndColor.rgbGreen &&
                                     c.rgbBlue == info.nBkgndColor.rgbBlue);
          if (t) c.rgbReserved = 0;
        }
        d[x] = qRgba(c.rgbRed, c.rgbGreen, c.rgbBlue, c.rgbReserved);
      }
    }
    return out;
  }
  if (head.biBitCount == 24) {
    QImage out(w, h, QImage::Format_BGR888);
    if (out.isNull()) return out;
    for (long y = 0; y < h; ++y) std::memcpy(out.scanLine(h - 1 - y), GetBits(y), static_cast<size_t>(w) * 3);
    return out;
  }
  QImage out(w, h, QImage::Format_Indexed8);
  if (out.isNull()) return out;
  QVector<QRgb> table(head.biClrUsed);
  for (DWORD i = 0; i < head.biClrUsed; ++i) {
    RGBQUAD c = GetPaletteColor(static_cast<BYTE>(i));
    table[i] = qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
  }
  out.setColorTable(table);
  for (long y = 0; y < h; ++y) {
    uchar* d = out.scanLine(h - 1 - y);
    const BYTE* s = GetBits(y);
    // Indexes are widened to one byte each, so a 1-bit or 4-bit picture also becomes an 8-bit
    // image.
    for (long x = 0; x < w; ++x) d[x] = kx::GetIndex(s, x, head.biBitCount);
  }
  return out;
}

// The picture is built in tmp and taken over by Transfer at the end, so a plain false return
// before that leaves this one unchanged.
bool CxImage::CreateFromQImage(const QImage& src) try {
  if (src.isNull() || src.width() <= 0 || src.height() <= 0) return false;
  const long w = src.width(), h = src.height();
  CxImage tmp;
  if (src.format() == QImage::Format_Indexed8 && src.colorCount() <= 256) {
    if (!tmp.Create(w, h, 8)) return false;
    QVector<QRgb> t = src.colorTable();
    long trans = -1;
    for (int i = 0; i < t.size(); ++i) {
      tmp.SetPaletteColor(static_cast<BYTE>(i), static_cast<BYTE>(qRed(t[i])), static_cast<BYTE>(qGreen(t[i])),
                          static_cast<BYTE>(qBlue(t[i])), 0);
      // The first entry with alpha 0 becomes the transparent index; later ones are ignored, and -1
      // stays when there is none.
      if (qAlpha(t[i]) == 0 && trans < 0) trans = i;
    }
    tmp.SetTransIndex(trans);
    for (long y = 0; y < h; ++y) std::memcpy(tmp.GetBits(h - 1 - y), src.constScanLine(y), w);
  } else if (!src.hasAlphaChannel()) {
    QImage c = src.convertToFormat(QImage::Format_BGR888);
    if (c.isNull() || !tmp.Create(w, h, 24)) return false;
    for (long y = 0; y < h; ++y) std::memcpy(tmp.GetBits(h - 1 - y), c.constScanLine(y), static_cast<size_t>(w) * 3);
  } else {
    QImage c = src.convertToFormat(QImage::Format_ARGB32);
    if (c.isNull() || !tmp.Create(w, h, 32)) return false;
    // ARGB32 in memory is B, G, R, A on little-endian hosts: the DIB order.
    for (long y = 0; y < h; ++y) std::memcpy(tmp.GetBits(h - 1 - y), c.constScanLine(y), static_cast<size_t>(w) * 4);
  }
  // Dots per metre become dots per inch, rounded by the 0.5: 3780 * 0.0254 = 96.01 gives 96. A
  // source without a resolution leaves tmp's value alone.
  if (src.dotsPerMeterX() > 0) tmp.SetXDPI(static_cast<long>(src.dotsPerMeterX() * 0.0254 + 0.5));
  if (src.dotsPerMeterY() > 0) tmp.SetYDPI(static_cast<long>(src.dotsPerMeterY() * 0.0254 + 0.5));
  info.nBkgndIndex = -1;
  // These two settings are saved across Transfer and put back, so this picture keeps its own
  // whatever tmp holds.
  DWORD type = info.dwType;
  bool keepAll = info.bGetAllFrames;
  Transfer(tmp);
  info.dwType = type;
  info.bGetAllFrames = keepAll;
  return true;
} catch (...) {
  return CallFailed(this);
}

bool CxImage::CreateFromHBITMAP(const QPixmap& pm) { return CreateFromQImage(pm.toImage()); }

// Forcing ARGB32 makes hasAlphaChannel() true, so even an opaque icon becomes a 32-bit picture. A
// null icon stays null through the conversion and gives false.
bool CxImage::CreateFromHICON(const QPixmap& icon) try {
  QImage img = icon.toImage().convertToFormat(QImage::Format_ARGB32);
  return CreateFromQImage(img);
} catch (...) {
  return CallFailed(this);
}

// Offers two forms at once, Qt image data and the bytes of CopyToHandle under a native Windows
// format name, so a reader can take the one it knows.
bool CxImage::CopyToClipboard(QWidget*) const try {
  if (!IsValid() || !QGuiApplication::instance()) return false;
  QClipboard* cb = QGuiApplication::clipboard();
  if (!cb) return false;
  auto* mime = new QMimeData();
  mime->setImageData(ToQImage());
  std::vector<BYTE> dib = CopyToHandle();
  mime->setData(QStringLiteral("application/x-qt-windows-mime;value=\"DeviceIndependentBitmap\""),
                QByteArray(reinterpret_cast<const char*>(dib.data()), static_cast<int>(dib.size())));
  // The clipboard takes ownership of mime, so it is not deleted here.
  cb->setMimeData(mime);
  return true;
} catch (...) {
  return CallFailed(this);
}

// ---- drawing ----

bool CxImage::Draw(QPainter* hdc, long x, long y, long cx, long cy, const RECT* pClipRect, bool bSmooth) const try {
  if (!hdc || !IsValid()) return false;
  if (cx < 0) cx = head.biWidth;
  if (cy < 0) cy = head.biHeight;
  if (cx == 0 || cy == 0) return false;
  // Converted before save(), so the early return leaves no saved painter state behind.
  QImage img = ToQImage();
  if (img.isNull()) return false;
  hdc->save();
  // This narrows whatever clip the painter already has. The right and bottom edges are exclusive:
  // left 10 and right 30 give a width of 20.
  if (pClipRect)
    hdc->setClipRect(QRect(pClipRect->left, pClipRect->top, pClipRect->right - pClipRect->left,
                           pClipRect->bottom - pClipRect->top),
                     Qt::IntersectClip);
  hdc->setRenderHint(QPainter::SmoothPixmapTransform, bSmooth);
  hdc->drawImage(QRect(x, y, cx, cy), img);
  hdc->restore();
  return true;
} catch (...) {
  return CallFailed(this);
}

bool CxImage::Draw(QPainter* hdc, const RECT& rect, const RECT* pClipRect, bool bSmooth) const try {
  return Draw(hdc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, pClipRect, bSmooth);
} catch (...) {
  return CallFailed(this);
}

bool CxImage::Stretch(QPainter* hdc, long x, long y, long cx, long cy) const try {
  if (!hdc || !IsValid()) return false;
  // Plain copy: no blending, so the device receives the pixels as they are.
  QImage img = ToQImage();
  // Source mode replaces the device's pixels, so alpha is dropped first; otherwise a transparent
  // pixel would write its transparency instead of its colour.
  if (img.hasAlphaChannel()) img = img.convertToFormat(QImage::Format_RGB32);
  hdc->save();
  hdc->setCompositionMode(QPainter::CompositionMode_Source);
  hdc->drawImage(QRect(x, y, cx, cy), img);
  hdc->restore();
  return true;
} catch (...) {
  return CallFailed(this);
}

bool CxImage::Stretch(QPainter* hdc, const RECT& r) const try {
  return Stretch(hdc, r.left, r.top, r.right - r.left, r.bottom - r.top);
} catch (...) {
  return CallFailed(this);
}

bool CxImage::Tile(QPainter* hdc, const RECT& rc) const try {
  if (!hdc || !IsValid()) return false;
  QImage img = ToQImage();
  // An image brush: no QPixmap, so no window system is needed.
  hdc->save();
  // A brush pattern is anchored at the painter's brush origin, so moving that to the rectangle's
  // corner makes the first tile start there.
  hdc->setBrushOrigin(rc.left, rc.top);
  hdc->fillRect(QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top), QBrush(img));
  hdc->restore();
  return true;
} catch (...) {
  return CallFailed(this);
}

RECT CxImage::GetAutoFitRect(const RECT& rcWindow) const {
  SIZE sz{static_cast<LONG>(GetWidth()), static_cast<LONG>(GetHeight())};
  return CKXImage::CalcFitWindowSize(sz, rcWindow, true);
}

bool CxImage::DrawAutoFit(QPainter* hdc, const RECT& rcWindow) try {
  if (!IsValid()) return false;
  RECT r = GetAutoFitRect(rcWindow);
  return hdc ? Draw(hdc, r, nullptr, true) : true;
} catch (...) {
  return CallFailed(this);
}

bool CxImage::DrawFullSupport(QPainter* hdc, const RECT& rc) try {
  if (!IsValid()) return false;
  long W = rc.right - rc.left, H = rc.bottom - rc.top;
  // An empty rectangle fails even without a painter, and the test keeps the scale above zero for
  // the divisions below.
  if (W <= 0 || H <= 0) return false;
  if (!hdc) return true;
  // Covering scale, the middle shown.
  double s = std::max(static_cast<double>(W) / GetWidth(), static_cast<double>(H) / GetHeight());
  // The visible part in source pixels: a 400 x 200 picture in a 100 x 100 rectangle has scales
  // 0.25 and 0.5, so s = 0.5 and the part is 200 x 200, starting at x = 100, y = 0.
  double sw = W / s, sh = H / s;
  QImage img = ToQImage();
  QRectF src((GetWidth() - sw) / 2, (GetHeight() - sh) / 2, sw, sh);
  hdc->save();
  hdc->setRenderHint(QPainter::SmoothPixmapTransform, true);
  hdc->drawImage(QRectF(rc.left, rc.top, W, H), img, src);
  hdc->restore();
  return true;
} catch (...) {
  return CallFailed(this);
}

bool CxImage::DrawCenter(QPainter* hdc, const RECT& rc) try {
  if (!IsValid()) return false;
  if (!hdc) return true;
  long W = rc.right - rc.left, H = rc.bottom - rc.top;
  // The offset goes negative for a picture larger than the rectangle: 300 pixels in a width of 100
  // start at left - 100, and the clip leaves the middle 100 columns.
  long x = rc.left + (W - static_cast<long>(GetWidth())) / 2, y = rc.top + (H - static_cast<long>(GetHeight())) / 2;
  RECT clip = rc;
  return Draw(hdc, x, y, GetWidth(), GetHeight(), &clip, false);
} catch (...) {
  return CallFailed(this);
}

bool CxImage::DrawBanner(QPainter* hdc, const RECT& rc) try {
  if (!IsValid()) return false;
  if (!hdc) return true;
  long H = rc.bottom - rc.top;
  // Only the width is stretched to the rectangle. The height stays natural, so a 60-row picture in
  // a height of 40 starts 10 above the top and is clipped at both ends.
  long y = rc.top + (H - static_cast<long>(GetHeight())) / 2;
  RECT clip = rc;
  return Draw(hdc, rc.left, y, rc.right - rc.left, GetHeight(), &clip, true);
} catch (...) {
  return CallFailed(this);
}
