// RZDialog: the frameless dialog base of the core with its own title bar
// (QTitleBar), run modally over an owner window that is disabled meanwhile.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QSize>
#include <QTimer>

class QLabel;
class QPushButton;

class QTitleBar : public QWidget {
  Q_OBJECT
 public:
  enum ButtonType { MIN_BUTTON = 0, MIN_MAX_BUTTON = 1, ONLY_CLOSE_BUTTON = 2 };

  explicit QTitleBar(QWidget* parent = nullptr);
  ~QTitleBar() override;

  void setText(const QString& text);
  QString text() const { return m_strTitle; }
  // A name starting with ":" is a resource path, else a file under ":/res/Icon/".
  bool setIcon(const QString& name);
  void setButtonType(ButtonType type);
  ButtonType buttonType() const { return m_buttonType; }
  void setBackgroundColor(int r, int g, int b);
  QColor backgroundColor() const { return m_colorFill; }
  void setTitleRoll();
  void setTitleWidth(int width);
  void saveRestoreInfo(const QPoint& pos, const QSize& size);
  void getRestoreInfo(QPoint& pos, QSize& size) const;
  QLabel* iconLabel() const { return m_pIcon; }
  QLabel* titleLabel() const { return m_pTitle; }

 signals:
  void signalButtonMinClicked();
  void signalButtonRestoreClicked();
  void signalButtonMaxClicked();
  void signalButtonCloseClicked();

 private slots:
  void onButtonMinClicked();
  void onButtonRestoreClicked();
  void onButtonMaxClicked();
  void onButtonCloseClicked();
  void onRollTitle();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void LoadCSS();

  QLabel* m_pIcon = nullptr;
  QLabel* m_pTitle = nullptr;
  QPushButton* m_pButtonMin = nullptr;
  QPushButton* m_pButtonRestore = nullptr;
  QPushButton* m_pButtonMax = nullptr;
  QPushButton* m_pButtonClose = nullptr;
  QColor m_colorFill;
  QPoint m_restorePos{0, 0};
  QSize m_restoreSize;
  bool m_bDragging = false;
  QPoint m_dragPoint{0, 0};
  QTimer m_rollTimer;
  QString m_strTitle;
  ButtonType m_buttonType = MIN_MAX_BUTTON;
};

class RZDialog : public QDialog {
  Q_OBJECT
 public:
  explicit RZDialog(QWidget* parent = nullptr);
  ~RZDialog() override;

  // Runs exec(); an owner is disabled meanwhile, then enabled and activated
  // unless the dialog is still the active window. Returns the exec() result.
  int DoModal(QWidget* owner);
  virtual void OnClose();
  virtual bool setIcon(const QString& name);
  QTitleBar* titleBar() const { return m_pTitleBar; }

 public slots:
  void onButtonMinClicked();
  void onButtonRestoreClicked();
  void onButtonMaxClicked();
  void onButtonCloseClicked();

 protected:
  void initTitleBar();

  QTitleBar* m_pTitleBar = nullptr;
  QWidget* m_pOwner = nullptr;
};
