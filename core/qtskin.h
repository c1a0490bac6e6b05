// The Qt side of the seven colour skins: Fusion style, the skin's palette, and
// the colour, button sheet and sizes the core's title bars read.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class CQtSkin {
 public:
  CQtSkin() = default;
  CQtSkin(const CQtSkin&) = default;
  CQtSkin(CQtSkin&&) = default;
  CQtSkin& operator=(const CQtSkin&) = default;
  CQtSkin& operator=(CQtSkin&&) = default;
  ~CQtSkin() = default;

  // Skins 0 to 6; any other number gets the palette of skin 1 and the light sheet.
  void ChangeSkin(int skin);
  const QColor& GetColor(QPalette::ColorRole role) const { return m_palette.color(role); }
  // ":/res/Skin/<name>.css" up to its first zero byte; false (out unchanged) when missing.
  static bool LoadStyleSheet(const QString& name, QString& out);

  QPalette m_palette;
  QString m_strTitleButtonSheet;
  QColor m_colorSkin;
  int m_nTitleHeight = 30;
  int m_nTitleButtonWidth = 30;
  int m_nTitleButtonHeight = 30;
  int m_nTitleIconSpacing = 24;
};
