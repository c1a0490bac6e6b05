/*
 * Holds one layer's picture, the backup it can be rebuilt from, and its placement, and keeps them
 * in step. New pixels are made in a temporary picture, brought to 32-bit BGRA and then moved into
 * m_image, so a failed conversion leaves the layer as it was. Process and Resize scale from the
 * backup where there is one, so repeated resizing does not pile up filtering loss. The outline is
 * drawn into m_image last. Changes to the pixels drop the caches, because the shadow is derived
 * from the picture's alpha.
 */
#include "kxuilib/model/layerinfo.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "kxuilib/model/pixels.h"

// Copies share the pixels until one of them is painted on.
CLayerInfo::CLayerInfo(const CLayerInfo& o)
    : m_nId(o.m_nId), m_attr(o.m_attr), m_ptLocation(o.m_ptLocation), m_hit(o.m_hit),
      m_record(o.m_record ? o.m_record->Clone() : nullptr) {
  // The caches are not copied; the new layer starts with empty ones and builds its shadow on
  // demand.
  m_image.CopyShared(o.m_image);
  m_backup.CopyShared(o.m_backup);
}

// Unlike the copy constructor this keeps the target's own id, so the layer is still found under
// it.
CLayerInfo& CLayerInfo::operator=(const CLayerInfo& o) {
  if (this == &o) return *this;
  m_attr = o.m_attr;
  m_ptLocation = o.m_ptLocation;
  m_hit = o.m_hit;
  m_image.CopyShared(o.m_image);
  // An empty source must leave this picture empty too, so old pixels are dropped explicitly.
  if (!o.m_image.IsValid()) m_image.Destroy();
  m_backup.CopyShared(o.m_backup);
  if (!o.m_backup.IsValid()) m_backup.Destroy();
  m_cache.Destroy();
  m_shadowCache.Destroy();
  m_record = o.m_record ? o.m_record->Clone() : nullptr;
  return *this;
}

CKXPointF CLayerInfo::GetRealCenter() const {
  return {m_attr.ptReal.x + m_attr.nWidth / 2.f, m_attr.ptReal.y + m_attr.nHeight / 2.f};
}

// With y pointing down, a positive angle turns counter-clockwise on screen. A 4 x 2 layer at (0,
// 0) turned by pi/2 has its centre at (2, 1), and its top-left corner lands at (1, 3).
void CLayerInfo::GetRealCorners(CKXPointF out[4]) const {
  CKXPointF c = GetRealCenter();
  double hw = m_attr.nWidth / 2.0, hh = m_attr.nHeight / 2.0;
  double cs = std::cos(double(m_attr.fAngle)), sn = std::sin(double(m_attr.fAngle));
  const double dx[4] = {-hw, hw, hw, -hw}, dy[4] = {-hh, -hh, hh, hh};
  for (int i = 0; i < 4; ++i)
    out[i] = CKXPointF(float(c.x + dx[i] * cs + dy[i] * sn), float(c.y - dx[i] * sn + dy[i] * cs));
}

CKXRectF CLayerInfo::GetRealBounds() const {
  CKXPointF c[4];
  GetRealCorners(c);
  return KXBoundsOf(c, 4);
}

CKXPointF CLayerInfo::GetLeftTopFromHit() const {
  CKXRectF b = m_hit.GetBounds();
  return {b.x, b.y};
}

// Depths below 24 bits are raised to 24 first, because the last step starts from there. A 32-bit
// picture returns untouched.
bool CLayerInfo::MakeBGRA(CxImage& pic) {
  if (!pic.IsValid()) return false;
  if (pic.GetBpp() == 32) return true;
  if (pic.GetBpp() < 24 && !pic.IncreaseBpp(24)) return false;
  pic.ClearTransColor();
  return pic.Convert24To32();
}

bool CLayerInfo::SetImage(const CxImage& pic) {
  CKXImage tmp;
  return tmp.Copy(pic) && TakeImage(tmp);
}

// Position, angle and backup stay as they are; a caller that wants this picture as the source for
// later rebuilds calls Backup afterwards.
bool CLayerInfo::TakeImage(CxImage& pic) {
  if (!pic.IsValid() || !MakeBGRA(pic)) return false;
  m_image.Transfer(pic);
  m_attr.nWidth = int(m_image.GetWidth());
  m_attr.nHeight = int(m_image.GetHeight());
  DropCaches();
  return true;
}

// The backup shares the picture's pixels until either is written, so a
// backup equal to its picture costs nothing.
void CLayerInfo::Backup() {
  if (m_image.IsValid()) m_backup.CopyShared(m_image);
  else m_backup.Destroy();
}

// SetImage copies, so the backup survives, and the layer returns to the backup's own pixel size.
bool CLayerInfo::Restore() { return m_backup.IsValid() && SetImage(m_backup); }

