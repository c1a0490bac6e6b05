// Writes the word-art styles, Data/Editor/WordArt/WordArt.xml (UTF-16 with a
// byte-order mark), and a review sheet of their gallery thumbnails.
// Usage: qv_make_wordart <folder> [review.png]
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kxuilib/wordart/wordartinfo.h"
#include "platform/slimxml/slimxml.h"

namespace {

// Colours carry no alpha here; Hex and C add it when a style is written or drawn.
struct Palette {
  const char16_t* name;
  uint32_t text, gradient, outline1, outline2, shadow;  // RRGGBB
};
// The order counts: Styles derives its numbers from the position, so inserting or moving a palette
// changes the styles after it.
const Palette kPalettes[] = {
    {u"Sunset", 0xFF7A18, 0xFFD200, 0x7A1F00, 0xFFFFFF, 0x402000},
    {u"Ocean", 0x1E90FF, 0x00E5FF, 0x002B5C, 0xB0E0FF, 0x001020},
    {u"Forest", 0x2E8B57, 0xA8E063, 0x0B3D20, 0xFFFFFF, 0x102010},
    {u"Candy", 0xFF4FA3, 0xFFC0E0, 0x7A0040, 0xFFFFFF, 0x300018},
    {u"Gold", 0xE6B422, 0xFFF1A8, 0x5C4000, 0x000000, 0x201800},
    {u"Ice", 0xE8F8FF, 0x9AD9FF, 0x2A6F97, 0x0B2545, 0x0B2545},
    {u"Lava", 0xD7263D, 0xF46036, 0x1B1B1E, 0xFFB000, 0x200000},
    {u"Violet", 0x8E44AD, 0xD7A9FF, 0x2C0B3F, 0xFFFFFF, 0x180828},
    {u"Mint", 0x3EB489, 0xC6F7E2, 0x0F4C3A, 0x000000, 0x0A2018},
    {u"Steel", 0x8A9BA8, 0xE0E6EA, 0x263238, 0xFFFFFF, 0x101418},
    {u"Neon", 0x39FF14, 0x00FFF0, 0x003300, 0xFF00FF, 0x002000},
    {u"Cocoa", 0x7B3F00, 0xD2A679, 0x2B1400, 0xFFE4C4, 0x180A00},
};

struct Style {
  // The on/off fields are ints because Num writes them out as 0 or 1. alpha2 is a double as its
  // steps are 30.5 wide.
  std::u16string name;
  int effect;
  uint32_t text, gradient, outline1, outline2, shadow;
  int gradientOn, extruded, thick1, alpha1, thick2;
  double alpha2;
  int shadowOn, shadowThick, shadowAlpha, shadowX;
  double shadowY;
};

// Makes three variants of each of the 12 palettes, 36 styles with n from 0 to 35. The remainders
// of n use different divisors, so neighbouring styles differ in several settings at once. For n =
// 7, Forest Shine, effect is 0, thick1 4, alpha1 215, alpha2 163.5, shadowX 2 and shadowY 2 + 21 %
// 8 = 7.
std::vector<Style> Styles() {
  static const char16_t* kVariants[3] = {u" Classic", u" Shine", u" Deep"};
  std::vector<Style> out;
  int n = 0;
  for (const Palette& p : kPalettes)
    for (int v = 0; v < 3; ++v, ++n) {
      Style s;
      s.name = std::u16string(p.name) + kVariants[v];
      s.effect = n % 7;
      s.text = p.text;
      s.gradient = p.gradient;
      s.outline1 = p.outline1;
      s.outline2 = p.outline2;
      s.shadow = p.shadow;
      s.gradientOn = v == 1 || n % 5 == 0;
      // Among the Deep variants n is even for every second palette, starting with Sunset (n = 2),
      // so half of them are extruded.
      s.extruded = v == 2 && n % 2 == 0;
      s.thick1 = 2 + n % 5;
      // n is three times the palette index plus v, so n % 3 equals v: Classic, Shine and Deep get
      // 255, 215 and 175 here, and thick2 of 1, 2 and 3.
      s.alpha1 = 255 - (n % 3) * 40;
      s.thick2 = 1 + n % 3;
      s.alpha2 = 255 - (n % 4) * 30.5;
      // Shine and Deep have a shadow throughout. Classic has one for every fourth palette: Sunset,
      // Gold and Mint.
      s.shadowOn = v != 0 || n % 4 == 0;
      s.shadowThick = 1 + n % 6;
      s.shadowAlpha = 90 + (n % 5) * 30;
      s.shadowX = 2 + n % 7;
      s.shadowY = 2 + (n * 3) % 8;
      out.push_back(s);
    }
  return out;
}

// Widens byte by byte, which is right for ASCII only, such as the digits from Hex and Num.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// Gives eight digits, alpha first: 0xFF7A18 becomes FFFF7A18. The masks keep stray high bits from
// lengthening the text.
std::u16string Hex(uint32_t rgb, int alpha = 255) {
  char b[16];
  std::snprintf(b, sizeof b, "%02X%06X", alpha & 0xFF, rgb & 0xFFFFFF);
  return U(b);
}
std::u16string Num(double v) {
  // %g drops trailing zeros, so whole values print as integers, 255 and not 255.000000, while
  // 224.5 keeps its half.
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return U(b);
}

bool WriteXml(const std::vector<Style>& styles, const std::string& path) {
  slim::XmlDocument doc;
  slim::XmlNode* root = doc.addChild(u"WordArts");
  // IDs count from 1 in list order, so reordering the styles renumbers them.
  int id = 1;
  for (const Style& s : styles) {
    slim::XmlNode* e = root->addChild(u"WordArt");
    // Every element of every style, so that nothing carries over from the one before.
    e->addChild(u"ID", Num(id++).c_str());
    e->addChild(u"Name", s.name.c_str());
    e->addChild(u"TextEffect", Num(s.effect).c_str());
    e->addChild(u"TextColor", Hex(s.text).c_str());
    e->addChild(u"bTextGradient", Num(s.gradientOn).c_str());
    e->addChild(u"GradientColor", Hex(s.gradient).c_str());
    e->addChild(u"ExtrudedText", Num(s.extruded).c_str());
    e->addChild(u"OutlineColor1", Hex(s.outline1).c_str());
    e->addChild(u"OutlineThickness1", Num(s.thick1).c_str());
    e->addChild(u"OutlineAlpha1", Num(s.alpha1).c_str());
    e->addChild(u"OutlineColor2", Hex(s.outline2).c_str());
    e->addChild(u"OutlineThickness2", Num(s.thick2).c_str());
    e->addChild(u"OutlineAlpha2", Num(s.alpha2).c_str());
    e->addChild(u"bEnableShadow", Num(s.shadowOn).c_str());
    // The shadow's alpha goes out twice, in the top byte of this colour and as ShadowAlpha below.
    e->addChild(u"ShadowColor", Hex(s.shadow, s.shadowAlpha).c_str());
    e->addChild(u"ShadowThickness", Num(s.shadowThick).c_str());
    e->addChild(u"ShadowAlpha", Num(s.shadowAlpha).c_str());
    e->addChild(u"ShadowX", Num(s.shadowX).c_str());
    e->addChild(u"ShadowY", Num(s.shadowY).c_str());
  }
  return doc.save(U(path).c_str());
}

// Counterpart of Hex for drawing: splits the same RRGGBB value and adds the alpha.
QColor C(uint32_t rgb, int alpha = 255) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, alpha); }

