/*
 * Converts canvas sizes between units, keeps the two sides in proportion, and builds, wires and
 * fills the group of controls that edits them. The conversions reduce a resolution to pixels per
 * inch or per centimetre first, then scale the length. A dialog calls BuildCanvasSizeGroup before
 * the other two group functions, because they work on the controls it returns. The arithmetic
 * holds no state: reference size and ratio belong to the caller.
 */
#include "kxuilib/controls/canvas_size.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include "foundation/sysfunc.h"
#include "kxuilib/base/qv_dialog.h"
#include "kxuilib/controls/num_edit.h"
#include "platform/ui/ui_text.h"

namespace {

// The position of an entry is also its index in the preset box, so reordering changes what a
// chosen index means. Sizes are in the entry's own unit: pixels for unit 0, inches for unit 2.
const ST_CanvasSizePreset kPresets[kCanvasSizePresetCount] = {
    {"Clipboard", true, 800, 600, 0, 72},
    {"800 × 600", false, 800, 600, 0, 72},
    {"1280 × 720", false, 1280, 720, 0, 72},
    {"1600 × 900", false, 1600, 900, 0, 72},
    {"1920 × 1080", false, 1920, 1080, 0, 72},
    {"1920 × 1200", false, 1920, 1200, 0, 72},
    {"1920 × 1440", false, 1920, 1440, 0, 72},
    {"2048 × 1152", false, 2048, 1152, 0, 72},
    {"3840 × 2160", false, 3840, 2160, 0, 72},
    {"A4,Landscape", true, 11.69f, 8.27f, 2, 200},
    {"A4,Portrait", true, 8.27f, 11.69f, 2, 200},
    {"B5,Landscape", true, 10.12f, 7.17f, 2, 200},
    {"B5,Portrait", true, 7.17f, 10.12f, 2, 200},
    {"Photo,Landscape,2 × 3", true, 3, 2, 2, 300},
    {"Photo,Landscape,4 × 6", true, 6, 4, 2, 300},
    {"Photo,Landscape,5 × 7", true, 7, 5, 2, 300},
    {"Photo,Landscape,8 × 10", true, 10, 8, 2, 300},
    {"Photo,Portrait,2 × 3", true, 2, 3, 2, 300},
    {"Photo,Portrait,4 × 6", true, 4, 6, 2, 300},
    {"Photo,Portrait,5 × 7", true, 5, 7, 2, 300},
    {"Photo,Portrait,8 × 10", true, 8, 10, 2, 300},
    {"CD,Cover,Foreground", true, 4.72f, 4.72f, 2, 200},
    {"CD,Cover,Background", true, 5.43f, 4.65f, 2, 200},
    {"DVD,NTSC,720 × 480", true, 720, 480, 0, 72},
    {"DVD,PAL/SECAM,720 × 576", true, 720, 576, 0, 72},
};

}  // namespace

const ST_CanvasSizePreset* GetCanvasSizePresets() { return kPresets; }

QString CanvasSizePresetText(int i) {
  if (i < 0 || i >= kCanvasSizePresetCount) return QString();
  // The names contain ×, which is outside ASCII, so they are decoded as UTF-8 before they serve as
  // translation keys.
  const QString text = QString::fromUtf8(kPresets[i].text);
  return kPresets[i].translated ? qv::UiTr(text) : text;
}

double CanvasPixelsPerInch(double resolution, int resUnit) {
  return resUnit == CANVAS_RES_PER_CM ? resolution * kCanvasCmPerInch : resolution;
}

double CanvasPixelsPerCm(double resolution, int resUnit) {
  return resUnit == CANVAS_RES_PER_CM ? resolution : resolution / kCanvasCmPerInch;
}

double ConvertCanvasLength(double v, int from, int to, double resolution, int resUnit) {
  if (from == to) return v;
  const double ppi = CanvasPixelsPerInch(resolution, resUnit);
  const double ppc = CanvasPixelsPerCm(resolution, resUnit);
  if (to == CANVAS_UNIT_PIXELS) return from == CANVAS_UNIT_CM ? v * ppc : v * ppi;
  if (to == CANVAS_UNIT_CM) return from == CANVAS_UNIT_PIXELS ? v / ppc : v * kCanvasCmPerInch;
  // Equal units returned at the top, so for inches the source can only be pixels or cm.
  return from == CANVAS_UNIT_PIXELS ? v / ppi : v / kCanvasCmPerInch;
}

double ConvertCanvasResolution(double resolution, int resUnit, int to) {
  if (to == resUnit) return resolution;
  return to == CANVAS_RES_PER_CM ? resolution / kCanvasCmPerInch : resolution * kCanvasCmPerInch;
}

QSize CanvasSizeToPixels(double width, double height, int unit, double resolution, int resUnit) {
  const double ppi = CanvasPixelsPerInch(resolution, resUnit);
  const double f = unit == CANVAS_UNIT_INCHES ? ppi : unit == CANVAS_UNIT_CM ? ppi / kCanvasCmPerInch : 1.0;
  // The int casts cut the fraction off. The A4 width 11.69 held as a float is slightly below that
  // value, so at 200 per inch it gives 2337, not 2338.
  return QSize(int(width * f), int(height * f));
}

void TakeCanvasRatio(double width, double height, float& refWidth, float& refHeight, float& ratio) {
  refWidth = float(width);
  refHeight = float(height);
  // The quotient is taken from the stored floats, so it agrees with the reference sides the caller
  // keeps.
  ratio = refHeight != 0.f ? refWidth / refHeight : 1.f;
}

