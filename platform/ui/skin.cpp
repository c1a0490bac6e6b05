/*
 * Derives the kit's colours from a palette and an accent, then installs them as application
 * palette, style and style sheet. The state is shared by the whole process: SetUiSkin and
 * SetUiAccentColor run Compute and then Refresh, which restyles the registered windows and signals
 * the change. Compute has to come first, because the palette and the sheet are read from its
 * result. The getters for derived colours compute on first use, so they also work before a skin is
 * set.
 */
#include "platform/ui/skin.h"

#include <QApplication>
#include <QPointer>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/ui/kit_style.h"

namespace qv {

namespace {

// While havePalette is false, the application's own palette is the source. computed tells the
// getters that colors and appPalette are filled.
struct SkinState {
  int skin = 0;
  bool havePalette = false;
  QPalette palette;     // as the core gave it
  QPalette appPalette;  // what the kit installs
  GlobalColors colors;
  // A QPointer turns null when its widget is destroyed, so windows need not sign off; Refresh
  // drops the null entries.
  std::vector<QPointer<QWidget>> windows;
  bool computed = false;
};

SkinState& State() {
  static SkinState s;
  return s;
}

// Relative luminance, from 0 for black to 1 for white. The channels are made linear first, because
// equal steps in a stored channel are not equal steps in light.
double Luminance(const QColor& c) {
  auto lin = [](int v) {
    const double x = v / 255.0;
    return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
}

// For text on an accent tile. The blue accent (40, 160, 255) has a grey value of 133 and gets
// white; the pink one (230, 80, 150) has 142 and gets black.
QColor Contrast(const QColor& c) { return qGray(c.rgb()) < 140 ? QColor(Qt::white) : QColor(Qt::black); }

// The preferred text colour when it reads on bg, else black or white.
QColor ReadableOn(const QColor& bg, const QColor& preferred) {
  if (ContrastRatio(preferred, bg) >= 4.5) return preferred;
  // One of the two reaches 4.5 on any background: their ratios multiply to 21, so the larger is at
  // least about 4.58.
  return ContrastRatio(Qt::black, bg) >= ContrastRatio(Qt::white, bg) ? QColor(Qt::black) : QColor(Qt::white);
}

// A selection stands out from the lists and the menus it is drawn on, and its text reads.
bool GoodSelection(const QColor& sel, const QColor& list, const QColor& face, const QColor& text) {
  // Against a white list, a ratio of 1.45 means that the selection's luminance is at most about
  // 0.67.
  return ContrastRatio(sel, list) >= 1.45 && ContrastRatio(sel, face) >= 1.45 &&
         ContrastRatio(ReadableOn(sel, text), sel) >= 4.5;
}

// The accent blended into the list background until a selected row stands
// out and its text reads; past the accent towards black or white if need be.
QColor DeriveSelection(const QColor& list, const QColor& face, const QColor& text, const QColor& accent, bool dark) {
  // The first blend that passes wins, so the selection stays as close to the list colour as the
  // tests allow. Counting in whole percent makes the last step exactly the accent.
  for (int k = 30; k <= 100; k += 5) {
    QColor c = MixColors(list, accent, k / 100.0);
    if (GoodSelection(c, list, face, text)) return c;
  }
  const QColor far = dark ? QColor(Qt::white) : QColor(Qt::black);
  for (int k = 10; k <= 90; k += 10) {
    QColor c = MixColors(accent, far, k / 100.0);
    if (GoodSelection(c, list, face, text)) return c;
  }
  // Fixed greys or blues for when none of the 24 blends passes.
  return dark ? QColor(112, 112, 112) : QColor(150, 170, 200);
}

// Between the bar and the selection, far enough from both to be told apart.
QColor DeriveHover(const QColor& bar, const QColor& sel) {
  QColor c = MixColors(bar, sel, 0.45);
  // Stops at 80 percent even if the bar is still close, so that the hover colour does not become
  // the selection colour.
  for (int k = 50; k <= 80 && ContrastRatio(c, bar) < 1.12; k += 5) c = MixColors(bar, sel, k / 100.0);
  return c;
}

// The accent, pushed away from the bar colour until it can be seen on it.
QColor DeriveMark(const QColor& accent, const QColor& bar, bool dark) {
  const QColor far = dark ? QColor(Qt::white) : QColor(Qt::black);
  QColor c = accent;
  // An accent with a ratio of 2.2 or more is used unchanged. At k = 100 the mark is plain white or
  // black.
  for (int k = 10; ContrastRatio(c, bar) < 2.2 && k <= 100; k += 10) c = MixColors(accent, far, k / 100.0);
  return c;
}

// Fills colors and appPalette from the source palette. The order matters: bDark needs the face
// colour, the mark and the selection need bDark, and the highlight text and hover need the
// selection. accentOverride is not kept as a setting, so a later call without it returns to the
// skin's accent.
void Compute(SkinState& s, const QColor* accentOverride) {
  const QPalette p = s.havePalette ? s.palette : QApplication::palette();
  GlobalColors& g = s.colors;
  g.clrAccent = accentOverride ? *accentOverride : SkinAccentColor(s.skin);
  g.clrBtnFace = p.color(QPalette::Window);
  g.clrBtnText = p.color(QPalette::WindowText);
  g.clrBarFace = p.color(QPalette::Button);
  g.clrBarBorder = p.color(QPalette::Mid);
  g.clrCaptionText = p.color(QPalette::WindowText);
  g.clrTileBk = g.clrAccent;
  g.clrTileText = Contrast(g.clrAccent);
  g.clrTileHover = g.clrAccent.lighter(115);
  g.clrHeaderBk = p.color(QPalette::Button).darker(108);
  g.clrHeaderText = p.color(QPalette::ButtonText);
  g.clrMenuLogoLeft = g.clrAccent;
  g.clrMenuLogoRight = g.clrAccent.darker(150);
  g.clrListBk = p.color(QPalette::Base);
  // For a neutral grey the limit falls between 117, which counts as dark, and 118, which does not.
  g.bDark = Luminance(g.clrBtnFace) < 0.18;
  g.clrAccentMark = DeriveMark(g.clrAccent, g.clrBarFace, g.bDark);
  const QColor text = p.color(QPalette::Text);
  // The white skin selects in its own darkened light blue; the others in
  // their accent. The palette's Highlight of the skins is too close to the
  // background to mark a selection.
  const QColor white = ColorMakeDarker(QColor(187, 216, 255), 0.3);
  // The palette comes from the caller, so even the white skin's fixed blue is tested against it
  // before use.
  g.clrHighlight = s.skin == 0 && GoodSelection(white, g.clrListBk, g.clrBtnFace, text)
                       ? white
                       : DeriveSelection(g.clrListBk, g.clrBtnFace, text, g.clrAccent, g.bDark);
  g.clrHighlightText = ReadableOn(g.clrHighlight, text);
  g.clrHover = DeriveHover(g.clrBarFace, g.clrHighlight);
  g.clrDisabledText = MixColors(g.clrBtnText, g.clrBtnFace, 0.55);

  // The application palette: the skin's colours, a disabled group and the selection.
  QPalette app = p;
  // Both groups get the same colours, so a selection looks the same after its window loses the
  // focus.
  for (QPalette::ColorGroup cg : {QPalette::Active, QPalette::Inactive}) {
    app.setColor(cg, QPalette::Highlight, g.clrHighlight);
    app.setColor(cg, QPalette::HighlightedText, g.clrHighlightText);
    app.setColor(cg, QPalette::PlaceholderText, MixColors(p.color(QPalette::Text), p.color(QPalette::Base), 0.5));
    app.setColor(cg, QPalette::Link, g.clrAccentMark);
  }
  // Disabled colours are blends towards their own background, so they fade on dark and light skins
  // alike.
  const QPalette::ColorGroup off = QPalette::Disabled;
  app.setColor(off, QPalette::WindowText, g.clrDisabledText);
  app.setColor(off, QPalette::Text, MixColors(p.color(QPalette::Text), p.color(QPalette::Base), 0.55));
  app.setColor(off, QPalette::ButtonText, MixColors(p.color(QPalette::ButtonText), p.color(QPalette::Button), 0.55));
  app.setColor(off, QPalette::Base, MixColors(p.color(QPalette::Base), p.color(QPalette::Window), 0.5));
  app.setColor(off, QPalette::Highlight, MixColors(g.clrHighlight, p.color(QPalette::Window), 0.5));
  app.setColor(off, QPalette::HighlightedText, g.clrDisabledText);
  app.setColor(off, QPalette::PlaceholderText, g.clrDisabledText);
  s.appPalette = app;
  s.computed = true;
}

void InstallStyleAndPalette(SkinState& s) {
  // Without a widget application there is no style or palette to set.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  // The kit's style draws what the palette and the sheet cannot (close
  // buttons, message-box icons) over the style the core chose.
  if (!dynamic_cast<CKitStyle*>(QApplication::style())) {
    // setStyle takes ownership and replaces the current style, so a new instance of the same name
    // is wrapped. The test above keeps the wrapper from being wrapped again at the next skin
    // change.
    if (QStyle* base = QStyleFactory::create(QApplication::style()->objectName())) QApplication::setStyle(new CKitStyle(base));
  }
  QApplication::setPalette(s.appPalette);
}

// The palette, the style and the sheets are in place before the signal goes out, so listeners that
// repaint find the new colours.
void Refresh(SkinState& s) {
  InstallStyleAndPalette(s);
  const QString sheet = GenerateSkinStyleSheet();
  std::vector<QPointer<QWidget>> live;
  for (auto& w : s.windows) {
    if (!w) continue;
    w->setStyleSheet(sheet);
    live.push_back(w);
  }
  s.windows.swap(live);
  emit GetSkinNotifier()->skinChanged(s.skin);
}

// Gives #rrggbb; alpha is dropped.
QString Css(const QColor& c) { return c.name(QColor::HexRgb); }

}  // namespace

// A number outside the table, such as -1 or kSkinCount, becomes skin 1.
int NormalizeSkin(int skin) { return skin >= 0 && skin < kSkinCount ? skin : 1; }

QColor SkinAccentColor(int skin) {
  static const QColor kAccents[kSkinCount] = {
      QColor(128, 128, 128),  // White
      QColor(80, 80, 80),     // Black
      QColor(230, 80, 150),   // Pink
      QColor(180, 150, 80),   // Yellow
      QColor(72, 147, 92),    // Green
      QColor(40, 160, 255),   // Blue
      QColor(100, 80, 180),   // Purple
  };
  // The skin number is the row of the table, so the order of the rows must not change.
  return kAccents[NormalizeSkin(skin)];
}

// ratio is the share taken away: 0 keeps the colour and 1 gives black. At 0.3 a channel of 187
// becomes 130.9, rounded to 131.
QColor ColorMakeDarker(const QColor& c, double ratio) {
  if (ratio < 0) ratio = 0;
  if (ratio > 1) ratio = 1;
  auto scale = [ratio](int v) { return qBound(0, qRound(v * (1.0 - ratio)), 255); };
  return QColor(scale(c.red()), scale(c.green()), scale(c.blue()));
}

// The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
// give 1, black and white 1.05 / 0.05 = 21.
double ContrastRatio(const QColor& a, const QColor& b) {
  double la = Luminance(a), lb = Luminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

// t = 0 gives a and t = 1 gives b. Black to white at 0.45 is 114.75, rounded to 115 in each
// channel.
QColor MixColors(const QColor& a, const QColor& b, double t) {
  t = qBound(0.0, t, 1.0);
  auto m = [t](int x, int y) { return qBound(0, qRound(x + (y - x) * t), 255); };
  return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()));
}

void SetUiSkin(int skin, const QPalette& palette) {
  SkinState& s = State();
  s.skin = NormalizeSkin(skin);
  // Kept as given, apart from the derived palette, so that SetUiAccentColor blends from these
  // colours and not from earlier blends.
  s.palette = palette;
  s.havePalette = true;
  Compute(s, nullptr);
  Refresh(s);
}

int GetUiSkin() { return State().skin; }

QPalette GetUiPalette() {
  const SkinState& s = State();
  return s.havePalette ? s.palette : QApplication::palette();
}

QPalette GetUiAppPalette() {
  SkinState& s = State();
  if (!s.computed) Compute(s, nullptr);
  return s.appPalette;
}

// Changes the accent while skin and palette stay. It lasts until the next SetUiSkin, which
// computes with the skin's own accent.
void SetUiAccentColor(const QColor& accent) {
  if (!accent.isValid()) return;
  SkinState& s = State();
  Compute(s, &accent);
  Refresh(s);
}

// The reference leads into the shared state, so its colours change in place with the skin; copy
// what has to stay.
const GlobalColors& GetGlobalColors() {
  SkinState& s = State();
  if (!s.computed) Compute(s, nullptr);
  return s.colors;
}

bool IsDarkSkin() { return GetGlobalColors().bDark; }

QString GenerateSkinStyleSheet() {
  const GlobalColors& g = GetGlobalColors();
  const QColor line = MixColors(g.clrBarFace, g.clrBarBorder, 0.55);
  const QColor tabBack = MixColors(g.clrBtnFace, g.clrBarFace, 0.5);
  const QColor tabText = MixColors(g.clrBtnText, g.clrBtnFace, 0.22);
  // Each @name used in the sheet needs an entry here, or it stays in the text and the rule does
  // not parse.
  std::vector<std::pair<QString, QColor>> colors = {
      {"@face", g.clrBtnFace},          {"@text", g.clrBtnText},        {"@bar", g.clrBarFace},
      {"@border", g.clrBarBorder},      {"@line", line},                {"@sel", g.clrHighlight},
      {"@seltext", g.clrHighlightText}, {"@hover", g.clrHover},         {"@off", g.clrDisabledText},
      {"@head", g.clrHeaderBk},         {"@headtext", g.clrHeaderText}, {"@mark", g.clrAccentMark},
      {"@list", g.clrListBk},           {"@tabback", tabBack},          {"@tabtext", tabText},
  };
  QString sheet = QStringLiteral(
      "QMainWindow { background: @face; }\n"
      "QMainWindow::separator { background: @line; width: 1px; height: 1px; }\n"
      "QToolBar { background: @bar; border: none; spacing: 2px; padding: 2px 3px; }\n"
      "QToolBar::separator { background: @line; width: 1px; height: 1px; margin: 4px 4px; }\n"
      "QToolBar QToolButton { color: @text; border: 1px solid transparent; border-radius: 3px; padding: 3px; }\n"
      "QToolBar QToolButton:hover { background: @hover; }\n"
      "QToolBar QToolButton:pressed, QToolBar QToolButton:checked { background: @sel; color: @seltext; "
      "border-color: @mark; }\n"
      "QToolBar QToolButton:disabled { color: @off; }\n"
      "QToolBar QToolButton[popupMode=\"1\"] { padding-right: 14px; }\n"
      "QToolBar QToolButton::menu-button { border: none; width: 12px; }\n"
      "QToolBar QToolButton#qt_toolbar_ext_button { padding: 0px; }\n"
      "QMenuBar { background: @bar; color: @text; padding: 1px 2px; }\n"
      "QMenuBar::item { background: transparent; padding: 4px 9px; border-radius: 3px; }\n"
      "QMenuBar::item:selected { background: @hover; }\n"
      "QMenuBar::item:pressed { background: @sel; color: @seltext; }\n"
      "QMenuBar::item:disabled { color: @off; }\n"
      "QMenu { background: @face; color: @text; border: 1px solid @border; padding: 3px 0px; }\n"
      "QMenu::item { padding: 5px 26px 5px 30px; border: none; }\n"
      "QMenu::item:selected { background: @sel; color: @seltext; }\n"
      "QMenu::item:disabled { color: @off; background: transparent; }\n"
      "QMenu::separator { height: 1px; background: @line; margin: 4px 8px; }\n"
      "QMenu::icon { padding-left: 6px; }\n"
      "QStatusBar { background: @bar; color: @text; border-top: 1px solid @line; }\n"
      "QStatusBar::item { border: none; }\n"
      "QStatusBar QToolButton { color: @text; border: 1px solid transparent; border-radius: 3px; "
      "padding: 2px 6px; }\n"
      "QStatusBar QToolButton:hover { background: @hover; }\n"
      "QStatusBar QToolButton:checked { background: @sel; color: @seltext; border-color: @mark; }\n"
      "QStatusBar QToolButton:disabled { color: @off; }\n"
      "QStatusBar QToolButton#ZoomStep { padding: 0px; }\n"
      "QStatusBar QCheckBox { color: @text; spacing: 5px; padding: 0px 6px; }\n"
      "QStatusBar QCheckBox:disabled { color: @off; }\n"
      "QDockWidget { color: @headtext; }\n"
      "QDockWidget::title { background: @head; padding: 5px 8px; text-align: left; }\n"
      "QTabBar::tab { background: @tabback; color: @tabtext; border: 1px solid @line; padding: 5px 14px; "
      "min-width: 40px; }\n"
      "QTabBar::tab:top { border-bottom: none; margin-right: 2px; border-top-left-radius: 3px; "
      "border-top-right-radius: 3px; border-top: 3px solid @tabback; }\n"
      "QTabBar::tab:bottom { border-top: none; margin-right: 2px; border-bottom-left-radius: 3px; "
      "border-bottom-right-radius: 3px; border-bottom: 3px solid @tabback; padding: 4px 8px; }\n"
      "QTabBar::tab:hover { background: @hover; color: @text; }\n"
      "QTabBar::tab:selected { background: @list; color: @text; }\n"
      "QTabBar::tab:top:selected { border-top: 3px solid @mark; }\n"
      "QTabBar::tab:bottom:selected { border-bottom: 3px solid @mark; }\n"
      "QTabBar::tab:disabled { color: @off; }\n"
      "QMdiArea { background: @list; }\n");
  // Longer tokens first, so "@sel" never eats the start of "@seltext".
  std::sort(colors.begin(), colors.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  // The inserted colours contain no "@", so a later token cannot match inside an earlier
  // replacement.
  for (const auto& [token, color] : colors) sheet.replace(token, Css(color));
  return sheet;
}

// Styles the window now and registers it for later skin changes. A second call for the same window
// only sets the sheet again, so it is listed once.
void ApplySkinStyleSheet(QWidget* window) {
  if (!window) return;
  SkinState& s = State();
  bool known = false;
  for (auto& w : s.windows) known = known || w == window;
  if (!known) s.windows.emplace_back(window);
  window->setStyleSheet(GenerateSkinStyleSheet());
}

SkinNotifier* GetSkinNotifier() {
  static SkinNotifier* notifier = new SkinNotifier;  // lives as long as the process
  return notifier;
}

}  // namespace qv
