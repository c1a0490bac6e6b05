/*
 * Turns preset XML into records and runs a record's command on a picture in place. The two
 * loaders, one for a path and one for text, parse into a document and pass it to the same reader,
 * so the same XML gives the same records. A caller then hands the records one by one to the
 * preview function, which picks an image operation by command number. Its arguments come from the
 * record or from constants here, some of them scaled to the picture's size. No state is kept
 * between calls.
 */
#include "tools/effects/lists/effect_presets.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "kximage/effect_descriptions.h"
#include "platform/slimxml/slimxml.h"

namespace {

// Leading white space, an optional sign, digits up to the first other
// character; no digits give 0.
int ReadInt(const WCHAR* s) {
  while (*s == u' ' || *s == u'\t' || *s == u'\r' || *s == u'\n') ++s;
  bool neg = false;
  // Either sign is stepped over but only a minus sets neg; "+-5" gives 0, as the second sign is no
  // digit.
  if (*s == u'+' || *s == u'-') neg = *s++ == u'-';
  long long v = 0;
  // The limit is applied after each digit, so v never outgrows long long however long the number
  // is. neg adds 1 to the limit: "-2147483648" is kept exactly, while "99999999999" ends as
  // 2147483647.
  for (; *s >= u'0' && *s <= u'9'; ++s) v = std::min<long long>(v * 10 + (*s - u'0'), 0x7FFFFFFFLL + neg);
  return int(neg ? -v : v);
}

// strtod needs narrow text. A character beyond ASCII becomes '?', which ends the number there, and
// text that starts with no number gives 0.
float ReadFloat(const WCHAR* s) {
  std::string narrow;
  for (; *s; ++s) narrow += *s < 128 ? char(*s) : '?';
  return float(std::strtod(narrow.c_str(), nullptr));
}

std::vector<ST_EffectPreset> ReadPresets(const slim::XmlDocument& doc) {
  std::vector<ST_EffectPreset> out;
  const slim::XmlNode* effects = doc.findChild(u"Effects");
  if (!effects) return out;
  // Declared outside the loop on purpose: with Red 40 in the first "Effect" and no Red in the
  // second, both records get nRed 40. Inside the loop the second would get 0.
  ST_EffectPreset rec;
  // Null means the child is missing, and the tests below then leave the field as it was.
  auto text = [](const slim::XmlNode* e, const WCHAR* name) -> const WCHAR* {
    const slim::XmlNode* c = e->findChild(name);
    return c ? c->getString() : nullptr;
  };
  for (const slim::XmlNode* e = effects->findChild(u"Effect"); e; e = e->findNextSibling(u"Effect")) {
    const WCHAR* t;
    if ((t = text(e, u"Command"))) rec.nCommand = ReadInt(t);
    if ((t = text(e, u"Name"))) rec.strName = TStringW(t);
    // Three element names share one field and are tried in this order, so with Red 10 and
    // Brightness 30 in one "Effect" the field ends as 30.
    for (const WCHAR* n : {u"Red", u"Brightness", u"Colorspace"})
      if ((t = text(e, n))) rec.nRed = ReadInt(t);
    if ((t = text(e, u"Green"))) rec.nGreen = ReadInt(t);
    if ((t = text(e, u"Blue"))) rec.nBlue = ReadInt(t);
    if ((t = text(e, u"Alpha"))) rec.nAlpha = ReadInt(t);
    for (const WCHAR* n : {u"Reserved", u"Saturation"})
      if ((t = text(e, n))) rec.nReserved = ReadInt(t);
    if ((t = text(e, u"Blend"))) rec.fBlend = ReadFloat(t);
    out.push_back(rec);
  }
  return out;
}

// The weights add up to 16 here and to 7 in kSharpen, the same numbers their calls pass to Filter
// as third argument; change them together.
const long kSoften[9] = {1, 1, 1, 1, 8, 1, 1, 1, 1};
const long kSharpen[9] = {-1, -1, -1, -1, 15, -1, -1, -1, -1};
const long kEmboss[9] = {0, 0, -1, 0, 0, 0, 1, 0, 0};

}  // namespace

std::vector<ST_EffectPreset> LoadEffectPresetFile(const WCHAR* path) {
  slim::XmlDocument doc;
  if (!path || !doc.loadFromFile(path)) return {};
  return ReadPresets(doc);
}

