// Skins of the kit. The core applies a skin (Fusion and a palette) and hands
// its number and palette here; the kit keeps every colour the skin fixes,
// derives the states it leaves out (disabled text, a readable selection, the
// hover and the accent's mark), installs the application palette and the
// kit's style with them, regenerates the style sheet of each of its
// top-level windows and tells custom-painted controls to repaint.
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
  QColor clrAccent;        // the skin's accent as the skin gives it
  QColor clrAccentMark;    // the accent made to stand out on the bars (tabs, checked items)
  QColor clrHighlight;     // selected items: rows, menu items, pages
  QColor clrHighlightText; // text on clrHighlight (at least 4.5:1)
  QColor clrHover;         // items under the mouse, between the face and the selection
  QColor clrDisabledText;  // text of disabled items on the face
  QColor clrListBk;        // list and view background
  bool bDark = false;      // light text on a dark face
};

// A skin number outside 0…6 is taken as skin 1.
int NormalizeSkin(int skin);
QColor SkinAccentColor(int skin);
// Each channel scaled by (1 − ratio), rounded.
QColor ColorMakeDarker(const QColor& c, double ratio);
// The contrast ratio of two colours (1 to 21) as readability guides count it.
double ContrastRatio(const QColor& a, const QColor& b);
// a moved towards b by t (0…1), channel by channel.
QColor MixColors(const QColor& a, const QColor& b, double t);

// Called by the core whenever it applies a skin.
void SetUiSkin(int skin, const QPalette& palette);
int GetUiSkin();
// The palette the core handed over, as it gave it.
QPalette GetUiPalette();
// The application palette the kit made of it: the same colours with the
// disabled group and the selection derived.
QPalette GetUiAppPalette();
// Overrides the accent of the skin in force (until the next skin).
void SetUiAccentColor(const QColor& accent);
const GlobalColors& GetGlobalColors();
bool IsDarkSkin();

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
