// The editor's layer, picture, adjust and filter commands on a real frame:
// dialogs answered through the hook, results checked by pixels and history.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QImage>

#include <cmath>
#include <functional>

#include "kxuilib/page/page_parser.h"
#include "kxuilib/wordart/wordartinfo.h"
#include "platform/ui/frame_wnd.h"
#include "platform/ui/tests/ui_test_app.h"
#include "tools/editor/dialogs/canvas_dialogs.h"
#include "tools/editor/dialogs/layer_dialogs.h"
#include "tools/editor/dialogs/save_dialogs.h"
#include "tools/editor/dialogs/text_sheet.h"
#include "tools/effects/dialogs/dlg_save_changes.h"
#include "core/qvfolder.h"
#include "tools/editor/editor_ids.h"
#include "tools/editor/effect_commands.h"
#include "foundation/tests/httpserver.h"
#include "tools/editor/layer_bar.h"
#include "tools/editor/material_view.h"
#include "core/nrcore.h"
#include "kxuilib/lists/server_name.h"
#include "tools/editor/wizard_page.h"
#include "tools/editor/outline_dialog.h"
#include "tools/editor/dialogs/create_file_dialog.h"
#include "tools/editor/tests/editor_test_env.h"
#include "tools/effects/dialogs/all_dialogs.h"

using editortest::Merged;
using editortest::WritePicture;

namespace {

// The result points into s's own buffer, so it is valid only while s lives unchanged. A temporary
// may be passed when the pointer is used up within the same statement, as the calls below do.
const WCHAR* W(const QString& s) { return reinterpret_cast<const WCHAR*>(s.utf16()); }

// Adds helpers to EditorFixture, which supplies frame, dir and boxes. Two parts of boxes steer the
// tests: boxes.other receives each dialog and returns its result, while boxes.answer is the reply
// to message boxes, whose texts collect in boxes.texts. A typical test opens a picture, installs a
// hook, runs a command on the frame, then checks pixels, layers and the history count.
class EditorLayerCommandsTest : public editortest::EditorFixture {
 protected:
  CPicEditView* OpenTest() {
    CPicEditView* v = Open(WritePicture(TempPath("t.png")));
    // Layer 0 is the canvas layer. Making it current gives the tests a known starting target, but
    // Open may return null, so callers assert the view first.
    if (v) v->GetCanvas().SetCurrentLayer(0);
    return v;
  }
  bool Enabled(UINT id) {
    qv::CCmdUpdater up(frame);
    return up.Query(id).IsEnabled();
  }
  // Dialogs of type T get act; every other dialog is refused.
  template <class T>
  void Answer(std::function<int(T&)> act) {
    // act is copied into the hook, which stays installed until another replaces it. Locals that
    // act captures by reference must therefore outlive the last command that can open a dialog.
    boxes.other = [act](QDialog* d) {
      T* t = dynamic_cast<T*>(d);
      return t ? act(*t) : int(QDialog::Rejected);
    };
  }
  static int Ok(qv::CDialog& d) {
    // act may already have ended the dialog, and OnOK must not run a second time then. The
    // returned code is what the hook passes back as the dialog's result.
    if (!d.IsEnded()) d.OnOK();
    return qv::IDOK;
  }
  static int Cancel(qv::CDialog& d) {
    if (!d.IsEnded()) d.OnCancel();
    return qv::IDCANCEL;
  }
  // A text layer on top, current.
  CLayerInfo* AddText(CPicEditView* v) {
    CWordArtInfo w;
    w.m_strText = u"Hi";
    // By the LOGFONT convention a negative height asks for a character height, here 40, rather
    // than a cell height.
    w.m_lfFont.lfHeight = -40;
    w.m_crText = QColor(200, 0, 0);
    CLayerInfo* l = v->GetCanvas().AddLayerText(w);
    // Clearing the history makes the counts in the tests start at 0 again and keeps Undo from
    // taking this layer away. The layer was added directly on the canvas and not by a command, so
    // the layer list is requested explicitly.
    v->GetCanvas().GetHistory().Clear();
    v->RequestLayerList();
    return l;
  }
  // The merged picture is fetched anew on each call, so the value is current even while a dialog
  // is open. x and y count from the top left of the whole picture, not of a layer.
  static QRgb Pixel(CPicEditView* v, int x, int y) { return Merged(v).pixel(x, y); }
};

// ---------------------------------------------------------------- adjust and filters

struct Expect {
  UINT id;
  char kind;  // '1' one option, '2' two options, 'P' no option, 'C' its own class
  // The meaning depends on kind. For '1', type and first are m_nType and m_nValue; for '2', first
  // and second are m_nValue1 and m_nValue2; for 'P', type is m_nIndex and first is m_bAutoClose.
  // For 'C' the three are not read, and being a CKXEffectDialog is enough.
  int type, first, second;
};
// Holds as many rows as EffectCommands reports, so a new effect command needs a row here too. The
// row {33066, '2', 3, 30, 30} expects the two-option dialog with type 3 and both values at 30. The
// order has no meaning, since each row is run by its id.
const Expect kEffects[] = {
    {33051, '2', 7, 0, 0},    {33053, '2', 8, 0, 0},    {33277, 'C', 0, 0, 0},    {33276, 'C', 0, 0, 0},
    {33273, 'C', 0, 0, 0},    {33054, 'C', 0, 0, 0},    {33275, 'C', 0, 0, 0},    {33055, 'P', 1, 0, 0},
    {33056, 'P', 0, 0, 0},    {33058, 'C', 0, 0, 0},    {33059, '1', 10, 100, 0}, {33062, '1', 2, 3, 0},
    {33063, '2', 0, 20, 0},   {33064, '1', 0, 10, 0},   {33065, '1', 1, 30, 0},   {33066, '2', 3, 30, 30},
    {33067, '1', 9, 100, 0},  {33068, '2', 4, 20, 200}, {33069, '2', 5, 6, 6},    {33070, '2', 6, 38, 15},
    {33078, '1', 8, 10, 0},   {33396, 'P', 19, 1, 0},   {33397, 'P', 18, 1, 0},   {33072, 'C', 0, 0, 0},
    {33073, 'C', 0, 0, 0},    {33074, 'C', 0, 0, 0},    {33075, '2', 2, 100, 20}, {33076, '1', 6, 10, 0},
    {33077, '2', 1, 10, 128}, {33080, '1', 3, 10, 0},   {33081, '1', 4, 50, 0},   {33082, '1', 7, 3, 0},
    {33087, 'C', 0, 0, 0},    {33385, '1', 15, 50, 0},  {33395, '1', 13, 4, 0},
};

TEST_F(EditorLayerCommandsTest, EveryEffectCommandOpensItsDialogInsideOneUndoStep) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  int n = 0;
  EffectCommands(&n);
  // Only the number of commands is compared here; that an id exists and is enabled shows when its
  // row is run.
  ASSERT_EQ(n, int(sizeof(kEffects) / sizeof(kEffects[0])));
  // Taken once before the loop and compared once after it, so a change left behind by a cancelled
  // effect still shows at the end.
  const QImage before = Merged(v);
  for (const Expect& e : kEffects) {
    SCOPED_TRACE(e.id);
    ASSERT_TRUE(Enabled(e.id));
    const int steps = v->GetCanvas().GetHistory().Count();
    int during = -1;
    bool seen = false;
    boxes.other = [&](QDialog* d) {
      // The count is read while the dialog is open. The undo step has to exist by then, or a live
      // preview would change the picture with nothing to return to.
      during = v->GetCanvas().GetHistory().Count();
      auto* fx = dynamic_cast<CKXEffectDialog*>(d);
      // seen is set only after this test, so a command that opens some other dialog fails below
      // just like one that opens none.
      if (!fx) return int(QDialog::Rejected);
      seen = true;
      if (e.kind == '1') {
        auto* o = dynamic_cast<CDlgEditorEffectOneOption*>(fx);
        EXPECT_TRUE(o && o->m_nType == e.type && o->m_nValue == e.first && o->m_bTypeRange);
      } else if (e.kind == '2') {
        auto* t = dynamic_cast<CDlgEditorEffectTwoOption*>(fx);
        EXPECT_TRUE(t && t->m_nType == e.type && t->m_nValue1 == e.first && t->m_nValue2 == e.second);
      } else if (e.kind == 'P') {
        auto* p = dynamic_cast<CDlgEditorEffectProcessing*>(fx);
        EXPECT_TRUE(p && p->m_nIndex == e.type && p->m_bAutoClose == e.first);
      }
      return Cancel(*fx);
    };
    frame->RunCommand(e.id);
    EXPECT_TRUE(seen);
    // With 0 steps before the command, the count is 1 while the dialog is open and 0 again after
    // Cancel: the step made for the dialog is dropped, not left as an empty one.
    EXPECT_EQ(during, steps + 1);
    EXPECT_EQ(v->GetCanvas().GetHistory().Count(), steps);
  }
  EXPECT_EQ(Merged(v), before);
}

