// The GIF maker's window in-process on the offscreen platform: showing,
// deleting, cutting and pasting frames, turning them, saving (GIF only, a
// failed save, closing questions), the zoom and bar sizes, the options bar
// and the "Source Pictures" pane adding frames.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "kxuilib/controls/num_edit.h"
#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/view/canvas_clipboard.h"
#include "platform/ui/color_button.h"
#include "platform/ui/status_bar.h"
#include "platform/win/tests/locked_folder.h"
#include "tools/effects/lists/src_listview.h"
#include "tools/layout/animation/animation_ids.h"
#include "tools/layout/animation/animation_view.h"
#include "tools/layout/animation/dialog_bar_animation.h"
#include "tools/layout/animation/frame_builder.h"
#include "tools/layout/animation/main_frame_animation.h"
#include "tools/layout/common/dock_bar_source.h"
#include "tools/layout/dialogs/dlg_page_layer_rotate.h"
#include "tools/layout/dialogs/dlg_page_open_size.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/tool_status_bar.h"
#include "tools/shell/tests/shell_test_env.h"

namespace {

// The pointer goes into the string's own buffer, so it holds only while s lives unchanged. A
// temporary passed here lasts to the end of the full expression, which covers the call that W is
// an argument of.
const WCHAR* W(const QString& s) { return reinterpret_cast<const WCHAR*>(s.utf16()); }

// A picture whose left half is a and right half b.
QString SavePicture(const QString& path, int w, int h, QColor a, QColor b = QColor()) {
  // RGB32 has no alpha and PNG is lossless, so the tests can compare colours read back with exact
  // equality.
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(a);
  // A default QColor is invalid, so leaving b out gives a plain picture. With w = 80 the second
  // colour starts at x = 40.
  if (b.isValid())
    for (int y = 0; y < h; ++y)
      for (int x = w / 2; x < w; ++x) img.setPixel(x, y, b.rgb());
  // EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a function
  // that returns one.
  EXPECT_TRUE(img.save(path, "PNG")) << path.toStdString();
  return path;
}

// The window with a Cut whose clipboard can be made to refuse.
class TestFrame : public CMainFrameAnimation {
 public:
  bool refuseClipboard = false;

