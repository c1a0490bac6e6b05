// Writes the eight shape libraries: each shape a parametric kind or an SVG
// path in a 0..100 box. Default keeps its closed outlines first and the line
// at index 40, where the outline dialog and the line tool find them.
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// attrs is ready-made XML attribute text. Write puts both strings into the file unescaped, so they
// must not hold raw quotes, & or < beyond the quotes that attrs needs.
struct Shape {
  std::string name, attrs;
};

Shape Kind(const std::string& name, const std::string& attrs) { return {name, attrs}; }
// Wraps d in the quotes itself, so callers pass bare path data.
Shape Path(const std::string& name, const std::string& d) { return {name, "kind=\"path\" d=\"" + d + "\""}; }
Shape Polygon(int sides) { return Kind("Polygon " + std::to_string(sides), "kind=\"polygon\" sides=\"" + std::to_string(sides) + "\""); }
// inner is written with two decimals: Star(5, 0.45) gives sides="5" inner="0.45". The buffer has
// ample room for the side counts used here.
Shape Star(int points, double inner) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "kind=\"star\" sides=\"%d\" inner=\"%.2f\"", points, inner);
  return Kind("Star " + std::to_string(points), buf);
}

// An arrow pointing right in the 0..100 box, turned by quarter turns.
std::string Arrow(int quarter, double shaft, double head) {
  // Arrow(0, 40, 40) has its shaft between y 30 and 70 and its head starting at x 60. The head
  // spans 10..90 whatever the arguments, so shaft must stay under 80 to leave barbs.
  const double lo = 50 - shaft / 2, hi = 50 + shaft / 2, hx = 100 - head;
  std::vector<std::pair<double, double>> pts = {{0, lo}, {hx, lo}, {hx, 10}, {100, 50}, {hx, 90}, {hx, hi}, {0, hi}};
  std::string d;
  for (size_t i = 0; i < pts.size(); ++i) {
    double x = pts[i].first, y = pts[i].second;
    for (int q = 0; q < quarter; ++q) {
      // A quarter turn about the centre (50, 50), clockwise on screen as y points down. The tip
      // (100, 50) goes to (50, 100), (0, 50) and (50, 0), so quarters 0 to 3 point right, down,
      // left and up. Both new values are taken before x and y are overwritten, as each needs the
      // old pair.
      const double nx = 100 - y, ny = x;
      x = nx;
      y = ny;
    }
    char buf[48];
    // The first point becomes a move and the others lines. The closing Z draws the last edge, so
    // the start point is not repeated.
    std::snprintf(buf, sizeof buf, "%s%.1f %.1f ", i ? "L" : "M", x, y);
    d += buf;
  }
  return d + "Z";
}

// These outlines are shared between libraries, so an edit shows in several: the heart is also in
// Music and Symbols, and the cloud serves as the thought balloon.
const char* kHeart = "M50 90 C20 70 0 50 0 30 C0 12 14 0 28 0 C38 0 46 6 50 14 C54 6 62 0 72 0 C86 0 100 12 100 30 C100 50 80 70 50 90 Z";
const char* kCloud = "M25 80 C10 80 0 70 0 58 C0 46 10 38 22 38 C24 22 36 12 50 12 C64 12 74 22 77 34 C90 34 100 44 100 57 C100 70 90 80 78 80 Z";
const char* kDrop = "M50 0 C60 25 85 45 85 65 C85 85 70 100 50 100 C30 100 15 85 15 65 C15 45 40 25 50 0 Z";
const char* kMoon = "M60 0 C30 5 10 28 10 55 C10 80 32 100 60 100 C75 100 88 94 96 84 C60 90 35 70 35 45 C35 25 45 8 60 0 Z";
const char* kBolt = "M40 0 L80 0 L58 38 L85 38 L30 100 L45 52 L18 52 Z";

