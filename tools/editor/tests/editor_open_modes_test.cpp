// Closing the editor by its open mode: the merged picture goes back to the
// tool that opened it, which is shown again (also without a document).
#include "tools/editor/editor_ids.h"
#include "tools/editor/tests/editor_test_env.h"
#include "tools/shell/tests/fake_tools.h"

namespace {

using editortest::EditorFixture;
using editortest::WritePicture;

// Tests how the editor closes, and which of its commands are enabled, when another tool opened it.
// The fixture registers fake tools whose calls land in a shared log, and it keeps each opener in
// the application's own pointer, where the closing editor looks for it. A pass makes a hidden
// opener, sets the open mode, closes the editor, then reads the log, the message boxes and the
// application's window pointers.
class EditorOpenModesTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    fake::RegisterFakeTools(false, false);
    fake::ClearLog();
  }
  // Openers are still in their slots here if an ASSERT left a test early. They are destroyed
  // before the fake tools are unregistered and the base fixture is torn down.
  void TearDown() override {
    for (IToolFrame** slot : Slots())
      if (*slot) {
        (*slot)->GetFrame()->DestroyWindow();
        *slot = nullptr;
      }
    fake::UnregisterFakeTools();
    EditorFixture::TearDown();
  }
  // Gives the addresses of the fields, not their values, so that callers can also null the
  // application's pointers.
  std::vector<IToolFrame**> Slots() {
    return {reinterpret_cast<IToolFrame**>(&theToolsApp.m_pEffectFrame),
            reinterpret_cast<IToolFrame**>(&theToolsApp.m_pPageFrame),
            reinterpret_cast<IToolFrame**>(&theToolsApp.m_pCombineFrame),
            reinterpret_cast<IToolFrame**>(&theToolsApp.m_pSplitFrame),
            reinterpret_cast<IToolFrame**>(&theToolsApp.m_pAnimationFrame)};
  }
  // A hidden opener of kind, kept in the application's pointer.
  template <class T>
  T* MakeOpener(ToolKind kind, T*& slot) {
    // The cast yields null if the maker registered for this kind builds another frame type.
    auto* t = dynamic_cast<T*>(GetToolFrameMaker(kind)());
    EXPECT_TRUE(t && t->LoadFrame());
    slot = t;
    // Hidden, so that being visible later proves that closing the editor showed it.
    t->GetFrame()->hide();
    return t;
  }
};

TEST_F(EditorOpenModesTest, TheMergedPictureGoesBackToTheOpener) {
  struct Row {
    int mode;
    ToolKind kind;
    const char* call;  // with a document
  } rows[] = {
      {EDITOR_OPEN_FROM_EFFECT, ToolKind::Effect, "Effect CreateCanvasFromImage 160x120"},
      {EDITOR_OPEN_FROM_PAGE, ToolKind::Page, "Page SetCurrentPagePicture 160x120"},
      {EDITOR_OPEN_FROM_COMBINE, ToolKind::Combine, "Combine SetCurrentPagePicture 160x120"},
      {EDITOR_OPEN_FROM_SPLIT, ToolKind::Split, "Split SetViewImage 160x120"},
      {EDITOR_OPEN_FROM_ANIMATION, ToolKind::Animation, "Animation ReplaceCurrentFrame 160x120"},
  };
  for (const Row& r : rows) {
    for (bool withDocument : {true, false}) {
      // Each pass ends with frame null, so the next one builds a new editor and sets both
      // application pointers itself.
      if (!frame) {
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame());
        frame->show();
        theToolsApp.m_pMainWnd = frame;
        theToolsApp.m_pEditorFrame = frame;
      }
      IToolFrame* opener = nullptr;
      // Each field has its own pointer type, from which MakeOpener deduces T.
      switch (r.kind) {
        case ToolKind::Effect: opener = MakeOpener(r.kind, theToolsApp.m_pEffectFrame); break;
        case ToolKind::Page: opener = MakeOpener(r.kind, theToolsApp.m_pPageFrame); break;
        case ToolKind::Combine: opener = MakeOpener(r.kind, theToolsApp.m_pCombineFrame); break;
        case ToolKind::Split: opener = MakeOpener(r.kind, theToolsApp.m_pSplitFrame); break;
        default: opener = MakeOpener(r.kind, theToolsApp.m_pAnimationFrame); break;
      }
      fake::ClearLog();
      if (withDocument) {
        CPicEditView* v = Open(WritePicture(TempPath("hand.png")));
        ASSERT_NE(v, nullptr);
        // Two layers: the merged picture goes back.
        CKXImage layer;
        ASSERT_TRUE(layer.CreateFromQImage(editortest::TestPicture(20, 10)));
        v->GetCanvas().AddLayerImage(layer);
        frame->RunCommand(ID_FILTER_EDGE);
      }
      frame->SetOpenMode(r.mode);
      // Drops texts from opening and editing, so the check below covers the close alone.
      boxes.texts.clear();
      frame->close();
      shelltest::Pump(20);
      // No question: the work goes back.
      EXPECT_TRUE(boxes.texts.isEmpty()) << r.mode;
      EXPECT_EQ(theToolsApp.m_pEditorFrame, nullptr) << r.mode;
      // Checked both ways: the call must be logged with a document and absent without one. The
      // size is the canvas's 160x120, not the added layer's 20x10.
      EXPECT_EQ(fake::Log().contains(QString::fromLatin1(r.call)), withDocument) << r.mode << " " << withDocument;
      EXPECT_TRUE(opener->GetFrame()->isVisible()) << r.mode << " " << withDocument;
      EXPECT_EQ(theToolsApp.m_pMainWnd, opener->GetFrame()) << r.mode;
      frame = nullptr;
      opener->GetFrame()->DestroyWindow();
      // Clears the destroyed opener's slot, or TearDown would destroy it a second time.
      for (IToolFrame** slot : Slots())
        if (*slot == opener) *slot = nullptr;
      shelltest::Pump(10);
    }
  }
}

TEST_F(EditorOpenModesTest, HandOverButtonsOnlyForTheUsersOwnEditor) {
  CPicEditView* v = Open(WritePicture(TempPath("b.png")));
  ASSERT_NE(v, nullptr);
  // Builds a new updater per query, so each answer reflects the open mode at that moment.
  auto enabled = [this](UINT id) {
    qv::CCmdUpdater up(frame);
    return up.Query(id).IsEnabled();
  };
  EXPECT_TRUE(enabled(ID_VIEW_SPLIT));
  EXPECT_TRUE(enabled(ID_VIEW_CUTOUT));
  // The document stays open; only the mode changes, so it alone accounts for the disabled
  // commands.
  frame->SetOpenMode(EDITOR_OPEN_FROM_PAGE);
  EXPECT_FALSE(enabled(ID_VIEW_SPLIT));
  EXPECT_FALSE(enabled(ID_VIEW_CUTOUT));
}

}  // namespace