 protected:
  // A refusal is decided before the base class runs, so the clipboard is left untouched and the
  // caller only sees the copy fail.
  bool CopyShownFrame() override { return !refuseClipboard && CMainFrameAnimation::CopyShownFrame(); }
};

// Each test gets a new window, registered in theToolsApp both as the main window and as the
// animation window. That second pointer also tells whether the window is still open: a close that
// goes through sets it to null.
class AnimationWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::PrivateHome();
    shelltest::App();
    frame = new TestFrame;
    // A fatal failure here skips the test body but not TearDown, which then finds the window
    // unregistered and does not try to close it.
    ASSERT_TRUE(frame->LoadFrame());
    frame->resize(1200, 800);
    frame->show();
    theToolsApp.m_pMainWnd = frame;
    theToolsApp.m_pAnimationFrame = frame;
    // Adding pictures would otherwise bring up the picture-size question; the test about that
    // question turns it back on.
    frame->m_bNoSizeDialog = 1;
    view = frame->GetView();
    bar = frame->GetOptionsBar();
    ASSERT_NE(bar->PlayButton(), nullptr);
  }
  void TearDown() override {
    // A test may have closed the window itself. The pointer is then null, and frame must not be
    // touched again.
    if (theToolsApp.m_pAnimationFrame == frame) {
      // Without the mark, close() does not ask about saving, so no leftover answer in boxes can
      // keep the window open.
      frame->SetModified(0);
      frame->close();
    }
    // Both pointers are cleared before events are pumped, so nothing handled there can reach the
    // window through them.
    theToolsApp.m_pMainWnd = nullptr;
    theToolsApp.m_pAnimationFrame = nullptr;
    shelltest::Pump(20);
  }
  QString Temp(const QString& name) const { return dir.path() + "/" + name; }
  // Frames of the given sizes and colours, added as the toolbar adds them.
  void AddFrames(const std::vector<std::pair<QSize, QColor>>& frames) {
    // serial runs on over the whole test, so a second call does not write over earlier files:
    // three frames give f0_0.png, f1_1.png and f2_2.png, and the next call starts with f3_0.png.
    std::vector<TStringW> paths;
    for (size_t i = 0; i < frames.size(); ++i)
      paths.emplace_back(W(SavePicture(Temp(QString("f%1_%2.png").arg(serial++).arg(i)), frames[i].first.width(),
                                       frames[i].first.height(), frames[i].second)));
    frame->AddPictureFiles(paths, false);
  }
  void AddThree() { AddFrames({{{60, 40}, Qt::red}, {{60, 40}, Qt::green}, {{60, 40}, Qt::blue}}); }
  // The colour in the middle of what the canvas shows.
  QColor Shown() {
    // Reads the merged canvas, not the stored frame, so it shows whether the view was refreshed.
    // Without a layer, or when merging fails, the colour is invalid and equals none of the
    // expected ones.
    CKXImage merged;
    if (!view->HasLayer() || !view->GetCanvas().MergeAllLayerToImage(merged)) return QColor();
    return merged.ToQImage().pixelColor(int(merged.GetWidth() / 2), int(merged.GetHeight() / 2));
  }
  QColor FrameColor(int i) {
    // Reads the stored picture, whatever the canvas shows. The point (2, 2) lies in the left half
    // of a two-coloured picture; an index without a frame gives an invalid colour.
    ST_AnimationFrame* f = frame->Frames().GetFrame(i);
    return f ? f->pImage->ToQImage().pixelColor(2, 2) : QColor();
  }
  void AnswerSaveWith(const QString& path) {
    // The handler stays installed after this returns, so path is captured by value. It answers
    // each later dialog until it is replaced: a file dialog is accepted with path, while an empty
    // path or another kind of dialog is cancelled.
    boxes.other = [path](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      if (!fd || path.isEmpty()) return int(QDialog::Rejected);
      fd->selectFile(path);
      return int(QDialog::Accepted);
    };
  }
  void TypeInto(CQVNumEdit* edit, const QString& text) {
    // With everything selected, the first key replaces the old text. Real key events make the edit
    // handle each character as it does for a user, so the window reacts to the intermediate values
    // too.
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

  QTemporaryDir dir;
  // Stands in for the user: texts collects the messages shown, answer is the reply to a question,
  // and other handles the remaining dialogs.
  shelltest::Boxes boxes;
  TestFrame* frame = nullptr;
  CAnimationView* view = nullptr;
  CDialogBarAnimation* bar = nullptr;
  int serial = 0;
};

// ---------------------------------------------------------------- frames

TEST_F(AnimationWindow, DeletingTheOnlyFrameClearsTheViewAndAPasteShowsTheNewFrame) {
  AddFrames({{{50, 30}, Qt::red}});
  ASSERT_TRUE(view->HasLayer());
  EXPECT_TRUE(frame->GetStripList()->IsButtonEnabled(ID_SRC_CLEAR_ALL));
  frame->DeleteCurrentFrame();
  EXPECT_EQ(frame->Frames().GetCount(), 0);
  // -1 stands for no current frame; an index of 0 would point at a frame that is gone.
  EXPECT_EQ(frame->Frames().m_nCurrent, -1);
  EXPECT_FALSE(view->HasLayer());
  EXPECT_FALSE(frame->GetStripList()->IsButtonEnabled(ID_SRC_CLEAR_ALL));

  // The size differs from the deleted 50 x 30 frame, so a canvas width of 20 proves that the
  // canvas was set up anew for the pasted picture.
  QImage pasted(20, 10, QImage::Format_RGB32);
  pasted.fill(Qt::yellow);
  QApplication::clipboard()->setImage(pasted);
  frame->OnPaste();
  ASSERT_EQ(frame->Frames().GetCount(), 1);
  EXPECT_EQ(view->GetCanvas().GetWidth(), 20);
  EXPECT_EQ(Shown(), QColor(Qt::yellow));
  EXPECT_TRUE(frame->GetStripList()->IsButtonEnabled(ID_SRC_CLEAR_ALL));
}

