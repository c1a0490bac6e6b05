// SVG through QtSvg, drawn at its own size (or 512 wide when it has none).
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstring>

#include "kximage/codecs/codec.h"

namespace kx {
namespace {

// Recognises SVG text and draws it with Qt into a 32-bit picture. The first character after white
// space and byte order mark bytes must be "<", and "<svg" must occur within the first 4096 bytes,
// since a declaration or comments may precede it.
bool Probe(const BYTE* d, size_t n) {
  size_t k = std::min<size_t>(n, 4096);
  std::string head(reinterpret_cast<const char*>(d), k);
  size_t lt = head.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  if (lt == std::string::npos || head[lt] != '<') return false;
  return head.find("<svg") != std::string::npos;
}

bool Load(CxImage& img, const BYTE* d, size_t n) {
  if (!Probe(d, n)) return false;
  QSvgRenderer r(QByteArray(reinterpret_cast<const char*>(d), static_cast<int>(n)));
  if (!r.isValid()) return false;
  QSize sz = r.defaultSize();
  if (sz.width() <= 0 || sz.height() <= 0) {
    QRectF vb = r.viewBoxF();
    if (vb.width() <= 0 || vb.height() <= 0) return false;
    // Height follows the view box: 200 by 100 gives 512 by 256, and a very flat one still gets one
    // row.
    sz = QSize(512, std::max(1, static_cast<int>(512 * vb.height() / vb.width())));
  }
  if (sz.width() > 16384 || sz.height() > 16384) sz.scale(16384, 16384, Qt::KeepAspectRatio);
  QImage q(sz, QImage::Format_ARGB32);
  if (q.isNull()) return false;
  // A new QImage has undefined contents, and the drawing need not cover it all.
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

}  // namespace

// No save function: SVG is only read.
extern const Codec kCodecSvg = {CXIMAGE_FORMAT_SVG, "svg", Probe, Load, nullptr};

}  // namespace kx