TEST_F(EditorLayerCommandsTest, OwnDialogsGetTheirStartValues) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  Answer<CDlgEditorEffectCurve>([](CDlgEditorEffectCurve& d) {
    // The curve starts as the identity table, where level i maps to i, so OK without an edit
    // leaves the levels alone.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(d.m_byLevels[i], i);
    EXPECT_EQ(d.m_nChannel, 7);
    return Cancel(d);
  });
  frame->RunCommand(33277);
  Answer<CDlgEditorEffectColorTone>([](CDlgEditorEffectColorTone& d) {
    EXPECT_EQ(d.m_rgbColor.rgbGreen, 255);
    EXPECT_EQ(d.m_rgbColor.rgbRed, 0);
    EXPECT_EQ(d.m_nSaturation, 200);
    return Cancel(d);
  });
  frame->RunCommand(33054);
  Answer<CDlgEditorThreshold>([](CDlgEditorThreshold& d) {
    EXPECT_EQ(d.m_nLevel, 128);
    return Cancel(d);
  });
  frame->RunCommand(33058);
}

TEST_F(EditorLayerCommandsTest, FeatherStartsFromTheLayerSize) {
  ASSERT_NE(Open(WritePicture(TempPath("big.png"), editortest::TestPicture(3000, 2000))), nullptr);
  int start = 0;
  // The value is read as the dialog opens, before anything edits it; a 3000 x 2000 layer gives 20.
  // If the dialog never opens, start stays 0 and the check fails.
  Answer<CDlgEditorEffectOneOption>([&](CDlgEditorEffectOneOption& d) {
    start = d.m_nValue;
    return Cancel(d);
  });
  frame->RunCommand(ID_LAYER_FEATHER);
  EXPECT_EQ(start, 20);
}

TEST_F(EditorLayerCommandsTest, OkKeepsTheEffectAsOneUndoStepAndCancelPutsItBack) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  const QImage before = Merged(v);
  // Runs command 33055 once, waits until its preview has reached the layer, then ends the dialog
  // with OK or Cancel. Waiting matters for both: Cancel has something to put back only once the
  // layer has changed.
  auto negate = [&](bool ok) {
    // ok is captured by value because the hook remains installed after negate returns, when its
    // parameter is gone.
    Answer<CKXEffectDialog>([&, ok](CKXEffectDialog& d) {
      const CKXImage src = d.GetSource();
      d.StartPreviewTask();
      // The preview runs as a task, so the test polls for up to 15000 ms, handling events in
      // between and reading the layer under the canvas lock. Comparing one red value is enough for
      // a negative: 255 is odd, so no whole r equals 255 - r.
      EXPECT_TRUE(qvtest::WaitUntil([&] {
        QApplication::processEvents();
        CQVCanvasLock lock(v->GetCanvas());
        const CLayerInfo* l = v->GetCanvas().GetCurrentLayer();
        return l && l->Image().GetPixelColor(5, 5).rgbRed != src.GetPixelColor(5, 5).rgbRed;
      }, 15000));
      return ok ? Ok(d) : Cancel(d);
    });
    frame->RunCommand(33055);
    shelltest::Pump(20);
  };
  ASSERT_EQ(v->GetCanvas().GetHistory().IsSave(), 0);  // as opened: nothing to save
  negate(false);
  EXPECT_EQ(Merged(v), before);
  EXPECT_EQ(v->GetCanvas().GetHistory().Count(), 0);
  EXPECT_EQ(v->GetCanvas().GetHistory().IsSave(), 0) << "a cancelled dialog left the picture marked changed";
  negate(true);
  // IsSave is 0 while there is nothing to save and nonzero once a change is kept, so it must not
  // be read as "has been saved".
  EXPECT_NE(v->GetCanvas().GetHistory().IsSave(), 0);
  EXPECT_EQ(v->GetCanvas().GetHistory().Count(), 1);
  const QRgb was = before.pixel(5, 5), now = Pixel(v, 5, 5);
  // A negative maps each value v to 255 - v, so a red of 40 becomes 215. The same sum must hold
  // for blue.
  EXPECT_EQ(qRed(now), 255 - qRed(was));
  EXPECT_EQ(qBlue(now), 255 - qBlue(was));
  const QImage negated = Merged(v);
  v->Undo();
  EXPECT_EQ(Merged(v), before);
  v->Redo();
  EXPECT_EQ(Merged(v), negated);
}

// Two routes answer here: the question is a message box and takes boxes.answer, while the effect
// dialog goes through boxes.other. Each can be accepted or refused on its own, which lets the test
// separate the three outcomes.
TEST_F(EditorLayerCommandsTest, TextLayersAreAskedAboutOnlyByTheFullSequence) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  CLayerInfo* text = AddText(v);
  ASSERT_NE(text, nullptr);
  // Curve: no question, the kind stays.
  Answer<CKXEffectDialog>([](CKXEffectDialog& d) { return Ok(d); });
  frame->RunCommand(33277);
  // The texts of message boxes are collected here, so an empty list means that no question was
  // asked.
  EXPECT_TRUE(boxes.texts.isEmpty());
  EXPECT_EQ(text->GetType(), LAYER_TEXT);
  // Mosaic: asked; OK there and Cancel in the dialog leave a text layer and no step.
  const int steps = v->GetCanvas().GetHistory().Count();
  Answer<CKXEffectDialog>([](CKXEffectDialog& d) { return Cancel(d); });
  frame->RunCommand(33080);
  // The list was still empty after the curve, so one entry means that the mosaic asked exactly
  // once.
  ASSERT_EQ(boxes.texts.size(), 1);
  EXPECT_EQ(text->GetType(), LAYER_TEXT);
  EXPECT_EQ(v->GetCanvas().GetHistory().Count(), steps);
  // Cancel in the question: no dialog at all.
  bool opened = false;
  boxes.answer = qv::IDCANCEL;
  boxes.other = [&](QDialog*) {
    opened = true;
    return int(QDialog::Rejected);
  };
  frame->RunCommand(33080);
  EXPECT_FALSE(opened);
  // OK in both: a picture layer.
  boxes.answer = qv::IDOK;
  Answer<CKXEffectDialog>([](CKXEffectDialog& d) { return Ok(d); });
  frame->RunCommand(33080);
  EXPECT_EQ(text->GetType(), LAYER_IMAGE);
}

TEST_F(EditorLayerCommandsTest, ALockedLayerDisablesTheCommandsAndIsLeftAlone) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  v->GetCanvas().SetLocked(true);
  // The ids cover effects, an edge filter, layer turns and a gradient, so the lock has to reach
  // several command groups.
  for (UINT id : {33051u, 33080u, 33395u, UINT(ID_FILTER_EDGE), UINT(ID_LAYER_ROTATE_LEFT),
                  UINT(ID_LAYER_GRADIENT_H), UINT(ID_QUICK_ROTATE_LEFT)})
    EXPECT_FALSE(Enabled(id)) << id;
  const QImage before = Merged(v);
  // Disabled menu items are only half of the rule. These commands are run directly on the frame,
  // and the picture and the history must stay untouched that way too.
  frame->RunCommand(ID_QUICK_ROTATE_LEFT);
  frame->RunCommand(ID_EDITOR_ROTATE);
  EXPECT_EQ(Merged(v), before);
  EXPECT_EQ(v->GetCanvas().GetHistory().Count(), 0);
}

// ---------------------------------------------------------------- layers and picture

TEST_F(EditorLayerCommandsTest, NewBlankLayerDuplicateMergeAndDelete) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  CQVCanvas& c = v->GetCanvas();
  // Merging needs something to merge: the command is off with one layer and on again below, once
  // there are two.
  EXPECT_FALSE(Enabled(ID_LAYER_MERGE_ALL));
  Answer<CDlgEditorBlank>([](CDlgEditorBlank& d) {
    // The dialog opens with the size of the canvas, 160 x 120, and the test then asks for a
    // smaller layer so that the two can be told apart.
    EXPECT_EQ(d.m_nWidth, 160);
    EXPECT_EQ(d.m_nHeight, 120);
    d.m_nWidth = 40;
    d.m_nHeight = 30;
    d.m_clrColor = RGB(0, 0, 255);
    return qv::IDOK;
  });
  frame->RunCommand(ID_LAYER_NEW_BLANK);
  ASSERT_EQ(c.LayerListCount(), 2);
  EXPECT_EQ(c.GetCurrentLayer()->GetWidth(), 40);
  // The layer colour is a COLORREF made by RGB and the merged pixel is a QRgb, but both name blue
  // here. Finding it at (1, 1) also shows that the new layer starts near the top left corner.
  EXPECT_EQ(Pixel(v, 1, 1), qRgb(0, 0, 255));
  EXPECT_TRUE(Enabled(ID_LAYER_MERGE_ALL));
  frame->RunCommand(ID_LAYERS_DUPLICATE);
  EXPECT_EQ(c.LayerListCount(), 3);
  // Sets the reply for a message box that the delete command may show. The layer count goes from 2
  // to 3 with the duplicate and back to 2 here.
  boxes.answer = qv::IDYES;
  frame->RunCommand(ID_LAYERS_DELETE);
  EXPECT_EQ(c.LayerListCount(), 2);
  // Taken after the delete, just before merging: joining the layers must change their number but
  // not what is seen.
  const QImage shown = Merged(v);
  frame->RunCommand(ID_LAYER_MERGE_ALL);
  EXPECT_EQ(c.LayerListCount(), 1);
  EXPECT_EQ(Merged(v), shown);
  // Each step goes back by itself.
  v->Undo();
  EXPECT_EQ(c.LayerListCount(), 2);
  // Automatic transparency: a clear layer.
  Answer<CDlgEditorBlank>([](CDlgEditorBlank& d) {
    d.m_bAutoTransparent = 1;
    return qv::IDOK;
  });
  frame->RunCommand(ID_LAYER_NEW_BLANK);
  // With true as the third argument the alpha value comes back in rgbReserved, where 0 is fully
  // clear and 255 opaque.
  EXPECT_EQ(c.GetCurrentLayer()->Image().GetPixelColor(3, 3, true).rgbReserved, 0);
}