TEST_F(AnimationWindow, CutPutsTheShownFrameOnTheClipboardBeforeItGoes) {
  AddThree();
  // Setting the index alone does not redraw anything; ShowCurrentFrame has to follow before the
  // canvas shows frame 0.
  frame->Frames().m_nCurrent = 0;
  frame->ShowCurrentFrame();
  // Emptied first, so that the red picture found later can only come from the cut.
  QApplication::clipboard()->clear();
  frame->OnCut();
  ASSERT_EQ(frame->Frames().GetCount(), 2);
  // The index stays at 0 while the frames behind move down by one, so green, the former frame 1,
  // is now current.
  EXPECT_EQ(frame->Frames().m_nCurrent, 0);
  EXPECT_EQ(Shown(), QColor(Qt::green));  // the new frame 0
  CKXImage clip;
  ASSERT_TRUE(ReadPictureFromClipboard(clip));
  EXPECT_EQ(clip.ToQImage().pixelColor(3, 3), QColor(Qt::red));

  // A clipboard that does not take the frame: the frame stays.
  frame->refuseClipboard = true;
  // Copying comes before deleting, and a failed copy ends the cut; in the other order the frame
  // would be lost.
  frame->OnCut();
  EXPECT_EQ(frame->Frames().GetCount(), 2);
  EXPECT_EQ(FrameColor(0), QColor(Qt::green));
  EXPECT_TRUE(view->HasLayer());

  frame->refuseClipboard = false;
  frame->OnCut();
  frame->OnCut();
  EXPECT_EQ(frame->Frames().GetCount(), 0);
  EXPECT_FALSE(view->HasLayer());
  EXPECT_FALSE(frame->GetStripList()->IsButtonEnabled(ID_SRC_CLEAR_ALL));
}

