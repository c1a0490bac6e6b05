// Picture buttons of the interface library: flat buttons drawn from image
// strips, and a press-and-hold button that repeats its command.
#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <vector>

#include "platform/ui/msg_wnd.h"

class QAbstractButton;

// Frames of an image strip `:/bitmap/<id>.png`: a strip n heights wide
// (n = 1…4) holds normal, hover, pressed and disabled pictures in that order.
std::vector<QPixmap> LoadButtonStrip(UINT resId);
std::vector<QPixmap> SplitButtonStrip(const QPixmap& strip);

class CQVFlatButton : public QPushButton {
 public:
  explicit CQVFlatButton(QWidget* parent = nullptr);

  void SetFrames(std::vector<QPixmap> frames) {
    frames_ = std::move(frames);
    darkFrames_.clear();
    update();
  }
  bool HasFrames() const { return !frames_.empty(); }
  // The frame painted now: 0 normal, 1 hover, 2 pressed, 3 disabled, each
  // falling back to normal when the strip lacks it.
  int CurrentFrame() const;
  // Flat buttons draw no face; their text sits right of the picture.
  void SetFlat(bool flat) { flat_ = flat; update(); }
  bool IsFlatStyle() const { return flat_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QPixmap FrameForSkin(int index) const;
  std::vector<QPixmap> frames_;
  mutable std::vector<QPixmap> darkFrames_;
  bool flat_ = false;
};

// Gives button the pictures of resId (false when the picture is missing).
// A CQVFlatButton paints them by state; another button shows the first as icon.
bool SetBmpBTStyle(QAbstractButton* button, UINT resId);
// The same with the flat look.
bool SetBmpFlatBTStyle(QAbstractButton* button, UINT resId);

// Message to the owner when repeating starts, and when it ends (followed by 0xC00).
constexpr UINT WM_LONGPRESS_START = 0xC17;
constexpr UINT WM_LONGPRESS_END = 0xC18;
constexpr UINT WM_LONGPRESS_REFRESH = 0xC00;

class CQVLongPressButton : public CQVFlatButton {
 public:
  explicit CQVLongPressButton(QWidget* parent = nullptr);

  // owner receives WM_COMMAND with id at each repeat and the messages above.
  void SetOwner(qv::CMsgWnd* owner, UINT id) {
    owner_ = owner;
    id_ = id;
  }
  void SetTimes(int delayMs, int intervalMs) {
    delay_ = delayMs;
    interval_ = intervalMs;
  }
  bool IsRepeating() const { return repeating_; }
  int GetRepeatCount() const { return repeats_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void OnTick();
  void Finish();
  qv::CMsgWnd* owner_ = nullptr;
  UINT id_ = 0;
  QTimer timer_;
  int delay_ = 400;
  int interval_ = 80;
  bool repeating_ = false;
  int repeats_ = 0;
};