TEST_F(EditorLayerCommandsTest, WholePictureTurnsSwapTheSizeAndUndoTakesThemBack) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  const QImage before = Merged(v);
  frame->RunCommand(ID_IMAGE_ROTATE_LEFT);
  const QImage left = Merged(v);
  ASSERT_EQ(left.size(), QSize(120, 160));
  // Counter-clockwise: the top-right corner comes to the top left.
  EXPECT_EQ(left.pixel(0, 0), before.pixel(159, 0));
  // The quick button on the canvas layer turns the whole picture too.
  frame->RunCommand(ID_QUICK_ROTATE_RIGHT);
  EXPECT_EQ(Merged(v), before);
  // Each whole turn is one step of its own, so two undos are needed. The pixels and the canvas
  // width are both checked, because a turn changes the size as well as the content.
  v->Undo();
  v->Undo();
  EXPECT_EQ(Merged(v), before);
  EXPECT_EQ(v->GetCanvas().GetWidth(), 160);
}

TEST_F(EditorLayerCommandsTest, LayerQuarterTurnsAreExactAndTheQuickButtonTurnsOnlyTheLayer) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  AddText(v);
  CLayerInfo* l = v->GetCanvas().GetCurrentLayer();
  // Rotate on the layer itself adds no undo step, which is why the count after the four commands
  // below is exactly 4.
  l->Rotate(float(CQVCanvas::AngleToRadian(-30)));
  const float start = l->GetAngle();
  for (int i = 0; i < 4; ++i) frame->RunCommand(ID_LAYER_ROTATE_LEFT);
  // Four quarter turns make 360 degrees, and the angle must come back to its start and not to
  // start plus a full turn, so it has to be kept within one turn. The tolerance is in radians.
  EXPECT_NEAR(l->GetAngle(), start, 1e-5);
  EXPECT_EQ(v->GetCanvas().GetHistory().Count(), 4);
  frame->RunCommand(ID_QUICK_ROTATE_RIGHT);
  // A right turn subtracts 90 degrees, so adding a quarter turn to the difference gives 0.
  // std::remainder drops whole turns, so -120 and 240 degrees pass alike.
  EXPECT_NEAR(std::remainder(l->GetAngle() - start + M_PI / 2, 2 * M_PI), 0.0, 1e-5);
  EXPECT_EQ(v->GetCanvas().GetWidth(), 160);
  // Rotate opens at the rounded angle: -30 stays -30.
  int opened = 0;
  Answer<CDlgEditorLayerRotate>([&](CDlgEditorLayerRotate& d) {
    opened = d.m_nAngle;
    // The preset acts on the layer while the dialog is open. Cancel afterwards must still leave
    // the history count as it was.
    d.OnPreset(4);  // 90°, applied at once
    EXPECT_NEAR(CQVCanvas::RadianToAngle(l->GetAngle()), 90.0, 1e-3);
    return Cancel(d);
  });
  // Rotate sets the angle and does not add to it. The layer stands at -120 degrees after the quick
  // turn; adding would give -150, but the dialog must open at -30.
  l->Rotate(start);
  const int steps = v->GetCanvas().GetHistory().Count();
  frame->RunCommand(ID_LAYER_ROTATE);
  EXPECT_EQ(opened, -30);
  EXPECT_EQ(v->GetCanvas().GetHistory().Count(), steps);
}

TEST_F(EditorLayerCommandsTest, ImageRotateGivesTheGridItsSpacingsBack) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  // Fractional spacings make the round trip visible. While the dialog is open the width is 12, cut
  // and not rounded from 12.7, and afterwards the exact 12.7 and 8.25 must be back.
  v->m_fGridWidth = 12.7f;
  v->m_fGridHeight = 8.25f;
  v->m_bShowGrid = false;
  float during = 0;
  Answer<CDlgEditorRotate>([&](CDlgEditorRotate& d) {
    during = v->m_fGridWidth;
    // The grid was hidden before the command. It is shown for as long as the dialog is open and
    // hidden again at the end, so the user's own setting survives.
    EXPECT_TRUE(v->m_bShowGrid);
    return Cancel(d);
  });
  frame->RunCommand(ID_EDITOR_ROTATE);
  EXPECT_EQ(during, 12.f);
  EXPECT_EQ(v->m_fGridWidth, 12.7f);
  EXPECT_EQ(v->m_fGridHeight, 8.25f);
  EXPECT_FALSE(v->m_bShowGrid);
  EXPECT_EQ(v->GetCanvas().GetHistory().Count(), 0);
}

TEST_F(EditorLayerCommandsTest, RenameOptionsAndShadowFollowTheirDialogs) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  CLayerInfo* l = AddText(v);
  EXPECT_TRUE(Enabled(ID_LAYERS_RENAME));
  Answer<CDlgEditorRenLayer>([](CDlgEditorRenLayer& d) {
    EXPECT_FALSE(d.m_strName.isEmpty());
    // The edit control is cleared rather than m_strName, so OnOK has to take the text over from
    // the control. An empty name is accepted.
    static_cast<QLineEdit*>(d.GetDlgItem(1425))->clear();
    return Ok(d);
  });
  frame->RunCommand(ID_LAYERS_RENAME);
  EXPECT_TRUE(l->GetName().empty());

  // Options: 100 % is 255; Cancel puts everything back and drops the step.
  l->SetAlpha(200);
  const int w = l->GetWidth();
  const int steps = v->GetCanvas().GetHistory().Count();
  Answer<CDlgEditorLayerOptions>([&](CDlgEditorLayerOptions& d) {
    EXPECT_EQ(d.m_nOpacity, 78);
    d.m_nOpacity = 100;
    d.m_nWidth = w / 2;
    // Applying writes the opacity and the width to the layer at once and brings the history to one
    // step more, which Cancel then has to take back together with both values.
    d.ApplyToActiveTool();
    EXPECT_EQ(l->GetAlpha(), 255);
    EXPECT_EQ(l->GetWidth(), w / 2);
    EXPECT_EQ(v->GetCanvas().GetHistory().Count(), steps + 1);
    return Cancel(d);
  });
  frame->RunCommand(ID_LAYERS_OPTIONS);
  EXPECT_EQ(l->GetAlpha(), 200);
  EXPECT_EQ(l->GetWidth(), w);
  EXPECT_EQ(v->GetCanvas().GetHistory().Count(), steps);
  Answer<CDlgEditorLayerOptions>([](CDlgEditorLayerOptions& d) {
    d.m_nOpacity = 50;
    d.ApplyToActiveTool();
    return Ok(d);
  });
  frame->RunCommand(ID_LAYERS_OPTIONS);
  // 50 percent of 255 is 127.5, and the fraction is dropped.
  EXPECT_EQ(l->GetAlpha(), 127);
  EXPECT_EQ(v->GetCanvas().GetHistory().Count(), steps + 1);

  // Shadow: live while open, the distance written on OK, put back on Cancel.
  Answer<CDlgShadowOption>([&](CDlgShadowOption& d) {
    // The shadow is already on when the dialog appears, before any control is touched.
    EXPECT_TRUE(l->Shadow().bOn);
    d.OnDistanceChange(30);
    d.OnDialReleased(45);
    // Distance 30 at 45 degrees gives -14 and 15, the same pair as in the first row of the offsets
    // test that follows.
    EXPECT_EQ(l->Shadow().nX, -14);
    EXPECT_EQ(l->Shadow().nY, 15);
    d.OnOpacityChange(100);
    return Ok(d);
  });
  frame->RunCommand(ID_LAYERS_ADD_SHADOW);
  EXPECT_EQ(l->Shadow().nDistance, 30);
  // The opacity percentage ends up in the alpha byte of the shadow colour, so 100 percent becomes
  // 255.
  EXPECT_EQ(l->Shadow().color.rgbReserved, 255);
  // A copy and not a reference, because the next dialog changes the layer's shadow while it is
  // open.
  const CLayerShadow kept = l->Shadow();
  Answer<CDlgShadowOption>([](CDlgShadowOption& d) {
    d.OnDialReleased(180);
    return Cancel(d);
  });
  frame->RunCommand(ID_LAYERS_ADD_SHADOW);
  EXPECT_EQ(l->Shadow().nAngle, kept.nAngle);
  EXPECT_EQ(l->Shadow().nY, kept.nY);
}

// The offsets follow a diamond and not a circle: the two distances add up to about 30 whatever the
// angle. At 45 degrees a circle would give 21 for each, the diamond gives 14 and 15. On the
// negative side the reach is 29 instead of 30, as 90 and 180 degrees show.
TEST_F(EditorLayerCommandsTest, ShadowOffsetsRunAlongTheDiamond) {
  struct Row {
    int angle, x, y;
  } rows[] = {{45, -14, 15}, {0, 0, 30}, {90, -29, 0}, {180, 0, -29}, {270, 30, 0}};
  for (const Row& r : rows) {
    // The offsets are worked out from the members alone, so the dialog need not be shown.
    CDlgShadowOption d;
    d.m_nDistance = 30;
    d.m_nAngle = r.angle;
    d.UpdateOffsets();
    EXPECT_EQ(d.m_nShadowX, r.x) << r.angle;
    EXPECT_EQ(d.m_nShadowY, r.y) << r.angle;
    EXPECT_EQ(d.m_bShadow, 1);
  }
}

