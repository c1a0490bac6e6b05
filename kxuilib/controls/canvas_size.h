// What the suite's canvas-size dialogs share: the 25 size presets, the unit
// conversions between pixels, centimetres and inches at a resolution in
// pixels per inch or per centimetre, and the keep-ratio reference.
#pragma once

#include <QSize>
#include <QString>

#include <functional>

class CQVDialog;
class CQVNumEdit;
class CQVNumSpinCtrl;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;

constexpr double kCanvasCmPerInch = 2.539999918;  // as the preset sizes were made

// Size units (0 pixels, 1 cm, 2 inches) and resolution units (0 px/inch, 1 px/cm).
enum : int { CANVAS_UNIT_PIXELS = 0, CANVAS_UNIT_CM = 1, CANVAS_UNIT_INCHES = 2 };
enum : int { CANVAS_RES_PER_INCH = 0, CANVAS_RES_PER_CM = 1 };

struct ST_CanvasSizePreset {
  const char* text;
  bool translated;  // the screen sizes are shown as they stand
  float w, h;       // single precision, as the sizes were always held
  int unit;
  int resolution;   // pixels per inch
};

// Entry 0 is "Clipboard" (its size comes from the clipboard), 1 "800 × 600".
const ST_CanvasSizePreset* GetCanvasSizePresets();
constexpr int kCanvasSizePresetCount = 25;
// The text a preset box shows for entry i.
QString CanvasSizePresetText(int i);

// Pixels per inch and per centimetre of a resolution.
double CanvasPixelsPerInch(double resolution, int resUnit);
double CanvasPixelsPerCm(double resolution, int resUnit);
// A length from unit `from` to unit `to` at that resolution.
double ConvertCanvasLength(double value, int from, int to, double resolution, int resUnit);
// A resolution given in resUnit, in the other unit `to`.
double ConvertCanvasResolution(double resolution, int resUnit, int to);
// The size in whole pixels (truncated), as the tools make their canvas.
QSize CanvasSizeToPixels(double width, double height, int unit, double resolution, int resUnit);

// Keep ratio switched on: the size on screen becomes the reference, so the
// ratio kept from now on is the one shown. ratio = refWidth / refHeight (1 for a
// zero height).
void TakeCanvasRatio(double width, double height, float& refWidth, float& refHeight, float& ratio);

// After the width (widthEdited) or the height was typed: with keep ratio on
// the other side follows at ratio (width / height), rounded to 2 decimals in
// cm or inches, else whole pixels; a side of 0 or less becomes 1.
void ApplyCanvasSizeEdit(bool widthEdited, bool keepRatio, float ratio, int unit, double& width, double& height);

// The "Size" group both dialogs show: width 1057 / spin 1452, height 1069 /
// 1453, the unit box 1428 beside them, resolution 1525 / 1454 with its unit
// box 1429, keep ratio 1443 (row 3, column 2 left free) and the presets 1436
// (row 4), labels 1118, 1119, 1526, 1532; the spins bound to their edits.
struct ST_CanvasSizeControls {
  QGroupBox* group = nullptr;
  QGridLayout* grid = nullptr;
  CQVNumEdit *width = nullptr, *height = nullptr, *resolution = nullptr;
  CQVNumSpinCtrl *widthSpin = nullptr, *heightSpin = nullptr, *resolutionSpin = nullptr;
  QComboBox *unit = nullptr, *resUnit = nullptr, *preset = nullptr;
  QCheckBox* keep = nullptr;
};
ST_CanvasSizeControls BuildCanvasSizeGroup(CQVDialog* dlg, int maxPixels);

// What the group's controls run: an edit emptied by the user runs nothing.
struct ST_CanvasSizeHandlers {
  std::function<void()> width, height, resolution, keepRatio;
  std::function<void(int)> unit, resUnit, preset;
};
void ConnectCanvasSizeGroup(CQVDialog* dlg, const ST_CanvasSizeControls& c, const ST_CanvasSizeHandlers& h);
// The translated unit names and the 25 presets (entry 1 shown).
void FillCanvasSizeBoxes(const ST_CanvasSizeControls& c);
