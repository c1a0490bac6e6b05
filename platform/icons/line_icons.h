// The suite's line icons: one vocabulary of named pictures drawn with
// QPainter on a 24-unit grid, in one style (round-capped strokes in a neutral
// ink, a few accent colours, light "paper" fills). The build draws toolbar
// strips from it (qv_add_icon_resources, cmake/QvIcons.cmake) and the window
// kit draws its own small pictures (message boxes, close and step buttons)
// from it at run time.
//
// A name may carry a badge after a "+": "folder+add" is the folder with a
// small plus in its lower right corner. Badges: add, remove, ok, cancel, edit,
// up, down, info, warning, settings, search, star, lock, magic, reset.
#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QStringList>

class QPainter;

namespace qv {

struct LineIconStyle {
  QColor ink{56, 62, 70};         // strokes
  QColor paper{255, 255, 255};    // fills of sheets, screens and bodies
  QColor blue{26, 96, 190};
  QColor green{38, 150, 82};
  QColor red{214, 62, 52};
  QColor amber{222, 156, 28};
  QColor purple{128, 84, 200};
  QColor teal{22, 150, 160};
  double stroke = 1.7;            // in grid units (1/24 of the icon)
  // The style of a light skin's bars; Dark() that of a dark one.
  static LineIconStyle Light() { return {}; }
  static LineIconStyle Dark();
};

// True when name (with or without a badge) is in the vocabulary.
bool HasLineIcon(const QString& name);
// What a name draws once its alias is resolved ("save-as" -> "save+edit");
// empty for an unknown name.
QString LineIconTarget(const QString& name);
// Every base name and every badge name, sorted.
QStringList LineIconNames();
QStringList LineIconBadges();
// Draws name into box (any size; the grid is scaled to its smaller side and
// centred). False, with nothing drawn, for an unknown name.
bool DrawLineIcon(QPainter& painter, const QString& name, const QRectF& box,
                  const LineIconStyle& style = LineIconStyle::Light());
// A transparent picture of size pixels with name drawn in it; null for an
// unknown name. The picture carries the text key "QvLineIcon" so the kit
// knows it may recolour its neutral ink for the skin.
QImage RenderLineIcon(const QString& name, const QSize& size,
                      const LineIconStyle& style = LineIconStyle::Light());

// Looks of a button picture: normal, hot (under the mouse), pressed, disabled.
enum class IconState { Normal, Hot, Pressed, Disabled };
QImage RenderLineIconState(const QString& name, const QSize& size, IconState state,
                           const LineIconStyle& style = LineIconStyle::Light());

// The neutral colours of a line-icon picture turned for a dark background:
// dark ink becomes light and light fills dark; accent colours stay.
QImage ToDarkInk(const QImage& picture);
// The disabled look of any picture: grey, at reduced opacity.
QImage ToDisabled(const QImage& picture);
// True when the picture came from RenderLineIcon (its text key survives PNG).
bool IsLineIconPicture(const QImage& picture);

}  // namespace qv