TEST_F(EditorLayerCommandsTest, BackgroundsAndExpandedLayers) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  CQVCanvas& c = v->GetCanvas();
  // Set to 0 by hand so that the 1 expected below can only come from the command.
  v->m_bHasTransparency = 0;
  frame->RunCommand(ID_LAYER_BG_TRANSPARENT);
  EXPECT_EQ(c.LayerListCount(), 2);
  EXPECT_EQ(v->m_bHasTransparency, 1);
  EXPECT_EQ(v->m_bLayersChanged, 1);
  QString title;
  Answer<CDlgEditorInsertNewBG>([&](CDlgEditorInsertNewBG& d) {
    // One dialog class serves both commands, and the title is what tells inserting a background
    // from expanding a layer, so the hook stores it for the checks.
    title = d.windowTitle();
    d.m_clrColor = RGB(255, 0, 0);
    return qv::IDOK;
  });
  frame->RunCommand(ID_LAYER_BG_BLANK);
  EXPECT_EQ(title, "Insert new background");
  EXPECT_EQ(c.LayerListCount(), 3);
  // A small text layer grows to the canvas; only then it is a picture.
  CLayerInfo* text = AddText(v);
  // Expanding proves something only if the layer starts narrower than the 160 pixels of the
  // canvas.
  ASSERT_LT(text->GetWidth(), 160);
  // Set to 1 so that the 0 at the end shows that expanding clears it. Inserting the clear
  // background above left the same flag at 1.
  v->m_bLayersChanged = 1;
  Answer<CDlgEditorInsertNewBG>([&](CDlgEditorInsertNewBG& d) {
    title = d.windowTitle();
    return qv::IDOK;
  });
  frame->RunCommand(ID_LAYER_EXPAND);
  EXPECT_EQ(title, "Expand layer");
  EXPECT_EQ(c.GetCurrentLayer()->GetWidth(), 160);
  EXPECT_EQ(c.GetCurrentLayer()->GetType(), LAYER_IMAGE);
  EXPECT_EQ(v->m_bLayersChanged, 0);
}

TEST_F(EditorLayerCommandsTest, CanvasSizeAddsTheMarginsOfItsAnchor) {
  struct Row {
    int mode, loc, W, H, l, t, r, b;
  } rows[] = {{1, 4, 1000, 700, 100, 50, 100, 50}, {1, 8, 1000, 700, 200, 100, 0, 0},
              {1, 0, 1000, 700, 0, 0, 200, 100},   {1, 42, 1000, 700, 0, 0, 200, 100},
              {1, 4, 600, 500, -100, -50, -100, -50}};
  // Going from 800 x 600 to 1000 x 700 leaves 200 and 100 pixels to share. Location 4, the centre,
  // halves them to 100 and 50; 8 puts them all at the left and top, 0 at the right and bottom. An
  // unknown location such as 42 acts like 0. A smaller canvas gives negative margins, which cut:
  // (600 - 800) / 2 is -100.
  for (const Row& r : rows) {
    CDlgEditorExpand d;
    d.m_nMode = r.mode;
    d.m_nLocation = r.loc;
    d.m_nWidth = r.W;
    d.m_nHeight = r.H;
    const RECT m = d.Margins(800, 600);
    EXPECT_EQ(m.left, r.l);
    EXPECT_EQ(m.top, r.t);
    EXPECT_EQ(m.right, r.r);
    EXPECT_EQ(m.bottom, r.b);
  }
  // With an odd difference the extra pixel goes right and down: 301 - 100 is 201, split into 100
  // and 101, and 201 - 100 is 101, split into 50 and 51.
  CDlgEditorExpand odd;
  odd.m_nLocation = 4;
  odd.m_nWidth = 301;
  odd.m_nHeight = 201;
  const RECT m = odd.Margins(100, 100);
  EXPECT_EQ(m.left, 100);
  EXPECT_EQ(m.right, 101);
  EXPECT_EQ(m.top, 50);
  EXPECT_EQ(m.bottom, 51);

  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  const QImage before = Merged(v);
  Answer<CDlgEditorExpand>([](CDlgEditorExpand& d) {
    d.m_nWidth = 200;
    d.m_nHeight = 140;
    d.m_clrBackground = RGB(0, 255, 0);
    return qv::IDOK;
  });
  frame->RunCommand(ID_EDITOR_CANVAS_SIZE);
  const QImage after = Merged(v);
  ASSERT_EQ(after.size(), QSize(200, 140));
  EXPECT_EQ(after.pixel(0, 0), qRgb(0, 255, 0));
  // The canvas grew by 40 and 20 around the centre, so the old picture starts at (20, 10) and its
  // pixel (7, 9) is now at (27, 19). The corner outside it takes the chosen background.
  EXPECT_EQ(after.pixel(20 + 7, 10 + 9), before.pixel(7, 9));
  v->Undo();
  EXPECT_EQ(Merged(v), before);
}

TEST_F(EditorLayerCommandsTest, TheDialogsShowTheirGeneratedPictures) {
  // Renders an icon to pixels for one button state, so that pictures are compared by what they
  // show rather than by icon object.
  auto image = [](const QIcon& icon, QIcon::State state = QIcon::Off) {
    return icon.pixmap(24, 24, QIcon::Normal, state).toImage();
  };
  // Canvas size: each anchor cell shows the free picture, the chosen one the set picture.
  CDlgEditorExpand expand;
  expand.m_nLocation = 4;
  int checked = -1;
  Answer<CDlgEditorExpand>([&](CDlgEditorExpand& d) {
    auto* cell = qobject_cast<QAbstractButton*>(d.GetDlgItem(1502));
    EXPECT_TRUE(cell && !image(cell->icon()).isNull());
    EXPECT_NE(image(cell->icon()), image(cell->icon(), QIcon::On));
    // The anchor buttons have the ids 1502 to 1510 for locations 0 to 8, so location 4 is button
    // 1506, and the click on 1510 chooses location 8.
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(d.GetDlgItem(1506))->isChecked());
    qobject_cast<QAbstractButton*>(d.GetDlgItem(1510))->click();
    // checked becomes the index of the pressed button, or 99 as soon as a second one is found
    // pressed. The 8 expected later therefore also proves that the buttons exclude each other.
    for (int i = 0; i < 9; ++i)
      if (qobject_cast<QAbstractButton*>(d.GetDlgItem(UINT(1502 + i)))->isChecked()) checked = checked < 0 ? i : 99;
    return Ok(d);
  });
  expand.DoModal();
  EXPECT_EQ(checked, 8);
  EXPECT_EQ(expand.m_nLocation, 8);
  // The data folder as the program's start fills it.
  const QString data = QString::fromUtf16(GetQVDataFolder(u"Data").c_str());
  for (const char* name : {"/Editor/Dialogs/ScenePage.png", "/Editor/Dialogs/TemplatePage.png",
                           "/Editor/Dialogs/OutlineLines.png", "/Editor/Shapes/Default.bmp"}) {
    QDir().mkpath(QFileInfo(data + name).path());
    // QFile::copy does not overwrite, so a copy from an earlier run has to go first or the
    // assertion below would fail.
    QFile::remove(data + name);
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("QV_BIN_DIR") + "/Data" + name, data + name)) << name;
  }
  // The outline dialog: its two shapes from the Default strip, its three line styles.
  CDlgOutline outline;
  Answer<CDlgOutline>([&](CDlgOutline& d) {
    auto* shapes = static_cast<QComboBox*>(d.GetDlgItem(1434));
    auto* lines = static_cast<QComboBox*>(d.GetDlgItem(1517));
    EXPECT_EQ(shapes->count(), 2);
    EXPECT_EQ(lines->count(), 3);
    std::vector<QImage> seen;
    for (int i = 0; i < shapes->count(); ++i) seen.push_back(image(shapes->itemIcon(i)));
    for (int i = 0; i < lines->count(); ++i) seen.push_back(lines->itemIcon(i).pixmap(96, 32).toImage());
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_FALSE(seen[i].isNull()) << i;
      // j stays below i, so each pair is compared once; all five pictures must differ from one
      // another.
      for (size_t j = 0; j < i; ++j) EXPECT_NE(seen[i], seen[j]) << i << " " << j;
    }
    return Cancel(d);
  });
  outline.DoModal();
  // Shape to page: the scene and the template page.
  CDlgExportShapeToPage page;
  Answer<CDlgExportShapeToPage>([&](CDlgExportShapeToPage& d) {
    const QPixmap scene = qobject_cast<QLabel*>(d.GetDlgItem(1540))->pixmap(Qt::ReturnByValue);
    const QPixmap tmpl = qobject_cast<QLabel*>(d.GetDlgItem(1541))->pixmap(Qt::ReturnByValue);
    EXPECT_TRUE(!scene.isNull() && !tmpl.isNull());
    // EXPECT does not end the lambda, so the size and content checks are skipped when a picture is
    // missing.
    if (!scene.isNull() && !tmpl.isNull()) {
      EXPECT_EQ(scene.size(), QSize(160, 110));
      EXPECT_NE(scene.toImage(), tmpl.toImage());
    }
    return Cancel(d);
  });
  page.DoModal();
  // The text sheet's bold, italic and underline buttons: pictures, no letters.
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  std::vector<QImage> styles;
  Answer<CTextPropSheet>([&](CTextPropSheet& s) {
    for (UINT id : {1434u, 1437u, 1438u}) {
      auto* b = qobject_cast<QToolButton*>(s.m_pageMain.GetDlgItem(id));
      EXPECT_TRUE(b && b->text().isEmpty()) << id;
      if (b) styles.push_back(image(b->icon()));
    }
    return Cancel(s);
  });
  frame->RunCommand(ID_TOOL_TEXT);
  // The pictures are gathered inside the hook. If the sheet never opened, or lacks a button, the
  // vector is short, and the indexing below must not be reached.
  ASSERT_EQ(styles.size(), 3u);
  EXPECT_FALSE(styles[0].isNull());
  EXPECT_NE(styles[0], styles[1]);
  EXPECT_NE(styles[1], styles[2]);
}