TEST_F(AnimationWindow, FilesThatDoNotLoadAreNamedOnceAndTheOthersStay) {
  AddFrames({{{40, 40}, Qt::red}});
  QFile junk(Temp("junk.png"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  junk.close();
  const QString good = SavePicture(Temp("good.png"), 30, 30, Qt::blue);
  // Of the three paths only good.png loads, so 1 is returned and the list grows from one frame to
  // two.
  const int added =
      frame->AddPictureFiles({W(Temp("junk.png")), W(good), W(Temp("missing.png"))}, false);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(frame->Frames().GetCount(), 2);
  // The failures are gathered into a single message that begins with their number, rather than one
  // box per file.
  ASSERT_EQ(boxes.texts.size(), 1);
  EXPECT_TRUE(boxes.texts[0].startsWith("2 ")) << boxes.texts[0].toStdString();
  EXPECT_TRUE(boxes.texts[0].contains("junk.png"));
  EXPECT_EQ(Shown(), QColor(Qt::blue));  // the last one that came
}

TEST_F(AnimationWindow, TheSizeQuestionSetsTheWidthLimitAndCanBeTurnedOff) {
  frame->m_bNoSizeDialog = 0;
  int asked = 0;
  boxes.other = [&](QDialog* d) {
    auto* dlg = dynamic_cast<CDlgPageOpenSize*>(d);
    if (!dlg) return int(QDialog::Rejected);
    ++asked;
    EXPECT_EQ(dlg->m_nSize, 600);
    dlg->OnSliderMoved(1);  // 800
    dlg->m_bNoAsk = 1;
    return int(QDialog::Rejected);  // Cancel keeps what the dialog shows
  };
  frame->AskPictureSize();
  // The first call stored the "do not ask" choice, so this one must return without a dialog and
  // asked stays at 1.
  frame->AskPictureSize();
  EXPECT_EQ(asked, 1);
  // The limit is taken over although the dialog was rejected.
  EXPECT_EQ(frame->Frames().m_nMaxWidth, CDlgPageOpenSize::kSizes[1]);
  EXPECT_EQ(frame->m_bNoSizeDialog, 1);
}

TEST_F(AnimationWindow, RotateStoresTheTurnedFrameOnOkAndShowsTheOldOneOnCancel) {
  AddFrames({{{80, 40}, Qt::red}});
  struct Row {
    int angle;
    bool ok;
    int width, height;
  } rows[] = {{90, false, 80, 40}, {90, true, 40, 80}};
  // Both rows work on the same frame, so the cancelled turn has to come first: it leaves 80 x 40
  // for the accepted one to start from. The handler refers to locals of the current round and is
  // therefore set again in each.
  for (const Row& r : rows) {
    int previewWidth = 0;
    boxes.other = [&](QDialog* d) {
      auto* dlg = dynamic_cast<CDlgPageLayerRotate*>(d);
      if (!dlg) return int(QDialog::Rejected);
      dlg->m_nAngle = r.angle;
      dlg->Preview();
      // Taken while the dialog is still open, since cancelling puts the old picture back on the
      // canvas.
      previewWidth = view->GetCanvas().GetWidth();
      if (!r.ok) {
        dlg->OnCancel();
        return int(QDialog::Rejected);
      }
      return int(QDialog::Accepted);
    };
    frame->OnRotate();
    // The preview is about 40 wide in both rows, because it runs before the answer: 80 x 40 turned
    // by 90 degrees is 40 x 80. The tolerance of 2 leaves room for rounding at the edges of the
    // turned picture.
    EXPECT_NEAR(previewWidth, 40, 2) << r.ok;  // the preview shows the turn
    CKXImage* f = frame->Frames().GetCurrentPicture();
    EXPECT_NEAR(int(f->GetWidth()), r.width, 2) << r.ok;
    EXPECT_NEAR(int(f->GetHeight()), r.height, 2) << r.ok;
    EXPECT_NEAR(view->GetCanvas().GetWidth(), r.width, 2) << r.ok;
  }
}

TEST_F(AnimationWindow, QuarterTurnsAndFlipsChangeTheStoredFrame) {
  AddFrames({{{80, 40}, Qt::red, }});
  SavePicture(Temp("halves.png"), 80, 40, Qt::red, Qt::blue);
  // The two-coloured picture becomes frame 1 and is current, so the flip and the turn apply to it.
  frame->AddPictureFiles({W(Temp("halves.png"))}, false);
  frame->OnFlip(false);
  EXPECT_EQ(FrameColor(1), QColor(Qt::blue));  // the right half came left
  frame->OnQuarterTurn(true);
  CKXImage* f = frame->Frames().GetCurrentPicture();
  // Unlike the free rotation, a quarter turn swaps the sides exactly, so no tolerance is allowed.
  EXPECT_EQ(f->GetWidth(), 40u);
  EXPECT_EQ(f->GetHeight(), 80u);
}

TEST_F(AnimationWindow, TheEditorsPictureReplacesTheCurrentFrame) {
  AddThree();
  frame->Frames().m_nCurrent = 1;
  frame->ShowCurrentFrame();
  CKXImage edited;
  QImage yellow(30, 20, QImage::Format_RGB32);
  yellow.fill(Qt::yellow);
  edited.CreateFromQImage(yellow);
  frame->ReplaceCurrentFrame(edited);
  // The count stays at 3 and frame 0 stays red: the picture takes the place of frame 1 and is
  // neither inserted nor appended. The canvas must follow to the new size.
  EXPECT_EQ(frame->Frames().GetCount(), 3);
  EXPECT_EQ(FrameColor(1), QColor(Qt::yellow));
  EXPECT_EQ(FrameColor(0), QColor(Qt::red));
  EXPECT_EQ(view->GetCanvas().GetWidth(), 30);
  EXPECT_EQ(Shown(), QColor(Qt::yellow));
}

// ---------------------------------------------------------------- saving

TEST_F(AnimationWindow, SaveAsWritesGifOnlyAndKeepsThePathOnlyWhenWritten) {
  AddThree();
  // The ending is appended, not exchanged, so "x.png" becomes "x.png.gif". An existing GIF ending
  // counts in any case of letters, which keeps "z.GIF" as typed.
  struct Row {
    QString typed, written;
  } rows[] = {{"x.png", "x.png.gif"}, {"y", "y.gif"}, {"z.GIF", "z.GIF"}};
  for (const Row& r : rows) {
    // Marked again for each row, so that a cleared mark afterwards is the work of this save.
    frame->SetModified(1);
    AnswerSaveWith(Temp(r.typed));
    EXPECT_TRUE(frame->OnFileSaveAs("Save as")) << r.typed.toStdString();
    EXPECT_TRUE(QFile::exists(Temp(r.written))) << r.written.toStdString();
    EXPECT_FALSE(frame->IsModified());
    EXPECT_EQ(QString::fromStdU16String(frame->GetSavePath().c_str()), Temp(r.written));
  }
  EXPECT_FALSE(QFile::exists(Temp("x.png")));
  // A read back: 3 frames, the first red.
  CKXImage back;
  back.SetRetreiveAllFrames(true);
  ASSERT_TRUE(back.LoadFile(W(Temp("x.png.gif")), CXIMAGE_FORMAT_GIF));
  EXPECT_EQ(back.GetNumFrames(), 3);
}

TEST_F(AnimationWindow, AFailedSaveKeepsTheOldFileTheMarkAndTheWindow) {
  AddThree();
  QDir().mkpath(Temp("locked"));
  const QString target = Temp("locked/a.gif");
  QFile old(target);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  // LockFolder reports whether the lock took hold. Where it does not, the save would simply
  // succeed and there would be nothing to test.
  if (!LockFolder(Temp("locked"), true)) GTEST_SKIP() << "no locked folder here";
  frame->SetModified(1);
  AnswerSaveWith(target);
  EXPECT_FALSE(frame->OnFileSaveAs("Save as"));
  // Unlocked before the first ASSERT, which may leave the test early; a folder still locked could
  // not be removed with the temporary directory.
  LockFolder(Temp("locked"), false);
  ASSERT_EQ(boxes.texts.size(), 1);
  QFile after(target);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), QByteArray("old"));
  // The mark and the path change only after a successful write: the changes still count as
  // unsaved, and the target that failed is not remembered.
  EXPECT_TRUE(frame->IsModified());
  EXPECT_TRUE(frame->GetSavePath().IsEmpty());

  // Closing asks; Yes with a save dialog cancelled keeps the window.
  boxes.texts.clear();
  // Yes leads on to the save dialog, which the empty path cancels. No file is written, so the
  // close is given up too.
  boxes.answer = qv::IDYES;
  AnswerSaveWith(QString());
  frame->close();
  EXPECT_EQ(theToolsApp.m_pAnimationFrame, frame);
  EXPECT_TRUE(frame->isVisible());
  // Only the question was shown; a cancelled save dialog is not reported as an error.
  ASSERT_EQ(boxes.texts.size(), 1);
  EXPECT_EQ(boxes.texts[0], "Save changes before continuing ?");
}

