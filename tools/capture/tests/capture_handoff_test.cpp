// The capture's hand-offs: Editor carries the selection into the real editor
// as a new untitled document, Split into the split tool (a stand-in here); a
// tool that does not open keeps the capture with its selection. The camera's
// snapshot opens in the editor when that is the chosen tool.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>

#include "platform/camera/camera_source.h"
#include "tools/capture/dlg_camera.h"
#include "tools/capture/screen_capture_frame.h"
#include "testsupport/pictures.h"
#include "tools/capture/tests/capture_env.h"
#include "tools/editor/child_frame.h"
#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/tests/fake_tools.h"

// These tests follow a picture from the capture or the camera into another tool and compare what
// arrives with what was selected. A tool must be registered before its button can hand anything
// over; RunCommand then brings up the tool's window, gives it the picture and hides the capture if
// the tool took it. The windows opened this way hang on the global theToolsApp, so they must be
// destroyed before the next test starts.
void RegisterEditorTool();

namespace {

using capturetest::TestScreen;
using capturetest::UseScreen;

// Over the red window's corner and the blue one beneath it.
const QRect kSelection(250, 200, 120, 90);

// Built from the test picture and not from the view, so it is independent of the code under test.
// QImage's comparison also looks at the format, hence the conversion to ARGB32.
QImage Expected() { return TestScreen().picture.copy(kSelection).convertToFormat(QImage::Format_ARGB32); }

class HandOffTest : public capturetest::FrameFixture {
 protected:
  void TearDown() override {
    if (auto* editor = dynamic_cast<CMainFrame*>(theToolsApp.m_pEditorFrame)) {
      for (qv::CMDIChildWnd* c : editor->GetMDIChildren()) c->DestroyWindow();
      editor->DestroyWindow();
    }
    for (qv::CFrameWnd* f : {theToolsApp.m_pEditorFrame ? theToolsApp.m_pEditorFrame->GetFrame() : nullptr,
                             theToolsApp.m_pSplitFrame ? theToolsApp.m_pSplitFrame->GetFrame() : nullptr})
      if (f && !f->IsDestroyed()) f->DestroyWindow();
    FrameFixture::TearDown();
    fake::UnregisterFakeTools();
    // The failure switches are global and would make a later test's tools fail.
    fake::gFailLoad = fake::gOpenFails = false;
    theToolsApp.m_pMainWnd = nullptr;
  }
  // A fresh capture with the selection made.
  void Capture() {
    // A hand-off leaves the capture hidden with its old selection, so it is reset and shown before
    // the next drag.
    frame->ResetCapture();
    frame->show();
    view->OnLButtonDown(POINT{kSelection.left(), kSelection.top()});
    view->OnMouseMove(POINT{kSelection.right() + 1, kSelection.bottom() + 1}, true);
    view->OnLButtonUp(POINT{kSelection.right() + 1, kSelection.bottom() + 1});
    // Refreshes the button states, which Enabled reads as they were last set.
    frame->UpdateCmdUI();
  }
  bool Enabled(UINT id) {
    CSCToolbar* bar = frame->GetToolbar();
    return !(bar->GetButtonStyle(bar->CommandToIndex(id)) & qv::TBBS_DISABLED);
  }
};

TEST_F(HandOffTest, EditorTakesTheSelectionAsTheNextUntitledDocument) {
  RegisterEditorTool();
  Capture();
  ASSERT_TRUE(Enabled(ID_SC_EDITOR));
  frame->RunCommand(ID_SC_EDITOR);
  auto* editor = dynamic_cast<CMainFrame*>(theToolsApp.m_pEditorFrame);
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(frame->isVisible());
  EXPECT_EQ(frame->m_bOpenedEditor, 1);
  EXPECT_EQ(editor->GetOpenMode(), TOOL_OPEN_MODE_PLAIN);
  CPicEditView* doc = GetActiveEditView();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetChildFrame()->GetDocumentTitle(), "Untitled-1");
  // The merged canvas must match pixel for pixel, including the red corner, 50 × 30, that lies
  // over the blue.
  EXPECT_EQ(testsupport::Merged(doc->GetCanvas()), Expected());

  // The next capture goes into the same editor; the counter has moved on.
  Capture();
  frame->RunCommand(ID_SC_EDITOR);
  EXPECT_EQ(theToolsApp.m_pEditorFrame, editor);
  EXPECT_EQ(static_cast<int>(editor->GetMDIChildren().size()), 2);
  ASSERT_NE(GetActiveEditView(), nullptr);
  EXPECT_EQ(GetActiveEditView()->GetChildFrame()->GetDocumentTitle(), "Untitled-2");
  EXPECT_FALSE(frame->isVisible());
}

