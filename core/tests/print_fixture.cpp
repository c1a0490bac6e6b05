/*
 * Gives the print tests scripted answers to dialogs, plain coloured pictures and a way to measure
 * a printed PDF. A test prepares the printer with PdfA4, opens a filled dialog with OpenDialog and
 * steers nested dialogs through the hook set by Install. RenderPage turns a page of the finished
 * PDF into an image, and FindBoxes reports its coloured areas in millimetres. Both share a scale
 * of 100 dots per inch, which has to be changed in both places together. Rendering and PdfInfo run
 * the external programs pdftoppm and pdfinfo, and report failure by an empty image or false.
 */
#include "core/tests/print_fixture.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include <QPageSetupDialog>
#include <QPrintDialog>

#include "core/print/dlgcropoption.h"
#include "platform/ui/dialog.h"
#include "platform/win/text.h"

namespace printtest {

namespace {
// RGBQUAD keeps its bytes in the order blue, green, red, so the values are listed that way round.
RGBQUAD Quad(QColor c) {
  return RGBQUAD{static_cast<BYTE>(c.blue()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.red()), 255};
}
}  // namespace

// The hook keeps a reference to a, so callbacks can be swapped after the call, but a has to live
// until Uninstall. Each dialog is noted in seen before it is answered, and one without a callback
// is rejected at once.
void Install(Answers& a) {
  qv::SetDialogHook([&a](QDialog* d) -> int {
    if (auto* p = qobject_cast<CRZPrintDialog*>(d)) {
      a.seen.push_back("print");
      return a.print ? a.print(p) : QDialog::Rejected;
    }
    if (auto* c = qobject_cast<CDlgCropOption*>(d)) {
      a.seen.push_back("crop");
      return a.crop ? a.crop(c) : QDialog::Rejected;
    }
    if (auto* s = qobject_cast<QPageSetupDialog*>(d)) {
      a.seen.push_back("setup");
      return a.setup ? a.setup(s) : QDialog::Rejected;
    }
    if (auto* s = qobject_cast<QPrintDialog*>(d)) {
      a.seen.push_back("system");
      return a.system ? a.system(s) : QDialog::Rejected;
    }
    a.seen.push_back("other");
    return QDialog::Rejected;
  });
}

void Uninstall() { qv::SetDialogHook(nullptr); }

CKXImage Solid(int w, int h, QColor c) {
  CKXImage img;
  img.Create(w, h, 24);
  img.SetRectColor(0, 0, w, h, Quad(c));
  return img;
}

// Paints everything in the lower colour and then the top part over it. With h = 1000 and a split
// of 100, the upper colour fills rows 900 to 999.
CKXImage Bands(int w, int h, int splitFromTop, QColor top, QColor bottom) {
  CKXImage img = Solid(w, h, bottom);
  // Rows count from the bottom.
  img.SetRectColor(0, h - splitFromTop, w, h, Quad(top));
  return img;
}

// Rows count upwards, so the upper quadrants start at h / 2. With an odd size the extra row or
// column goes to the upper or right part.
CKXImage Quadrants(int w, int h, QColor tl, QColor tr, QColor bl, QColor br) {
  CKXImage img;
  img.Create(w, h, 24);
  img.SetRectColor(0, h / 2, w / 2, h, Quad(tl));
  img.SetRectColor(w / 2, h / 2, w, h, Quad(tr));
  img.SetRectColor(0, 0, w / 2, h / 2, Quad(bl));
  img.SetRectColor(w / 2, 0, w, h / 2, Quad(br));
  return img;
}

// Works on a copy, so the caller's picture is not touched by saving. PNG is lossless, so the exact
// colours can be checked after loading.
std::string Save(const CKXImage& img, const std::string& dir, const std::string& name) {
  std::string path = dir + "/" + name;
  CKXImage copy(img);
  copy.SaveFile(qv::FromUtf8(path).c_str(), CXIMAGE_FORMAT_PNG);
  return path;
}

void PdfA4(QPrinter& printer) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setPageSize(QPageSize(QPageSize::A4));
}