TEST_F(EditorLayerCommandsTest, GridDivisionsKeepTheExactSize) {
  CDlgEditorGrid d;
  d.m_nCanvasWidth = 1000;
  d.m_nCanvasHeight = 800;
  // Preset 13 divides the canvas by three. 1000 / 3 and 800 / 3 become 333 and 266, cut and not
  // rounded, while the exact 333.33 and 266.67 are kept beside them; with the whole numbers alone,
  // three cells would not fill the canvas.
  d.ApplyPreset(13);
  EXPECT_EQ(d.m_nWidth, 333);
  EXPECT_EQ(d.m_nHeight, 266);
  EXPECT_NEAR(d.m_fExactWidth, 333.33f, 0.01f);
  EXPECT_NEAR(d.m_fExactHeight, 266.67f, 0.01f);
  d.ApplyPreset(2);
  EXPECT_EQ(d.m_nWidth, 150);
  // A fixed preset has no fraction to keep, so the exact width goes back to 0.
  EXPECT_EQ(d.m_fExactWidth, 0.f);
}

TEST_F(EditorLayerCommandsTest, SelectAllOpenAsLayerAndTheGridWidthDialog) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(Enabled(ID_EDITOR_SELECT_ALL));
  EXPECT_TRUE(Enabled(ID_LAYER_OPEN_AS_LAYER));
  // Select all then Delete: every pixel of the layer cleared alike.
  const UINT toolBefore = frame->m_toolSettings.m_nToolCommand;
  ASSERT_TRUE(frame->RunCommand(ID_EDITOR_SELECT_ALL));
  EXPECT_EQ(v->m_nToolType, 12);
  EXPECT_EQ(frame->m_toolSettings.m_nToolCommand, toolBefore);
  ASSERT_TRUE(v->GetCanvas().IsHaveSelection());
  ASSERT_TRUE(frame->RunCommand(ID_EDITOR_DELETE));
  const QImage cleared = Merged(v);
  // Two opposite corners and two inner points are compared with the bottom left pixel, so an edge
  // that the selection missed would show up.
  for (QPoint p : {QPoint(0, 0), QPoint(159, 119), QPoint(30, 30), QPoint(80, 60)})
    EXPECT_EQ(cleared.pixel(p), cleared.pixel(0, 119)) << p.x() << "," << p.y();

  // Two pictures chosen at once: two layers named after their files.
  const QString a = WritePicture(TempPath("first.png"), editortest::TestPicture(40, 30));
  const QString b = WritePicture(TempPath("second.png"), editortest::TestPicture(20, 50));
  const int layers = v->GetCanvas().LayerListCount();
  boxes.other = [&](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    if (!fd) return int(QDialog::Rejected);
    // The folder is set first because the names that follow are relative to it. Several files are
    // passed as quoted names separated by spaces.
    fd->setDirectory(dir.path());
    fd->selectFile("\"first.png\" \"second.png\"");
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(frame->RunCommand(ID_LAYER_OPEN_AS_LAYER));
  ASSERT_EQ(v->GetCanvas().LayerListCount(), layers + 2);
  EXPECT_EQ(QString::fromStdU16String(v->GetCanvas().GetCurrentLayer()->GetName()), "second");
  EXPECT_EQ(v->GetCanvas().GetCurrentLayer()->Image().GetHeight(), 50u);
  // Opening files as layers also updates the folder remembered for the next open dialog.
  EXPECT_EQ(QString::fromUtf16(theToolsApp.m_strOpenDir.c_str()), dir.path());
  // Cancel adds nothing.
  boxes.other = nullptr;
  frame->RunCommand(ID_LAYER_OPEN_AS_LAYER);
  EXPECT_EQ(v->GetCanvas().LayerListCount(), layers + 2);

  // The grid dialog: a division keeps the exact size, a typed size the whole one.
  v->m_bShowGrid = false;
  Answer<CDlgEditorGrid>([](CDlgEditorGrid& d) {
    EXPECT_EQ(d.m_nCanvasWidth, 160);
    EXPECT_EQ(d.m_nWidth, 50);
    d.ApplyPreset(13);
    return Ok(d);
  });
  frame->RunCommand(ID_VIEW_GRID_WIDTH);
  // The grid was hidden before the dialog, so this shows that OK turns it on. The spacing is the
  // exact third, 160 / 3 or 53.33 by 120 / 3 or 40, and not the whole 53.
  EXPECT_TRUE(v->m_bShowGrid);
  EXPECT_NEAR(v->m_fGridWidth, 160.f / 3, 0.01f);
  EXPECT_NEAR(v->m_fGridHeight, 40.f, 0.01f);
  EXPECT_EQ(v->m_nGridUnit, 13);
  Answer<CDlgEditorGrid>([](CDlgEditorGrid& d) {
    EXPECT_EQ(d.m_nPreset, 13);
    d.m_nWidth = 12;
    d.m_nHeight = 7;
    // UpdateData(FALSE) carries the members into the controls, as if 12 and 7 had been typed, and
    // OnSizeEdited then reacts to the edit. After that the whole numbers count and not the exact
    // thirds of the division chosen earlier.
    d.UpdateData(FALSE);
    d.OnSizeEdited();
    return Ok(d);
  });
  frame->RunCommand(ID_VIEW_GRID_WIDTH);
  EXPECT_EQ(v->m_fGridWidth, 12.f);
  EXPECT_EQ(v->m_fGridHeight, 7.f);
  // Cancel leaves the grid.
  Answer<CDlgEditorGrid>(Cancel);
  frame->RunCommand(ID_VIEW_GRID_WIDTH);
  EXPECT_EQ(v->m_fGridWidth, 12.f);
}

TEST_F(EditorLayerCommandsTest, TheMenusListTheRecentFilesAndTheirOwnTexts) {
  theToolsApp.m_recentFiles.Add(TempPath("old.png"));
  // Added last, so it must be listed first: the newest file gets number 1 and the older one moves
  // to 2.
  theToolsApp.m_recentFiles.Add(TempPath("new.png"));
  QMenu* file = frame->menuBar()->actions()[0]->menu();
  ASSERT_NE(file, nullptr);
  // The recent entries are expected once the menu is about to open. Emitting the signal by hand
  // triggers this without putting a menu on the screen.
  emit file->aboutToShow();
  QStringList texts;
  for (QAction* a : file->actions()) texts << a->text();
  const int first = texts.indexOf("&1 " + TempPath("new.png"));
  ASSERT_GE(first, 0) << texts.join("|").toStdString();
  EXPECT_EQ(texts.value(first + 1), "&2 " + TempPath("old.png"));
  EXPECT_EQ(texts.last(), "Exit");
  // Translating the bar again leaves the entries and the items after them.
  frame->TranslateMenuBar();
  // The action is fetched again by its position, because translating the bar may have replaced the
  // objects in the menu.
  EXPECT_EQ(file->actions()[first]->text(), "&1 " + TempPath("new.png"));
  EXPECT_EQ(file->actions().last()->text(), "Exit");
  // The texts the language files key on.
  QStringList all;
  // The lambda calls itself for submenus, so it needs a named std::function that it can capture by
  // reference.
  std::function<void(QMenu*)> walk = [&](QMenu* m) {
    for (QAction* a : m->actions()) {
      all << a->text();
      if (a->menu()) walk(a->menu());
    }
  };
  for (QAction* top : frame->menuBar()->actions())
    if (top->menu()) walk(top->menu());
  for (const char* t : {"Select all", "Perspective", "Crop", "Set the grid width...", "Open as layer...",
                        "Seamless cloning", "Remove(Transparent)"})
    EXPECT_TRUE(all.contains(t)) << t;
}

