// One description per effect: the caption, value labels, ranges and start
// values a dialog builds its controls from, and the call it makes. The
// effect dialogs, the benchmark and the contract test read this table; the
// batch processor's command of the same operation is named in each row.
#pragma once

#include "kximage/kximage.h"

enum EFFECT_FAMILY : int {
  EFFECT_ONE_OPTION = 0,  // one number: slider, edit box, spin button
  EFFECT_TWO_OPTION = 1,  // two numbers
  EFFECT_NO_OPTION = 2,   // values chosen by the opener, nothing to tune
  EFFECT_OWN_DIALOG = 3,  // a dialog with controls of its own
};

// How a value's upper bound follows the source picture.
enum EFFECT_RANGE_RULE : int {
  EFFECT_RANGE_FIXED = 0,
  EFFECT_RANGE_HALF_SHORT_SIDE = 1,  // half the smaller of width and height
  EFFECT_RANGE_SHORT_SIDE = 2,       // the smaller of width and height
};

struct ST_EffectValue {
  const WCHAR* label;  // English; translated when shown
  int nMin;
  int nMax;
  int nStart;  // the value the editor's menu opens with
  EFFECT_RANGE_RULE rule = EFFECT_RANGE_FIXED;
};

// The arguments of one run, copied into the preview worker. Values are
// taken as given: only the call clamps what the library cannot take.
struct ST_EffectArgs {
  long v[6] = {0, 0, 0, 0, 0, 0};  // the row's values in order
  double d[2] = {0.0, 0.0};        // decimals (skin smoothing)
  RGBQUAD colour{0, 0, 0, 0};
  POINT centre{0, 0};  // rows counted from the bottom
  BYTE levels[256] = {};
};

struct ST_EffectDescription {
  EFFECT_FAMILY family;
  int nType;                 // the type (index) within the family
  const char* name;          // the operation, unique in the table
  const char* batchCommand;  // QVBatchX64's command for it, or null
  const WCHAR* caption;      // English dialog title; null for no-option rows
  int nValues;
  ST_EffectValue values[3];
  // Applies the effect in place; false when the picture is invalid or the
  // run was escaped.
  bool (*run)(CKXImage& pic, const ST_EffectArgs& args);
  // The effect run on a reduced copy looks like the full-size result
  // reduced, once the values flagged in nPixelValues (bit i: value i is a
  // length in pixels) are scaled with the copy.
  bool bReducedPreview = false;
  unsigned nPixelValues = 0;

  // args with every value at its start.
  ST_EffectArgs StartArgs() const;
  // The range of value i for a w x h source picture (min raised to max when
  // the picture is too small for the rule).
  void Range(int i, long w, long h, int& lo, int& hi) const;
};

// Every row, families in order, types ascending within a family.
const ST_EffectDescription* GetEffectDescriptions(int* count);
// The row of a type in a family, or null.
const ST_EffectDescription* FindEffectDescription(EFFECT_FAMILY family, int type);
// The row of an operation name, or null.
const ST_EffectDescription* FindEffectDescription(const char* name);

// Percent to an alpha byte in integers: 100 gives 255, 50 gives 127, 1 gives 2.
inline BYTE EffectPercentToAlpha(long percent) {
  if (percent <= 0) return 0;
  if (percent >= 100) return 255;
  return BYTE(percent * 255 / 100);
}
