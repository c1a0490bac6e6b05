// Running QVBatchX64 from the tests and making their pictures.
#pragma once

#include <string>
#include <vector>

#include "kximage/kximage.h"

namespace bt {

struct RunResult {
  int rc = -1;
  std::string out;  // standard output, byte for byte
};

// The program with its arguments (no shell), in the working folder dir.
RunResult Run(const std::string& program, const std::vector<std::string>& args, const std::string& dir = "");
RunResult Batch(const std::vector<std::string>& args, const std::string& dir = "");
// ImageMagick's name of the file's format ("PNG", "JPEG" …), "" on failure.
std::string Identify(const std::string& path);
std::string IdentifySize(const std::string& path);  // "WxH"

// A fresh folder for one test.
std::string TempDir();
std::u16string W(const std::string& s);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);

// A w x h 24-bit picture: horizontal and vertical ramps, so most operations change it.
CKXImage Ramp(long w, long h);
// Solid colour.
CKXImage Flat(long w, long h, RGBQUAD c);
bool Save(CxImage& img, const std::string& path, DWORD type);
// Pixel at (x, y) counted from the top.
RGBQUAD PixelTopDown(const CxImage& img, long x, long y);
bool Near(RGBQUAD a, RGBQUAD b, int tolerance);

}  // namespace bt
