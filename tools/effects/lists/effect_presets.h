// Effect presets: the records of an effect list's presets file, and what a
// preset's command does to a thumbnail. No widgets here: the preview thread
// and the tests use these directly.
#pragma once

#include <vector>

#include "foundation/tstring.h"
#include "kximage/kximage.h"

struct ST_EffectPreset {
  int nCommand = 0;  // 1..53
  TStringW strName;  // shown translated
  int nRed = 0;      // "Red", "Brightness", "Colorspace"
  int nGreen = 0;
  int nBlue = 0;
  int nAlpha = 0;
  int nReserved = 0;  // "Reserved", "Saturation"
  float fBlend = 0.f;
};

// Commands of the presets files.
constexpr int EFFECT_PRESET_COMMAND_COUNT = 53;

// The presets of the file at path, in file order: each "Effect" under
// "Effects" adds one; a value an "Effect" lacks keeps the previous one's.
// A file that cannot be read or has no "Effects" gives none.
std::vector<ST_EffectPreset> LoadEffectPresetFile(const WCHAR* path);
std::vector<ST_EffectPreset> LoadEffectPresetText(const WCHAR* xml);

// The thumbnail operation of preset's command on pic in place; commands
// without one (and unknown ones) leave pic as it is. False when nothing ran.
bool ApplyEffectPresetPreview(CKXImage& pic, const ST_EffectPreset& preset);