// Position matters here, since shapes are found by index. Anything inserted before the line moves
// it off 40, while a shape added after it leaves the existing indexes alone.
std::vector<Shape> Default() {
  std::vector<Shape> s = {Kind("Rectangle", "kind=\"roundrect\" round=\"0\""), Kind("Rounded rectangle", "kind=\"roundrect\" round=\"20\""),
                          Kind("Ellipse", "kind=\"ellipse\"")};
  // Three shapes come before, so the polygon with n sides sits at index n.
  for (int n = 3; n <= 12; ++n) s.push_back(Polygon(n));                      // 3..12
  // The star with n points sits at index n + 9. Four and five points get a smaller inner value
  // than the rest.
  for (int n = 4; n <= 12; ++n) s.push_back(Star(n, n < 6 ? 0.45 : 0.6));     // 13..21
  // The ten paths from here to the diamond take indexes 22..31.
  s.push_back(Path("Heart", kHeart));
  s.push_back(Path("Cloud", kCloud));
  s.push_back(Path("Drop", kDrop));
  s.push_back(Path("Moon", kMoon));
  s.push_back(Path("Lightning", kBolt));
  s.push_back(Path("Cross", "M35 0 L65 0 L65 35 L100 35 L100 65 L65 65 L65 100 L35 100 L35 65 L0 65 L0 35 L35 35 Z"));
  s.push_back(Path("Parallelogram", "M25 0 L100 0 L75 100 L0 100 Z"));
  s.push_back(Path("Trapezoid", "M20 0 L80 0 L100 100 L0 100 Z"));
  s.push_back(Path("Right triangle", "M0 0 L100 100 L0 100 Z"));
  s.push_back(Path("Diamond", "M50 0 L100 50 L50 100 L0 50 Z"));
  // All four carry the same name, so only their position tells the directions apart: right, down,
  // left, up.
  for (int q = 0; q < 4; ++q) s.push_back(Path("Arrow", Arrow(q, 40, 40)));  // 32..35
  s.push_back(Path("Chevron", "M0 0 L70 0 L100 50 L70 100 L0 100 L30 50 Z"));
  s.push_back(Path("Shield", "M0 0 L100 0 L100 45 C100 75 75 92 50 100 C25 92 0 75 0 45 Z"));
  s.push_back(Path("Tag", "M0 0 L75 0 L100 50 L75 100 L0 100 Z"));
  // The inner square runs the opposite way round to the outer one, so it stays a hole under both
  // the nonzero and the even-odd fill rule.
  s.push_back(Path("Frame", "M0 0 L100 0 L100 100 L0 100 Z M15 15 L15 85 L85 85 L85 15 Z"));
  s.push_back(Kind("Line", "kind=\"line\""));                                   // 40
  return s;
}

std::vector<Shape> Arrows() {
  std::vector<Shape> s;
  for (int q = 0; q < 4; ++q) s.push_back(Path("Arrow", Arrow(q, 40, 40)));
  // A shaft of 16 lies between y 42 and 58, and the head starts at x 70.
  for (int q = 0; q < 4; ++q) s.push_back(Path("Slim arrow", Arrow(q, 16, 30)));
  s.push_back(Path("Double arrow", "M0 50 L25 10 L25 35 L75 35 L75 10 L100 50 L75 90 L75 65 L25 65 L25 90 Z"));
  s.push_back(Path("Bent arrow", "M0 100 L0 40 C0 25 10 20 25 20 L65 20 L65 0 L100 35 L65 70 L65 50 L30 50 L30 100 Z"));
  s.push_back(Path("U-turn", "M0 100 L0 40 C0 10 20 0 45 0 C70 0 90 10 90 40 L100 40 L80 70 L60 40 L70 40 C70 25 60 20 45 20 C30 20 20 25 20 40 L20 100 Z"));
  s.push_back(Path("Chevron", "M0 0 L70 0 L100 50 L70 100 L0 100 L30 50 Z"));
  return s;
}

std::vector<Shape> Nature() {
  // The flower is one continuous outline of six petals that keeps returning to the middle axis.
  // The star here uses 0.75, which makes its points shallower than those of the 12-point star in
  // Default.
  return {Path("Leaf", "M5 95 C5 40 40 5 95 5 C95 60 60 95 5 95 Z"), Path("Drop", kDrop), Path("Cloud", kCloud),
          Path("Moon", kMoon), Star(12, 0.75), Path("Lightning", kBolt),
          Path("Tree", "M50 0 L85 45 L65 45 L90 75 L55 75 L55 100 L45 100 L45 75 L10 75 L35 45 L15 45 Z"),
          Path("Flower", "M50 35 C40 0 60 0 50 35 C85 25 85 45 50 50 C85 55 85 75 50 65 C60 100 40 100 50 65 C15 75 15 55 50 50 C15 45 15 25 50 35 Z"),
          Path("Mountain", "M0 100 L35 30 L50 55 L65 20 L100 100 Z"), Path("Wave", "M0 60 C20 30 30 30 50 60 C70 90 80 90 100 60 L100 100 L0 100 Z")};
}

