// The effect tool's whole-picture commands in-process on the offscreen
// platform: the base picture kept in step by turns, undo and canvas changes;
// the dialogs they open (canvas size, background, feather, rotate, outline,
// text, file quality) with their pixels before and after and no undo step
// left by Cancel; the watermark layer; reset; clear frame; perspective; and
// the method bar folding away. With QV_SHOT_DIR set, each dialog is also
// written there as a picture (QV_SHOT_SKIN picks the skin).
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>

#include <cmath>

#include "core/nrcore.h"
#include "kxuilib/base/qv_toolbar.h"
#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/wordart/wordartinfo.h"
#include "tools/editor/dialogs/canvas_dialogs.h"
#include "tools/editor/dialogs/layer_dialogs.h"
#include "tools/editor/dialogs/save_dialogs.h"
#include "tools/editor/dialogs/text_sheet.h"
#include "tools/editor/outline_dialog.h"
#include "tools/effects/dialogs/option_dialogs.h"
#include "tools/effects/dialogs/rotate_dialog.h"
#include "tools/effects/view/frame_view.h"
#include "tools/effects/window/effect_ids.h"
#include "tools/effects/window/frame_method_bar.h"
#include "tools/effects/window/main_frame_effect.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/tests/shell_test_env.h"
#include "tools/effects/tests/effect_frame_fixture.h"

namespace {

// Drives the effect tool's real frame window through its commands and checks the picture, the base
// picture, the undo position and the enabled state afterwards. Commands that open a dialog would
// block, so a test first installs an answer, a function that receives the dialog, may inspect or
// change it, and returns the button to report. The command then runs to its end within one call.
// Pictures are built from four coloured quadrants and saved to a temporary folder, so a single
// pixel tells which way a picture was turned or moved.
const WCHAR* W(const QString& s) { return reinterpret_cast<const WCHAR*>(s.utf16()); }

// Four quadrants of their own colours, so every turn and flip shows.
QImage Quadrants(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  QPainter p(&img);
  p.fillRect(0, 0, w / 2, h / 2, QColor(220, 30, 30));
  p.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(30, 200, 30));
  p.fillRect(0, h / 2, w / 2, h - h / 2, QColor(30, 30, 210));
  p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(240, 240, 20));
  return img;
}

// Dropping the alpha channel makes two pictures compare by colour alone.
QImage Rgb(const CKXImage& pic) { return pic.ToQImage().convertToFormat(QImage::Format_RGB32); }

// The picture itself (the canvas layer), without any layer above it.
QImage CanvasPicture(CFrameView* v) {
  // Without a canvas layer the result is a null image, whose size fails the size checks.
  CLayerInfo* l = v->GetCanvas().GetCanvasLayer();
  return l ? Rgb(l->Image()) : QImage();
}

void Shot(QWidget* w, const char* name) {
  const QString dir = qEnvironmentVariable("QV_SHOT_DIR");
  if (dir.isEmpty() || !w) return;
  // The widget is shown and given 100 ms of events, so that it has been laid out and painted
  // before it is grabbed.
  w->show();
  shelltest::Pump(100);
  w->grab().save(dir + "/" + name + "_" + qEnvironmentVariable("QV_SHOT_SKIN", "0") + ".png");
}

// Runs an effect dialog's preview, then OK, as a user would.
int RunEffectOK(CKXEffectDialog* d) {
  // OK is pressed only once the preview task has ended, shown by a negative task number, and the
  // dialog then needs more time to end by itself. The result is IDOK even when a wait runs out, so
  // callers check the picture.
  d->StartPreviewTask();
  shelltest::WaitUntil([&] { return d->GetTaskNo() < 0; }, 30000);
  d->OnOK();
  shelltest::WaitUntil([&] { return d->IsEnded(); }, 30000);
  return qv::IDOK;
}

