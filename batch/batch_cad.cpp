/*
 * Runs one drawing conversion with the values given on the command line. A QGuiApplication is
 * built from those values first, since Qt needs one to draw text, and it lives until the function
 * returns. The picture path takes width and height from what Qt leaves in argv, then loads,
 * renders and saves; the SVG and PDF paths hand both file names to an exporter that loads and
 * writes in one call.
 */
#include "batch/batch_cad.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "batch/batch_run.h"
#include "batch/cad_drawing.h"
#include "batch/qvbatch.h"
#include "platform/win/text.h"

namespace {

// The values as the application's arguments (Qt may take its own options
// out of them), kept alive as long as the application.
struct CadApp {
  CadApp(const WCHAR* const* values, int count) {
    for (int i = 0; i < count; ++i) texts.push_back(qv::ToUtf8(values[i] ? values[i] : u""));
    // Pointers are taken only after every string is stored: a growing vector moves its strings and
    // would leave earlier pointers dangling.
    for (std::string& t : texts) argv.push_back(&t[0]);
    argv.push_back(nullptr);
    argc = count;
    // A console run without a display draws offscreen.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app.reset(new QGuiApplication(argc, argv.data()));
  }
  std::vector<std::string> texts;
  std::vector<char*> argv;
  int argc = 0;
  // Declared last so that it is destroyed first, while the argc and argv it refers to still exist.
  std::unique_ptr<QGuiApplication> app;
};

}  // namespace

bool RunCadCommand(CadCommand cmd, const WCHAR* inFile, const WCHAR* outFile, const WCHAR* const* values,
                   int count) {
  CadApp app(values, count);
  if (cmd == CAD_TO_IMAGE) {
    if (!BatchHasValues(app.argc, 2)) return false;
    const long w = std::atoi(app.argv[0]), h = std::atoi(app.argv[1]);
    BatchPrint("Loading\r\n");
    CKXImage img;
    if (!LoadCADPreview(img, inFile, w, h)) {
      BatchPrintPath("Error : fail to load %ws\n", inFile);
      return false;
    }
    if (!img.IsValid()) return false;
    BatchPrint("CADtoImage\r\n");
    return BatchSavePicture(img, inFile, outFile);
  }
  BatchPrint("Loading\r\n");
  BatchPrint(cmd == CAD_TO_SVG ? "CADtoSVG\r\n" : "CADtoPDF\r\n");
  const bool ok = cmd == CAD_TO_SVG ? ExportCADtoSVG(inFile, outFile) : ExportCADtoPDF(inFile, outFile, values, count);
  if (!ok) {
    BatchPrintPath("Error : fail to load %ws\n", inFile);
    return false;
  }
  BatchPrint("Complete\r\n");
  return true;
}