// Every style's "A" on one sheet, for looking at them; not shipped.
bool WriteReview(const std::vector<Style>& styles, const std::string& path) {
  const int cell = 96, cols = 9;
  // The row count is rounded up: 36 styles in 9 columns give (36 + 8) / 9 = 4 rows, so the sheet
  // is 864 x 384. Nine columns also hold three whole palettes per row.
  QImage sheet(cols * cell, int((styles.size() + cols - 1) / cols) * cell, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter p(&sheet);
  for (size_t i = 0; i < styles.size(); ++i) {
    const Style& s = styles[i];
    CWordArtInfo w;
    w.m_strText = u"A";
    w.SetFaceName(u"Arial Black");
    w.m_lfFont.lfHeight = -60;
    w.m_nTextEffect = s.effect;
    w.m_crText = C(s.text);
    w.m_crGradient = C(s.gradient);
    w.m_bTextGradient = BYTE(s.gradientOn);
    w.m_bExtrudedText = BYTE(s.extruded);
    w.m_crOutline1 = C(s.outline1);
    w.m_nOutlineThickness1 = s.thick1;
    w.m_nOutlineAlpha1 = BYTE(s.alpha1);
    w.m_crOutline2 = C(s.outline2);
    w.m_nOutlineThickness2 = s.thick2;
    // The fraction is cut off here, so 224.5 is drawn as 224 although the XML keeps the half.
    w.m_nOutlineAlpha2 = BYTE(int(s.alpha2));
    w.m_bEnableShadow = BYTE(s.shadowOn);
    w.m_crShadow = C(s.shadow, s.shadowAlpha);
    w.m_nShadowThickness = s.shadowThick;
    w.m_nShadowAlpha = uint32_t(s.shadowAlpha);
    w.m_nShadowX = s.shadowX;
    w.m_nShadowY = int(s.shadowY);
    CKXImage pic;
    // One style that cannot be drawn gives up the whole sheet, and nothing is saved.
    if (!w.DrawEffectText(pic, true)) return false;
    // Fits the picture into 88 x 88 and keeps its proportions; the offsets below centre it in its
    // cell.
    const QImage img = pic.ToQImage().scaled(cell - 8, cell - 8, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const int x = int(i % cols) * cell, y = int(i / cols) * cell;
    p.drawImage(x + (cell - img.width()) / 2, y + (cell - img.height()) / 2, img);
    p.setPen(QColor(192, 192, 192));
    // A one-pixel outline covers one pixel more than the size given, so cell - 1 keeps the frame
    // inside its own cell.
    p.drawRect(x, y, cell - 1, cell - 1);
  }
  p.end();
  return sheet.save(QString::fromStdString(path));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qv_make_wordart <folder> [review.png]\n");
    return 2;
  }
  std::string dir = argv[1];
  for (size_t i = 1; i <= dir.size(); ++i)
    if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0755);
  const std::vector<Style> styles = Styles();
  // The XML needs no Qt application and is written first, so it is already in place if the review
  // sheet fails and the tool returns 1.
  if (!WriteXml(styles, dir + "/WordArt.xml")) {
    std::fprintf(stderr, "qv_make_wordart: cannot write into %s\n", dir.c_str());
    return 1;
  }
  if (argc > 2) {
    // Drawing text needs Qt's fonts and so an application object, which is built only when a sheet
    // is asked for.
    QGuiApplication app(argc, argv);
    if (!WriteReview(styles, argv[2])) {
      std::fprintf(stderr, "qv_make_wordart: cannot draw %s\n", argv[2]);
      return 1;
    }
  }
  return 0;
}