// Each test gets its own frame window, temporary folder and dialog answers. The view belongs to
// the frame and is valid only while the frame is open.
class PictureCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::PrivateHome();
    shelltest::App();
    gQtSkin.ChangeSkin(qEnvironmentVariableIntValue("QV_SHOT_SKIN"));
    frame = fxt::ShowEffectFrame();
    ASSERT_NE(frame, nullptr);
    // The application object is shared by all tests and one of them turns this flag off, so it is
    // set again for each.
    theToolsApp.m_bAddWatermark = 1;
    view = frame->GetView();
  }
  void TearDown() override { fxt::CloseEffectFrame(frame); }
  QString Temp(const QString& name) const { return dir.path() + "/" + name; }
  // The file is named after its size, so opening the same size again overwrites it. A failed
  // assertion here leaves only this helper, and the calling test goes on.
  void Open(int w, int h) {
    const QString path = Temp(QString("p%1x%2.png").arg(w).arg(h));
    ASSERT_TRUE(Quadrants(w, h).save(path));
    // W returns a pointer into the string, so path must outlive the call.
    ASSERT_TRUE(frame->OpenPictureOrProject(W(path)));
  }
  // Asks the frame as a menu or toolbar would. A command that nobody handles counts as disabled,
  // and one whose handler doesn't set a state counts as enabled.
  bool Enabled(UINT id) {
    qv::CCmdUpdater u(frame);
    bool handled = false;
    const qv::CCmdUI& ui = u.Query(id, &handled);
    return handled && (!ui.IsEnableSet() || ui.IsEnabled());
  }
  // This is the position in the undo history, so it goes up by one for a recorded step and back
  // down on undo.
  int Steps() { return view->GetCanvas().GetHistory().GetPosition(); }
  // Dialogs of type T get fn; every other dialog is cancelled.
  template <class T>
  void Answer(std::function<int(T&)> fn) {
    // The function is copied into the answer because the dialog opens only later, after this call
    // has returned. Variables that it captures by reference must still be alive then.
    boxes.other = [fn](QDialog* d) {
      T* t = dynamic_cast<T*>(d);
      return t ? fn(*t) : int(qv::IDCANCEL);
    };
  }

  QTemporaryDir dir;
  shelltest::Boxes boxes;
  CMainFrameEffect* frame = nullptr;
  CFrameView* view = nullptr;
};

TEST_F(PictureCommands, TurnsAndFlipsKeepTheBasePictureInStep) {
  Open(120, 80);
  struct {
    UINT id;
    // The sizes follow from running the rows in order on one picture: the left turn makes 80 by
    // 120, the right turn restores 120 by 80, and the canvas turn swaps the sides again.
    int w, h;
  } rows[] = {{ID_EFFECT_FLIP_H, 120, 80}, {ID_EFFECT_FLIP_V, 120, 80}, {ID_EFFECT_ROTATE_LEFT, 80, 120},
              {ID_EFFECT_ROTATE_RIGHT, 120, 80}, {ID_EFFECT_ROTATE_CANVAS, 80, 120}};
  QImage before = CanvasPicture(view);
  for (const auto& r : rows) {
    ASSERT_TRUE(frame->RunCommand(r.id)) << r.id;
    const QImage now = CanvasPicture(view);
    EXPECT_EQ(now.size(), QSize(r.w, r.h)) << r.id;
    // Each result is compared with the one before it and not with the first, so a command that did
    // nothing would be noticed.
    EXPECT_NE(now, before) << r.id;
    EXPECT_EQ(Rgb(view->m_imgBase), now) << r.id;
    before = now;
  }
  // Left then right is where it started, base and all.
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_ROTATE_LEFT));
  // The two flips together make half a turn, the left and right turns cancel, and this last left
  // turn takes back the canvas turn. The yellow quadrant from the bottom right is therefore at the
  // top left.
  EXPECT_EQ(CanvasPicture(view).size(), QSize(120, 80));
  EXPECT_EQ(CanvasPicture(view).pixel(5, 5), qRgb(240, 240, 20));  // half a turn in all
  EXPECT_EQ(Rgb(view->m_imgBase), CanvasPicture(view));
}

TEST_F(PictureCommands, UndoThatChangesTheSizeTakesTheBaseAndTheOriginalBrush) {
  Open(120, 80);
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_ROTATE_LEFT));
  EXPECT_EQ(frame->m_nToolCommand, int(ID_EFFECT_POINTER));
  // The turn changed 120 by 80 into 80 by 120, so this undo changes the size, which is what brings
  // in the base picture and the brush.
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_UNDO));
  EXPECT_EQ(CanvasPicture(view).size(), QSize(120, 80));
  EXPECT_EQ(Rgb(view->m_imgBase), CanvasPicture(view));
  EXPECT_EQ(frame->m_nToolCommand, int(ID_EFFECT_BRUSH_ORIGINAL));
  // An undo that keeps the size leaves the base and the tool alone.
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_POINTER));
  // A flip keeps the size at 120 by 80, so undoing it must not switch the tool.
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_FLIP_H));
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_UNDO));
  EXPECT_EQ(frame->m_nToolCommand, int(ID_EFFECT_POINTER));
}

