/*
 * Shows short text notices as frameless windows that stay on top, take no focus and close
 * themselves after a time. PopupNotifyWnd builds a notice, sizes it, places it and adds it to one
 * shared list, which the stacking, the count and the closing of all notices read. The list holds
 * guarded pointers and does not own the windows: each deletes itself on close, so a returned
 * pointer must not be kept past that. The list has no lock, and like all widget code this belongs
 * on the GUI thread.
 */
#include "kxuilib/notices/popup_notify.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QX11Info>

#include <vector>

#include "platform/ui/skin.h"
#include "platform/ui/ui_text.h"

namespace {

std::vector<QPointer<CPopupNotifyWnd>>& Popups() {
  static std::vector<QPointer<CPopupNotifyWnd>> list;
  return list;
}

// A closed notice is hidden at once but deleted later, so the visibility test drops it before its
// pointer turns null.
void Prune() {
  auto& list = Popups();
  list.erase(std::remove_if(list.begin(), list.end(), [](const QPointer<CPopupNotifyWnd>& p) { return !p || !p->isVisible(); }),
             list.end());
}

}  // namespace

// Kinds 1 to 10 double as seconds, so 3 gives 3000 ms; others, such as 0 or 11, get 2000 ms.
int PopupLifetimeMs(int nKind) { return nKind >= 1 && nKind <= 10 ? nKind * 1000 : 2000; }

CPopupNotifyWnd::CPopupNotifyWnd(const QString& text, int nKind, const QIcon& icon)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      kind_(nKind),
      lifetime_(PopupLifetimeMs(nKind)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // With a compositor the shadow is see-through; without one it is laid over
  // a copy of what the screen showed there.
  translucent_ = QX11Info::isPlatformX11() && QX11Info::isCompositingManagerRunning();
  if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
  const qv::GlobalColors& c = qv::GetGlobalColors();
  setStyleSheet(QStringLiteral("QLabel{background:transparent;color:%1;}").arg(c.clrBtnText.name()));
  auto* row = new QHBoxLayout(this);
  // Measured from the card of GetCardRect, the content sits 14 pixels in, and 16 on the left,
  // where the accent strip is drawn.
  row->setContentsMargins(kShadow + 14, kShadow + 11, kShadow + 16, kShadow + 13);
  row->setSpacing(10);
  if (!icon.isNull()) {
    auto* pic = new QLabel(this);
    pic->setPixmap(icon.pixmap(32, 32));
    row->addWidget(pic);
  }
  text_ = new QLabel(text, this);
  // Plain text keeps any markup in the message from being interpreted.
  text_->setTextFormat(Qt::PlainText);
  row->addWidget(text_);
  // The time runs from construction, not from showing. With this as context, the timer is dropped
  // if the window is destroyed first.
  QTimer::singleShot(lifetime_, this, &QWidget::close);
}

CPopupNotifyWnd::~CPopupNotifyWnd() = default;

QRect CPopupNotifyWnd::GetCardRect() const { return rect().adjusted(kShadow - 2, kShadow - 3, -kShadow - 2, -kShadow + 1); }

// Qt delivers this event before the window appears, so the grab still shows what lies beneath. The
// window must already have its final position and size.
void CPopupNotifyWnd::showEvent(QShowEvent* e) {
  if (!translucent_) {
    QScreen* screen = QGuiApplication::screenAt(geometry().center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) behind_ = screen->grabWindow(0, x(), y(), width(), height());
  }
  QWidget::showEvent(e);
}

void CPopupNotifyWnd::paintEvent(QPaintEvent*) {
  const qv::GlobalColors& c = qv::GetGlobalColors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!translucent_) {
    if (!behind_.isNull())
      p.drawPixmap(rect(), behind_);
    else
      p.fillRect(rect(), c.clrBtnFace);
  }
  const QRectF card = GetCardRect();
  // A soft shadow: rings of falling opacity, a little lower than the card.
  for (int i = kShadow; i > 0; --i) {
    QPainterPath ring;
    ring.addRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), 4 + i, 4 + i);
    // Rings are filled whole from the largest inwards, so their opacity adds up towards the card.
    // Integer division gives alpha 8 at i = 5, 19 at i = 2 and 36 at i = 1.
    p.fillPath(ring, QColor(0, 0, 0, 34 / i + 2));
  }
  QPainterPath body;
  // The half-pixel inset centres the 1-pixel border on whole pixels, keeping its straight edges
  // sharp.
  body.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  p.fillPath(body, c.clrBtnFace);
  // The border in the skin's accent, so the notice stands out on any window.
  p.setPen(QPen(c.clrAccentMark, 1));
  p.drawPath(body);
  QRectF strip = card.adjusted(1, 1, 0, -1);
  strip.setWidth(3);
  p.fillRect(strip, c.clrAccentMark);
}

QString CPopupNotifyWnd::GetText() const { return text_->text(); }

CPopupNotifyWnd* PopupNotifyWnd(const QString& text, int nKind, const QIcon& icon, const QPoint* pos) {
  Prune();
  auto* wnd = new CPopupNotifyWnd(text, nKind, icon);
  // The size must be settled first, since the placement below subtracts the width and height.
  wnd->adjustSize();
  QPoint at;
  if (pos) {
    at = *pos;
  } else {
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    // Stacked upwards above the notices already shown.
    int above = 0;
    for (auto& p : Popups()) above += p->height() + 4;
    at = QPoint(work.right() - wnd->width() - 8, work.bottom() - wnd->height() - 8 - above);
  }
  wnd->move(at);
  wnd->show();
  Popups().push_back(wnd);
  return wnd;
}

CPopupNotifyWnd* PopupNotifyWnd(LPCWSTR text, int nKind, const QIcon& icon, const QPoint* pos) {
  return PopupNotifyWnd(qv::QStr(text), nKind, icon, pos);
}

void CloseAllPopupWnd() {
  // Works on a copy, so a change to the shared list while a notice closes cannot upset the loop.
  auto list = Popups();
  for (auto& p : list)
    if (p) p->close();
  Prune();
}

int GetPopupWndCount() {
  Prune();
  return static_cast<int>(Popups().size());
}
