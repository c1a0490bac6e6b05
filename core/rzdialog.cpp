/*
 * Provides a frameless dialog whose own title bar moves, minimises, maximises and closes it.
 * QTitleBar draws itself, handles the mouse and reports its buttons by signals; RZDialog connects
 * these in initTitleBar and changes the window. The bar also keeps the geometry that the dialog
 * saves on maximising and reads back on restoring. Sizes, fill colour and button sheet are read
 * from gQtSkin in the bar's constructor, so the skin has to be set up before a dialog is made.
 */
#include "core/rzdialog.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>

#include "core/nrcore.h"
#include "platform/ui/dialog.h"

namespace {
// One roll position for every title bar of the process.
int gRollIndex = 0;
}  // namespace

QTitleBar::QTitleBar(QWidget* parent) : QWidget(parent) {
  m_colorFill = gQtSkin.m_colorSkin;
  m_pIcon = new QLabel;
  m_pTitle = new QLabel;
  m_pButtonMin = new QPushButton;
  m_pButtonRestore = new QPushButton;
  m_pButtonMax = new QPushButton;
  m_pButtonClose = new QPushButton;
  for (QPushButton* b : {m_pButtonMin, m_pButtonRestore, m_pButtonMax, m_pButtonClose})
    b->setFixedSize(gQtSkin.m_nTitleButtonWidth, gQtSkin.m_nTitleButtonHeight);
  // The title button sheets select by object name, such as "#ButtonMin", so a renamed button would
  // lose its picture.
  m_pTitle->setObjectName("TitleContent");
  m_pButtonMin->setObjectName("ButtonMin");
  m_pButtonRestore->setObjectName("ButtonRestore");
  m_pButtonMax->setObjectName("ButtonMax");
  m_pButtonClose->setObjectName("ButtonClose");
  // The labels and buttons were made without a parent; the layout hands them to the bar, which
  // then deletes them.
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(m_pIcon);
  layout->addSpacing(gQtSkin.m_nTitleIconSpacing / 2);
  layout->addWidget(m_pTitle);
  layout->addWidget(m_pButtonMin);
  layout->addWidget(m_pButtonRestore);
  layout->addWidget(m_pButtonMax);
  layout->addWidget(m_pButtonClose);
  layout->setContentsMargins(5, 0, 0, 0);
  layout->setSpacing(0);
  // The title takes all the spare width and so pushes the buttons to the right edge.
  m_pTitle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(gQtSkin.m_nTitleHeight);
  setWindowFlags(Qt::FramelessWindowHint);
  connect(m_pButtonMin, &QPushButton::clicked, this, &QTitleBar::onButtonMinClicked);
  connect(m_pButtonRestore, &QPushButton::clicked, this, &QTitleBar::onButtonRestoreClicked);
  connect(m_pButtonMax, &QPushButton::clicked, this, &QTitleBar::onButtonMaxClicked);
  connect(m_pButtonClose, &QPushButton::clicked, this, &QTitleBar::onButtonCloseClicked);
  LoadCSS();
}

QTitleBar::~QTitleBar() = default;

// Appends to the sheet already set on the bar, so each further call would add the button rules
// once more.
void QTitleBar::LoadCSS() { setStyleSheet(styleSheet() + gQtSkin.m_strTitleButtonSheet); }

void QTitleBar::setText(const QString& text) {
  // The full text is kept apart from the label, because a rolling title shows only the tail of it.
  m_strTitle = text;
  m_pTitle->setText(text);
}

bool QTitleBar::setIcon(const QString& name) {
  QString path = name.startsWith(':') ? name : ":/res/Icon/" + name;
  QPixmap pm;
  // On a failed load the icon shown so far stays.
  if (!pm.load(path)) return false;
  int s = gQtSkin.m_nTitleIconSpacing;
  m_pIcon->setPixmap(pm.scaled(s, s, Qt::IgnoreAspectRatio, Qt::FastTransformation));
  return true;
}

void QTitleBar::setButtonType(ButtonType type) {
  m_buttonType = type;
  switch (type) {
    case MIN_BUTTON:
      m_pButtonRestore->setVisible(false);
      m_pButtonMax->setVisible(false);
      break;
    case MIN_MAX_BUTTON:
      m_pButtonRestore->setVisible(false);
      break;
    case ONLY_CLOSE_BUTTON:
      m_pButtonMin->setVisible(false);
      m_pButtonRestore->setVisible(false);
      m_pButtonMax->setVisible(false);
      break;
  }
}

void QTitleBar::setBackgroundColor(int r, int g, int b) {
  m_colorFill = QColor(r, g, b, 255);
  update();
}

void QTitleBar::setTitleRoll() {
  // The unique connection lets this be called again: the timer just restarts, where a second
  // connection would roll two characters per tick.
  connect(&m_rollTimer, &QTimer::timeout, this, &QTitleBar::onRollTitle, Qt::UniqueConnection);
  m_rollTimer.start(200);
}

void QTitleBar::setTitleWidth(int width) { setFixedWidth(width); }

void QTitleBar::saveRestoreInfo(const QPoint& pos, const QSize& size) {
  m_restorePos = pos;
  m_restoreSize = size;
}

void QTitleBar::getRestoreInfo(QPoint& pos, QSize& size) const {
  pos = m_restorePos;
  size = m_restoreSize;
}

void QTitleBar::onButtonMinClicked() { emit signalButtonMinClicked(); }

void QTitleBar::onButtonRestoreClicked() {
  m_pButtonRestore->setVisible(false);
  m_pButtonMax->setVisible(true);
  emit signalButtonRestoreClicked();
}

