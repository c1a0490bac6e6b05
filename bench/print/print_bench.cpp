// Photo printing beside ImageMagick's montage, on 20 generated 24-megapixel
// JPEGs (6000 x 4000, so each stands up before it prints).
//
//   print_bench [work folder [ours]]   (ours: without montage)
//
// Preview: the page painted after a size change, from the preview timer's
// tick until the preview widget shows it (one picture with 8 copies; a page
// of 4 of the 20 pictures loaded from disk). Print: all 20, 4 to an A4 page,
// to PDF through CNRCore::ShowDlgPrints, from OK in the print dialog to the
// file written; montage places the same pictures 2 x 2 on A4 pages at 300 dpi
// into a PDF. Times are the best of the runs (wall clock); sizes of the PDFs;
// peak memory of each process.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSpinBox>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/nrcore.h"
#include "core/print/rzprintdialog.h"
#include "kximage/kximage.h"
#include "platform/ui/dialog.h"
#include "platform/win/text.h"

extern char** environ;

namespace {

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

long FileBytes(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

long PeakKiB() {
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

// A photo-like picture: gradients, a pattern and noise, different per index.
CKXImage MakePicture(long w, long h, int index) {
  CKXImage img;
  img.Create(w, h, 24);
  unsigned seed = 12345u + static_cast<unsigned>(index) * 7919u;
  for (long y = 0; y < h; ++y) {
    BYTE* p = img.GetBits(y);
    for (long x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      int n = static_cast<int>((seed >> 16) & 15) - 8;
      int r = static_cast<int>((x + index * 300) * 255 / (w + 6000)) + n;
      int g = static_cast<int>(y * 255 / h) + n;
      int b = (((x + index * 17) / 50 + y / 50) & 1 ? 190 : 70) + n;
      p[x * 3] = static_cast<BYTE>(std::max(0, std::min(255, b)));
      p[x * 3 + 1] = static_cast<BYTE>(std::max(0, std::min(255, g)));
      p[x * 3 + 2] = static_cast<BYTE>(std::max(0, std::min(255, r)));
    }
  }
  return img;
}

TStringW Wide(const std::string& s) { return TStringW(qv::FromUtf8(s).c_str()); }

// Time from the preview timer's tick (the dirty preview regenerated) until
// the preview widget has painted the page.
double TickToPainted(CRZPrintDialog& dlg) {
  dlg.m_bPreviewDirty = true;
  const double t = NowMs();
  dlg.OnPreview();
  dlg.m_preview->grab();
  return NowMs() - t;
}

// Runs argv; its wall time (ms), or -1. Its peak memory into *peakKiB.
double Run(const std::vector<std::string>& argv, long* peakKiB) {
  std::vector<char*> a;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  pid_t pid;
  const double t = NowMs();
  if (posix_spawnp(&pid, a[0], nullptr, nullptr, a.data(), environ) != 0) return -1;
  int st = 0;
  struct rusage ru {};
  wait4(pid, &st, 0, &ru);
  const double dt = NowMs() - t;
  if (peakKiB) *peakKiB = ru.ru_maxrss;
  return WIFEXITED(st) && WEXITSTATUS(st) == 0 ? dt : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const std::string dir = argc > 1 ? argv[1] : "/tmp/qv_print_bench";
  mkdir(dir.c_str(), 0755);
  std::vector<std::string> paths;
  for (int i = 0; i < 20; ++i) {
    char name[64];
    std::snprintf(name, sizeof(name), "/photo%02d.jpg", i);
    paths.push_back(dir + name);
    if (FileBytes(paths.back()) > 0) continue;
    CKXImage pic = MakePicture(6000, 4000, i);
    pic.SetJpegQuality(90);
    if (!pic.SaveFile(qv::FromUtf8(paths.back()).c_str(), CXIMAGE_FORMAT_JPG)) {
      std::fprintf(stderr, "cannot write %s\n", paths.back().c_str());
      return 1;
    }
  }
  std::printf("20 pictures of 6000 x 4000, %.1f MiB of JPEG each\n", FileBytes(paths[0]) / 1048576.0);

  // ---- preview after a size change
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    CRZPrintDialog dlg(&printer);
    dlg.m_fileList.AddTail(Wide(paths[0]));
    dlg.m_image.LoadFile(Wide(paths[0]).c_str());
    dlg.m_image.Convert24To32();
    dlg.InitDialog();
    dlg.show();
    dlg.m_DSBWidth->setValue(6);  // 6 x 9 cm: 3 x 3 cells
    dlg.m_SBNumber->setValue(8);
    TickToPainted(dlg);
    double best = 1e30;
    for (double w : {6.2, 6.0, 6.1, 5.9, 6.0}) {
      dlg.m_DSBWidth->setValue(w);
      best = std::min(best, TickToPainted(dlg));
    }
    std::printf("preview, 1 picture, %d copies       %8.1f ms from the tick to the painted page (aim 500)\n",
                dlg.m_nCopies, best);
  }
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    CRZPrintDialog dlg(&printer);
    for (const std::string& p : paths) dlg.m_fileList.AddTail(Wide(p));
    dlg.m_image.LoadFile(Wide(paths[0]).c_str());
    dlg.m_image.Convert24To32();
    dlg.InitDialog();
    dlg.show();
    dlg.m_DSBWidth->setValue(9.5);  // 9.5 x 14.25 cm: 2 x 2 cells
    TickToPainted(dlg);
    double best = 1e30;
    for (double w : {9.4, 9.5, 9.3, 9.5}) {
      dlg.m_DSBWidth->setValue(w);
      best = std::min(best, TickToPainted(dlg));
    }
    std::printf("preview, page of 4 of 20 from disk  %8.1f ms from the tick to the painted page (aim 1500)\n", best);
  }

  // ---- printing all 20, 4 to a page
  const std::string ours = dir + "/ours.pdf", theirs = dir + "/montage.pdf";
  double okAt = 0, printBest = 1e30;
  for (int run = 0; run < 2; ++run) {
    qv::SetDialogHook([&](QDialog* d) -> int {
      if (auto* p = qobject_cast<CRZPrintDialog*>(d)) {
        p->m_DSBWidth->setValue(9.5);
        okAt = NowMs();
        return QDialog::Accepted;
      }
      if (auto* s = qobject_cast<QPrintDialog*>(d)) {
        s->printer()->setOutputFileName(QString::fromStdString(ours));
        return QDialog::Accepted;
      }
      return QDialog::Rejected;
    });
    TStringList list;
    for (const std::string& p : paths) list.AddTail(Wide(p));
    unlink(ours.c_str());
    gNRCore.ShowDlgPrints(list, nullptr);
    printBest = std::min(printBest, NowMs() - okAt);
  }
  qv::SetDialogHook(nullptr);
  const long oursPeak = PeakKiB();
  std::printf("print 20 to PDF, 4 a page (ours)    %8.1f ms from OK, %.1f MiB PDF, peak %.0f MiB\n", printBest,
              FileBytes(ours) / 1048576.0, oursPeak / 1024.0);

  if (argc > 2 && std::string(argv[2]) == "ours") return 0;
  // Debian's ImageMagick policy allows 256 MiB and 1 GiB of pixel cache, too
  // little for 20 such pictures; a private policy raises that. It does not
  // write PDF, so montage writes its pages at 300 dpi and img2pdf wraps them.
  const std::string policy = dir + "/policy.xml";
  if (FILE* f = std::fopen(policy.c_str(), "w")) {
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<policymap>\n"
               "  <policy domain=\"resource\" name=\"memory\" value=\"4GiB\"/>\n"
               "  <policy domain=\"resource\" name=\"map\" value=\"8GiB\"/>\n"
               "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n"
               "  <policy domain=\"resource\" name=\"area\" value=\"1GP\"/>\n</policymap>\n",
               f);
    std::fclose(f);
  }
  setenv("MAGICK_CONFIGURE_PATH", dir.c_str(), 1);
  std::vector<std::string> montage = {"montage"};
  for (const std::string& p : paths) montage.push_back(p);
  for (const char* a : {"-rotate", "90>", "-tile", "2x2", "-geometry", "1200x1700+20+27", "-density", "300",
                        "-units", "PixelsPerInch", "-quality", "92"})
    montage.push_back(a);
  montage.push_back(dir + "/page%02d.jpg");
  std::vector<std::string> wrap = {"img2pdf", "--pagesize", "A4", "-o", theirs};
  for (int i = 0; i < 5; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "/page%02d.jpg", i);
    wrap.push_back(dir + name);
  }
  double bestMontage = 1e30, bestWrap = 1e30;
  long montagePeak = 0, wrapPeak = 0;
  for (int run = 0; run < 2; ++run) {
    const double m = Run(montage, &montagePeak);
    const double w = m < 0 ? -1 : Run(wrap, &wrapPeak);
    if (m < 0 || w < 0) {
      std::printf("montage or img2pdf                  failed or missing\n");
      return 0;
    }
    bestMontage = std::min(bestMontage, m);
    bestWrap = std::min(bestWrap, w);
  }
  const double theirsMs = bestMontage + bestWrap;
  std::printf("montage 20, 2 x 2 at 300 dpi        %8.1f ms (+ img2pdf %.1f ms), %.1f MiB PDF, peak %.0f MiB\n",
              bestMontage, bestWrap, FileBytes(theirs) / 1048576.0, montagePeak / 1024.0);
  std::printf("ratio ours / montage and img2pdf    %8.2f\n", printBest / theirsMs);
  return 0;
}
