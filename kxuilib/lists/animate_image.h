// The loading animation and the splash page a list or picture window draws
// over its content: a turning ring with a text and an optional percentage,
// or a picture with a text. The host window drives it with its timer 100.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include "platform/ui/msg_wnd.h"

class QPainter;

constexpr UINT_PTR kAnimateTimerId = 100;

class CAnimateImage {
 public:
  // host receives WM_TIMER 100 while the animation runs; it calls OnTimer then
  // redraws, and draws the animation last in its paint handler.
  explicit CAnimateImage(qv::CMsgWnd* host = nullptr) : host_(host) {}
  void SetHost(qv::CMsgWnd* host) { host_ = host; }

  // ---- loading animation
  void Show(bool show);
  bool IsVisible() const { return visible_; }
  void SetLoadingText(const QString& text) { text_ = text; }
  void SetLoadingText(LPCWSTR text);
  QString GetLoadingText() const { return text_; }
  // 0..100 shows a percentage under the ring; -1 shows none.
  void SetProgress(int percent);
  int GetProgress() const { return progress_; }
  // Advances one step; true when a redraw is due.
  bool OnTimer();
  int GetStep() const { return step_; }

  // ---- splash page
  void ShowSplash(const QString& text, const QImage& picture);
  void HideSplash() { splash_ = false; }
  bool IsSplashVisible() const { return splash_; }
  QString GetSplashText() const { return splashText_; }

  // Draws whatever is visible, centred in rect.
  void Draw(QPainter& p, const QRect& rect, const QColor& textColor) const;

 private:
  qv::CMsgWnd* host_;
  bool visible_ = false;
  QString text_;
  int progress_ = -1;
  int step_ = 0;
  bool splash_ = false;
  QString splashText_;
  QImage splashPicture_;
};