TEST_F(PictureCommands, CanvasSizeFollowsTheAnchorAndCancelLeavesNoStep) {
  Open(100, 100);
  const QRgb red = qRgb(220, 30, 30);
  // Anchors count row by row through a grid of three by three, so 4 is the centre and 8 the bottom
  // right. Going from 100 to 151 leaves 51 spare pixels: a centred side starts at 51 / 2 = 25 and
  // a right or bottom one at 51.
  struct {
    int anchor;
    QPoint oldTopLeft;
  } rows[] = {{0, {0, 0}}, {1, {25, 0}}, {4, {25, 25}}, {8, {51, 51}}, {5, {51, 25}}};
  for (const auto& r : rows) {
    const int steps = Steps();
    Answer<CDlgEditorExpand>([&](CDlgEditorExpand& d) {
      if (r.anchor == 4) Shot(&d, "canvas_size");
      d.m_nMode = 1;
      d.m_nWidth = d.m_nHeight = 151;
      d.m_nLocation = r.anchor;
      d.m_clrBackground = RGB(0, 0, 0);
      return int(qv::IDOK);
    });
    ASSERT_TRUE(frame->RunCommand(ID_EFFECT_CANVAS_SIZE));
    const QImage now = CanvasPicture(view);
    ASSERT_EQ(now.size(), QSize(151, 151)) << r.anchor;
    EXPECT_EQ(now.pixel(r.oldTopLeft), red) << r.anchor;
    // The pixel just left of the old corner must be background, which proves the exact offset.
    // Without a left margin there is no such pixel.
    if (r.oldTopLeft.x() > 0) {
      EXPECT_EQ(now.pixel(r.oldTopLeft - QPoint(1, 0)), qRgb(0, 0, 0)) << r.anchor;
    }
    EXPECT_EQ(Rgb(view->m_imgBase), now) << r.anchor;
    EXPECT_EQ(Steps(), steps + 1);
    // Undoing here gives every row the same 100 by 100 picture to start from.
    ASSERT_TRUE(frame->RunCommand(ID_EFFECT_UNDO));
    ASSERT_EQ(CanvasPicture(view).size(), QSize(100, 100));
  }
  const int steps = Steps();
  Answer<CDlgEditorExpand>([](CDlgEditorExpand&) { return int(qv::IDCANCEL); });
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_CANVAS_SIZE));
  EXPECT_EQ(Steps(), steps);
  EXPECT_EQ(CanvasPicture(view).size(), QSize(100, 100));

  // Transparent margins: the next Save asks for a name and proposes PNG.
  Answer<CDlgEditorExpand>([](CDlgEditorExpand& d) {
    d.m_nMode = 1;
    d.m_nWidth = d.m_nHeight = 120;
    d.m_bAutoTransparent = 1;
    return int(qv::IDOK);
  });
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_CANVAS_SIZE));
  EXPECT_EQ(view->m_bHasTransparency, 1);
  // Pixel 110 lies in the new margin whether the old picture sits at the top left, covering 0 to
  // 99, or in the centre, covering 10 to 109.
  EXPECT_EQ(qAlpha(view->GetCanvas().GetCanvasLayer()->Image().ToQImage().pixel(110, 110)), 0);
  QString filter;
  // The proposed file type is read while the file dialog is open, and the dialog is then
  // cancelled, so the save reports false.
  boxes.other = [&](QDialog* d) {
    if (auto* fd = qobject_cast<QFileDialog*>(d)) filter = fd->selectedNameFilter();
    return int(qv::IDCANCEL);
  };
  EXPECT_FALSE(frame->OnFileSave());
  EXPECT_TRUE(filter.contains("png", Qt::CaseInsensitive)) << filter.toStdString();
}