std::vector<Shape> Science() {
  // The atom core is a circle of radius 20 made of four curves whose control points stand 11 out,
  // about 0.55 of the radius, the usual approximation of a quarter circle. The hexagon keeps the
  // name its helper builds, Polygon 6.
  return {Path("Flask", "M35 0 L65 0 L65 35 L100 100 L0 100 L35 35 Z"),
          Path("Tube", "M35 0 L65 0 L65 85 C65 95 58 100 50 100 C42 100 35 95 35 85 Z"), Polygon(6),
          Path("Atom core", "M50 30 C61 30 70 39 70 50 C70 61 61 70 50 70 C39 70 30 61 30 50 C30 39 39 30 50 30 Z"),
          Path("Magnet", "M0 0 L30 0 L30 55 C30 66 39 75 50 75 C61 75 70 66 70 55 L70 0 L100 0 L100 55 C100 82 78 100 50 100 C22 100 0 82 0 55 Z"),
          Path("Gear", "M40 0 L60 0 L62 15 L75 21 L87 12 L100 26 L90 38 L95 50 L100 62 L88 70 L82 82 L60 85 L60 100 L40 100 L40 85 L18 82 L12 70 L0 62 L5 50 L10 38 L0 26 L13 12 L25 21 L38 15 Z"),
          Path("Plus", "M40 0 L60 0 L60 40 L100 40 L100 60 L60 60 L60 100 L40 100 L40 60 L0 60 L0 40 L40 40 Z"),
          Path("Minus", "M0 40 L100 40 L100 60 L0 60 Z")};
}

std::vector<Shape> DialogBalloon() {
  // Tail and bubble form one closed outline, with the tail's tip at y 100. The left balloon is the
  // box balloon mirrored, x becoming 100 - x, so a change to one calls for the same change to the
  // other. The thought balloon is the plain cloud and has no tail.
  return {Path("Round balloon", "M50 0 C80 0 100 15 100 38 C100 60 80 76 50 76 C45 76 40 75 35 74 L15 100 L20 68 C7 61 0 50 0 38 C0 15 20 0 50 0 Z"),
          Path("Box balloon", "M0 0 L100 0 L100 70 L45 70 L20 100 L25 70 L0 70 Z"),
          Path("Rounded balloon", "M10 0 L90 0 C96 0 100 4 100 10 L100 60 C100 66 96 70 90 70 L40 70 L15 100 L20 70 L10 70 C4 70 0 66 0 60 L0 10 C0 4 4 0 10 0 Z"),
          Path("Thought balloon", kCloud),
          Path("Shout balloon", "M0 20 L25 25 L30 0 L48 22 L70 2 L72 28 L100 22 L82 45 L100 65 L72 65 L70 95 L50 72 L20 100 L28 68 L0 62 L18 42 Z"),
          Path("Left balloon", "M100 0 L0 0 L0 70 L55 70 L80 100 L75 70 L100 70 Z")};
}

std::vector<Shape> Flowchart() {
  // The predefined process adds two open lines after its closed box. They enclose no area, so they
  // show only where the outline is stroked. Process and terminator are the same kind and differ
  // only in round, 0 against 50.
  return {Kind("Process", "kind=\"roundrect\" round=\"0\""), Kind("Terminator", "kind=\"roundrect\" round=\"50\""),
          Path("Decision", "M50 0 L100 50 L50 100 L0 50 Z"), Path("Data", "M20 0 L100 0 L80 100 L0 100 Z"),
          Path("Document", "M0 0 L100 0 L100 85 C75 70 25 100 0 85 Z"),
          Path("Predefined process", "M0 0 L100 0 L100 100 L0 100 Z M10 0 L10 100 M90 0 L90 100"),
          Kind("Connector", "kind=\"ellipse\""), Path("Manual input", "M0 25 L100 0 L100 100 L0 100 Z"),
          Path("Preparation", "M20 0 L80 0 L100 50 L80 100 L20 100 L0 50 Z"),
          Path("Off-page", "M0 0 L100 0 L100 70 L50 100 L0 70 Z")};
}