TEST_F(HandOffTest, SplitTakesTheSelectionOpenedOnItsOwn) {
  fake::RegisterFakeTools(false, false);
  fake::ClearLog();
  Capture();
  ASSERT_TRUE(Enabled(ID_SC_SPLIT));
  frame->RunCommand(ID_SC_SPLIT);
  const QStringList log = fake::Log();
  const int mode = log.indexOf("Split SetOpenMode 5");
  // indexOf gives -1 for a missing entry, and the next check would then accept an OpenImage at
  // position 0, so the test stops here.
  ASSERT_GE(mode, 0) << log.join(" | ").toStdString();
  // The mode has to be set directly before the picture is opened, with nothing logged in between.
  EXPECT_EQ(log.indexOf("Split OpenImage 120x90"), mode + 1) << log.join(" | ").toStdString();
  EXPECT_FALSE(frame->isVisible());
  EXPECT_EQ(frame->m_bOpenedSplit, 1);
}

TEST_F(HandOffTest, AToolThatDoesNotOpenKeepsTheCaptureWithItsSelection) {
  struct Case {
    const char* what;
    // A tool can fail at two points: its window is not made, or the window is there but refuses
    // the picture. Both are tried for each button.
    bool failLoad, openFails;
    UINT button;
  } cases[] = {
      {"editor window not made", true, false, ID_SC_EDITOR},
      {"editor refuses the picture", false, true, ID_SC_EDITOR},
      {"split window not made", true, false, ID_SC_SPLIT},
      {"split refuses the picture", false, true, ID_SC_SPLIT},
  };
  fake::RegisterFakeTools(false, false);
  for (const Case& c : cases) {
    // Set before the command, which is when the tool's window is made and offered the picture.
    fake::gFailLoad = c.failLoad;
    fake::gOpenFails = c.openFails;
    fake::ClearLog();
    Capture();
    frame->RunCommand(c.button);
    EXPECT_TRUE(frame->isVisible()) << c.what;
    EXPECT_TRUE(view->HasSelection()) << c.what;
    EXPECT_EQ(view->GetSelectionBitmap(false).size(), kSelection.size()) << c.what;
    // Shows that the refusing tool really was offered the picture; otherwise the case could pass
    // without reaching the refusal.
    if (c.openFails) {
      const char* call = c.button == ID_SC_EDITOR ? "Editor NewDocumentFromImage 120x90" : "Split OpenImage 120x90";
      EXPECT_TRUE(fake::Log().contains(call)) << c.what;
    }
    // The tool's window that did come up stays; the next case starts afresh.
    if (theToolsApp.m_pEditorFrame) theToolsApp.m_pEditorFrame->GetFrame()->DestroyWindow();
    if (theToolsApp.m_pSplitFrame) theToolsApp.m_pSplitFrame->GetFrame()->DestroyWindow();
    // Lets events left by the closed windows run before the next case opens its own.
    testsupport::Pump(20);
  }
}

TEST(CameraHandOff, TheSnapshotOpensInTheEditorWhenThatIsTheChoice) {
  testsupport::PrivateHome();
  testsupport::App();
  RegisterEditorTool();
  RegisterCaptureTool();
  qv::SetCameraFactory([] {
    return std::unique_ptr<qv::ICameraSource>(new qv::CFakeCamera({{"Front", {{96, 64}}}}));
  });
  QTemporaryDir tmp;
  const QString out = tmp.path() + "/snap.bmp";
  testsupport::Boxes boxes;
  boxes.other = [&](QDialog* d) {
    auto* dlg = dynamic_cast<CDlgCamera*>(d);
    if (!dlg) return static_cast<int>(QDialog::Rejected);
    static_cast<QLineEdit*>(dlg->GetDlgItem(CDlgCamera::IDC_PATH))->setText(out);
    // Entry 0 of the list is the editor, as the document checked below shows.
    static_cast<QComboBox*>(dlg->GetDlgItem(CDlgCamera::IDC_OPEN_WITH))->setCurrentIndex(0);
    dlg->OnOK();
    return static_cast<int>(QDialog::Rejected);
  };
  theToolsApp.OpenCamera();
  auto* editor = dynamic_cast<CMainFrame*>(theToolsApp.m_pEditorFrame);
  ASSERT_NE(editor, nullptr);
  CPicEditView* doc = GetActiveEditView();
  ASSERT_NE(doc, nullptr);
  // The snapshot is opened as a file and takes its name, unlike a captured region, which becomes a
  // numbered untitled document.
  EXPECT_EQ(doc->GetChildFrame()->GetDocumentTitle(), "snap.bmp");
  // The file read back from disk is the reference, so saving and opening are checked together.
  EXPECT_EQ(testsupport::Merged(doc->GetCanvas()), QImage(out).convertToFormat(QImage::Format_ARGB32));
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" | ").toStdString();
  for (qv::CMDIChildWnd* c : editor->GetMDIChildren()) c->DestroyWindow();
  editor->DestroyWindow();
  qv::SetCameraFactory(nullptr);
  testsupport::Pump(30);
}

}  // namespace
