/*
 * Turns a skin number into the application's look: RowOf supplies a small row of colours, and
 * ChangeSkin spreads it over a Qt palette and applies that with the Fusion style to the whole
 * application. The palette, skin colour and title button sheet stay in the object for later
 * readers, so they hold a skin's values only once ChangeSkin has run.
 */
#include "core/qtskin.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

#ifdef QV_HAVE_UI_KIT
#include "platform/ui/skin.h"
#endif

namespace {

struct SkinRow {
  QColor skin, base, text, toolTipBase, button, highlight;  // invalid highlight: skin lighter by 105
};

SkinRow RowOf(int skin) {
  switch (skin) {
    case 0:
      // White cannot get lighter, so lighter(105) would leave the highlight equal to the skin;
      // this row carries its own grey instead.
      return {QColor(255, 255, 255), QColor(240, 240, 240), Qt::black, Qt::white, QColor(250, 250, 250),
              QColor(230, 230, 230)};
    case 2:
      return {QColor(255, 200, 230), QColor(255, 210, 240), Qt::black, Qt::white, QColor(255, 200, 230), {}};
    case 3:
      return {QColor(242, 213, 154), QColor(255, 225, 175), Qt::black, Qt::white, QColor(250, 225, 170), {}};
    case 4:
      return {QColor(201, 241, 211), QColor(210, 244, 218), Qt::black, Qt::white, QColor(210, 244, 218), {}};
    case 5:
      return {QColor(150, 190, 230), QColor(187, 216, 255), Qt::black, Qt::white, QColor(187, 216, 255), {}};
    case 6:
      return {QColor(189, 170, 253), QColor(200, 185, 255), Qt::black, Qt::white, QColor(197, 180, 253), {}};
    default:  // 1, and every number outside 0 to 6
      return {QColor(45, 45, 48), QColor(53, 53, 53), Qt::white, Qt::black, QColor(53, 53, 53), {}};
  }
}

}  // namespace

bool CQtSkin::LoadStyleSheet(const QString& name, QString& out) {
  QFile f(":/res/Skin/" + name + ".css");
  if (!f.open(QIODevice::ReadOnly)) return false;
  QByteArray bytes = f.readAll();
  int zero = bytes.indexOf('\0');
  if (zero >= 0) bytes.truncate(zero);
  out = QString::fromLatin1(bytes);
  return true;
}

void CQtSkin::ChangeSkin(int skin) {
  LoadStyleSheet(skin == 1 ? "TitleButton" : "DarkTitleButton", m_strTitleButtonSheet);
  // The style goes in before the palette, since switching styles can reset the application
  // palette. QApplication takes ownership of the new style object.
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  SkinRow row = RowOf(skin);
  m_colorSkin = row.skin;
  QColor highlight = row.highlight.isValid() ? row.highlight : row.skin.lighter(105);
  QPalette p;
  p.setColor(QPalette::Window, row.base);
  p.setColor(QPalette::WindowText, row.text);
  p.setColor(QPalette::Base, row.base.lighter(110));
  // A factor below 100 darkens: for the base grey 53, lighter(110) above gives about 58 and
  // lighter(95) about 50, so alternate rows stand apart from plain ones.
  p.setColor(QPalette::AlternateBase, row.base.lighter(95));
  p.setColor(QPalette::ToolTipBase, row.toolTipBase);
  p.setColor(QPalette::ToolTipText, row.text);
  p.setColor(QPalette::Text, row.text);
  p.setColor(QPalette::Button, row.button);
  p.setColor(QPalette::ButtonText, row.text);
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::Highlight, highlight);
  p.setColor(QPalette::HighlightedText, Qt::black);
  p.setColor(QPalette::Mid, Qt::gray);
  p.setColor(QPalette::Light, Qt::lightGray);
  m_palette = p;
  QApplication::setPalette(m_palette);
#ifdef QV_HAVE_UI_KIT
  // The window kit recomputes the colours it draws from the same skin.
  qv::SetUiSkin(skin, m_palette);
#endif
}