TEST_F(EditorLayerCommandsTest, ExportLayerWritesTheChosenTypeWithAlpha) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  // The canvas layer alone cannot be exported; the text layer added next becomes current and
  // enables the command.
  EXPECT_FALSE(Enabled(ID_LAYER_EXPORT));
  AddText(v);
  ASSERT_TRUE(Enabled(ID_LAYER_EXPORT));
  EXPECT_EQ(CDlgEditorExportLayer::TypeCodeOf(6), 21u);
  // 9 lies beyond the types on offer: the code is 0 and the filter empty, which marks the choice
  // as not available.
  EXPECT_EQ(CDlgEditorExportLayer::TypeCodeOf(9), 0u);
  EXPECT_TRUE(CDlgEditorExportLayer::FilterOf(9).isEmpty());
  for (int choice : {0, 6}) {
    const QString path = TempPath(choice ? "layer.webp" : "layer.png");
    // One export opens two dialogs in turn, first the format and then the file name, and the hook
    // tells them apart by type. choice and path are captured by value, since the hook is still
    // installed when the loop variables are gone.
    boxes.other = [choice, path](QDialog* d) {
      if (auto* e = dynamic_cast<CDlgEditorExportLayer*>(d)) {
        e->m_nType = choice;
        return int(QDialog::Accepted);
      }
      if (auto* fd = qobject_cast<QFileDialog*>(d)) {
        fd->selectFile(path);
        return int(QDialog::Accepted);
      }
      return int(QDialog::Rejected);
    };
    frame->RunCommand(ID_LAYER_EXPORT);
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    // identify prints the file format and its alpha setting. Either "Blend" or "True" is accepted
    // as the word for a picture with alpha.
    const QString info = editortest::Run("identify", {"-format", "%m %A", path});
    EXPECT_TRUE(info.startsWith(choice ? "WEBP" : "PNG")) << info.toStdString();
    EXPECT_TRUE(info.contains("Blend") || info.contains("True")) << info.toStdString();
  }
  // Cancel in the format dialog writes nothing.
  boxes.other = nullptr;
  // The loop above wrote this file, so it is removed first; otherwise the last check would find
  // the old one.
  QFile::remove(TempPath("layer.png"));
  frame->RunCommand(ID_LAYER_EXPORT);
  EXPECT_FALSE(QFileInfo::exists(TempPath("layer.png")));
}

TEST_F(EditorLayerCommandsTest, TransparentGradientAndItsRemoval) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  frame->RunCommand(ID_LAYER_GRADIENT_H);
  CLayerInfo* l = v->GetCanvas().GetCurrentLayer();
  const CKXImage& pic = l->Image();
  // The gradient runs from nearly opaque at the left edge to nearly clear at the right. Both are
  // read close to the edges, at 2 and 157 of 160 columns, with some room in the limits.
  EXPECT_GT(pic.GetPixelColor(2, 60, true).rgbReserved, 200);
  EXPECT_LT(pic.GetPixelColor(157, 60, true).rgbReserved, 50);
  EXPECT_EQ(v->GetCanvas().GetHistory().Count(), 1);
  frame->RunCommand(ID_LAYER_REMOVE_TRANSPARENT);
  EXPECT_EQ(l->Image().GetPixelColor(157, 60, true).rgbReserved, 255);
  // One undo takes back only the removal, so the right side is nearly clear again and not opaque
  // as in the opened picture.
  v->Undo();
  EXPECT_LT(l->Image().GetPixelColor(157, 60, true).rgbReserved, 50);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- layer pane

TEST_F(EditorLayerCommandsTest, LayerPaneListsTheLayersAndItsMenuFollowsTheClickedOne) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  ASSERT_NE(frame->GetLayerBar(), nullptr);
  CQVLayerListView* list = frame->GetLayerBar()->GetList();
  ASSERT_NE(list, nullptr);
  AddText(v);
  AddText(v);
  // Lets the event loop run so that the list has caught up with the layers before it is read.
  shelltest::Pump(30);
  ASSERT_EQ(list->GetItemCount(), 3);
  // Row 2 is the text layer added last, which is the current one. Row 0 is the canvas layer.
  EXPECT_EQ(list->GetItemState(2), 1u);
  QV_PIC_LIST_ITEM item;
  ASSERT_TRUE(list->GetItem(0, &item));
  ASSERT_NE(item.pShown, nullptr);
  EXPECT_FALSE(item.pShown->isNull());
  // The thumbnail follows a filter on the picture and its undo.
  const QImage shown = *item.pShown;
  list->OnItemClicked(0, 0);
  ASSERT_TRUE(v->ApplyEdge());
  shelltest::Pump(30);
  ASSERT_TRUE(list->GetItem(0, &item));
  EXPECT_NE(*item.pShown, shown);
  // Another row is chosen before the undo, so the thumbnail of row 0 has to follow although its
  // layer is no longer current.
  list->OnItemClicked(2, 0);
  ASSERT_TRUE(v->Undo());
  shelltest::Pump(30);
  // The item is read again after each refresh, since the earlier pShown may no longer be the
  // thumbnail on show.
  ASSERT_TRUE(list->GetItem(0, &item));
  EXPECT_EQ(*item.pShown, shown);
  list->OnItemClicked(1, 0);
  EXPECT_TRUE(v->GetCanvas().IsCurrentLayer(1));
  for (UINT id : {33026u, 33098u, 33097u, 33166u, 32997u}) EXPECT_TRUE(list->IsCommandEnabled(id)) << id;
  EXPECT_FALSE(list->IsCommandEnabled(32998));
  // "Visible" hides the layer and takes one undo step.
  EXPECT_EQ(list->GetCommandCheck(32994), 1);
  list->RunLayerCommand(32994);
  // The check mark was 1 while the layer was visible; running the command once turns it off. The
  // delete that follows acts on this same clicked layer and leaves two rows.
  EXPECT_FALSE(v->GetCanvas().GetLayeredManage().GetLayer(1)->GetVisible());
  list->RunLayerCommand(33026);
  shelltest::Pump(30);
  EXPECT_EQ(list->GetItemCount(), 2);
  // The canvas layer: nothing to delete or rename.
  list->OnItemClicked(0, 0);
  EXPECT_FALSE(list->IsCommandEnabled(33026));
  EXPECT_FALSE(list->IsCommandEnabled(33097));
  // The list fills its pane.
  frame->GetLayerBar()->resize(260, 380);
  shelltest::Pump(20);
  EXPECT_EQ(list->size(), frame->GetLayerBar()->widget()->size());
  // Without a document the list is empty.
  v->GetChildFrame()->DestroyWindow();
  shelltest::Pump(30);
  frame->RefreshLayerList();
  EXPECT_EQ(list->GetItemCount(), 0);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- saving

TEST_F(EditorLayerCommandsTest, ShapeToPageWritesThePictureAndItsPageAndAsksBeforeReplacing) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  AddText(v);
  // Installs a hook for the two dialogs of one export, the page options and the name. The name is
  // captured by value, because the hook also serves the second export further down.
  auto answer = [this](const QString& name) {
    boxes.other = [name](QDialog* d) {
      if (auto* s = dynamic_cast<CDlgExportShapeToPage*>(d)) {
        s->m_nTarget = 1;
        s->m_bRun = 0;
        return int(QDialog::Accepted);
      }
      if (auto* n = dynamic_cast<CDlgEditorRenLayer*>(d)) {
        EXPECT_EQ(n->windowTitle(), "Rename");
        n->m_strName = name;
        return int(QDialog::Accepted);
      }
      return int(QDialog::Rejected);
    };
  };
  answer("mine");
  ASSERT_TRUE(frame->OnExportShapeToPage());
  const QString folder = QString::fromUtf16(GetQVFolder(0, false, false, true).c_str()) + "/Data/Page/Template/";
  ASSERT_TRUE(QFileInfo::exists(folder + "mine.webp"));
  ASSERT_TRUE(QFileInfo::exists(folder + "mine.xml"));
  // With --noout xmllint prints nothing for a well-formed file, so empty output means that the
  // page can be parsed.
  EXPECT_EQ(editortest::Run("xmllint", {"--noout", folder + "mine.xml"}), QString());
  EXPECT_TRUE(editortest::Run("identify", {folder + "mine.webp"}).contains("WEBP"));
  // Again under that name: No keeps the earlier page.
  const QDateTime written = QFileInfo(folder + "mine.webp").lastModified();
  boxes.answer = qv::IDNO;
  // The first export may have left texts here; after clearing, the count of 1 belongs to the
  // question about replacing alone.
  boxes.texts.clear();
  EXPECT_FALSE(frame->OnExportShapeToPage());
  EXPECT_EQ(boxes.texts.size(), 1);
  // The unchanged time stamp shows that the picture was not written again, which a check for its
  // existence could not tell.
  EXPECT_EQ(QFileInfo(folder + "mine.webp").lastModified(), written);
}

TEST_F(EditorLayerCommandsTest, AScenePageGoesOverItsPhotosOnlyWhereItsShapesAreClear) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  CQVCanvas& c = v->GetCanvas();
  // A clear shape, as the scene wizard draws them, in the middle of the picture.
  QImage none(40, 30, QImage::Format_ARGB32);
  none.fill(Qt::transparent);
  CKXImage pic;
  ASSERT_TRUE(pic.CreateFromQImage(none));
  CLayerInfo* shape = c.AddLayerImage(pic);
  ASSERT_NE(shape, nullptr);
  // The layer was added as an image, so its type is set by hand to let the page code treat it as a
  // shape.
  shape->SetType(LAYER_SHAPE);
  // SavePage returns the path of a file whose page description lies beside it under the same base
  // name with .xml. The overlay flag is read back from that description, so the test sees what was
  // really written.
  auto overlay = [](const QString& page) {
    CPageParser p;
    const QString xml = QFileInfo(page).path() + "/" + QFileInfo(page).completeBaseName() + ".xml";
    EXPECT_NE(p.OpenParse(W(xml)), 0) << xml.toStdString();
    return p.m_bOverlay;
  };
  // The opaque photo under it would hide what the page tool puts there.
  QString page = frame->SavePage(false);
  ASSERT_FALSE(page.isEmpty());
  EXPECT_TRUE(page.contains("/Scene/"));
  EXPECT_FALSE(overlay(page));
  // Cleared under the shape: the page goes over the photos; a template never.
  c.GetCanvasLayer()->Image().SetRectColor(60, 45, 100, 75, RGBQUAD{0, 0, 0, 0}, true);
  // The pixels were changed directly on the layer, so the canvas image built earlier is dropped
  // before the page is saved again.
  c.DestoryImageCanvas();
  page = frame->SavePage(false);
  EXPECT_TRUE(overlay(page));
  EXPECT_FALSE(overlay(frame->SavePage(true)));
}

