// The editor with one of its dialogs open, for looking at it in a skin (not
// a test): qv_editor_demo SKIN WHAT, WHAT one of new, blank, background,
// rename, export, options, rotate, shadow, expand, grid, quality, savechanges,
// shapetopage, outline, text, advanced, wizard, material, pane, layermenu, group;
// any third argument fills the screen.
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

#include "core/nrcore.h"
#include "core/qvfolder.h"
#include "kxuilib/wordart/wordartinfo.h"
#include "tools/editor/dialogs/canvas_dialogs.h"
#include "tools/editor/dialogs/create_file_dialog.h"
#include "tools/editor/dialogs/layer_dialogs.h"
#include "tools/editor/dialogs/save_dialogs.h"
#include "tools/effects/dialogs/dlg_save_changes.h"
#include "tools/editor/dialogs/text_sheet.h"
#include "tools/editor/dock_toolbar.h"
#include "tools/editor/material_view.h"
#include "tools/editor/outline_dialog.h"
#include "tools/editor/wizard_page.h"
#include "tools/editor/tests/editor_test_env.h"

// Everything is prepared before the event loop starts: private data folder, skin, frame, sample
// picture and a text layer. The chosen view is then opened by a timer, so it runs inside exec()
// over a frame that is already shown. Exit code 2 means a missing or unknown argument, 1 a frame
// or document that did not open.
int main(int argc, char** argv) {
  if (argc < 3) return 2;
  // The private home is set up before the application object and the frame exist. The later call
  // only asks for its path again, to place the demo picture there.
  shelltest::PrivateHome();
  QApplication* app = shelltest::App();
  // atoi gives 0 for an argument that is not a number, so such a SKIN selects skin 0.
  gQtSkin.ChangeSkin(atoi(argv[1]));
  const std::string which = argv[2];
  auto* frame = new CMainFrame;
  if (!frame->LoadFrame()) return 1;
  // A third argument: the screen is that wide; the frame fills it.
  if (argc > 3)
    frame->showMaximized();
  else
    frame->resize(1200, 820);
  frame->show();
  // Both pointers must be set before OpenFileInEditor below, which opens nothing while another
  // window, or none, is the main window.
  theToolsApp.m_pMainWnd = frame;
  theToolsApp.m_pEditorFrame = frame;
  const QString pic = QDir(shelltest::PrivateHome()).filePath("demo.png");
  // The gallery reads the styles from the user's data, as after the program's start.
  const QString styles = QString::fromUtf16(WordArtFilePath().c_str());
  // QFile::copy neither creates folders nor replaces an existing file, so each target folder is
  // made first. QV_BIN_DIR has to name the folder that contains Data.
  QDir().mkpath(QFileInfo(styles).absolutePath());
  QFile::copy(QString::fromLocal8Bit(qgetenv("QV_BIN_DIR")) + "/Data/Editor/WordArt/WordArt.xml", styles);
  const QString pages = QString::fromUtf16(GetQVDataFolder(u"Data/Editor/Dialogs").c_str());
  QDir().mkpath(pages);
  for (const char* name : {"/ScenePage.png", "/TemplatePage.png", "/OutlineLines.png"})
    QFile::copy(QString::fromLocal8Bit(qgetenv("QV_BIN_DIR")) + "/Data/Editor/Dialogs" + name, pages + name);
  const QString shapes = QString::fromUtf16(GetQVDataFolder(u"Data/Editor/Shapes").c_str());
  QDir().mkpath(shapes);
  QFile::copy(QString::fromLocal8Bit(qgetenv("QV_BIN_DIR")) + "/Data/Editor/Shapes/Default.bmp", shapes + "/Default.bmp");
  editortest::WritePicture(pic, editortest::TestPicture(640, 480));
  frame->OpenFileInEditor(reinterpret_cast<const WCHAR*>(pic.utf16()));
  CPicEditView* v = GetActiveEditView();
  if (!v) return 1;
  // A text layer on top of the picture gives the layer menu, the layer pane and the layer dialogs
  // something to work on besides the background.
  CWordArtInfo w;
  w.m_strText = u"Layer";
  w.m_lfFont.lfHeight = -60;
  w.m_crText = QColor(30, 90, 200);
  v->GetCanvas().AddLayerText(w);
  v->RequestLayerList();
  // The map holds factories and not dialogs, so only the chosen one is built, and only when its
  // timer fires. Each presets the members its dialog would otherwise get from the editor, such as
  // a size or an angle.
  std::map<std::string, std::function<qv::CDialog*()>> make = {
      {"new", [] { return new CDlgEditorCreateFile; }},
      {"blank", [v] {
         auto* d = new CDlgEditorBlank;
         d->m_nWidth = d->m_nRefWidth = v->GetCanvas().GetWidth();
         d->m_nHeight = d->m_nRefHeight = v->GetCanvas().GetHeight();
         return d;
       }},
      {"background", [] { return new CDlgEditorInsertNewBG; }},
      {"rename", [] { auto* d = new CDlgEditorRenLayer; d->m_strName = "Layer 1"; return d; }},
      {"export", [] { return new CDlgEditorExportLayer; }},
      {"options", [] { auto* d = new CDlgEditorLayerOptions; d->m_nWidth = 200; d->m_nHeight = 80; return d; }},
      {"rotate", [] { auto* d = new CDlgEditorLayerRotate; d->m_nAngle = 30; return d; }},
      {"shadow", [] { auto* d = new CDlgShadowOption; d->m_nAngle = 45; d->UpdateOffsets(); return d; }},
      {"expand", [] { auto* d = new CDlgEditorExpand; d->m_nWidth = d->m_nBaseWidth = 640; d->m_nHeight = d->m_nBaseHeight = 480; return d; }},
      {"grid", [] { auto* d = new CDlgEditorGrid; d->m_nCanvasWidth = 640; d->m_nCanvasHeight = 480; return d; }},
      {"quality", [] { auto* d = new CDlgFileQuality; d->m_nQuality = 75; return d; }},
      {"savechanges", [] { return new CDlgSaveChanges; }},
      {"shapetopage", [] { return new CDlgExportShapeToPage; }},
      {"outline", [] { auto* d = new CDlgOutline; d->m_nThickness = 4; return d; }},
      {"text", [] { return new CTextPropSheet; }},
      {"advanced", [] {
         auto* d = new CTextPropSheet;
         d->SetStartPage(1);
         return d;
       }},
  };
  if (which == "wizard") {
    QTimer::singleShot(300, [frame] { frame->ShowWizard(2); });
  } else if (which == "material") {
    // The 300 ms timers need a running event loop, so their work starts after exec() below has
    // been entered.
    QTimer::singleShot(300, [frame] {
      if (CFuncMaterialBar* m = frame->GetMaterialBar()) m->ShowPane(true);
    });
  } else if (which == "layermenu") {
    QTimer::singleShot(300, [v] { v->OnLayerContextMenuAt(v->mapToGlobal(QPoint(120, 100))); });
  } else if (which == "group") {
    QTimer::singleShot(300, [frame] {
      CKXDockToolbar* tools = frame->GetToolsBar();
      if (auto* b = qobject_cast<QToolButton*>(tools->GetButtonWidget(tools->CommandToIndex(31002)))) b->showMenu();
    });
  } else if (which != "pane") {
    auto it = make.find(which);
    if (it == make.end()) return 2;
    // The iterator is copied into the lambda and points into make, which stays alive because main
    // does not return before exec() does. The unique_ptr deletes the dialog once DoModal is over.
    QTimer::singleShot(300, [it] {
      std::unique_ptr<qv::CDialog> d(it->second());
      d->DoModal();
    });
  }
  return app->exec();
}
