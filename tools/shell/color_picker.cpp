/*
 * Draws a fixed-size button with two overlapping colour squares and lets clicks edit, reset or
 * swap the colours. OnClick matches the point against the fixed areas and goes through the setters
 * or SwapColors, which store the values, request a repaint and post the change to the main window.
 * CopyFrom and loading through Serialize repaint without posting, so code that depends on the new
 * colours must read them itself.
 */
#include "tools/shell/color_picker.h"

#include <QColorDialog>
#include <QDataStream>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "core/nrcore.h"
#include "platform/ui/dialog.h"
#include "platform/ui/toolbar_images.h"
#include "platform/ui/win_app.h"
#include "platform/ui/wnd.h"

QColor ColorFromColorRef(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

COLORREF ColorRefFromColor(const QColor& c) {
  return static_cast<COLORREF>(c.red()) | (static_cast<COLORREF>(c.green()) << 8) |
         (static_cast<COLORREF>(c.blue()) << 16);
}

CShopToolbarColorPicker::CShopToolbarColorPicker(QWidget* parent) : QWidget(parent) {
  setObjectName(QString::number(ID_TOOL_COLOR));
  setFixedSize(47, 47);
  // The members already start with these values, so both setters return early and building a
  // button posts nothing.
  SetForeColor(0x000000);
  SetBackColor(0xFFFFFF);
}

void CShopToolbarColorPicker::Post(WPARAM which, COLORREF color) {
  if (qv::CWnd* main = qv::AfxGetMainWnd()) main->PostMessage(WM_COLOR_CHANGED, which, static_cast<LPARAM>(color));
}

void CShopToolbarColorPicker::SetForeColor(COLORREF color) {
  if (color == m_clrFore) return;
  m_clrFore = color;
  update();
  Post(0, color);
}

void CShopToolbarColorPicker::SetBackColor(COLORREF color) {
  if (color == m_clrBack) return;
  m_clrBack = color;
  update();
  Post(1, color);
}

void CShopToolbarColorPicker::SwapColors() {
  // The members are exchanged directly, and both are in place before the first message is queued;
  // the setters would skip the messages for equal colours.
  std::swap(m_clrFore, m_clrBack);
  update();
  Post(0, m_clrFore);
  Post(1, m_clrBack);
}

void CShopToolbarColorPicker::ResetColors() {
  SetForeColor(0x000000);
  SetBackColor(0xFFFFFF);
}

bool CShopToolbarColorPicker::LoadStrip(UINT resId) {
  QPixmap pic(qv::ImageResourcePath(resId));
  // Assigns into the shared pixmap, so buttons sharing this strip get the picture too, though only
  // this one is repainted here. A missing picture leaves it null, and paintEvent then draws no
  // icons.
  m_strip.Get() = pic;
  update();
  return !pic.isNull();
}

void CShopToolbarColorPicker::CopyFrom(const CShopToolbarColorPicker& other) {
  m_clrFore = other.m_clrFore;
  m_clrBack = other.m_clrBack;
  m_strip = other.m_strip;  // the old strip is released, the other's shared
  update();
}

void CShopToolbarColorPicker::Serialize(QDataStream& stream, bool storing) {
  if (storing) {
    stream << quint32(m_clrFore) << quint32(m_clrBack);
  } else {
    quint32 fore = 0, back = 0;
    // Foreground first, as written above; another order would exchange the colours of stored data.
    stream >> fore >> back;
    m_clrFore = fore;
    m_clrBack = back;
    update();
  }
}

bool CShopToolbarColorPicker::ChooseColor(COLORREF& color) {
  QColorDialog dlg(ColorFromColorRef(color), this);
  dlg.setOption(QColorDialog::DontUseNativeDialog, true);
  dlg.setWindowTitle(QString::fromUtf16(gMultiLanguage.TranslateString(u"Color")));
  if (qv::RunModal(&dlg) != QDialog::Accepted) return false;
  color = ColorRefFromColor(dlg.selectedColor());
  return true;
}

void CShopToolbarColorPicker::OnClick(const QPoint& pt) {
  // The squares overlap from (16,15) to (30,30). Testing the foreground first matches paintEvent,
  // which draws it last: a click at (20,20) edits the colour seen there.
  if (ForeRect().contains(pt)) {
    COLORREF c = m_clrFore;
    if (ChooseColor(c)) SetForeColor(c);
  } else if (BackRect().contains(pt)) {
    COLORREF c = m_clrBack;
    if (ChooseColor(c)) SetBackColor(c);
  } else if (ResetRect().contains(pt)) {
    ResetColors();
  } else if (SwapRect().contains(pt)) {
    SwapColors();
  }
}

void CShopToolbarColorPicker::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) OnClick(e->pos());
}

void CShopToolbarColorPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (m_strip.IsLoaded()) {
    const QPixmap& strip = m_strip.Get();
    p.drawPixmap(ResetRect().topLeft(), strip, QRect(0, 0, 11, 11));
    p.drawPixmap(SwapRect().topLeft(), strip, QRect(11, 0, 11, 11));
  }
  // Low-colour displays take the system's colours for the frame.
  QScreen* s = screen();
  bool lowColor = s && s->depth() <= 8;
  QColor frame = lowColor ? palette().color(QPalette::Dark) : QColor(0xC0, 0xC0, 0xC0);
  QColor border = lowColor ? palette().color(QPalette::Highlight) : QColor(Qt::white);
  auto square = [&](const QRect& r, COLORREF c) {
    p.fillRect(r, frame);
    QRect in = r.adjusted(1, 1, -1, -1);
    p.fillRect(in, ColorFromColorRef(c));
    p.setPen(border);
    p.setBrush(Qt::NoBrush);
    // With a one-pixel pen drawRect covers one pixel more than the size it is given; the smaller
    // rectangle keeps the border on the outermost pixels of the colour.
    p.drawRect(in.adjusted(0, 0, -1, -1));
  };
  square(BackRect(), m_clrBack);
  square(ForeRect(), m_clrFore);
}

QWidget* CShopColorPickerTemplate::CreateWidget(qv::CToolBar* bar) const {
  auto* button = new CShopToolbarColorPicker(bar);
  button->CopyFrom(m_prototype);
  return button;
}
