#include "kxuilib/notices/popup_notify.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <vector>

#include "platform/ui/skin.h"
#include "platform/ui/ui_text.h"

namespace {

std::vector<QPointer<CPopupNotifyWnd>>& Popups() {
  static std::vector<QPointer<CPopupNotifyWnd>> list;
  return list;
}

void Prune() {
  auto& list = Popups();
  list.erase(std::remove_if(list.begin(), list.end(), [](const QPointer<CPopupNotifyWnd>& p) { return !p || !p->isVisible(); }),
             list.end());
}

}  // namespace

int PopupLifetimeMs(int nKind) { return nKind >= 1 && nKind <= 10 ? nKind * 1000 : 2000; }

CPopupNotifyWnd::CPopupNotifyWnd(const QString& text, int nKind, const QIcon& icon)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      kind_(nKind),
      lifetime_(PopupLifetimeMs(nKind)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  const qv::GlobalColors& c = qv::GetGlobalColors();
  setStyleSheet(QStringLiteral("QWidget{background:%1;color:%2;} CPopupNotifyWnd{border:1px solid %3;}")
                    .arg(c.clrBtnFace.name(), c.clrBtnText.name(), c.clrBarBorder.name()));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  if (!icon.isNull()) {
    auto* pic = new QLabel(this);
    pic->setPixmap(icon.pixmap(32, 32));
    row->addWidget(pic);
  }
  text_ = new QLabel(text, this);
  text_->setTextFormat(Qt::PlainText);
  row->addWidget(text_);
  QTimer::singleShot(lifetime_, this, &QWidget::close);
}

CPopupNotifyWnd::~CPopupNotifyWnd() = default;

QString CPopupNotifyWnd::GetText() const { return text_->text(); }

CPopupNotifyWnd* PopupNotifyWnd(const QString& text, int nKind, const QIcon& icon, const QPoint* pos) {
  Prune();
  auto* wnd = new CPopupNotifyWnd(text, nKind, icon);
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
  auto list = Popups();
  for (auto& p : list)
    if (p) p->close();
  Prune();
}

int GetPopupWndCount() {
  Prune();
  return static_cast<int>(Popups().size());
}