TEST_F(PictureCommands, BackgroundColourFillsTheTransparentPartsAsOneStep) {
  QImage half = Quadrants(60, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 30; x < 60; ++x) half.setPixel(x, y, 0);
  ASSERT_TRUE(half.save(Temp("half.png")));
  ASSERT_TRUE(frame->OpenPictureOrProject(W(Temp("half.png"))));
  const int steps = Steps();
  Answer<CDlgEditorInsertNewBG>([](CDlgEditorInsertNewBG& d) {
    Shot(&d, "background");
    EXPECT_EQ(d.m_clrColor, RGB(255, 255, 255));
    d.m_clrColor = RGB(10, 20, 250);
    return int(qv::IDOK);
  });
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_BACKGROUND));
  // This image is read without dropping its alpha, because the test is about transparency.
  const QImage now = view->GetCanvas().GetCanvasLayer()->Image().ToQImage();
  EXPECT_EQ(now.pixel(50, 10), qRgba(10, 20, 250, 255));
  EXPECT_EQ(now.pixel(5, 5), qRgba(220, 30, 30, 255));
  EXPECT_EQ(Steps(), steps + 1);
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_UNDO));
  EXPECT_EQ(qAlpha(view->GetCanvas().GetCanvasLayer()->Image().ToQImage().pixel(50, 10)), 0);
}

TEST_F(PictureCommands, FeatherStartsAtAHundredthOfTheShorterSideAndCancelLeavesNoStep) {
  // A hundredth of the shorter side is 2, 8 and 0 for these sizes, and values below 4 are raised
  // to 4.
  struct {
    int w, h, start;
  } rows[] = {{300, 200, 4}, {1000, 800, 8}, {100, 60, 4}};
  for (const auto& r : rows) {
    Open(r.w, r.h);
    const int steps = Steps();
    // Starting from -1 makes the check fail if the dialog never opens.
    int start = -1;
    Answer<CDlgEditorEffectOneOption>([&](CDlgEditorEffectOneOption& d) {
      if (r.w == 300) Shot(&d, "feather");
      start = d.m_nValue;
      EXPECT_EQ(d.m_nType, 13);
      return int(qv::IDCANCEL);
    });
    ASSERT_TRUE(frame->RunCommand(ID_EFFECT_FEATHER));
    EXPECT_EQ(start, r.start) << r.w;
    EXPECT_EQ(Steps(), steps);
  }
  // OK softens the edge into transparency, one step that undo takes back.
  const QImage before = CanvasPicture(view);
  Answer<CDlgEditorEffectOneOption>([](CDlgEditorEffectOneOption& d) { return RunEffectOK(&d); });
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_FEATHER));
  // The last picture opened was 100 by 60, so this pixel is on its left edge, halfway down.
  EXPECT_LT(qAlpha(view->GetCanvas().GetCanvasLayer()->Image().ToQImage().pixel(0, 30)), 255);
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_UNDO));
  EXPECT_EQ(CanvasPicture(view), before);
}

TEST_F(PictureCommands, RotateDialogOnThePictureTakesTheBaseAndGivesTheGridBack) {
  Open(120, 80);
  view->m_bShowGrid = false;
  // Two uneven grid sizes are used so that a default put back in place of the old values would
  // show.
  view->m_fGridWidth = 12.7f;
  view->m_fGridHeight = 30.5f;
  float shownGrid = 0;
  const int steps = Steps();
  Answer<CDlgEditorRotate>([&](CDlgEditorRotate& d) {
    // A hidden grid is reported as -1, so the one check for 8 covers both that the grid is shown
    // and how wide it is.
    shownGrid = view->m_bShowGrid ? view->m_fGridWidth : -1;
    return int(qv::IDCANCEL);
  });
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_ROTATE));
  EXPECT_EQ(shownGrid, 8.f);
  EXPECT_EQ(Steps(), steps);
  EXPECT_FALSE(view->m_bShowGrid);
  EXPECT_EQ(view->m_fGridWidth, 12.7f);
  EXPECT_EQ(view->m_fGridHeight, 30.5f);
  Answer<CDlgEditorRotate>([](CDlgEditorRotate& d) {
    Shot(&d, "rotate");
    d.m_nAngle = 90;
    d.m_bCrop = 0;
    // The members were changed after the dialog had filled its controls, so this copies them into
    // the controls before the preview runs.
    d.UpdateData(FALSE);
    return RunEffectOK(&d);
  });
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_ROTATE));
  EXPECT_EQ(CanvasPicture(view).size(), QSize(80, 120));
  EXPECT_EQ(Rgb(view->m_imgBase), CanvasPicture(view));
  // The count was taken before the cancelled run, so a total of one step also shows that Cancel
  // added none.
  EXPECT_EQ(Steps(), steps + 1);
}