TEST_F(AnimationWindow, ClosingAfterClearAllStillAsks) {
  AddThree();
  // Starts unmarked, so the question on closing can only come from the mark that "Clear all" sets.
  frame->SetModified(0);
  // The strip's "Clear all" marks the window before it clears.
  frame->GetStripList()->OnToolBarItemClicked(ID_SRC_CLEAR_ALL);
  EXPECT_EQ(frame->Frames().GetCount(), 0);
  boxes.answer = qv::IDCANCEL;
  frame->close();
  ASSERT_EQ(boxes.texts.size(), 1);
  EXPECT_EQ(theToolsApp.m_pAnimationFrame, frame);
  // No closes without saving. The application's pointer is then null, and TearDown leaves the
  // window alone.
  boxes.answer = qv::IDNO;
  frame->close();
  EXPECT_EQ(theToolsApp.m_pAnimationFrame, nullptr);
}

// ---------------------------------------------------------------- sizes and zoom

TEST(AnimationWindowSizes, OptionsBarWidthFollowsTheWorkArea) {
  // The rows fit a fifth of the work area, rounded down, but at least 450: 1920 / 5 = 384 gives
  // 450, 2254 / 5 = 450.8 gives 450, and 2255 / 5 = 451 is the first width above the minimum.
  const std::pair<int, int> rows[] = {{1920, 450}, {2254, 450}, {2255, 451}, {2560, 512}, {3840, 768}};
  for (const auto& r : rows) EXPECT_EQ(CMainFrameAnimation::OptionsBarWidth(r.first), r.second) << r.first;
}

TEST_F(AnimationWindow, ZoomPresetsMoveTheSliderAndLowPositionsGiveFivePercent) {
  AddFrames({{{300, 200}, Qt::red}});
  ASSERT_TRUE(frame->RunCommand(33196));  // "150%"
  EXPECT_EQ(frame->GetZoomSlider()->GetPos(), 1550);
  EXPECT_FLOAT_EQ(view->GetZoom(), 1.5f);
  EXPECT_EQ(frame->GetZoomPane()->GetText(), QString(" 150%"));
  // The slider has two scales that meet at 1500. Up to there the zoom is position / 1500 with a
  // floor of 5%, so 150 gives 0.10 and 14, which would be under 1%, gives 0.05. Above it each step
  // adds 1%: 1550 gives 1.5 and 3000 gives 1 + 15 = 16.
  const std::pair<int, float> rows[] = {{1, 0.05f}, {14, 0.05f}, {150, 0.10f}, {1500, 1.0f}, {3000, 16.0f}};
  for (const auto& r : rows) {
    frame->GetZoomSlider()->SetPos(r.first);
    // SetPos only places the slider; the command makes the window read the position and set the
    // zoom.
    frame->RunCommand(ID_TOOL_STATUS_ZOOM_SLIDER);
    EXPECT_FLOAT_EQ(view->GetZoom(), r.second) << r.first;
  }
}

