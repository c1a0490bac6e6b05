/*
 * Keeps the state of a loading ring and a splash page and paints them into a given rectangle. Show
 * starts or stops the host's timer, OnTimer turns the ring one step, and Draw paints the current
 * state without changing it. Ring and splash are switched separately; with both on, the ring lies
 * over the splash.
 */
#include "kxuilib/lists/animate_image.h"

#include <QPainter>

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace {
// Twelve steps of 80 ms make one turn last 960 ms.
constexpr int kSteps = 12;
constexpr UINT kStepMs = 80;
}  // namespace

void CAnimateImage::Show(bool show) {
  // A repeated call must not set the ring back to its first step.
  if (show == visible_) return;
  visible_ = show;
  step_ = 0;
  if (!host_) return;
  if (show)
    host_->SetTimer(kAnimateTimerId, kStepMs);
  else
    host_->KillTimer(kAnimateTimerId);
}

void CAnimateImage::SetLoadingText(LPCWSTR text) { text_ = text ? QString::fromUtf16(text) : QString(); }

void CAnimateImage::SetProgress(int percent) {
  if (percent > 100) percent = 100;
  if (percent < -1) percent = -1;
  progress_ = percent;
}

bool CAnimateImage::OnTimer() {
  if (!visible_) return false;
  step_ = (step_ + 1) % kSteps;
  return true;
}

void CAnimateImage::ShowSplash(const QString& text, const QImage& picture) {
  splash_ = true;
  splashText_ = text;
  splashPicture_ = picture;
}

void CAnimateImage::Draw(QPainter& p, const QRect& rect, const QColor& textColor) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  if (splash_) {
    QRect pic;
    if (!splashPicture_.isNull()) {
      QSize s = splashPicture_.size();
      // Only a picture wider than half of rect is shrunk, keeping its proportions.
      if (s.width() > rect.width() / 2) s.scale(rect.width() / 2, rect.height() / 2, Qt::KeepAspectRatio);
      pic = QRect(rect.center().x() - s.width() / 2, rect.center().y() - s.height() / 2 - 20, s.width(), s.height());
      p.drawImage(pic, splashPicture_);
    }
    p.setPen(textColor);
    QRect t(rect.left() + 10, pic.isNull() ? rect.center().y() - 20 : pic.bottom() + 8, rect.width() - 20, 60);
    p.drawText(t, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, splashText_);
  }
  if (visible_) {
    const int r = 18;
    QPoint c = rect.center();
    QString line = text_;
    if (progress_ >= 0) line += (line.isEmpty() ? "" : " ") + QString::number(progress_) + "%";
    // Wide enough for the text with the widest percentage, so it does not jump as it counts.
    QString widest = text_;
    if (progress_ >= 0) widest += (widest.isEmpty() ? "" : " ") + QStringLiteral("100%");
    // At least 70 to each side; a text 200 wide gives (200 + 24) / 2 = 112.
    const int half = std::max(70, (p.fontMetrics().horizontalAdvance(widest) + 24) / 2);
    QRect box(c.x() - half, c.y() - r - 14, 2 * half, 2 * r + 52);
    QColor back(0, 0, 0, 110);
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(box, 10, 10);
    for (int i = 0; i < kSteps; ++i) {
      double a = 2 * 3.14159265358979 * i / kSteps;
      // The dot at step_ has age 0 and is brightest; the oldest, age 11, has alpha 255 - 198 = 57.
      // Adding kSteps keeps the remainder from going negative.
      int age = (step_ - i + kSteps) % kSteps;
      QColor dot(255, 255, 255, 255 - age * 18);
      p.setBrush(dot);
      // Sine across and minus cosine down put dot 0 at the top and run clockwise.
      p.drawEllipse(QPointF(c.x() + r * std::sin(a), c.y() - 6 - r * std::cos(a)), 3.2, 3.2);
    }
    p.setPen(Qt::white);
    p.drawText(QRect(box.left() + 4, c.y() + r, box.width() - 8, 24), Qt::AlignCenter, line);
  }
  p.restore();
}