bool CLayerInfo::Process() {
  const CKXImage& src = m_backup.IsValid() ? m_backup : m_image;
  if (!src.IsValid()) return false;
  int w = m_attr.nWidth > 0 ? m_attr.nWidth : int(src.GetWidth());
  int h = m_attr.nHeight > 0 ? m_attr.nHeight : int(src.GetHeight());
  CKXImage out;
  if (w == int(src.GetWidth()) && h == int(src.GetHeight())) {
    if (!out.Copy(src)) return false;
  } else if (!const_cast<CKXImage&>(src).Zoom(w, h, &out)) {
    return false;
  }
  if (!MakeBGRA(out)) return false;
  m_image.Transfer(out);
  m_attr.nWidth = w;
  m_attr.nHeight = h;
  DropCaches();
  // This comes after the transfer because DrawOutline works on m_image. The backup is not drawn
  // on.
  if (m_attr.outline.bOn && m_attr.outline.nThick > 0) return DrawOutline();
  return true;
}

bool CLayerInfo::DrawOutline() {
  QImage img = m_image.ToQImage();
  if (img.isNull()) return false;
  const CLayerOutline& o = m_attr.outline;
  {
    // The inner scope ends the painter before img is read back.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    static const Qt::PenStyle kStyles[3] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine};
    QPen pen(QColor(o.color.rgbRed, o.color.rgbGreen, o.color.rgbBlue, o.color.rgbReserved), o.nThick,
             kStyles[std::clamp(o.nStyle, 0, 2)]);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so the path is inset by half the thickness. With 4 pixels on
    // a width of 100 it runs from 2 to 98 and the stroke covers 0 to 4 and 96 to 100.
    double half = o.nThick / 2.0;
    QRectF r(half, half, img.width() - o.nThick, img.height() - o.nThick);
    p.drawRoundedRect(r, o.nRound, o.nRound);
  }
  CKXImage out;
  if (!out.CreateFromQImage(img) || !MakeBGRA(out)) return false;
  out.SetXDPI(m_image.GetXDPI());
  out.SetYDPI(m_image.GetYDPI());
  m_image.Transfer(out);
  return true;
}

bool CLayerInfo::Resize(int w, int h, int nType, bool bKeep) {
  if (w <= 0 || h <= 0) return false;
  const CKXImage& src = m_backup.IsValid() ? m_backup : m_image;
  if (!src.IsValid()) return false;
  if (bKeep) {
    // The proportions come from the source pixels, not from the size shown now.
    RECT r = CKXObjGraph::CalcFitWindowSize(SIZE{LONG(src.GetWidth()), LONG(src.GetHeight())},
                                            RECT{0, 0, w, h}, false);
    w = std::max<LONG>(1, r.right - r.left);
    h = std::max<LONG>(1, r.bottom - r.top);
  }
  CKXImage out;
  bool ok = nType == 1 ? const_cast<CKXImage&>(src).ZoomFast(w, h, &out)
                       : const_cast<CKXImage&>(src).Zoom(w, h, &out);
  if (!ok || !MakeBGRA(out)) return false;
  m_image.Transfer(out);
  m_attr.nWidth = w;
  m_attr.nHeight = h;
  DropCaches();
  if (m_attr.outline.bOn && m_attr.outline.nThick > 0) return DrawOutline();
  return true;
}

void CLayerInfo::Rotate(float angle) {
  m_attr.fAngle = angle;
  DropCaches();
}

// The backup is turned as well, or the next Process would bring the old orientation back. The
// centre is read before the sides swap: 100 x 50 at (0, 0) has centre (50, 25) and becomes 50 x
// 100 at (25, -25).
bool CLayerInfo::TurnPixels(bool left) {
  if (!m_image.IsValid()) return false;
  CKXPointF c = GetRealCenter();
  bool ok = left ? m_image.RotateLeft() : m_image.RotateRight();
  if (ok && m_backup.IsValid()) ok = left ? m_backup.RotateLeft() : m_backup.RotateRight();
  if (!ok) return false;
  std::swap(m_attr.nWidth, m_attr.nHeight);
  m_attr.ptReal = CKXPointF(c.x - m_attr.nWidth / 2.f, c.y - m_attr.nHeight / 2.f);
  DropCaches();
  return true;
}

bool CLayerInfo::FlipPixels(bool vertical) {
  auto flip = [vertical](CKXImage& p) { return vertical ? p.Flip(true, true) : p.Mirror(true, true); };
  if (!m_image.IsValid() || !flip(m_image)) return false;
  if (m_backup.IsValid()) flip(m_backup);
  DropCaches();
  return true;
}

bool CLayerInfo::LayerOption(int alpha, int w, int h, int nType) {
  if (alpha < 0 || alpha > 255 || w <= 0 || h <= 0) return false;
  // Opacity is an attribute, not baked into the pixels, so an unchanged size needs no rebuild.
  m_attr.nAlpha = BYTE(alpha);
  DestoryImageCache();
  if (w == m_attr.nWidth && h == m_attr.nHeight) return true;
  // Keep the centre where it was, as the options dialog shows it.
  CKXPointF c = GetRealCenter();
  if (!Resize(w, h, nType, false)) return false;
  m_attr.ptReal = CKXPointF(c.x - w / 2.f, c.y - h / 2.f);
  return true;
}