// ---------------------------------------------------------------- options bar

TEST_F(AnimationWindow, TypedDelayGoesToTheCurrentFrameOrAllFrames) {
  AddThree();
  frame->Frames().m_nCurrent = 1;
  struct Row {
    int scope;
    const char* typed;
    // Delays are stored in hundredths of a second, so a typed "1.5" becomes 150. The first row
    // must leave frames 0 and 2 at 0.
    DWORD d0, d1, d2;
  } rows[] = {{CDialogBarAnimation::SCOPE_CURRENT, "1.5", 0, 150, 0},
              {CDialogBarAnimation::SCOPE_ALL, "2.3", 230, 230, 230}};
  for (const Row& r : rows) {
    bar->ScopeList()->setCurrentIndex(r.scope);
    // Qt emits activated only for a choice by the user, not for setCurrentIndex, so the tests send
    // it themselves.
    emit bar->ScopeList()->activated(r.scope);
    TypeInto(bar->DelayEdit(), r.typed);
    const DWORD want[] = {r.d0, r.d1, r.d2};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(frame->Frames().GetFrame(i)->pImage->GetFrameDelay(), want[i]) << r.typed;
  }
  EXPECT_TRUE(frame->IsModified());
  // An emptied edit changes nothing.
  bar->DelayEdit()->clear();
  // An empty text must not be read as a delay of 0: the frame keeps the 230 from the last row.
  bar->OnDelayChanged();
  EXPECT_EQ(frame->Frames().GetFrame(0)->pImage->GetFrameDelay(), 230u);
}

TEST_F(AnimationWindow, TransitionChoicesSetCodesAndShowTheirControls) {
  AddThree();
  frame->Frames().m_nCurrent = 2;
  QComboBox* tr = bar->TransitionList();
  // This local name hides the fixture's temporary directory within the test.
  QComboBox* dir = bar->DirectionList();
  auto pick = [](QComboBox* list, int i) {
    list->setCurrentIndex(i);
    emit list->activated(i);
  };
  // The order of the rows matters, as each starts from the state the last one left. Where there
  // are directions, the code is the transition's first code plus the direction's index: 5 + 3 = 8
  // for "Up" and 11 + 1 = 12 for "Right". Random has no code of its own and keeps the 10 set by
  // Mosaic.
  struct Row {
    int transition, direction;  // direction -1: not chosen
    int code;
    bool directionShown, colourShown, random;
  } rows[] = {
      {CDialogBarAnimation::TR_ERASE_COLOR, -1, 5, true, true, false},
      {CDialogBarAnimation::TR_ERASE_COLOR, 3, 8, true, true, false},  // "Up"
      {CDialogBarAnimation::TR_SLIDE, -1, 11, true, false, false},
      {CDialogBarAnimation::TR_SLIDE, 1, 12, true, false, false},  // "Right"
      {CDialogBarAnimation::TR_GRADIENT, -1, 9, false, true, false},
      {CDialogBarAnimation::TR_MOSAIC, -1, 10, false, false, false},
      {CDialogBarAnimation::TR_RANDOM, -1, 10, false, false, true},  // keeps the last code
      {CDialogBarAnimation::TR_NONE, -1, 0, false, false, false},
  };
  for (const Row& r : rows) {
    if (r.direction < 0) {
      pick(tr, r.transition);
      // Choosing a transition puts the direction back to the first entry; "Up" from the row before
      // does not carry over to the slide, which gets 11.
      EXPECT_EQ(dir->currentIndex(), 0) << r.transition;
    } else {
      pick(dir, r.direction);
    }
    EXPECT_EQ(frame->Frames().m_nTransition, r.code) << r.transition;
    EXPECT_EQ(frame->Frames().GetFrame(2)->nTransition, r.code) << r.transition;
    EXPECT_EQ(frame->Frames().GetFrame(0)->nTransition, 0) << "scope is the current frame";
    // isVisibleTo asks whether the control is hidden relative to the bar, so the result does not
    // depend on the bar itself being on screen.
    EXPECT_EQ(dir->isVisibleTo(bar), r.directionShown) << r.transition;
    EXPECT_EQ(bar->TransitionColorButton()->isVisibleTo(bar), r.colourShown) << r.transition;
    EXPECT_EQ(frame->Frames().m_bRandom, r.random) << r.transition;
  }
  // All frames: every code.
  pick(bar->ScopeList(), CDialogBarAnimation::SCOPE_ALL);
  pick(tr, CDialogBarAnimation::TR_ERASE);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(frame->Frames().GetFrame(i)->nTransition, 1) << i;
}

