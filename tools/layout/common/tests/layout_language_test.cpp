// The four layout windows (page, combine, split, GIF maker) made in the test
// language: no text, menu entry or tooltip that the key list knows may stay
// English.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include <functional>

#include "core/qvfolder.h"
#include "core/tests/untranslated_texts.h"
#include "kxuilib/lists/res_listview.h"
#include "tools/layout/animation/main_frame_animation.h"
#include "tools/layout/combine/main_frame_combine.h"
#include "tools/layout/page/main_frame_page.h"
#include "tools/layout/split/main_frame_split.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/tests/shell_test_env.h"

namespace {

// One row of the table the test walks. Both functions hold references to the test's own frame
// pointer and to the application's slot, so close works on whatever open stored there and must not
// run before it.
struct Window {
  const char* name;
  std::function<qv::CFrameWnd*()> open;  // made, loaded, shown and known to the application
  std::function<void()> close;           // gone without questions
};

// A window of the kind made and loaded, known to the application by slot.
template <typename Frame, typename Slot>
qv::CFrameWnd* Load(Frame*& frame, Slot*& slot) {
  // The slot is filled before LoadFrame, so the application already knows the window while it
  // builds itself. A failed load comes back as null, which stops the test at its ASSERT_NE.
  frame = new Frame;
  slot = frame;
  return frame->LoadFrame() ? frame : nullptr;
}

template <typename Frame, typename Slot>
void Close(Frame* frame, Slot*& slot) {
  // The slot still points at the frame during DestroyWindow and is emptied afterwards, so the
  // application keeps no pointer to a window that is gone.
  frame->DestroyWindow();
  slot = nullptr;
}

TEST(LayoutLanguage, EveryWindowShowsEveryKnownTextTranslated) {
  const QString home = shelltest::PrivateHome();
  shelltest::App();
  QDir().mkpath(home + "/data/Quorvane/Data");
  QProcess::execute("cp", {"-r", qEnvironmentVariable("QV_BIN_DIR") + "/Data/Page", home + "/data/Quorvane/Data/"});
  CQVResListView::SetDefaultDataFolder(GetQVDataFolder(nullptr).c_str());
  theToolsApp.m_onQuit = [] {};
  shelltest::Boxes boxes;
  const QSet<QString> keys = langtest::Keys();
  // Without this floor a missing or nearly empty key list would let every window pass, as there
  // would be nothing to compare with.
  ASSERT_GT(keys.size(), 500);
  gNRCore.Init(u"Nortaven\\Quorvane\\QuorvaneTools");
  ASSERT_TRUE(langtest::LoadTestLanguage());

  // These must outlive the table, because its lambdas capture them by reference and fill them only
  // when open is called.
  CMainFramePage* page = nullptr;
  CMainFrameCombine* combine = nullptr;
  CMainFrameSplit* split = nullptr;
  CMainFrameAnimation* animation = nullptr;
  const Window windows[] = {
      {"page", [&] { return Load(page, theToolsApp.m_pPageFrame); },
       [&] {
         page->m_bModified = 0;
         Close(page, theToolsApp.m_pPageFrame);
       }},
      {"combine", [&] { return Load(combine, theToolsApp.m_pCombineFrame); },
       [&] {
         combine->SetModifiedFlag(0);
         // The page workers are stopped while the frame they belong to still exists.
         combine->GetCombinePages().StopWorkers();
         Close(combine, theToolsApp.m_pCombineFrame);
       }},
      {"split", [&] { return Load(split, theToolsApp.m_pSplitFrame); },
       [&] { Close(split, theToolsApp.m_pSplitFrame); }},
      {"animation", [&] { return Load(animation, theToolsApp.m_pAnimationFrame); },
       [&] {
         animation->SetModified(0);
         Close(animation, theToolsApp.m_pAnimationFrame);
       }},
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(w.name);
    qv::CFrameWnd* frame = w.open();
    ASSERT_NE(frame, nullptr);
    frame->resize(1200, 800);
    frame->show();
    theToolsApp.m_pMainWnd = frame;
    shelltest::Pump(100);
    frame->UpdateCmdUI();
    QStringList texts = langtest::WindowAndMenuTexts(frame);
    texts << langtest::ToolbarTips(frame, frame);
    const QStringList left = langtest::Untranslated(texts, keys);
    // An EXPECT, so that a window with English left in it is still closed and the remaining ones
    // are checked too.
    EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(" | ")).toStdString();
    w.close();
    theToolsApp.m_pMainWnd = nullptr;
    shelltest::Pump(20);
  }
  langtest::UnloadLanguage();
}

}  // namespace
