// Shared pieces of the photo-printing tests: pictures made in the test, a
// printer that writes PDF, and the dialogs answered through the dialog hook.
#pragma once

#include <QColor>
#include <QPrinter>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/print/rzprintdialog.h"
#include "kximage/kximage.h"

class CDlgCropOption;
class QPageSetupDialog;
class QPrintDialog;

namespace printtest {

// Answers for the modal runs, by the kind of dialog; a missing answer
// cancels. `seen` lists the kinds in the order they came up.
struct Answers {
  std::function<int(CRZPrintDialog*)> print;
  std::function<int(CDlgCropOption*)> crop;
  std::function<int(QPageSetupDialog*)> setup;
  std::function<int(QPrintDialog*)> system;
  std::vector<std::string> seen;
};
// Installs the hook for a; the hook is removed by Uninstall.
void Install(Answers& a);
void Uninstall();

// w x h in one colour.
CKXImage Solid(int w, int h, QColor c);
// w x h split at the seen row `splitFromTop`: `top` above, `bottom` below.
CKXImage Bands(int w, int h, int splitFromTop, QColor top, QColor bottom);
// Four quadrants as seen: top-left, top-right, bottom-left, bottom-right.
CKXImage Quadrants(int w, int h, QColor tl, QColor tr, QColor bl, QColor br);
// Saved as PNG under dir; the path.
std::string Save(const CKXImage& img, const std::string& dir, const std::string& name);

// The high-resolution printer of the launcher, writing PDF on A4.
void PdfA4(QPrinter& printer);
// A print dialog over printer for the picture (as the launcher prepares it)
// and `paths` (one entry each; the picture stands for the first).
std::unique_ptr<CRZPrintDialog> OpenDialog(QPrinter& printer, const CKXImage& picture,
                                           const std::vector<std::string>& paths);

// A region of one colour found on a rendered page, in millimetres from the
// sheet's top-left corner.
struct Box {
  double left, top, right, bottom;
  double width() const { return right - left; }
  double height() const { return bottom - top; }
};
// The page rendered by pdftoppm at 100 dpi; empty when it fails.
QImage RenderPage(const std::string& pdf, int page);
// Connected regions of colours within 60 of c (each channel), largest first;
// regions under 4 pixels are noise.
std::vector<Box> FindBoxes(const QImage& page, QColor c);
// pdfinfo's page count and first page size in points; false when it fails.
bool PdfInfo(const std::string& pdf, int* pages, double* width, double* height);

}  // namespace printtest
