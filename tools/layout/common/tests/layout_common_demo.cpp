// The layout tools' shared windows on their own, for looking at them in a
// skin and for driving them from outside (not a test):
//   qv_layout_common_demo SKIN canvas          dialog 616; prints "size WxH" after OK
//   qv_layout_common_demo SKIN source FOLDER [open]  the "Source Pictures" pane over a tool that
//                                              prints "page PATH WxH" for each added page
//   qv_layout_common_demo SKIN picker SUB      SelectQVDataFile(SUB); prints "chosen PATH"
// Where a window's parts are on screen is printed as "<name> X Y" lines.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/nrcore.h"
#include "kximage/kximage.h"
#include "kxuilib/controls/data_file_picker.h"
#include "kxuilib/lists/res_listview.h"
#include "platform/ui/frame_wnd.h"
#include "tools/layout/common/dlg_canvas_size.h"
#include "tools/layout/common/dock_bar_source.h"
#include "tools/shell/source_pages.h"
#include "tools/shell/tests/shell_test_env.h"

namespace {

void Say(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

void SayAt(const QString& name, QWidget* w, const QPoint& local) {
  const QPoint g = w->mapToGlobal(local);
  Say(QStringLiteral("%1 %2 %3").arg(name).arg(g.x()).arg(g.y()));
}

// Adds pages by loading them with the picture library and telling their size.
class CPrintingTarget : public ISourcePictureTarget {
 public:
  void AskPictureSize() override {}
  void MarkSourceModified() override {}
  void PrepareAddFiles() override {}
  bool AddSourceFile(const TStringW& path) override {
    CKXImage pic;
    if (!pic.LoadFile(path.c_str()) || !pic.IsValid()) return false;
    Say(QStringLiteral("page %1 %2x%3").arg(QString::fromUtf16(path.c_str())).arg(pic.GetWidth()).arg(pic.GetHeight()));
    return true;
  }
  void FinishAddFiles(int added) override { Say(QStringLiteral("added %1").arg(added)); }
  int GetCurrentCell() override { return -1; }
  bool CellHasPicture(int) override { return false; }
  int FirstEmptyCell() override { return -1; }
  bool FillCell(int, const TStringW&) override { return false; }
  void FinishItemAppend() override {}
};

// Calls fn every 100 ms until it answers true.
void Poll(const std::function<bool()>& fn) {
  auto* t = new QTimer;
  QObject::connect(t, &QTimer::timeout, [t, fn] {
    if (fn()) t->deleteLater();
  });
  t->start(100);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  shelltest::PrivateHome();
  QApplication* app = shelltest::App();
  gQtSkin.ChangeSkin(atoi(argv[1]));
  const std::string which = argv[2];
  const QString arg = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();

  if (which == "canvas") {
    CDlgCanvasSize dlg;
    Poll([&dlg] {
      if (!dlg.isVisible()) return false;
      auto* presets = static_cast<QComboBox*>(dlg.GetDlgItem(1436));
      SayAt("presets", presets, presets->rect().center());
      SayAt("ok", dlg.GetDlgItem(1), dlg.GetDlgItem(1)->rect().center());
      return true;
    });
    if (dlg.DoModal() != 1) return 1;
    const QSize s = dlg.GetPixelSize();
    Say(QStringLiteral("size %1x%2").arg(s.width()).arg(s.height()));
    return 0;
  }

  if (which == "picker") {
    const QString bin = QString::fromLocal8Bit(qgetenv("QV_BIN_DIR"));
    if (!bin.isEmpty()) CQVResListView::SetDefaultDataFolder(reinterpret_cast<const WCHAR*>(bin.utf16()));
    Poll([] {
      QWidget* d = QApplication::activeModalWidget();
      auto* list = d ? d->findChild<CQVPicListView*>() : nullptr;
      if (!list || list->IsSearching() || list->GetItemCount() == 0) return false;
      SayAt("item0", list->viewport(), list->GetItemRect(0).center());
      Say(QStringLiteral("name0 ") + QString::fromUtf16(list->GetItemFullFileName(0).c_str()));
      return true;
    });
    const TStringW chosen = SelectQVDataFile(reinterpret_cast<const WCHAR*>(arg.utf16()));
    Say(QStringLiteral("chosen ") + QString::fromUtf16(chosen.c_str()));
    return 0;
  }

  if (which == "source") {
    CPrintingTarget target;
    auto* frame = new qv::CFrameWnd;
    frame->setWindowTitle(QStringLiteral("Source Pictures"));
    frame->setCentralWidget(new QWidget(frame));
    auto* pane = new CDockBarSource(&target);
    if (!pane->Create(QStringLiteral("Source Pictures"), frame, QSize(420, 700), 32821, Qt::LeftDockWidgetArea))
      return 1;
    frame->resize(1000, 760);
    frame->move(0, 0);
    frame->show();
    CCombineShellTree& tree = pane->Tree();
    CSrcPicListView& list = pane->List();
    bool treeSaid = false;
    Poll([&] {
      if (!treeSaid) {
        QTreeWidgetItem* item = tree.FindItemOfPath(reinterpret_cast<const WCHAR*>(arg.utf16()), true);
        if (!item) return false;
        tree.scrollToItem(item);
        SayAt("folder", tree.viewport(), tree.visualItemRect(item).center());
        treeSaid = true;
        // A fifth argument opens the folder at once (for looking at the pane).
        if (argc > 4) tree.setCurrentItem(item);
      }
      if (list.IsSearching() || list.GetItemCount() < 2 ||
          QString::fromUtf16(list.GetCurrentFolder().c_str()) != arg)
        return false;
      SayAt("item0", list.viewport(), list.GetItemRect(0).center());
      SayAt("item1", list.viewport(), list.GetItemRect(1).center());
      QToolButton* add = list.GetButton(ID_SRCPIC_ADD);
      SayAt("add", add, add->rect().center());
      return true;
    });
    return app->exec();
  }
  return 2;
}