TEST_F(AnimationWindow, SizePresetsAndKeptRatio) {
  // No frames: the preset leaves the size.
  bar->SizeList()->setCurrentIndex(CDialogBarAnimation::SIZE_FIRST);
  bar->ApplySizePreset();
  EXPECT_EQ(bar->m_nWidth, 200);
  EXPECT_EQ(bar->m_nHeight, 200);

  // Below the width limit of 600, whatever their order.
  AddFrames({{{320, 240}, Qt::red}, {{400, 300}, Qt::green}, {{150, 250}, Qt::blue}});
  // Width and height are looked up separately, so the smallest size may belong to no single frame:
  // 150 comes from the blue picture and 240 from the red one.
  struct Row {
    int preset, w, h;
  } rows[] = {{CDialogBarAnimation::SIZE_FIRST, 320, 240},
              {CDialogBarAnimation::SIZE_LARGEST, 400, 300},
              {CDialogBarAnimation::SIZE_SMALLEST, 150, 240}};
  for (const Row& r : rows) {
    bar->SizeList()->setCurrentIndex(r.preset);
    emit bar->SizeList()->activated(r.preset);
    EXPECT_EQ(frame->Frames().m_nOutWidth, r.w) << r.preset;
    EXPECT_EQ(frame->Frames().m_nOutHeight, r.h) << r.preset;
    EXPECT_EQ(bar->WidthEdit()->GetValue(), r.w);
  }
  // Goes back from 150 x 240 to 320 x 240, because the edits below count on a kept ratio of 4:3.
  bar->SizeList()->setCurrentIndex(CDialogBarAnimation::SIZE_FIRST);
  emit bar->SizeList()->activated(CDialogBarAnimation::SIZE_FIRST);
  EXPECT_NEAR(bar->m_fRatio, 1.3333f, 1e-4);
  EXPECT_TRUE(bar->KeepRatioBox()->isChecked());

  // "1" is no width the edit takes while typing; set, it becomes 2 x 2.
  struct Edit {
    bool width;
    const char* typed;
    bool set;
    int w, h;
  } edits[] = {{true, "400", false, 400, 300}, {true, "1", true, 2, 2}, {false, "300", false, 400, 300}};
  for (const Edit& e : edits) {
    // The 2 x 2 from the row before has lost the 4:3 shape, so a width is typed first to bring it
    // back.
    if (!e.width) TypeInto(bar->WidthEdit(), "400");  // the ratio is 4:3 again
    CQVNumEdit* edit = e.width ? bar->WidthEdit() : bar->HeightEdit();
    if (e.set) {
      // setText gets past the check made while typing, and the handler is then called directly.
      edit->setText(e.typed);
      bar->OnWidthChanged();
    } else {
      TypeInto(edit, e.typed);
    }
    EXPECT_EQ(frame->Frames().m_nOutWidth, e.w) << e.typed;
    EXPECT_EQ(frame->Frames().m_nOutHeight, e.h) << e.typed;
  }
}

