// Small fixtures shared by the picture library's tests.
#pragma once

#include <string>
#include <vector>

#include "kximage/kximage.h"

namespace kxt {

// w x h picture of bpp bits with distinct colours (x, y and a mix per pixel).
CKXImage Pattern(long w, long h, WORD bpp = 24);
// A w x h picture filled with c (its alpha too at 32 bits).
CKXImage Solid(long w, long h, WORD bpp, RGBQUAD c);
// Largest per-channel difference (alpha included when both have it); -1 on size mismatch.
int MaxDiff(const CxImage& a, const CxImage& b, bool withAlpha = false);
// Mean per-channel difference (colour only); -1 on size mismatch.
double MeanDiff(const CxImage& a, const CxImage& b);
// A fresh folder removed with the fixture process.
std::string TempDir();
std::u16string W(const std::string& utf8);
// Runs argv (no shell) and returns its exit code; stdout into *out.
int Run(const std::vector<std::string>& argv, std::string* out = nullptr);
bool HaveTool(const std::string& name);
// The real ImageMagick convert (never a stand-in).
std::string Convert();
std::vector<unsigned char> ReadAll(const std::string& path);
bool WriteAll(const std::string& path, const std::vector<unsigned char>& data);

}  // namespace kxt