// Both heights agree with the width divided by 24 and cut to a whole number: 1200 / 24 is 50 and
// 100 / 24 is 4. A negative lfHeight gives the character height.
TEST_F(PictureCommands, WatermarkAfterOpenSizedToThePictureWithoutAStep) {
  struct {
    int w;
    int height;
  } rows[] = {{1200, -50}, {100, -4}};
  for (const auto& r : rows) {
    const QString path = Temp(QString("w%1.png").arg(r.w));
    ASSERT_TRUE(Quadrants(r.w, 90).save(path));
    // The path is captured by value because this answer stays installed after the loop round that
    // made it has ended.
    boxes.other = [path](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      if (!fd) return int(QDialog::Rejected);
      fd->selectFile(path);
      return int(QDialog::Accepted);
    };
    ASSERT_TRUE(frame->RunCommand(ID_EFFECT_OPEN));
    CQVCanvas& c = view->GetCanvas();
    ASSERT_EQ(c.LayerListCount(), 2) << r.w;
    CLayerInfo* mark = c.GetLayeredManage().GetLayer(1);
    EXPECT_EQ(mark->GetType(), LAYER_WATERMARK);
    auto* rec = dynamic_cast<const CWordArtRecord*>(mark->GetRecord());
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->Info().m_lfFont.lfHeight, r.height);
    EXPECT_EQ(QString::fromUtf16(rec->Info().m_strText.c_str()), "Quorvane");
    // In the bottom-right corner; the picture stays current; nothing to save.
    EXPECT_EQ(int(mark->GetReal().x) + mark->GetWidth(), r.w);
    EXPECT_EQ(int(mark->GetReal().y) + mark->GetHeight(), 90);
    // The mark is added as layer 1 above the picture, but the picture has to stay selected so that
    // commands act on it.
    EXPECT_EQ(c.GetCurrentLayer(), c.GetCanvasLayer());
    EXPECT_FALSE(Enabled(ID_EFFECT_SAVE));
  }
  // Once a watermark was deleted, pictures open without one.
  theToolsApp.m_bAddWatermark = 0;
  // The answer from the last round is still installed, so this opens the picture 100 pixels wide
  // again.
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_OPEN));
  EXPECT_EQ(view->GetCanvas().LayerListCount(), 1);
}

TEST_F(PictureCommands, OutlineAndQuarterTurnsOnALayer) {
  Open(300, 200);
  ASSERT_TRUE(view->AddDefaultTextLayer());
  CQVCanvas& c = view->GetCanvas();
  EXPECT_FALSE(Enabled(ID_EFFECT_OUTLINE));  // the picture itself is current
  c.SetCurrentLayer(1);
  ASSERT_TRUE(Enabled(ID_EFFECT_OUTLINE));
  CLayerInfo* mark = c.GetCurrentLayer();
  const int steps = Steps();
  Answer<CDlgOutline>([](CDlgOutline& d) {
    d.OnThickness(6);
    return int(qv::IDCANCEL);
  });
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_OUTLINE));
  // The thickness set in the dialog must be gone after Cancel, without an undo step having been
  // used for it.
  EXPECT_EQ(mark->Outline().nThick, 0);
  EXPECT_EQ(Steps(), steps);
  Answer<CDlgOutline>([](CDlgOutline& d) {
    Shot(&d, "outline");
    d.OnThickness(6);
    return int(qv::IDOK);
  });
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_OUTLINE));
  EXPECT_EQ(mark->Outline().nThick, 6);
  EXPECT_TRUE(mark->Outline().bOn);
  // OK moves the selection back to the picture, which is why layer 1 is selected again before the
  // turns below.
  EXPECT_EQ(c.GetCurrentLayer(), c.GetCanvasLayer());
  EXPECT_EQ(Steps(), steps + 1);
  // A layer turns by exact quarters of pi; the picture below stays.
  c.SetCurrentLayer(1);
  const QImage picture = CanvasPicture(view);
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_ROTATE_LEFT));
  EXPECT_FLOAT_EQ(mark->GetAngle(), float(M_PI / 2));
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_ROTATE_RIGHT));
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_ROTATE_RIGHT));
  // One left turn and two right turns add up to 90 - 180 = -90 degrees.
  EXPECT_FLOAT_EQ(mark->GetAngle(), float(-M_PI / 2));
  EXPECT_EQ(CanvasPicture(view), picture);
  // The layer-rotate dialog starts at the angle in whole degrees, rounded.
  int start = 0;
  Answer<CDlgEditorLayerRotate>([&](CDlgEditorLayerRotate& d) {
    start = d.m_nAngle;
    return int(qv::IDCANCEL);
  });
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_ROTATE));
  EXPECT_EQ(start, -89);  // -90 + 0.5, truncated
}

