// Small canvases and state fingerprints for the canvas model's tests.
#pragma once

#include <string>
#include <vector>

#include "kxuilib/model/qvcanvas.h"

namespace kxc {

RGBQUAD Rgb(BYTE r, BYTE g, BYTE b, BYTE a = 255);
// w x h, 32-bit, one colour.
CKXImage Solid(int w, int h, RGBQUAD c);
// Pixel of a 32-bit picture, y from the top.
RGBQUAD At(const CxImage& pic, int x, int ytop);
bool Same(const CxImage& a, const CxImage& b);
// Everything undo must bring back: geometry, every layer's attributes and
// pixels, the current index and the composed picture.
std::vector<BYTE> Fingerprint(CQVCanvas& c);
// A 8 x 6 white canvas with a red 2 x 2 layer at (1, 1) and a blue 3 x 2 at (4, 2).
void MakeThreeLayers(CQVCanvas& c);
std::string TempDir();
std::u16string W(const std::string& utf8);
// Runs argv (no shell); stdout into out; the exit code, -1 when it cannot start.
int Run(const std::vector<std::string>& argv, std::string* out);

}  // namespace kxc
