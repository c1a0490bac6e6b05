#include "platform/ui/skin.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace qv {

namespace {

struct SkinState {
  int skin = 0;
  bool havePalette = false;
  QPalette palette;
  GlobalColors colors;
  std::vector<QPointer<QWidget>> windows;
  bool computed = false;
};

SkinState& State() {
  static SkinState s;
  return s;
}

QColor Contrast(const QColor& c) { return qGray(c.rgb()) < 140 ? QColor(Qt::white) : QColor(Qt::black); }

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
  // The white skin selects in a darkened light blue, the others in the palette's colour.
  g.clrHighlight = s.skin == 0 ? ColorMakeDarker(QColor(187, 216, 255), 0.3) : p.color(QPalette::Highlight);
  g.clrListBk = p.color(QPalette::Base);
  s.computed = true;
}

void Refresh(SkinState& s) {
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

QString Css(const QColor& c) { return c.name(QColor::HexRgb); }

}  // namespace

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
  return kAccents[NormalizeSkin(skin)];
}

QColor ColorMakeDarker(const QColor& c, double ratio) {
  if (ratio < 0) ratio = 0;
  if (ratio > 1) ratio = 1;
  auto scale = [ratio](int v) { return qBound(0, qRound(v * (1.0 - ratio)), 255); };
  return QColor(scale(c.red()), scale(c.green()), scale(c.blue()));
}

void SetUiSkin(int skin, const QPalette& palette) {
  SkinState& s = State();
  s.skin = NormalizeSkin(skin);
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

void SetUiAccentColor(const QColor& accent) {
  if (!accent.isValid()) return;
  SkinState& s = State();
  Compute(s, &accent);
  Refresh(s);
}

const GlobalColors& GetGlobalColors() {
  SkinState& s = State();
  if (!s.computed) Compute(s, nullptr);
  return s.colors;
}

QString GenerateSkinStyleSheet() {
  const GlobalColors& g = GetGlobalColors();
  return QStringLiteral(
             "QMainWindow { background: %1; }\n"
             "QMainWindow::separator { background: %3; width: 3px; height: 3px; }\n"
             "QToolBar { background: %2; border: none; spacing: 2px; }\n"
             "QMenuBar { background: %2; color: %4; }\n"
             "QMenuBar::item:selected { background: %5; }\n"
             "QMenu { background: %1; color: %4; border: 1px solid %3; }\n"
             "QMenu::item:selected { background: %5; }\n"
             "QStatusBar { background: %2; color: %4; }\n"
             "QStatusBar QToolButton, QStatusBar QCheckBox { color: %4; }\n"
             "QDockWidget { color: %7; }\n"
             "QDockWidget::title { background: %6; padding: 3px; }\n"
             "QToolButton:checked { background: %5; border: 1px solid %8; }\n"
             "QTabBar::tab:selected { border-bottom: 2px solid %8; }\n"
             "QMdiArea { background: %9; }\n")
      .arg(Css(g.clrBtnFace), Css(g.clrBarFace), Css(g.clrBarBorder), Css(g.clrBtnText), Css(g.clrHighlight),
           Css(g.clrHeaderBk), Css(g.clrHeaderText), Css(g.clrAccent), Css(g.clrListBk));
}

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