bool CLayerInfo::MakeAlpha(BYTE nStart, BYTE nEnd, int kind) {
  if (!MakeBGRA(m_image)) return false;
  if (kind != 0 && kind != 1 && kind != 2 && kind != 4 && kind != 5) return false;
  const long w = long(m_image.GetWidth()), h = long(m_image.GetHeight());
  // The lower bound of 1 avoids a division by zero when the picture is one pixel wide or high;
  // rmax has its own floor for a single pixel.
  const double fw = std::max(1L, w - 1), fh = std::max(1L, h - 1);
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, rmax = std::max(1e-9, std::hypot(cx, cy));
  for (long y = 0; y < h; ++y) {
    BYTE* row = kxm::RowTop(m_image, y);
    for (long x = 0; x < w; ++x) {
      double t = 0;
      switch (kind) {
        case 0: t = x / fw; break;
        case 1: t = y / fh; break;
        case 2: t = std::hypot(x - cx, y - cy) / rmax; break;
        case 4: t = (x / fw + y / fh) / 2; break;
        case 5: t = ((w - 1 - x) / fw + y / fh) / 2; break;
      }
      // From 0 to 200, halfway across gives a = 100. An opaque pixel then gets alpha 100, and one
      // at 128 gets 50.
      int a = KXRound(nStart + (double(nEnd) - nStart) * t);
      BYTE& pa = row[x * 4 + 3];
      pa = kxm::Div255(pa * a);
    }
  }
  DropCaches();
  return true;
}

bool CLayerInfo::DeleteAlpha() {
  if (!MakeBGRA(m_image)) return false;
  m_image.AlphaSet32(255);
  DropCaches();
  return true;
}

bool CLayerInfo::DrawWordArt() {
  if (!m_record) return false;
  CKXImage pic;
  if (!m_record->Render(pic) || !SetImage(pic)) return false;
  // The fresh drawing becomes the source for later resizes.
  Backup();
  return true;
}

// The pixels stay as drawn. Other types, watermarks included, keep their record.
void CLayerInfo::ConvertToImage() {
  if (m_attr.nType == LAYER_TEXT || m_attr.nType == LAYER_SHAPE) {
    m_attr.nType = LAYER_IMAGE;
    m_record.reset();
  }
}

const CKXImage& CLayerInfo::ShadowPicture() {
  // The shadow colour is baked into this cache, so after a colour change DestoryImageShadow has to
  // be called before the new one shows.
  if (m_shadowCache.IsValid() || !m_image.IsValid()) return m_shadowCache;
  CKXImage s;
  const long w = long(m_image.GetWidth()), h = long(m_image.GetHeight());
  if (!s.Create(DWORD(w), DWORD(h), 32)) return m_shadowCache;
  const RGBQUAD c = m_attr.shadow.color;
  for (long y = 0; y < h; ++y) {
    const BYTE* src = m_image.GetBits(DWORD(y));
    BYTE* dst = s.GetBits(DWORD(y));
    for (long x = 0; x < w; ++x) {
      dst[x * 4 + 0] = c.rgbBlue;
      dst[x * 4 + 1] = c.rgbGreen;
      dst[x * 4 + 2] = c.rgbRed;
      // The picture's alpha is scaled by the shadow's opacity: at 128, an opaque pixel gives 128
      // and a pixel of 128 gives 64.
      dst[x * 4 + 3] = kxm::Div255(src[x * 4 + 3] * c.rgbReserved);
    }
  }
  m_shadowCache.Transfer(s);
  return m_shadowCache;
}

static void SwapPictures(CKXImage& a, CKXImage& b) {
  CKXImage t;
  t.Transfer(a);
  a.Transfer(b);
  b.Transfer(t);
}

// Ids stay put, and so do the view position and hit shape, which the canvas must recompute
// afterwards.
void CLayerInfo::SwapState(CLayerInfo& o, bool withPictures) {
  std::swap(m_attr, o.m_attr);
  if (withPictures) {
    SwapPictures(m_image, o.m_image);
    SwapPictures(m_backup, o.m_backup);
    std::swap(m_record, o.m_record);
  }
  DropCaches();
  o.DestoryImageCache();
  o.DestoryImageShadow();
}

size_t CLayerInfo::ByteSize() const {
  // A backup sharing the picture's pixels is counted once.
  const bool same = m_backup.IsValid() && m_backup.GetPixelsId() == m_image.GetPixelsId();
  return sizeof(*this) + m_image.GetSize() + (same ? 0 : m_backup.GetSize()) + m_cache.GetSize() +
         m_shadowCache.GetSize();
}
