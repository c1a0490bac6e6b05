// Writes the effect lists' presets files (UTF-16 with a byte-order mark).
// Usage: qv_make_presets <folder>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/slimxml/slimxml.h"

namespace {

// Turns two built-in tables of effect settings into XML documents, Basic.xml and Filter.xml. The
// rows are built by small helpers that differ in how many values they take; a value that a helper
// isn't given stays 0. Write walks one table and adds an Effect element for each row, so table
// order is also file order. main creates the target folder before it writes either file, and its
// exit code reports whether both were saved.
struct Preset {
  int command;
  const char16_t* name;
  // Only the values a command reads are written.
  int red = 0, green = 0, blue = 0, alpha = 0, reserved = 0;
  bool colour = false;     // red, green, blue, alpha written
  bool strength = false;   // "Reserved" (or "Saturation") written
  bool first = false;      // "Brightness" written (the first value alone)
};

Preset P(int c, const char16_t* n) { return Preset{c, n}; }
Preset S(int c, const char16_t* n, int reserved) {
  Preset p{c, n};
  p.reserved = reserved;
  p.strength = true;
  return p;
}
// The first value is kept in red while colour stays false, which is how Write knows to call it
// Brightness: B(12, u"Bright", 20, 30) gives Brightness 20, then Green, Blue and Alpha 0, and
// Reserved 30.
Preset B(int c, const char16_t* n, int first, int reserved) {
  Preset p = S(c, n, reserved);
  p.red = first;
  p.first = true;
  return p;
}
Preset C(int c, const char16_t* n, int r, int g, int b, int a, int reserved) {
  Preset p = S(c, n, reserved);
  p.red = r;
  p.green = g;
  p.blue = b;
  p.alpha = a;
  p.colour = true;
  return p;
}

// Tone, colour and light.
const std::vector<Preset> kBasic = {
    P(2, u"Gray Scale"),
    C(8, u"Sepia", 160, 110, 60, 0, 255),
    C(8, u"Cool Tone", 60, 120, 200, 0, 120),
    C(8, u"Warm Tone", 230, 140, 40, 0, 90),
    P(3, u"Negative"),
    S(4, u"Threshold", 128),
    S(4, u"Dark Threshold", 90),
    S(5, u"Posterize", 4),
    P(6, u"Halftone"),
    S(7, u"Solarize", 128),
    C(1, u"Shift RGB", 30, 0, -30, 0, 0),
    S(11, u"Noise", 40),
    B(12, u"Bright", 20, 30),
    B(12, u"Soft Contrast", -10, -25),
    B(13, u"Vivid", 0, 40),
    B(13, u"Faded", 10, -50),
    B(36, u"Brightness / Contrast", 0, 0),
    B(37, u"Hue / Saturation", 0, 0),
    P(18, u"Sunshine"),
    P(19, u"Lens Flare"),
    P(20, u"Blinds"),
    P(21, u"Glass Tile"),
    P(22, u"3D Frame"),
    P(23, u"3D Grid"),
    P(44, u"Auto Contrast"),
    P(45, u"Clear Fog"),
    P(46, u"Detail Enhance"),
    P(47, u"Color Level"),
    P(48, u"Color Balance"),
    P(49, u"Color Tone"),
    P(50, u"RGB Value"),
    P(51, u"Curve"),
};

// Blur, distort, art and restoration.
const std::vector<Preset> kFilter = {
    P(9, u"Soften"),
    P(10, u"Sharpen"),
    P(39, u"Gaussian Blur"),
    P(15, u"Motion Blur"),
    P(16, u"Radial Blur"),
    P(17, u"Zoom Blur"),
    S(40, u"Selective Focus", 10),
    P(52, u"Feather"),
    P(14, u"Illusion"),
    P(24, u"Shift"),
    P(30, u"Ribbon"),
    P(31, u"Bulge"),
    P(32, u"Twist"),
    P(33, u"Wave"),
    P(34, u"Ripple"),
    P(25, u"Mosaic"),
    P(26, u"Noisy"),
    S(27, u"Splash", 5),
    P(28, u"Edge"),
    P(29, u"Emboss"),
    P(41, u"Oil Paint"),
    P(42, u"Pencil Sketch"),
    P(38, u"Skin Smoothing"),
    P(43, u"Remove Watermark"),
    P(53, u"Denoising"),
};

bool Write(const std::vector<Preset>& list, const std::string& path) {
  slim::XmlDocument doc;
  slim::XmlNode* root = doc.addChild(u"Effects");
  int id = 1;
  for (const Preset& p : list) {
    slim::XmlNode* e = root->addChild(u"Effect");
    // IDs count from 1 within each file, so inserting a row renumbers the rows after it.
    e->addChild(u"ID")->setInt(id++);
    e->addChild(u"Command")->setInt(p.command);
    e->addChild(u"Name", p.name);
    // Every value is written, so no preset inherits one from the one before.
    e->addChild(p.first && !p.colour ? u"Brightness" : u"Red")->setInt(p.red);
    e->addChild(u"Green")->setInt(p.green);
    e->addChild(u"Blue")->setInt(p.blue);
    e->addChild(u"Alpha")->setInt(p.alpha);
    // Commands 13 and 37 carry this value under another element name: Vivid's 40 becomes
    // Saturation 40, while Bright's 30 stays Reserved.
    e->addChild(p.command == 13 || p.command == 37 ? u"Saturation" : u"Reserved")->setInt(p.reserved);
  }
  const std::u16string wide(path.begin(), path.end());  // the build folder's path is ASCII
  return doc.save(wide.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qv_make_presets <folder>\n");
    return 2;
  }
  std::string dir = argv[1];
  // Creates each parent in turn: for out/data first out, then out/data. Starting at 1 keeps a
  // leading slash from giving an empty name. The result of mkdir is ignored because a folder may
  // already exist; a real failure shows when Write can't save.
  for (size_t i = 1; i <= dir.size(); ++i)
    if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0755);
  bool ok = Write(kBasic, dir + "/Basic.xml");
  // Write stands before && so that the second file is tried even when the first one failed.
  ok = Write(kFilter, dir + "/Filter.xml") && ok;
  if (!ok) std::fprintf(stderr, "qv_make_presets: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}