std::vector<ST_EffectPreset> LoadEffectPresetText(const WCHAR* xml) {
  slim::XmlDocument doc;
  if (!xml || !doc.loadFromString(xml)) return {};
  return ReadPresets(doc);
}

bool ApplyEffectPresetPreview(CKXImage& pic, const ST_EffectPreset& p) {
  if (!pic.IsValid()) return false;
  const long w = long(pic.GetWidth()), h = long(pic.GetHeight()), m = std::min(w, h);
  const long p1 = p.nRed, p2 = p.nGreen, p3 = p.nBlue, p4 = p.nAlpha, p5 = p.nReserved;
  switch (p.nCommand) {
    case 1: return pic.ShiftRGB(p1, p2, p3);
    case 2: return pic.EffectGrayScale();
    case 3: return pic.Negative();
    case 4: return pic.EffectThreshold(p5);
    case 5: return pic.EffectPosterize(p5);
    case 6: return pic.EffectHalftoneM3();
    case 7: return pic.EffectSolarize(p5);
    // RGBQUAD starts with blue, hence p3 before p2 and p1. The casts keep the low byte only: 300
    // becomes 44.
    case 8: return pic.EffectColorTone(RGBQUAD{BYTE(p3), BYTE(p2), BYTE(p1), BYTE(p4)}, p5);
    case 9: return pic.Filter(kSoften, 3, 16, 0);
    case 10: return pic.Filter(kSharpen, 3, 7, 0);
    case 11: return pic.Noise(p5);
    case 12:
    case 36: return pic.EffectBrightnessContrast(p1, p5);
    case 13:
    case 37: return pic.EffectHueSaturation(p1, p5);
    case 14: return pic.EffectIllusion(3);
    case 15: return pic.EffectBlurMotion(20, 0);
    case 16: return pic.EffectBlurRadial(10, 0.0, 0.0);
    case 17: return pic.EffectBlurZoom(100, 0.0, 0.0);
    // Positions and sizes follow the shorter side m. For a picture of 128 x 80, m is 80, the point
    // is (8, 72) and the third argument is 4; below 20 pixels that argument is 0.
    case 18: return pic.EffectSupernova(POINT{LONG(m / 10), LONG(h - m / 10)}, RGBQUAD{255, 255, 60, 255}, m / 20, 100);
    case 19: return pic.EffectLensFlare(POINT{LONG(w - m / 10), LONG(h - m / 10)});
    case 20: return pic.EffectBlinds(0, m / 10, 100, RGBQUAD{255, 255, 255, 255});
    case 21: return pic.EffectTileReflection(m / 4, 10, 45);
    case 22: return pic.EffectRaiseFrame(10);
    case 23: return pic.Effect3DGrid(m / 8, 128);
    case 24: return pic.EffectShift(10);
    case 25: return pic.EffectMosaic(2);
    case 26: return pic.EffectNoisify(50, false);
    case 27: return pic.EffectSplash(p5);
    case 28: return pic.Edge(2);
    case 29: return pic.Filter(kEmboss, 3, -1, 127);
    case 30: return pic.EffectRibbon(30, 30);
    case 31: return pic.EffectBulge(100, double(w / 2), double(h / 2));
    case 32: return pic.EffectTwist(20, 200, 0.0, 0.0);
    case 33: return pic.EffectWave(6, 6, 0.0);
    case 34: return pic.EffectRipple(38, 15, true);
    case 38: return pic.SkinSanding(4.0, 8.0);
    case 39: return pic.GaussianBlur(1.0f);
    case 40: {
      // The ellipse spans the middle half each way: 32, 20, 96, 60 for 128 x 80. The result waits
      // in ok so that SelectionClear runs whether the effect worked or not.
      pic.SelectionCreate();
      pic.SelectionAddEllipse(RECT{LONG(w / 4), LONG(h / 4), LONG(w / 4 * 3), LONG(h / 4 * 3)}, 255);
      const bool ok = pic.EffectBackgroundDeficiency(20.0f);
      pic.SelectionClear(0);
      return ok;
    }
    case 41: return pic.EffectOilPaint(4, 20.0f);
    case 42: return pic.EffectPencilSketch(5, 3);
    case 44: return pic.AutoControst();
    case 45: return pic.AutoLevel();
    case 46: return pic.DetailEnhance(10.0f, 0.15f);
    case 52: return pic.EffectFeather(4);
    // Within 1..53 these are 35, 43, 47 to 51 and 53.
    default: return false;
  }
}