// The file list and the picture have to be in place before InitDialog, which sets up the opening
// state from them. The dialog is given the printer's address, so the printer must outlive it.
std::unique_ptr<CRZPrintDialog> OpenDialog(QPrinter& printer, const CKXImage& picture,
                                           const std::vector<std::string>& paths) {
  auto dlg = std::make_unique<CRZPrintDialog>(&printer);
  for (const std::string& p : paths) dlg->m_fileList.AddTail(TStringW(qv::FromUtf8(p).c_str()));
  dlg->m_image.Copy(picture);
  // The picture builders here make 24-bit images, which are widened to 32 bits before the dialog
  // starts.
  dlg->m_image.Convert24To32();
  dlg->InitDialog();
  return dlg;
}

// Pages count from 1. With -singlefile the program writes exactly prefix.png, without a page
// number, and that file is removed once it is loaded.
QImage RenderPage(const std::string& pdf, int page) {
  const QString prefix = QString::fromStdString(pdf) + ".page";
  QProcess p;
  p.start("pdftoppm", {"-r", "100", "-png", "-f", QString::number(page), "-l", QString::number(page),
                       "-singlefile", QString::fromStdString(pdf), prefix});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return QImage();
  QImage img(prefix + ".png");
  QFile::remove(prefix + ".png");
  return img.convertToFormat(QImage::Format_RGB32);
}

std::vector<Box> FindBoxes(const QImage& page, QColor c) {
  const int w = page.width(), h = page.height();
  std::vector<char> seen(static_cast<size_t>(w) * h, 0);
  // Each channel may differ by up to 59, so blended edge pixels still count: pure red accepts a
  // red of 196 or more with green and blue below 60.
  auto match = [&](int x, int y) {
    QRgb p = page.pixel(x, y);
    return std::abs(qRed(p) - c.red()) < 60 && std::abs(qGreen(p) - c.green()) < 60 &&
           std::abs(qBlue(p) - c.blue()) < 60;
  };
  std::vector<Box> boxes;
  std::vector<std::pair<int, int>> stack;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (seen[static_cast<size_t>(y) * w + x] || !match(x, y)) continue;
      int l = x, r = x, t = y, b = y, n = 0;
      stack.push_back({x, y});
      // Pixels are marked when they are pushed, not when they are taken off, so none enters the
      // stack twice.
      seen[static_cast<size_t>(y) * w + x] = 1;
      while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        ++n;
        l = std::min(l, px), r = std::max(r, px), t = std::min(t, py), b = std::max(b, py);
        const int nx[4] = {px + 1, px - 1, px, px}, ny[4] = {py, py, py + 1, py - 1};
        for (int k = 0; k < 4; ++k)
          if (nx[k] >= 0 && ny[k] >= 0 && nx[k] < w && ny[k] < h && !seen[static_cast<size_t>(ny[k]) * w + nx[k]] &&
              match(nx[k], ny[k])) {
            seen[static_cast<size_t>(ny[k]) * w + nx[k]] = 1;
            stack.push_back({nx[k], ny[k]});
          }
      }
      // Drops specks of fewer than four pixels.
      if (n < 4) continue;
      // One pixel is 0.254 mm. The 1 added to the right and bottom takes in the last pixel:
      // columns 0 to 99 give a width of 25.4 mm.
      const double mm = 25.4 / 100;
      boxes.push_back(Box{l * mm, t * mm, (r + 1) * mm, (b + 1) * mm});
    }
  // Largest first, so a test finds the main area at the front.
  std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
    return a.width() * a.height() > b.width() * b.height();
  });
  return boxes;
}

// Width and height are in points. The three results are written once both patterns have matched,
// so on failure the caller's values stay as they were.
bool PdfInfo(const std::string& pdf, int* pages, double* width, double* height) {
  QProcess p;
  p.start("pdfinfo", {QString::fromStdString(pdf)});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return false;
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  QRegularExpressionMatch m = QRegularExpression(R"(Pages:\s+(\d+))").match(out);
  QRegularExpressionMatch s = QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)").match(out);
  if (!m.hasMatch() || !s.hasMatch()) return false;
  *pages = m.captured(1).toInt();
  *width = s.captured(1).toDouble();
  *height = s.captured(2).toDouble();
  return true;
}

}  // namespace printtest