void ApplyCanvasSizeEdit(bool widthEdited, bool keepRatio, float ratio, int unit, double& width, double& height) {
  const int16_t places = unit == CANVAS_UNIT_PIXELS ? 0 : 2;
  // At ratio 1.5 a typed width of 1000 pixels gives height 667, and 10 cm gives 6.67. The ratio is
  // tested here because this branch divides by it.
  if (keepRatio && widthEdited && ratio > 0) height = RoundDecimal(width / ratio, places);
  if (keepRatio && !widthEdited) width = RoundDecimal(ratio * height, places);
  // These limits come after the ratio step and act on each side alone: a typed width of 0 leads to
  // height 0, and both end as 1 whatever the ratio.
  if (width <= 0) width = 1;
  if (height <= 0) height = 1;
}

// Controls are created as children of the dialog, and adding them to the grid moves them under the
// group box. The combo boxes stay empty until FillCanvasSizeBoxes runs.
ST_CanvasSizeControls BuildCanvasSizeGroup(CQVDialog* d, int maxPixels) {
  ST_CanvasSizeControls c;
  auto label = [d](UINT id, const char16_t* key) {
    auto* l = d->AddControl(id, new QLabel(d));
    d->SetCtrlTextKey(l, QString::fromUtf16(key));
    return l;
  };
  auto numEdit = [d](UINT editId, UINT spinId, double hi, int decimals, CQVNumSpinCtrl** spin) {
    auto* e = d->AddControl(editId, new CQVNumEdit(d));
    e->setFixedWidth(96);
    *spin = d->AddControl(spinId, new CQVNumSpinCtrl(d));
    (*spin)->SetBuddy(e);
    (*spin)->SetRangeAndDelta(0, hi, 1, decimals);
    return e;
  };
  c.group = d->AddControl(1128, new QGroupBox(d));
  d->SetCtrlTextKey(c.group, QStringLiteral("Size"));
  c.grid = new QGridLayout(c.group);
  c.grid->addWidget(label(1118, u"Width"), 0, 0);
  c.width = numEdit(1057, 1452, maxPixels, 0, &c.widthSpin);
  c.grid->addWidget(c.width, 0, 1);
  c.unit = d->AddControl(1428, new QComboBox(d));
  // Spans rows 0 and 1, since one unit serves both width and height.
  c.grid->addWidget(c.unit, 0, 2, 2, 1, Qt::AlignVCenter);
  c.grid->addWidget(label(1119, u"Height"), 1, 0);
  c.height = numEdit(1069, 1453, maxPixels, 0, &c.heightSpin);
  c.grid->addWidget(c.height, 1, 1);
  c.grid->addWidget(label(1526, u"Resolution"), 2, 0);
  c.resolution = numEdit(1525, 1454, 6000, 2, &c.resolutionSpin);
  c.grid->addWidget(c.resolution, 2, 1);
  c.resUnit = d->AddControl(1429, new QComboBox(d));
  c.grid->addWidget(c.resUnit, 2, 2);
  c.keep = d->AddControl(1443, new QCheckBox(d));
  d->SetCtrlTextKey(c.keep, QStringLiteral("Keep Ratio"));
  c.grid->addWidget(c.keep, 3, 0, 1, 2);
  c.grid->addWidget(label(1532, u"Default size"), 4, 0);
  c.preset = d->AddControl(1436, new QComboBox(d));
  c.grid->addWidget(c.preset, 4, 1, 1, 2);
  return c;
}

// The handlers are copied into the connections, so h may go away afterwards, but whatever they
// capture must last as long as the connections. The edits, spins and check box call theirs without
// testing it, so those must not be empty functions. With d as context, the connections end with
// the dialog.
void ConnectCanvasSizeGroup(CQVDialog* d, const ST_CanvasSizeControls& c, const ST_CanvasSizeHandlers& h) {
  auto edited = [d](CQVNumEdit* e, const std::function<void()>& fn) {
    QObject::connect(e, &CQVNumEdit::valueEdited, d, [e, fn] {
      if (!e->IsWindowTextEmpty()) fn();
    });
  };
  edited(c.width, h.width);
  edited(c.height, h.height);
  edited(c.resolution, h.resolution);
  QObject::connect(c.widthSpin, &CQVNumSpinCtrl::valueStepped, d, [fn = h.width] { fn(); });
  QObject::connect(c.heightSpin, &CQVNumSpinCtrl::valueStepped, d, [fn = h.height] { fn(); });
  QObject::connect(c.resolutionSpin, &CQVNumSpinCtrl::valueStepped, d, [fn = h.resolution] { fn(); });
  // activated reports choices by the user and not setCurrentIndex, so a handler may set these
  // boxes without starting another handler. clicked on the check box is likewise silent for
  // setChecked.
  QObject::connect(c.unit, QOverload<int>::of(&QComboBox::activated), d, h.unit);
  QObject::connect(c.resUnit, QOverload<int>::of(&QComboBox::activated), d, h.resUnit);
  QObject::connect(c.preset, QOverload<int>::of(&QComboBox::activated), d, h.preset);
  QObject::connect(c.keep, &QCheckBox::clicked, d, [fn = h.keepRatio] { fn(); });
}

// Items are appended, so a second call would list everything twice.
void FillCanvasSizeBoxes(const ST_CanvasSizeControls& c) {
  for (int i = 0; i < kCanvasSizePresetCount; ++i) c.preset->addItem(CanvasSizePresetText(i));
  // This does not run the preset handler; the caller has to put the size of entry 1 into the edits
  // itself.
  c.preset->setCurrentIndex(1);
  // The order must follow the CANVAS_UNIT_ and CANVAS_RES_ values, because the box index is used
  // as the unit.
  c.unit->addItems({qv::UiTr(u"pixels"), qv::UiTr(u"cm"), qv::UiTr(u"inches")});
  c.resUnit->addItems({qv::UiTr(u"pixels/inch"), qv::UiTr(u"pixels/cm")});
}