// The buttons double as the state: a hidden maximise button tells the mouse handlers that the
// window is maximised.
void QTitleBar::onButtonMaxClicked() {
  m_pButtonMax->setVisible(false);
  m_pButtonRestore->setVisible(true);
  emit signalButtonMaxClicked();
}

void QTitleBar::onButtonCloseClicked() { emit signalButtonCloseClicked(); }

void QTitleBar::onRollTitle() {
  // An index equal to the length is still allowed and shows an empty title for one tick: "ABC"
  // runs through "ABC", "BC", "C", "" and starts again.
  if (gRollIndex > m_strTitle.length()) gRollIndex = 0;
  m_pTitle->setText(m_strTitle.mid(gRollIndex));
  ++gRollIndex;
}

// Also adjusts the width to the parent's, but only when the two differ; the bar sits in no layout
// that would do it.
void QTitleBar::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  path.addRoundedRect(QRectF(0, 0, width(), height()), 3.0, 3.0);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.fillPath(path, QBrush(m_colorFill));
  // The bar follows the dialog's width.
  if (parentWidget() && parentWidget()->width() != width()) setFixedWidth(parentWidget()->width());
  QWidget::paintEvent(event);
}

void QTitleBar::mousePressEvent(QMouseEvent* event) {
  // A maximised window of the min/max type cannot be dragged. isVisibleTo() asks for the button's
  // own state, whether or not the bar itself is on screen.
  if (m_buttonType != MIN_MAX_BUTTON || m_pButtonMax->isVisibleTo(this)) {
    m_bDragging = true;
    m_dragPoint = event->globalPos();
  }
  QWidget::mousePressEvent(event);
}

void QTitleBar::mouseMoveEvent(QMouseEvent* event) {
  if (m_bDragging && parentWidget()) {
    QWidget* w = parentWidget();
    w->move(w->pos() + event->globalPos() - m_dragPoint);
    // Moving the reference point along makes each event add only the new distance: going from x =
    // 100 to 110 and then 115 moves the window by 10 and then 5.
    m_dragPoint = event->globalPos();
  }
  QWidget::mouseMoveEvent(event);
}

void QTitleBar::mouseReleaseEvent(QMouseEvent* event) {
  m_bDragging = false;
  QWidget::mouseReleaseEvent(event);
}

void QTitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
  if (m_buttonType == MIN_MAX_BUTTON) {
    if (m_pButtonMax->isVisibleTo(this))
      onButtonMaxClicked();
    else
      onButtonRestoreClicked();
  }
  QWidget::mouseDoubleClickEvent(event);
}

// ---- RZDialog

RZDialog::RZDialog(QWidget* parent) : QDialog(parent) {
  // No frame of the window manager: the title bar is ours.
  setWindowFlags(Qt::FramelessWindowHint);
  initTitleBar();
  // The disabled-button look is the dialog's own, never the application's sheet.
  setStyleSheet("QPushButton:!enabled{background-color: rgb(150, 150, 150);}");
}

RZDialog::~RZDialog() = default;

void RZDialog::initTitleBar() {
  m_pTitleBar = new QTitleBar(this);
  m_pTitleBar->move(0, 0);
  m_pTitleBar->setButtonType(QTitleBar::MIN_BUTTON);
  connect(m_pTitleBar, &QTitleBar::signalButtonMinClicked, this, &RZDialog::onButtonMinClicked);
  connect(m_pTitleBar, &QTitleBar::signalButtonRestoreClicked, this, &RZDialog::onButtonRestoreClicked);
  connect(m_pTitleBar, &QTitleBar::signalButtonMaxClicked, this, &RZDialog::onButtonMaxClicked);
  connect(m_pTitleBar, &QTitleBar::signalButtonCloseClicked, this, &RZDialog::onButtonCloseClicked);
}

int RZDialog::DoModal(QWidget* owner) {
  // The owner must outlive the run, as it is used again after the dialog returns.
  m_pOwner = owner;
  // Through the dialog hook, so that tests can answer the run.
  if (!owner) return qv::RunModal(this);
  owner->setEnabled(false);
  int result = qv::RunModal(this);
  // Enabled before it is activated, since a disabled window takes no input. Activation works on
  // top-level windows, hence owner->window() for an owner that is a child widget.
  owner->setEnabled(true);
  if (QApplication::activeWindow() != this) {
    owner->window()->activateWindow();
    owner->window()->raise();
  }
  return result;
}

// The close button ends up here, so a subclass can override this to ask or refuse. Closing a
// running QDialog rejects it, and the run returns 0.
void RZDialog::OnClose() { close(); }

bool RZDialog::setIcon(const QString& name) { return m_pTitleBar && m_pTitleBar->setIcon(name); }

void RZDialog::onButtonMinClicked() {
  // Qt::Tool is made of several bits, some shared with ordinary windows and dialogs, so the masked
  // value must equal all of it. A tool window is hidden instead of minimised.
  if ((windowFlags() & Qt::Tool) == Qt::Tool)
    hide();
  else
    showMinimized();
}

void RZDialog::onButtonRestoreClicked() {
  QPoint pos;
  QSize size;
  // Relies on onButtonMaxClicked having saved the geometry before.
  m_pTitleBar->getRestoreInfo(pos, size);
  setGeometry(QRect(pos, size));
}

void RZDialog::onButtonMaxClicked() {
  // Must come before setGeometry, which overwrites the values saved here.
  m_pTitleBar->saveRestoreInfo(pos(), QSize(width(), height()));
  QRect r = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect();
  // Grows the window by 3 pixels on each side so that its edges lie outside the area: (0, 0, 1920,
  // 1040) becomes (-3, -3, 1926, 1046).
  setGeometry(r.x() - 3, r.y() - 3, r.width() + 6, r.height() + 6);
}

void RZDialog::onButtonCloseClicked() { OnClose(); }
