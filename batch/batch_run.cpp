#include "batch/batch_run.h"

#include <cstdlib>
#include <memory>
#include <string>

#include <QGuiApplication>

#include "batch/qvbatch.h"
#include "kximage/jpeg_stream.h"
#include "platform/win/arch_suffix.h"

namespace {

// Text in SVG and WMF pictures needs Qt's font database, which only a GUI
// application object sets up. Starting one costs more than a small picture's
// whole run (platform plugin, fontconfig), so it is made for the run only
// when such a picture is drawn.
struct GuiForPictures {
  GuiForPictures() {
    if (current) return;
    current = this;
    kx::SetTextSetUp(&Start);
  }
  ~GuiForPictures() {
    if (current == this) current = nullptr;
  }
  static void Start() {
    if (!current || current->app || QCoreApplication::instance()) return;
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    current->app.reset(new QGuiApplication(current->argc, current->argv));
  }
  static GuiForPictures* current;
  int argc = 1;
  char name[12] = "QVBatch" QV_ARCH_SUFFIX;
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QGuiApplication> app;
};
GuiForPictures* GuiForPictures::current = nullptr;

// A format or effect whose module (or a library it needs) is not installed.
void SayMissingSupport() {
  if (*kx::MissingSupport()) BatchPrint((std::string("Error : ") + kx::MissingSupport() + "\n").c_str());
}

bool LoadSaid(CxImage& img, const WCHAR* inFile) {
  GuiForPictures gui;
  if (!img.LoadFile(inFile)) {
    BatchPrintPath("Error : fail to load %ws\n", inFile);
    SayMissingSupport();
    return false;
  }
  return img.IsValid();
}

void SayRefused(const char* word, const CxImage& img) {
  // A missing module is no fault of the values.
  if (*kx::MissingSupport()) {
    SayMissingSupport();
    return;
  }
  const std::string why = img.GetLastError();
  BatchPrint(("Error : " + std::string(word) + " refused its values" + (why.empty() ? "" : ": " + why) + "\n").c_str());
}

// After "Loading" has been said.
bool RunWhole(const WCHAR* inFile, const WCHAR* outFile, const char* word, const std::function<bool(CKXImage&)>& op) {
  GuiForPictures gui;
  CKXImage img;
  if (!LoadSaid(img, inFile)) return false;
  BatchPrint((std::string(word) + "\r\n").c_str());
  if (!op(img)) {
    SayRefused(word, img);
    return false;
  }
  return BatchSavePicture(img, inFile, outFile);
}

}  // namespace

bool BatchLoadPicture(CxImage& img, const WCHAR* inFile) {
  BatchPrint("Loading\r\n");
  return LoadSaid(img, inFile);
}

bool BatchSavePicture(CxImage& img, const WCHAR* inFile, const WCHAR* outFile) {
  // The library writes a temporary beside the target and renames it over,
  // so a failed save leaves the old file (often the input itself) intact.
  // A value that was not a number writes nothing.
  if (!BatchValuesRead()) return false;
  if (!img.Save(outFile, GetImageTypeByExt(inFile))) {
    BatchPrintPath("Error : fail to save %ws\n", outFile);
    SayMissingSupport();
    return false;
  }
  BatchPrint("Complete\r\n");
  return true;
}

bool BatchRunPicture(const WCHAR* inFile, const WCHAR* outFile, const char* word,
                     const std::function<bool(CKXImage&)>& op) {
  if (!BatchValuesRead()) return false;
  BatchPrint("Loading\r\n");
  return RunWhole(inFile, outFile, word, op);
}

bool BatchRunPointPicture(const WCHAR* inFile, const WCHAR* outFile, const char* word,
                          const std::function<bool(CKXImage&)>& op, bool greyResult) {
  if (!BatchValuesRead()) return false;
  BatchPrint("Loading\r\n");
  if (GetImageTypeByExt(inFile) != CXIMAGE_FORMAT_JPG) return RunWhole(inFile, outFile, word, op);
  CKXImage b0, b1, b2, b3;
  CxImage* const bands[kJpegStreamBands] = {&b0, &b1, &b2, &b3};
  const JpegStream r = StreamJpegFile(inFile, outFile, bands, [&](CxImage& band) {
    return op(static_cast<CKXImage&>(band));
  }, greyResult);
  switch (r) {
    case JpegStream::kNotStreamed: return RunWhole(inFile, outFile, word, op);
    case JpegStream::kLoadFailed: BatchPrintPath("Error : fail to load %ws\n", inFile); return false;
    case JpegStream::kOpRefused:
      BatchPrint((std::string(word) + "\r\n").c_str());
      SayRefused(word, b0);
      return false;
    case JpegStream::kSaveFailed:
      BatchPrint((std::string(word) + "\r\n").c_str());
      BatchPrintPath("Error : fail to save %ws\n", outFile);
      return false;
    case JpegStream::kWritten: break;
  }
  BatchPrint((std::string(word) + "\r\nComplete\r\n").c_str());
  return true;
}