TEST_F(PictureCommands, TextSheetCancelledAfterTypingLeavesNoLayer) {
  Open(200, 120);
  const int layers = view->GetCanvas().LayerListCount(), steps = Steps();
  // The cancelled round comes first, so the second round starts from the same number of layers.
  for (const bool ok : {false, true}) {
    Answer<CTextPropSheet>([&](CTextPropSheet& s) {
      if (ok) Shot(&s, "text");
      EXPECT_EQ(view->m_nToolType, 2);
      s.m_pageMain.TextBox()->setPlainText("Hello");
      // The layer already exists while the sheet is open, so Cancel has to remove it again.
      EXPECT_EQ(view->GetCanvas().LayerListCount(), layers + 1);
      return int(ok ? qv::IDOK : qv::IDCANCEL);
    });
    ASSERT_TRUE(frame->RunCommand(ID_EFFECT_TEXT));
    EXPECT_EQ(view->GetCanvas().LayerListCount(), layers + (ok ? 1 : 0)) << ok;
    if (!ok) {
      EXPECT_EQ(Steps(), steps);
    }
  }
  EXPECT_EQ(view->GetCanvas().GetCurrentLayer()->GetType(), LAYER_TEXT);
}

TEST_F(PictureCommands, FileQualityIsTheQualityTheJpegIsSavedWith) {
  Open(64, 48);
  EXPECT_TRUE(Enabled(ID_EFFECT_FILE_QUALITY));
  int start = 0;
  Answer<CDlgFileQuality>([&](CDlgFileQuality& d) {
    Shot(&d, "file_quality");
    start = d.m_nQuality;
    d.m_nQuality = 40;
    return int(qv::IDOK);
  });
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_FILE_QUALITY));
  EXPECT_EQ(start, 90);
  const QString out = Temp("q.jpg");
  boxes.other = [out](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    if (!fd) return int(QDialog::Rejected);
    fd->selectFile(out);
    return int(QDialog::Accepted);
  };
  ASSERT_TRUE(frame->OnFileSaveAs());
  // ImageMagick's identify reads the quality back from the saved file itself, so the test needs
  // that program installed.
  QProcess id;
  id.start("identify", {"-format", "%Q", out});
  ASSERT_TRUE(id.waitForFinished(30000));
  EXPECT_EQ(QString::fromUtf8(id.readAllStandardOutput()).trimmed(), "40");
}

TEST_F(PictureCommands, ResetImageReloadsTheFileOrRestoresAHandedOverPicture) {
  Open(120, 80);
  const QImage original = CanvasPicture(view);
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_FLIP_H));
  boxes.answer = qv::IDNO;
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_RESET_IMAGE));
  EXPECT_NE(CanvasPicture(view), original);
  boxes.answer = qv::IDYES;
  // The flag is set by hand, without applying a frame, to show that a reset clears it.
  frame->m_bFrameApplied = 1;
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_RESET_IMAGE));
  EXPECT_EQ(CanvasPicture(view), original);
  EXPECT_EQ(frame->m_bFrameApplied, 0);
  EXPECT_FALSE(Enabled(ID_EFFECT_SAVE));
  // Handed over, there is no file: the base picture comes back.
  CKXImage handed;
  handed.CreateFromQImage(Quadrants(50, 50));
  ASSERT_TRUE(frame->OpenImage(handed));
  const QImage given = CanvasPicture(view);
  // Painted over (as a brush would); the base picture is not.
  CQVCanvas& c = view->GetCanvas();
  // The state is recorded before the pixels are cleared, as undo needs the picture from before the
  // change.
  c.AddChangeLayerData(c.GetCanvasLayer(), 3);
  c.GetCanvasLayer()->Image().Clear(0);
  c.GetCanvasLayer()->DestoryImageCache();
  ASSERT_NE(CanvasPicture(view), given);
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_RESET_IMAGE));
  EXPECT_EQ(CanvasPicture(view), given);
  // Resetting is a step of its own, so undoing it returns to the cleared picture and not to the
  // one handed over.
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_UNDO));
  EXPECT_NE(CanvasPicture(view), given);
}