TEST_F(EditorLayerCommandsTest, SavingAProjectOverItselfAsksFirst) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  AddText(v);
  const QString qvd = TempPath("p.qvd");
  AnswerSaveWith(qvd);
  ASSERT_TRUE(v->SaveAs("Save as"));
  ASSERT_TRUE(QFileInfo::exists(qvd));
  // Cancel in the question: nothing written.
  QFile::remove(qvd);
  v->m_strDocPath = TStringW(W(qvd));
  // An empty file stands in for the earlier project: it exists, so saving has to ask, and a size
  // above 0 would reveal that something was written in spite of the refusal.
  QFile touch(qvd);
  ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
  touch.close();
  boxes.other = [](QDialog*) { return int(QDialog::Rejected); };
  EXPECT_FALSE(v->Save());
  EXPECT_EQ(QFileInfo(qvd).size(), 0);
  // A new name beside it, "do not ask" remembered.
  boxes.other = [this](QDialog* d) {
    if (auto* s = dynamic_cast<CDlgSaveChanges*>(d)) {
      s->m_nChoice = 1;
      s->m_bDontAsk = 1;
      return int(QDialog::Accepted);
    }
    if (auto* fd = qobject_cast<QFileDialog*>(d)) {
      // The file dialog must propose a name built from the old one, p. The test then chooses a
      // name of its own, so the rest of the proposal does not matter.
      EXPECT_TRUE(fd->selectedFiles().value(0).contains("p_20")) << fd->selectedFiles().value(0).toStdString();
      fd->selectFile(TempPath("p_new.qvd"));
      return int(QDialog::Accepted);
    }
    return int(QDialog::Rejected);
  };
  EXPECT_TRUE(v->Save());
  EXPECT_TRUE(QFileInfo::exists(TempPath("p_new.qvd")));
  EXPECT_EQ(v->m_bAskSaveChanges, 0);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- materials

std::string FolderListXml(const std::vector<std::string>& names) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Material><FolderList>";
  // Names go into the attribute as they are, so a test must not pass a quote, an ampersand or an
  // angle bracket; the list would no longer be valid XML.
  for (const std::string& n : names) x += "<Folder Name=\"" + n + "\"/>";
  return x + "</FolderList></Material>";
}

TEST(ResourceServerSetting, OnlyAPlainHttpAddress) {
  const struct {
    const char16_t* setting;
    const char16_t* address;
  } cases[] = {{u"", u""},
               {u"http://127.0.0.1:8000/res", u"http://127.0.0.1:8000/res/"},
               {u"  HTTP://host/  ", u"HTTP://host/"},
               {u"https://host/", u""},
               {u"ftp://host/", u""},
               {u"file:///etc/", u""},
               {u"http://", u""},
               {u"http://a b/", u""}};
  for (const auto& c : cases)
    EXPECT_EQ(QString::fromUtf16(ResourceServerAddress(c.setting).c_str()), QString::fromUtf16(c.address))
        << QString::fromUtf16(c.setting).toStdString();
}

// The sample resource server of the build, served from a loopback socket:
// the setting leads the material pane there, and a click downloads while
// the thumbnail loaders fetch previews (each download its own connection).
TEST_F(EditorLayerCommandsTest, AMaterialFromTheSampleServerLandsInTheDataFolderAndThePane) {
  const QString root = qEnvironmentVariable("QV_BIN_DIR") + "/../resources";
  ASSERT_TRUE(QFileInfo::exists(root + "/Data/Material/FileList.xml")) << root.toStdString();
  LoopbackHttpServer server([root](const std::string& request, int fd, int) {
    // The path stands between the first two spaces of the request line. For "GET /Data/x.xml
    // HTTP/1.1" a is 3 and b is 15, so the substring starts at 4 and is 11 characters long.
    const size_t a = request.find(' '), b = request.find(' ', a + 1);
    QFile f(root + QString::fromStdString(request.substr(a + 1, b - a - 1)));
    if (request.find("..") != std::string::npos || !f.open(QIODevice::ReadOnly)) {
      // Content-Length 0 tells the client that no body follows, so it does not wait for one.
      LoopbackHttpServer::Send(fd, LoopbackHttpServer::Header(404, "Not Found", "Content-Length: 0\r\n"));
      return;
    }
    const QByteArray body = f.readAll();
    LoopbackHttpServer::Send(fd, LoopbackHttpServer::Header(200, "OK", "Content-Length: " + std::to_string(body.size()) +
                                                                            "\r\n") + body.toStdString());
  });
  ASSERT_TRUE(theCfg.SetString(u"Resource", u"BaseURL", W(QString::fromStdString(server.Url("")))));
  theToolsApp.LoadAppSettings();
  // LoadAppSettings has read the address by now, so the stored setting is emptied again and later
  // tests do not pick it up.
  theCfg.SetString(u"Resource", u"BaseURL", u"");
  CMaterialView view;
  ASSERT_TRUE(view.Create());
  CQVMaterialListView* list = view.GetList();
  // The setting was stored without a final slash, and the list must hold it with one, since paths
  // are appended to it.
  EXPECT_EQ(QString::fromUtf16(list->GetServer().c_str()), QString::fromStdString(server.Url("/")));
  const QString data = dir.path() + "/user";
  list->m_strDataFolder = W(data);
  view.LoadFolders();
  ASSERT_GT(view.GetCombo()->count(), 0);
  EXPECT_EQ(view.GetFolders()[0], TStringW(u"Stickers"));
  // The server's list shows its materials before any is here.
  ASSERT_TRUE(shelltest::WaitUntil([&] { return list->GetFileCount() == 8; }, 20000)) << list->GetFileCount();
  // Folder rows come before the files, so the number of folders is the index of the first file.
  const int first = list->GetFolderCount();
  EXPECT_FALSE(list->IsItemLocal(first));
  const QString file = QString::fromUtf16(list->GetResItemFileName(first).c_str());
  EXPECT_TRUE(file.startsWith(data + "/Data/Material/Stickers/")) << file.toStdString();
  list->OnItemClicked(first, 0);
  ASSERT_TRUE(shelltest::WaitUntil([&] { return list->IsItemLocal(first); }, 20000));
  const QString served = root + "/Data/Material/Stickers/" + QFileInfo(file).fileName();
  QFile a(file), b(served);
  ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
  EXPECT_EQ(a.readAll(), b.readAll());
  // Still 8 and not 9: a downloaded material must not appear once as a local file and once more
  // from the server's list.
  EXPECT_EQ(list->GetFileCount(), 8);
  // The default server is shared by all list views of the process, so it is put back for the tests
  // that follow.
  CQVResListView::SetDefaultServer(u"");
}

