/*
 * Places a window by the rectangle of its frame, turning it into the client rectangle that
 * setGeometry takes. PlaceOuterGeometry hangs a placer on the window, which applies the rectangle
 * at once and again on move, resize, show and state events. The placer deletes itself once it has
 * seen the frame or has given way to another change.
 */
#include "platform/ui/outer_geometry.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace qv {

namespace {

class COuterPlacer : public QObject {
 public:
  COuterPlacer(QWidget* window, const QRect& outer) : QObject(window), window_(window), outer_(outer) {
    window->installEventFilter(this);
    Apply();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == window_) {
      switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::WindowStateChange:
          Apply();
          break;
        default:
          break;
      }
    }
    return false;
  }

 private:
  void Apply() {
    if (done_ || !window_) return;
    const QRect frame = window_->frameGeometry(), client = window_->geometry();
    const QSize chrome = frame.size() - client.size();
    if ((window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) ||
        (chrome.isEmpty() && placed_.isValid() && client.size() != placed_)) {
      Finish();
      return;
    }
    // Until the window manager has framed the window, its frame is its client.
    const bool framed = window_->isVisible() && !chrome.isEmpty();
    // With outer 800 × 600 at (0, 0), a chrome of 16 × 39 and the client starting at (8, 31), this
    // asks for 784 × 561 at (8, 31).
    const QRect want(outer_.topLeft() + (client.topLeft() - frame.topLeft()),
                     QSize(std::max(1, outer_.width() - chrome.width()), std::max(1, outer_.height() - chrome.height())));
    // Stored before setGeometry, because the resize event that follows comes back through
    // eventFilter and is compared with it.
    placed_ = want.size();
    if (framed) Finish();
    if (want != client) window_->setGeometry(want);
  }
  void Finish() {
    done_ = true;
    if (window_) window_->removeEventFilter(this);
    deleteLater();
  }

  QPointer<QWidget> window_;
  QRect outer_;
  QSize placed_;
  bool done_ = false;
};

}  // namespace

void PlaceOuterGeometry(QWidget* window, const QRect& outer) {
  if (!window) return;
  // A later placement replaces an earlier one still waiting.
  for (QObject* c : window->children()) {
    if (auto* p = dynamic_cast<COuterPlacer*>(c)) {
      // deleteLater leaves the old placer alive until the event loop runs, so its filter has to go
      // now.
      window->removeEventFilter(p);
      p->deleteLater();
    }
  }
  new COuterPlacer(window, outer);
}

}  // namespace qv
