// Notices that close by themselves: a small card with an icon and a text, a
// border in the skin's accent and a soft shadow, gone after the time its
// kind gives.
#pragma once

#include <QIcon>
#include <QPoint>
#include <QWidget>

#include "platform/win/wintypes.h"

class QLabel;
class QTimer;

class CPopupNotifyWnd : public QWidget {
 public:
  CPopupNotifyWnd(const QString& text, int nKind, const QIcon& icon);
  ~CPopupNotifyWnd() override;

  int GetKind() const { return kind_; }
  int GetLifetimeMs() const { return lifetime_; }
  QString GetText() const;
  // The card inside the shadow, in the window's coordinates.
  QRect GetCardRect() const;
  static constexpr int kShadow = 8;

 protected:
  void mousePressEvent(QMouseEvent*) override { close(); }
  void showEvent(QShowEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  bool translucent_ = false;
  QPixmap behind_;
  QLabel* text_;
  int kind_;
  int lifetime_;
};

// How long a notice of kind nKind stays: kind n stays n seconds (1 to 10);
// other kinds stay 2 seconds.
int PopupLifetimeMs(int nKind);

// Shows text at pos (screen coordinates; null: the bottom right of the
// screen's work area). The window deletes itself when it closes.
CPopupNotifyWnd* PopupNotifyWnd(LPCWSTR text, int nKind, const QIcon& icon = QIcon(), const QPoint* pos = nullptr);
CPopupNotifyWnd* PopupNotifyWnd(const QString& text, int nKind, const QIcon& icon = QIcon(),
                                 const QPoint* pos = nullptr);
// Closes every notice still shown; the count is of notices on screen.
void CloseAllPopupWnd();
int GetPopupWndCount();