TEST_F(EditorLayerCommandsTest, MaterialFoldersComeFromTheServerOnlyWhenStale) {
  std::string body = FolderListXml({"Server", "..", "", "a/b", "c\\d", "Plain"});
  int status = 200;
  // The handler captures body and status by reference, so setting status to 404 later changes the
  // replies without a new server.
  LoopbackHttpServer server([&](const std::string& request, int fd, int) {
    // Only the material list; the folders' own lists are not there.
    if (status != 200 || request.find("/res/Data/Material/FileList.xml") == std::string::npos) {
      LoopbackHttpServer::Send(fd, LoopbackHttpServer::Header(404, "Not Found", "Content-Length: 0\r\n"));
      return;
    }
    LoopbackHttpServer::Send(fd, LoopbackHttpServer::Header(200, "OK", "Content-Length: " + std::to_string(body.size()) +
                                                                            "\r\nContent-Type: text/xml\r\n") + body);
  });
  CMaterialView view;
  ASSERT_TRUE(view.Create());
  CQVMaterialListView* list = view.GetList();
  list->m_strDataFolder = W(dir.path());
  list->SetServer(W(QString::fromStdString(server.Url("/res/"))));
  const QString local = QString::fromUtf16(view.FileListPath().c_str());
  QDir().mkpath(QFileInfo(local).absolutePath());
  // A stale list: the interval given as a date (yyyymmdd) after today, so
  // the copy just written is older than it whatever the clock.
  const int tomorrow = QDate::currentDate().addDays(1).toString("yyyyMMdd").toInt();
  auto writeLocal = [&](const std::vector<std::string>& names, bool old) {
    QFile f(local);
    // A failing ASSERT leaves only this lambda; the test itself would go on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray::fromStdString(FolderListXml(names)));
    f.close();
    list->m_nRefreshHours = old ? tomorrow : 24;
  };
  auto folders = [&] {
    QStringList out;
    for (const TStringW& n : view.GetFolders()) out << QString::fromUtf16(n.c_str());
    return out;
  };
  // Fresh: the local list, nothing asked of the server for it.
  writeLocal({"Local"}, false);
  view.LoadFolders();
  EXPECT_EQ(folders(), QStringList({"Local"}));
  // Searches the requests received since the server started. Only the address of the main list
  // counts, because the view may ask for the lists of single folders at the same time.
  auto askedForList = [&] {
    for (const std::string& r : server.Requests())
      if (r.find("/res/Data/Material/FileList.xml") != std::string::npos) return true;
    return false;
  };
  EXPECT_FALSE(askedForList());
  EXPECT_EQ(view.GetCombo()->count(), 1);
  // Stale: fetched again; names that would leave the folder are dropped.
  writeLocal({"Local"}, true);
  view.LoadFolders();
  // Of the six names sent, the empty one, the two dots and those with a slash or backslash are
  // dropped, and the rest keep their order.
  EXPECT_EQ(folders(), QStringList({"Server", "Plain"}));
  EXPECT_TRUE(askedForList());
  // 404: the stale local list stays as it was.
  status = 404;
  writeLocal({"Kept"}, true);
  view.LoadFolders();
  EXPECT_EQ(folders(), QStringList({"Kept"}));
  // No list at all: an empty combo.
  QFile::remove(local);
  // The server still answers 404 here, so neither source has a list, and the names from the
  // previous load must not linger.
  view.LoadFolders();
  EXPECT_EQ(view.GetCombo()->count(), 0);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- wizard

TEST_F(EditorLayerCommandsTest, TheWizardWalksItsSteps) {
  EXPECT_EQ(CDlgWizardPage::StepCaption(1, 0), "Open Scene");
  EXPECT_EQ(CDlgWizardPage::StepCaption(2, 0), "Create Canvas");
  EXPECT_EQ(CDlgWizardPage::StepCaption(0, 0), "Create Canvas");
  EXPECT_EQ(CDlgWizardPage::CaptionOf(2), "Create Template Page Wizard");
  // Starting makes a 1600 x 900 picture and selects the shape tool.
  boxes.other = [](QDialog* d) { return dynamic_cast<CDlgEditorCreateFile*>(d) ? int(QDialog::Accepted) : 0; };
  frame->ShowWizard(2);
  CDlgWizardPage* w = frame->GetWizard();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Create Template Page Wizard");
  EXPECT_EQ(w->m_nStep, 2);
  EXPECT_EQ(w->m_nStepsDone, 1);
  // The first step carries the check mark picture (green), the second none.
  auto greens = [w](int step) {
    const QImage shot = w->grab().toImage();
    // Finds a 32 x 32 square where the mark of the given step is drawn. The steps lie 0.36 of the
    // width apart, starting at 0.1: in a window 500 wide, x is 50 for step 0 and 230 for step 1.
    const int x = int(w->width() * 0.36 * step + int(w->width() * 0.1)), y = int(w->height() * 0.2) + 60;
    int n = 0;
    for (int j = y; j < y + 32; ++j)
      for (int i = x; i < x + 32; ++i) {
        const QColor c = shot.pixelColor(i, j);
        // The condition adds 1 for a clearly green pixel and 0 otherwise. More than 20 of the 1024
        // pixels must qualify, which leaves room for smooth edges and scaling.
        n += c.green() > 120 && c.red() < 90 && c.blue() < 120;
      }
    return n;
  };
  EXPECT_GT(greens(0), 20);
  EXPECT_EQ(greens(1), 0);
  CPicEditView* v = GetActiveEditView();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->GetCanvas().GetWidth(), 1600);
  EXPECT_EQ(v->GetCanvas().GetHeight(), 900);
  EXPECT_EQ(v->m_nToolType, 1);
  EXPECT_EQ(frame->m_toolSettings.m_shape.m_nAlpha, 255);
  // Only the background: the button asks for shapes instead of saving.
  frame->OnToolPoint();
  w->OnOK();
  EXPECT_EQ(v->m_nToolType, 1);
  EXPECT_EQ(w->m_nStepsDone, 1);
  // With a shape (any second layer) it saves the project; saved, it stays on step 2.
  AddText(v);
  AnswerSaveWith(TempPath("wizard.qvd"));
  w->OnOK();
  EXPECT_TRUE(QFileInfo::exists(TempPath("wizard.qvd")));
  EXPECT_EQ(w->m_nStepsDone, 2);
  // The timer handler is called directly instead of waiting for it. Nothing has changed since the
  // save, so the step must stay at 2.
  w->OnTimer();
  EXPECT_EQ(w->m_nStep, 2);
  // A change after the save: the timer moves it to the last step.
  frame->RunCommand(ID_LAYER_ROTATE_LEFT);
  w->OnTimer();
  EXPECT_EQ(w->m_nStep, 3);
  EXPECT_EQ(w->m_nStepsDone, 3);
  EXPECT_EQ(w->GetDlgItemText(qv::IDOK), "Complete");
  // The scene wizard draws clear shapes (its Open dialog refused here).
  frame->ShowWizard(1);
  // The template wizard set the shape's alpha to 255, so the 0 here comes from starting the scene
  // wizard.
  EXPECT_EQ(frame->m_toolSettings.m_shape.m_nAlpha, 0);
}

TEST_F(EditorLayerCommandsTest, LosingTheDocumentClearsTheFirstCheckMark) {
  boxes.other = [](QDialog* d) { return dynamic_cast<CDlgEditorCreateFile*>(d) ? int(QDialog::Accepted) : 0; };
  frame->ShowWizard(2);
  CDlgWizardPage* w = frame->GetWizard();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(GetActiveEditView(), nullptr);
  GetActiveEditView()->GetChildFrame()->DestroyWindow();
  shelltest::Pump(30);
  // The wizard notices the closed document in its timer handler, so the handler is called by hand.
  w->OnTimer();
  EXPECT_EQ(w->m_nStepsDone, 0);
  // The button starts a new canvas again.
  w->OnOK();
  EXPECT_NE(GetActiveEditView(), nullptr);
  EXPECT_EQ(w->m_nStepsDone, 1);
}

}  // namespace

namespace {

TEST_F(EditorLayerCommandsTest, TheOutlineIsLiveAndCancelPutsTheLayerBack) {
  CPicEditView* v = OpenTest();
  ASSERT_NE(v, nullptr);
  Answer<CDlgEditorBlank>([](CDlgEditorBlank& d) {
    d.m_nWidth = 60;
    d.m_nHeight = 40;
    d.m_clrColor = RGB(255, 255, 255);
    return qv::IDOK;
  });
  frame->RunCommand(ID_LAYER_NEW_BLANK);
  CLayerInfo* l = v->GetCanvas().GetCurrentLayer();
  // RGBQUAD lists blue, green, red and then the reserved byte, so this is red, which the dialog
  // must show as RGB(255, 0, 0).
  l->Outline().color = RGBQUAD{0, 0, 255, 255};  // red
  l->Outline().nStyle = 2;
  const int steps = v->GetCanvas().GetHistory().Count();
  const QImage before = Merged(v);
  Answer<CDlgOutline>([&](CDlgOutline& d) {
    // The colour and the line start from the layer, not at white and the first entry.
    EXPECT_EQ(static_cast<qv::CColorButton*>(d.GetDlgItem(1549))->GetColor(), RGB(255, 0, 0));
    EXPECT_EQ(static_cast<QComboBox*>(d.GetDlgItem(1517))->currentIndex(), 2);
    EXPECT_EQ(d.m_nMaxRound, 20);
    d.OnLineStyle(0);
    d.OnThickness(6);
    // The layer is white, so red alone would not prove an outline; the low green value does. Pixel
    // (1, 1) lies within the thickness of 6.
    EXPECT_EQ(qRed(Pixel(v, 1, 1)), 255);
    EXPECT_LT(qGreen(Pixel(v, 1, 1)), 60);
    // Changing the line style and the thickness makes two live updates, yet both belong to the one
    // step that Cancel removes.
    EXPECT_EQ(v->GetCanvas().GetHistory().Count(), steps + 1);
    return Cancel(d);
  });
  frame->RunCommand(ID_LAYERS_ADD_OUTLINE);
  EXPECT_EQ(Merged(v), before);
  EXPECT_EQ(v->GetCanvas().GetHistory().Count(), steps);
  Answer<CDlgOutline>([&](CDlgOutline& d) {
    d.OnThickness(6);
    d.OnShape(1);
    // isVisibleTo asks whether the control would show if the dialog did, so the check does not
    // depend on the dialog being on the screen.
    EXPECT_TRUE(d.GetDlgItem(1552)->isVisibleTo(&d));
    // 500 is far above the limit m_nMaxRound, which is 20 for this 60 x 40 layer, so the value is
    // held at 20 and stored that way on OK.
    d.OnRound(500);
    EXPECT_EQ(d.m_nRound, 20);
    return Ok(d);
  });
  frame->RunCommand(ID_LAYERS_ADD_OUTLINE);
  EXPECT_EQ(l->Outline().nThick, 6);
  EXPECT_EQ(l->Outline().nRound, 20);
  EXPECT_EQ(v->GetCanvas().GetHistory().Count(), steps + 1);
}

}  // namespace
