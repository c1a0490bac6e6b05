// The box picture control in its pane, for looking at it in a skin (not a
// test): qv_layout_box_demo SKIN [empty]. The page is a picture of the
// suite's data.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <cstdlib>

#include "core/nrcore.h"
#include "tools/layout/common/page_main_bar.h"
#include "tools/layout/model/pages_manage.h"
#include "tools/layout/model/tests/fake_pages_owner.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  gQtSkin.ChangeSkin(argc > 1 ? atoi(argv[1]) : 1);
  const bool empty = argc > 2 && QString(argv[2]) == "empty";
  layouttest::FakeOwner owner;
  CPagesManage pages(&owner);
  QMainWindow window;
  auto* bar = new CPageMainBar(&window);
  bar->setWindowTitle("Main");
  window.addDockWidget(Qt::LeftDockWidgetArea, bar);
  window.setCentralWidget(new QLabel("canvas"));
  window.resize(1000, 640);
  bar->SetPages(&pages);
  window.show();
  window.resizeDocks({bar}, {400}, Qt::Horizontal);
  app.processEvents();
  if (!empty) {
    const QString pic = QString::fromLocal8Bit(qgetenv("QV_BIN_DIR")) + "/Data/Page/Scene/Autumn.webp";
    pages.LoadPictureIntoPage(reinterpret_cast<const WCHAR*>(pic.utf16()));
    bar->ShowPage(0);
  }
  const int rc = app.exec();
  pages.StopWorkers();
  return rc;
}