std::vector<Shape> Music() {
  // Stem and head of a note are one closed outline, so a note fills as a single piece.
  return {Path("Note", "M60 0 L70 0 L70 75 C70 90 58 100 45 100 C32 100 25 93 25 85 C25 74 36 66 48 66 C53 66 57 67 60 69 Z"),
          Path("Eighth note", "M50 0 L60 0 C60 20 90 25 85 50 C82 35 70 30 60 28 L60 78 C60 92 50 100 38 100 C26 100 20 93 20 86 C20 76 30 69 40 69 C44 69 47 70 50 71 Z"),
          Path("Beamed notes", "M25 10 L95 0 L95 78 C95 90 87 97 77 97 C67 97 62 92 62 86 C62 78 70 72 79 72 L85 73 L85 22 L35 30 L35 88 C35 95 27 100 17 100 C7 100 2 95 2 89 C2 81 10 75 19 75 L25 76 Z"),
          Path("Flat", "M30 0 L38 0 L38 55 C55 45 75 50 75 65 C75 80 55 92 30 100 Z"),
          Path("Speaker", "M0 35 L25 35 L55 5 L55 95 L25 65 L0 65 Z"), Path("Heart", kHeart)};
}

std::vector<Shape> Symbols() {
  // The exclamation mark is two separate closed parts, the bar down to y 70 and the dot from 80.
  // Infinity is one line that crosses itself at (50, 50). Its loops turn in opposite directions
  // but do not overlap, so both fill. The diamond is narrower than the one in Default, 10..90
  // across.
  return {Path("Heart", kHeart), Star(5, 0.45), Path("Check", "M0 55 L15 40 L38 62 L85 10 L100 25 L38 92 Z"),
          Path("No", "M15 0 L50 35 L85 0 L100 15 L65 50 L100 85 L85 100 L50 65 L15 100 L0 85 L35 50 L0 15 Z"),
          Path("Exclamation", "M40 0 L60 0 L56 70 L44 70 Z M42 80 L58 80 L58 100 L42 100 Z"),
          Path("Spade", "M50 0 C65 25 100 40 100 62 C100 80 80 88 60 75 L68 100 L32 100 L40 75 C20 88 0 80 0 62 C0 40 35 25 50 0 Z"),
          Path("Club", "M50 0 C65 0 72 15 65 30 C80 25 100 35 100 52 C100 70 75 78 60 62 L68 100 L32 100 L40 62 C25 78 0 70 0 52 C0 35 20 25 35 30 C28 15 35 0 50 0 Z"),
          Path("Diamond", "M50 0 L90 50 L50 100 L10 50 Z"), Path("Lightning", kBolt), Path("Infinity",
          "M25 30 C40 30 50 45 50 50 C50 55 60 70 75 70 C90 70 100 60 100 50 C100 40 90 30 75 30 C60 30 50 45 50 50 C50 55 40 70 25 70 C10 70 0 60 0 50 C0 40 10 30 25 30 Z")};
}

// name serves as both the file name and the library's Name attribute. An existing file is
// replaced.
bool Write(const std::string& folder, const char* name, const std::vector<Shape>& shapes) {
  const std::string path = folder + "/" + name + ".xml";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Shapes Name=\"%s\">\n", name);
  for (const Shape& s : shapes) std::fprintf(f, "\t<Shape Name=\"%s\" %s/>\n", s.name.c_str(), s.attrs.c_str());
  std::fprintf(f, "</Shapes>\n");
  // Output is buffered, so a full disk may show up only when closing flushes it; hence the result
  // comes from fclose.
  return std::fclose(f) == 0;
}

// Makes the parents one after another: "a/b" creates "a", then "a/b". Starting at 1 skips a
// leading slash, and an empty path does nothing. The result of mkdir is ignored because it also
// fails for folders that exist; if a folder is really missing, Write cannot open its file.
void MakeFolders(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qv_make_shapes <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  MakeFolders(folder);
  // The chain stops at the first library that fails, so later ones are then not written and the
  // exit code is 1.
  const bool ok = Write(folder, "Default", Default()) && Write(folder, "Arrows", Arrows()) &&
                  Write(folder, "Nature", Nature()) && Write(folder, "Science", Science()) &&
                  Write(folder, "DialogBalloon", DialogBalloon()) && Write(folder, "Flowchart", Flowchart()) &&
                  Write(folder, "Music", Music()) && Write(folder, "Symbols", Symbols());
  return ok ? 0 : 1;
}
