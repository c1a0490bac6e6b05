// Looking at the layout and material lists in a skin (not a test):
// qv_layout_lists_demo SKIN material|scenes|menu [PICTURE]
// material: the effect tool with a picture, its Material page shown and two
// materials added; scenes: the template, scene and free-scene lists side by side.
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QTimer>

#include <cstdlib>

#include "core/nrcore.h"
#include "tools/editor/material_view.h"
#include "tools/effects/lists/scene_listview.h"
#include "tools/effects/view/frame_view.h"
#include "tools/effects/window/frame_method_bar.h"
#include "tools/effects/window/main_frame_effect.h"
#include "tools/shell/quorvane_tools_app.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) return 2;
  gQtSkin.ChangeSkin(atoi(argv[1]));
  const std::string which = argv[2];
  const QString bin = QString::fromLocal8Bit(qgetenv("QV_BIN_DIR"));
  const TStringW data(reinterpret_cast<const WCHAR*>(bin.utf16()));
  CQVResListView::SetDefaultDataFolder(data.c_str());
  if (which == "scenes" || which == "menu") {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    const struct {
      int kind;
      const char16_t* folder;
    } lists[] = {{2, u"Data/Page/Template"}, {1, u"Data/Page/Scene"}, {0, u"Data/Page/FreeScene"}};
    for (const auto& l : lists) {
      auto* list = new CQVSceneListView;
      list->m_nSceneKind = l.kind;
      list->m_strDataFolder = data;
      list->Create(w);
      list->UpdateResFolder(l.folder, -1);
      row->addWidget(list);
    }
    w->resize(1200, 800);
    w->show();
    // menu: "3 Slot" chosen on the template list, then its menu shown.
    if (which == "menu")
      QTimer::singleShot(500, [w] {
        auto* t = w->findChild<CQVSceneListView*>();
        t->OnCmdMsg(ID_SCENE_SLOT_1 + 2, nullptr);
        QCursor::setPos(t->mapToGlobal(QPoint(200, 300)));
        t->ShowSortMenu();
      });
    return app.exec();
  }
  if (which != "material") return 2;
  auto* frame = new CMainFrameEffect;
  if (!frame->LoadFrame()) return 1;
  frame->resize(1280, 860);
  frame->show();
  theToolsApp.m_pMainWnd = frame;
  theToolsApp.m_pEffectFrame = frame;
  const std::string path = argc > 3 ? argv[3] : "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
  frame->OpenPictureOrProject(std::u16string(path.begin(), path.end()).c_str());
  auto* bar = frame->findChild<CFrameMethodBar*>();
  auto* material = static_cast<CMaterialView*>(bar->GetMaterialPage());
  bar->ShowPage(CFrameMethodBar::PAGE_MATERIAL);
  material->GetList()->m_strDataFolder = data;
  material->LoadFolders();
  material->GetCombo()->setCurrentIndex(1);
  material->OnFolderChanged(1);
  QTimer::singleShot(300, [material] {
    material->GetList()->OnItemDBClicked(0);
    material->GetList()->OnItemDBClicked(6);
  });
  return app.exec();
}
