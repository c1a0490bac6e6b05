// Skins of the kit. The core applies a skin (Fusion and a palette) and hands
// its number and palette here; the kit then recomputes the colours it draws
// with, regenerates the style sheet of each of its top-level windows and
// tells custom-painted controls to repaint.
#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>

class QWidget;

namespace qv {

constexpr int kSkinCount = 7;  // White, Black, Pink, Yellow, Green, Blue, Purple

// What the control library's global colours were to the suite's windows.
struct GlobalColors {
  QColor clrBtnFace;       // window face
  QColor clrBtnText;       // text on the face
  QColor clrBarFace;       // toolbars, status bar, menu bar
  QColor clrBarBorder;     // bar and popup borders
  QColor clrCaptionText;   // the caption bar's title
  QColor clrTileBk;        // tiles of the start page and lists
  QColor clrTileText;
  QColor clrTileHover;
  QColor clrHeaderBk;      // pane captions and list headers
  QColor clrHeaderText;
  QColor clrMenuLogoLeft;  // the menu logo's gradient
  QColor clrMenuLogoRight;
  QColor clrAccent;
  QColor clrHighlight;     // selected items
  QColor clrListBk;        // list and view background
};

// A skin number outside 0…6 is taken as skin 1.
int NormalizeSkin(int skin);
QColor SkinAccentColor(int skin);
// Each channel scaled by (1 − ratio), rounded.
QColor ColorMakeDarker(const QColor& c, double ratio);

// Called by the core whenever it applies a skin.
void SetUiSkin(int skin, const QPalette& palette);
int GetUiSkin();
QPalette GetUiPalette();
// Overrides the accent of the skin in force (until the next skin).
void SetUiAccentColor(const QColor& accent);
const GlobalColors& GetGlobalColors();

QString GenerateSkinStyleSheet();
// Sets the kit's sheet on a top-level window and keeps it current with the skin.
void ApplySkinStyleSheet(QWidget* window);

class SkinNotifier : public QObject {
  Q_OBJECT
 signals:
  void skinChanged(int skin);
};
SkinNotifier* GetSkinNotifier();

}  // namespace qv
