// Extruded text at growing font sizes: the whole record drawn, beside a plain
// QPainter filling the text path once per depth on a picture of the same size
// (what a drawing of the sides one fill at a time costs), in one run. Then
// outlined lines of growing length: the record beside a plain QPainter
// stroking and filling the same path over the whole picture at once.
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/wordart_bench
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "kxuilib/wordart/wordart_font.h"
#include "kxuilib/wordart/wordartinfo.h"

namespace {

// Milliseconds the record takes to draw into pic; negative when it refuses.
double DrawTimed(const CWordArtInfo& w, CKXImage& pic) {
  QElapsedTimer t;
  t.start();
  return w.DrawEffectText(pic) ? t.nsecsElapsed() / 1e6 : -1;
}

// One line of text where the record lays it out, and a clear picture of the
// drawing's size to paint it on.
QPainterPath LinePath(const CWordArtInfo& w, const QString& text) {
  const int pad = w.GetEffectPadding();
  const QFont font = WordArtFont(w.m_lfFont);
  QPainterPath path;
  path.addText(pad, pad + QFontMetricsF(font).ascent(), font, text);
  return path;
}
QImage ClearLike(const CKXImage& pic) {
  QImage img(int(pic.GetWidth()), int(pic.GetHeight()), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  {
    CWordArtInfo warm;  // fonts loaded before anything is timed
    warm.m_strText = u"W";
    CKXImage pic;
    warm.DrawEffectText(pic);
  }
  std::printf("%8s %10s %12s %12s %8s\n", "height", "pixels", "record ms", "fills ms", "ratio");
  for (int height : {60, 200, 600, 1500, 3000, 4000}) {
    CWordArtInfo w;
    w.m_strText = u"W";
    w.m_lfFont.lfHeight = -height;
    w.m_bExtrudedText = 1;
    w.m_nTextEffect = WORDART_SINGLE_OUTLINE;
    CKXImage pic;
    const double record = DrawTimed(w, pic);
    if (record < 0) {
      std::printf("%8d refused\n", height);
      continue;
    }
    const int depth = std::max(3, height / 12);
    const QPainterPath path = LinePath(w, QStringLiteral("W"));
    QImage img = ClearLike(pic);
    QElapsedTimer t;
    t.start();
    {
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing);
      for (int d = depth; d >= 1; --d) p.fillPath(path.translated(d, d), QColor(0, 0, 0).darker(160));
    }
    const double fills = t.nsecsElapsed() / 1e6;
    std::printf("%8d %10lld %12.1f %12.1f %8.2f\n", height, (long long)img.width() * img.height(), record, fills,
                fills / std::max(record, 0.001));
  }

  std::printf("\n%8s %10s %12s %12s %8s\n", "letters", "pixels", "record ms", "whole ms", "ratio");
  for (int letters : {20, 80, 200, 400}) {
    CWordArtInfo w;
    QString text;
    while (text.size() < letters) text += QStringLiteral("Quorvane word art ");
    text.truncate(letters);
    w.m_strText = text.toStdU16String().c_str();
    w.m_lfFont.lfHeight = -150;
    w.m_nTextEffect = WORDART_DOUBLE_OUTLINE;
    w.m_nOutlineThickness1 = 6;
    w.m_nOutlineThickness2 = 3;
    CKXImage pic;
    const double record = DrawTimed(w, pic);
    if (record < 0) {
      std::printf("%8d refused\n", letters);
      continue;
    }
    const QPainterPath path = LinePath(w, text);
    QImage img = ClearLike(pic);
    QElapsedTimer t;
    t.start();
    {
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing);
      p.strokePath(path, QPen(w.m_crOutline2, 18, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.strokePath(path, QPen(w.m_crOutline1, 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.fillPath(path, w.m_crText);
    }
    const double whole = t.nsecsElapsed() / 1e6;
    std::printf("%8d %10lld %12.1f %12.1f %8.2f\n", letters, (long long)img.width() * img.height(), record, whole,
                whole / std::max(record, 0.001));
  }
  return 0;
}
