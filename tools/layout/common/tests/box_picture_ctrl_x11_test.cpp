// A crop edge dragged with the real pointer on an X server: the box picture
// control in a window, showing a picture of the suite's own data, driven by
// xdotool; the page's outline must follow.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QProcess>
#include <QTest>

#include "tools/layout/common/page_main_bar.h"
#include "tools/layout/model/pages_manage.h"
#include "tools/layout/model/tests/fake_pages_owner.h"

using namespace layouttest;

namespace {
// xdotool run while this process keeps answering the X server.
bool XDoTool(const QStringList& args) {
  QProcess p;
  p.start("xdotool", args);
  if (!WaitFor([&] { return p.state() == QProcess::NotRunning; })) return false;
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
}  // namespace

TEST(BoxPictureCtrlX11, ACropEdgeDraggedByThePointerChangesThePageOutline) {
  int argc = 1;
  char name[] = "layout_box_ctrl_x11_test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  const QString picture = qEnvironmentVariable("QV_BIN_DIR") + "/Data/Page/Scene/Autumn.webp";
  ASSERT_TRUE(QFile::exists(picture)) << picture.toStdString();

  FakeOwner owner;
  CPagesManage pages(&owner);
  QMainWindow window;
  auto* bar = new CPageMainBar(&window);
  bar->setWindowTitle("Main");
  window.addDockWidget(Qt::LeftDockWidgetArea, bar);
  window.setCentralWidget(new QWidget);
  window.resize(900, 600);
  bar->SetPages(&pages);
  window.show();
  window.resizeDocks({bar}, {400}, Qt::Horizontal);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  CKXShotsCtrl& ctrl = bar->GetShotsCtrl();
  ASSERT_TRUE(WaitFor([&] { return ctrl.width() > 100 && pages.GetOwnerClientRect().right == ctrl.width(); }));
  ASSERT_TRUE(pages.LoadPictureIntoPage(reinterpret_cast<const WCHAR*>(picture.utf16())));
  ASSERT_EQ(bar->ShowPage(0), 1);
  CKXHitTest before;
  ASSERT_TRUE(pages.GetPageOutline(0, before));
  const auto& p = before.GetPoints();
  // The middle of the outline's right edge, and 40 pixels to the left.
  const QPoint edge(int(p[1].x) - 1, int((p[1].y + p[2].y) / 2));
  const QPoint from = ctrl.mapToGlobal(edge), to = ctrl.mapToGlobal(edge - QPoint(40, 0));
  ASSERT_EQ(ctrl.HitTestOutline(POINT{edge.x(), edge.y()}), 7);
  ASSERT_TRUE(XDoTool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())}));
  ASSERT_TRUE(XDoTool({"mousedown", "1"}));
  ASSERT_TRUE(XDoTool({"mousemove", "--sync", QString::number(from.x() - 20), QString::number(from.y())}));
  ASSERT_TRUE(XDoTool({"mousemove", "--sync", QString::number(to.x()), QString::number(to.y())}));
  ASSERT_TRUE(XDoTool({"mouseup", "1"}));
  CKXHitTest after;
  ASSERT_TRUE(WaitFor([&] {
    pages.GetPageOutline(0, after);
    return owner.modified && int(after.GetPoints()[1].x) != int(p[1].x);
  }));
  // Narrower by the drag, and shorter by the side ratio, from the top-left.
  EXPECT_NEAR(after.GetPoints()[1].x, p[1].x - 40, 1);
  EXPECT_EQ(int(after.GetPoints()[0].x), int(p[0].x));
  EXPECT_EQ(int(after.GetPoints()[0].y), int(p[0].y));
  EXPECT_LT(after.GetPoints()[2].y, p[2].y);
  // The page is rendered again with it.
  EXPECT_TRUE(WaitFor([&] { return owner.view.got[0x8007] >= 1; }));
  pages.StopWorkers();
}