TEST_F(PictureCommands, ClearFrameStaysOffUntilAFrameIsApplied) {
  Open(80, 60);
  const QImage plain = CanvasPicture(view);
  // The copy taken before the frame and its flag are set by hand here, since no real frame is
  // applied.
  view->m_imgBeforeFrame.Copy(view->GetCanvas().GetCanvasLayer()->Image());
  view->m_bHasBeforeFrame = 1;
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_FLIP_H));  // stands in for the frame
  // Having the earlier picture is not enough: the command stays disabled until the frame also
  // counts as applied.
  EXPECT_FALSE(Enabled(ID_EFFECT_CLEAR_FRAME));
  frame->m_bFrameApplied = 1;
  ASSERT_TRUE(Enabled(ID_EFFECT_CLEAR_FRAME));
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_CLEAR_FRAME));
  EXPECT_EQ(CanvasPicture(view), plain);
  EXPECT_EQ(view->m_bHasBeforeFrame, 0);
  EXPECT_FALSE(Enabled(ID_EFFECT_CLEAR_FRAME));
}

TEST_F(PictureCommands, PerspectiveStartsFreeCornersAndStopsWhenConversionIsRefused) {
  Open(120, 80);
  // A brush is chosen first so that the last check can show that starting perspective leaves the
  // tool command as it was.
  frame->RunCommand(ID_EFFECT_BRUSH_GRAY);
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_PERSPECTIVE));
  EXPECT_EQ(view->m_nToolType, 15);
  EXPECT_EQ(view->m_nHandleMode, 0);
  EXPECT_EQ(view->m_bShowHandleFrame, 1);
  EXPECT_EQ(view->m_bDimOutside, 0);
  EXPECT_TRUE(view->HasHandleRect());
  EXPECT_EQ(frame->m_nToolCommand, int(ID_EFFECT_BRUSH_GRAY));
  // A text layer asks first; No leaves the tool as it was.
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_POINTER));
  Answer<CTextPropSheet>([](CTextPropSheet& s) {
    s.m_pageMain.TextBox()->setPlainText("Hi");
    return int(qv::IDOK);
  });
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_TEXT));
  frame->OnToolPoint();
  boxes.answer = qv::IDCANCEL;
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_PERSPECTIVE));
  EXPECT_EQ(view->m_nToolType, 3);
  // A recorded message proves that the question was really asked and that the tool didn't stay the
  // same for another reason.
  EXPECT_FALSE(boxes.texts.isEmpty());
}

TEST_F(PictureCommands, MethodBarFoldsAwayInStepsAndComesBackAtItsWidth) {
  CFrameMethodBar* bar = frame->GetMethodBar();
  // Pending layout events are handled first, so that the width measured is the settled one.
  shelltest::Pump(50);
  const int width = bar->GetPaneWidth();
  ASSERT_GT(width, 20);
  ASSERT_TRUE(frame->RunCommand(ID_METHOD_COLLAPSE));
  EXPECT_TRUE(bar->IsCollapsing());
  // The bar moves by a tenth of its width at a time, in whole pixels.
  EXPECT_EQ(bar->m_nSlideStep, width / 10);
  ASSERT_TRUE(shelltest::WaitUntil([&] { return bar->isHidden(); }, 20000));
  EXPECT_FALSE(bar->IsCollapsing());
  EXPECT_LE(bar->m_nSlideSteps, 0 + 1);
  qv::CToolBar* tb = frame->GetToolBar();
  // The toolbar shows just one of the two buttons at a time, and they change places when the bar
  // has folded away.
  EXPECT_FALSE(tb->IsButtonVisible(tb->CommandToIndex(ID_METHOD_COLLAPSE)));
  EXPECT_TRUE(tb->IsButtonVisible(tb->CommandToIndex(ID_METHOD_EXPAND)));
  ASSERT_TRUE(frame->RunCommand(ID_METHOD_EXPAND));
  // The width may differ by 2 pixels from the one measured before folding.
  ASSERT_TRUE(shelltest::WaitUntil([&] { return bar->isVisible() && std::abs(bar->GetPaneWidth() - width) <= 2; },
                                   20000))
      << bar->GetPaneWidth() << " vs " << width;
  EXPECT_TRUE(tb->IsButtonVisible(tb->CommandToIndex(ID_METHOD_COLLAPSE)));
}

}  // namespace
