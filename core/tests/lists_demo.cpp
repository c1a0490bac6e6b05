// A window with the folder tree, a list and the information pane, for
// looking at them in a skin: qv_lists_demo SKIN FOLDER
#include <QApplication>
#include <QSplitter>
#include <QTimer>

#include "core/nrcore.h"
#include "kxuilib/lists/file_info_bar.h"
#include "kxuilib/lists/pic_listview.h"
#include "kxuilib/lists/thumbnail_cache.h"
#include "kxuilib/shell/shell_tree.h"
#include "platform/win/text.h"

// The tree, list and pane are children of the splitter on this stack frame, so they stay alive
// until app.exec() returns.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // argc counts the program's own name, so fewer than 3 means the skin or the folder is missing.
  if (argc < 3) return 2;
  gQtSkin.ChangeSkin(atoi(argv[1]));
  std::u16string folder = qv::FromUtf8(argv[2]);
  // f points into folder's own buffer, so folder must stay alive and unchanged while f is in use.
  const WCHAR* f = reinterpret_cast<const WCHAR*>(folder.c_str());
  std::u16string cache = qv::FromUtf8(std::string(getenv("XDG_CACHE_HOME") ? getenv("XDG_CACHE_HOME") : "/tmp") + "/qvdemo");
  gThumbnailCache.Init(reinterpret_cast<const WCHAR*>(cache.c_str()));
  QSplitter window;
  window.setWindowTitle("Lists");
  auto* tree = new CKXShellTree(&window);
  auto* list = new CQVPicListView(&window);
  auto* info = new CPicFileInfoBar(&window);
  window.addWidget(tree);
  window.addWidget(list);
  window.addWidget(info);
  window.setSizes({260, 860, 280});
  tree->InitStyle(true);
  tree->SetTargetList(list);
  list->SetShellTree(tree);
  list->Create(&window);
  list->m_bShowFileSize = true;
  list->ChangeIconSize(QVLS_ICON_NORMAL, true);
  list->UpdateFolder(f, 0);
  // A further argument after the folder, whatever its text, leaves the tree without a selection.
  if (argc < 4) tree->SelectPath(f, false);
  window.resize(1400, 850);
  window.show();
  // The timer fires only once app.exec() runs. The lambda's references stay valid because exec()
  // returns before these locals go.
  QTimer::singleShot(800, [&] {
    if (list->GetItemCount() > 2) {
      list->SelectItem(list->GetFolderCount() + 1, true);
      list->viewport()->update();
      info->ShowFileInfoBar(list->GetItemFullFileName(list->GetFolderCount() + 1).c_str());
    }
  });
  return app.exec();
}
