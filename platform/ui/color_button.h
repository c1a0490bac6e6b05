// A colour button: a swatch with a drop-down of colours, "Automatic" (the
// colour -1) and "Other" (the colour dialog, through the dialog hook).
#pragma once

#include <QColor>
#include <QToolButton>

#include <vector>

#include "platform/win/wintypes.h"

class QMenu;

namespace qv {

constexpr COLORREF kColorAutomatic = static_cast<COLORREF>(-1);

class CColorButton : public QToolButton {
  Q_OBJECT
 public:
  explicit CColorButton(QWidget* parent = nullptr);

  // kColorAutomatic for the automatic colour.
  COLORREF GetColor() const { return color_; }
  void SetColor(COLORREF color);  // silent
  void EnableAutomaticButton(const QString& textKey, COLORREF automatic, bool enable = true);
  void EnableOtherButton(const QString& textKey, bool enable = true);
  COLORREF GetAutomaticColor() const { return automatic_; }
  // The colour drawn: the automatic one while automatic.
  QColor GetShownColor() const;

  // The user's choices, as the menu makes them.
  void ChooseAutomatic();
  void ChooseColor(COLORREF color);
  // Runs the colour dialog; false when cancelled.
  bool ChooseOther();
  QMenu* GetColorMenu() const { return menu_; }
  // Colours offered before the standard ones, and the swatches to a row.
  void SetFirstColors(const std::vector<COLORREF>& colors, int columns);

  static QColor ToQColor(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
  static COLORREF FromQColor(const QColor& c) {
    return static_cast<COLORREF>(c.red() | (c.green() << 8) | (c.blue() << 16));
  }

 signals:
  void colorChosen(unsigned int color);  // a COLORREF

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void RebuildMenu();
  QMenu* menu_;
  COLORREF color_ = 0;
  COLORREF automatic_ = 0;
  QString autoKey_, otherKey_;
  bool autoOn_ = false;
  bool otherOn_ = false;
  std::vector<COLORREF> first_;
  int columns_ = 8;
};

}  // namespace qv
