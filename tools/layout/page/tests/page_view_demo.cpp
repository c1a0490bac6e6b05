// The page view over the suite's data, for looking at it (not a test):
// qv_page_view_demo SKIN template|scene|free [PICTURES...]. Pictures are made
// when none are named.
#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

#include "tools/layout/page/tests/page_view_test_env.h"

// Opens one page file from QV_BIN_DIR in a page view and shows it until the window closes. The
// second argument picks the page file and its mode together, and any word other than scene or free
// falls back to the template. The pictures are loaded into pages first, then the mode is set, the
// page opened and every page rendered.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  gQtSkin.ChangeSkin(argc > 1 ? atoi(argv[1]) : 1);
  const QString kind = argc > 2 ? QString(argv[2]) : QString("template");
  const QString data = QString::fromLocal8Bit(qgetenv("QV_BIN_DIR")) + "/Data/Page/";
  QString page = data + "Template/Collage_04.webp";
  int mode = 2;
  if (kind == "scene") {
    page = data + "Scene/Autumn.webp";
    mode = 1;
  } else if (kind == "free") {
    page = data + "FreeScene/Beach.webp";
    mode = 0;
  }
  pagetest::FakePageWindow w;
  w.view.resize(1100, 800);
  w.view.setWindowTitle("Page view");
  QTemporaryDir dir;
  std::vector<std::u16string> files;
  for (int i = 3; i < argc; ++i) files.push_back(QString::fromLocal8Bit(argv[i]).toStdU16String());
  if (files.empty()) {
    const QRgb colours[] = {qRgb(220, 60, 40), qRgb(40, 160, 80), qRgb(50, 90, 210)};
    for (int i = 0; i < 3; ++i) {
      // The widths differ, 640, 720 and 800, so the made pictures have three aspect ratios.
      QImage img(640 + 80 * i, 480, QImage::Format_RGB32);
      img.fill(colours[i]);
      const QString f = dir.filePath(QString("p%1.png").arg(i));
      img.save(f);
      files.push_back(f.toStdU16String());
    }
  }
  w.pages.LoadPicturesIntoPages(files);
  w.pages.m_nSCT = mode;
  w.view.OpenTemplate(reinterpret_cast<const WCHAR*>(page.utf16()));
  w.pages.RenderAllPages();
  const int rc = app.exec();
  // Workers stop while the window and the temporary folder still exist; both are destroyed on
  // return.
  w.pages.StopWorkers();
  return rc;
}