TEST_F(AnimationWindow, FitModeShowsTheMarginColourForCenter) {
  AddThree();
  QComboBox* fit = bar->FitList();
  fit->setCurrentIndex(CDialogBarAnimation::FIT_CENTER);
  emit fit->activated(CDialogBarAnimation::FIT_CENTER);
  EXPECT_EQ(frame->Frames().m_nFitMode, 0);
  EXPECT_TRUE(bar->FillColorButton()->isVisibleTo(bar));
  bar->FillColorButton()->ChooseColor(RGB(255, 0, 0));
  // Red and blue are both checked because a COLORREF has red in its lowest byte while an RGBQUAD
  // starts with blue; mixed-up channels would show here.
  EXPECT_EQ(frame->Frames().m_fillColor.rgbRed, 255);
  EXPECT_EQ(frame->Frames().m_fillColor.rgbBlue, 0);
  bar->FillColorButton()->ChooseAutomatic();
  EXPECT_EQ(frame->Frames().m_fillColor.rgbBlue, 255);  // white
  fit->setCurrentIndex(CDialogBarAnimation::FIT_STRETCH);
  emit fit->activated(CDialogBarAnimation::FIT_STRETCH);
  EXPECT_EQ(frame->Frames().m_nFitMode, 1);
  EXPECT_FALSE(bar->FillColorButton()->isVisibleTo(bar));
}

TEST_F(AnimationWindow, PlayBuildsAndPlaysAndEveryChangeStops) {
  QTest::mouseClick(bar->PlayButton(), Qt::LeftButton);
  EXPECT_FALSE(view->IsPlaying());  // no frames: nothing
  AddThree();
  QTest::mouseClick(bar->PlayButton(), Qt::LeftButton);
  EXPECT_TRUE(view->IsPlaying());
  // The frames have no transition, so no steps are added between them and three frames give three
  // output pictures.
  EXPECT_EQ(frame->Frames().GetOutputCount(), 3);
  EXPECT_FALSE(bar->PlayButton()->isEnabled());
  EXPECT_TRUE(bar->StopButton()->isEnabled());
  // A change of the delay makes the built animation out of date, so playing stops and the two
  // buttons change back.
  TypeInto(bar->DelayEdit(), "1");
  EXPECT_FALSE(view->IsPlaying());
  EXPECT_TRUE(bar->PlayButton()->isEnabled());
  EXPECT_FALSE(bar->StopButton()->isEnabled());
}

// ---------------------------------------------------------------- source pane

TEST_F(AnimationWindow, TheSourcePaneAddsFramesToThisWindow) {
  QDir().mkpath(Temp("folder"));
  // The pictures share one colour and differ in width, 40, 50 and 60, so the width tells which of
  // them is shown.
  for (int i = 0; i < 3; ++i) SavePicture(Temp(QString("folder/s%1.png").arg(i)), 40 + 10 * i, 30, Qt::cyan);
  CSrcPicListView& list = frame->GetSourcePane()->List();
  EXPECT_EQ(list.GetTarget(), static_cast<ISourcePictureTarget*>(frame));
  list.UpdateFolder(W(Temp("folder")), 0);
  // The folder's pictures may arrive in the list only after UpdateFolder has returned, so the test
  // waits before selecting them.
  ASSERT_TRUE(shelltest::WaitUntil([&] { return list.GetItemCount() == 3; }, 10000));
  list.SelectAll();
  list.OnToolBarItemClicked(ID_SRCPIC_ADD);
  EXPECT_EQ(frame->Frames().GetCount(), 3);
  EXPECT_TRUE(frame->IsModified());
  EXPECT_TRUE(view->HasLayer());
  EXPECT_TRUE(frame->GetStripList()->IsButtonEnabled(ID_SRC_CLEAR_ALL));
  // An item's own "add" appends and shows the new frame.
  list.ItemAddBTClicked(0);
  EXPECT_EQ(frame->Frames().GetCount(), 4);
  EXPECT_EQ(frame->Frames().m_nCurrent, 3);
  // Width 40 is that of s0.png, the list's item 0, now shown as the appended frame 3.
  EXPECT_EQ(view->GetCanvas().GetWidth(), 40);
}

TEST_F(AnimationWindow, TheStripAnswersForThisWindow) {
  AddThree();
  CQVSrcListView* strip = frame->GetStripList();
  EXPECT_EQ(strip->GetItemCount(), 3);
  strip->OnItemClicked(0, 0);
  EXPECT_EQ(Shown(), QColor(Qt::red));
  frame->SetModified(0);
  // Frames 0 and 2 change places, so blue comes first. The current index has to move along with
  // the red frame, or the canvas would switch to another picture.
  strip->ItemExchange(0, 2);
  EXPECT_TRUE(frame->IsModified());
  EXPECT_EQ(FrameColor(0), QColor(Qt::blue));
  EXPECT_EQ(Shown(), QColor(Qt::red));  // the moved frame stays current
}

}  // namespace
