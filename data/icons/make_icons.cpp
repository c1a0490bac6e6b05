// Draws the suite's icons as SVG: one per own file format (the extension on a
// coloured band), "commom" for every other picture type, and the browser's
// program icon. Usage: qv_make_icons <output folder>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "installer/associations.h"
#include "platform/win/text.h"

namespace {

// The page spans x 10 to 40 and y 4 to 44, with the folded corner at the top right. FormatIcon and
// CommonIcon put it first in the body because SVG paints in document order, so whatever follows
// lies on top of it.
const char kPage[] =
    "  <path d=\"M10 4h20l10 10v30H10z\" fill=\"#fbfbfd\" stroke=\"#4d5566\" stroke-width=\"1.5\" "
    "stroke-linejoin=\"round\"/>\n"
    "  <path d=\"M30 4v10h10\" fill=\"#dde2ea\" stroke=\"#4d5566\" stroke-width=\"1.5\" "
    "stroke-linejoin=\"round\"/>\n";

// Everything hangs on top: the sun's centre is at top + 3 and the foot of the hills at top + 12.
// With top 14 the hills end at y 26, clear of the band that starts at 31; without a band, 18 sets
// them lower.
std::string Landscape(const char* colour, int top) {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "  <circle cx=\"31\" cy=\"%d\" r=\"2.5\" fill=\"#f2b632\"/>\n"
                "  <path d=\"M14 %dl6-8 4 5 3-3 6 6z\" fill=\"%s\"/>\n",
                top + 3, top + 12, colour);
  return buf;
}

std::string Svg(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\" viewBox=\"0 0 48 48\">\n" +
         body + "</svg>\n";
}

std::string FormatIcon(const std::string& label, const char* colour) {
  std::string upper;
  // Only ASCII letters change, whatever the locale; other bytes pass through. "qvd" becomes "QVD"
  // and gets size 8.5, while the seven letters of "QNimage" get 5.0.
  for (char c : label) upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  // Long labels get a smaller font so they stay on the band.
  double size = upper.size() <= 3 ? 8.5 : upper.size() <= 5 ? 6.5 : 5.0;
  char text[512];
  std::snprintf(text, sizeof text,
                "  <rect x=\"10\" y=\"31\" width=\"30\" height=\"10\" fill=\"%s\"/>\n"
                "  <text x=\"25\" y=\"39\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"%.1f\" "
                "font-weight=\"bold\" fill=\"#ffffff\" text-anchor=\"middle\">%s</text>\n",
                colour, size, upper.c_str());
  return Svg(kPage + Landscape(colour, 14) + text);
}

std::string CommonIcon() { return Svg(kPage + Landscape("#3f8f5a", 18)); }

std::string ProgramIcon() {
  return Svg(
      "  <rect x=\"3\" y=\"6\" width=\"42\" height=\"36\" rx=\"5\" fill=\"#2f6fb3\"/>\n"
      "  <rect x=\"8\" y=\"11\" width=\"32\" height=\"26\" rx=\"1.5\" fill=\"#eaf2fb\"/>\n"
      "  <circle cx=\"32\" cy=\"18\" r=\"3\" fill=\"#f2b632\"/>\n"
      "  <path d=\"M10 35l9-12 6 7 4-4 9 9z\" fill=\"#3f8f5a\"/>\n");
}

bool Save(const std::string& dir, const std::string& name, const std::string& text) {
  std::string path = dir + "/" + name + ".svg";
  // Writing to a temporary name and renaming at the end keeps a half-written icon from taking the
  // final name.
  std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose stands first so that the file is closed even after a short write; it can also report an
  // error from flushing buffered data.
  ok = std::fclose(f) == 0 && ok;
  return ok && std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  // The result is ignored since the folder may already exist; if it can't be made, the saves below
  // fail and are reported.
  mkdir(dir.c_str(), 0755);
  static const char* const kColours[] = {"#2f6fb3", "#b3452f", "#7a4fb3"};
  int n = 0;
  bool ok = true;
  for (const auto& row : qv::inst::AssociationExtTable()) {
    if (!row.ownType) continue;
    std::string ext = qv::ToUtf8(row.ext);
    // Save comes before "&& ok" so one failure doesn't stop the remaining icons. The counter moves
    // only for own types, so the fourth of them takes the first colour again.
    ok = Save(dir, ext, FormatIcon(ext, kColours[n++ % 3])) && ok;
  }
  ok = Save(dir, "commom", CommonIcon()) && ok;
  ok = Save(dir, qv::ToUtf8(qv::inst::kProgramName), ProgramIcon()) && ok;
  if (!ok) std::fprintf(stderr, "%s: cannot write the icons into %s\n", argv[0], dir.c_str());
  return ok ? 0 : 1;
}
