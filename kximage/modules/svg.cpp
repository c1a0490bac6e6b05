// SVG through QtSvg, drawn at its own size (or 512 wide when it has none).
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstring>

#include "kximage/codecs/module.h"

namespace kx {
namespace {

bool Load(CxImage& img, const BYTE* d, size_t n) {
  QSvgRenderer r(QByteArray(reinterpret_cast<const char*>(d), static_cast<int>(n)));
  if (!r.isValid()) return false;
  QSize sz = r.defaultSize();
  if (sz.width() <= 0 || sz.height() <= 0) {
    QRectF vb = r.viewBoxF();
    if (vb.width() <= 0 || vb.height() <= 0) return false;
    sz = QSize(512, std::max(1, static_cast<int>(512 * vb.height() / vb.width())));
  }
  if (sz.width() > 16384 || sz.height() > 16384) sz.scale(16384, 16384, Qt::KeepAspectRatio);
  QImage q(sz, QImage::Format_ARGB32);
  if (q.isNull()) return false;
  q.fill(Qt::transparent);
  QPainter p(&q);
  p.setRenderHint(QPainter::Antialiasing);
  r.render(&p);
  p.end();
  if (!img.CreateFromQImage(q.convertToFormat(QImage::Format_ARGB32))) return false;
  if (img.GetBpp() != 32 && !img.Convert24To32()) return false;
  img.SetType(CXIMAGE_FORMAT_SVG);
  return true;
}

// Only load counts here; the table of the picture library probes and names the format.
const Codec kCodec = {CXIMAGE_FORMAT_SVG, "", nullptr, Load, nullptr};
const CodecModule kModule = {&kCodec, nullptr};

}  // namespace

}  // namespace kx

KX_MODULE_ENTRY const void* kx_svg_module() { return &kx::kModule; }
