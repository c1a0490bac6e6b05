// The split and crop window in process, with the shell's fake editor, page,
// combine and effect tools: settings bar, view, export, panes, hand-overs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>
#include <unistd.h>

#include "core/nrcore.h"
#include "kximage/kximage.h"
#include "kxuilib/controls/num_edit.h"
#include "kxuilib/controls/picture_ctrls.h"
#include "platform/ui/edit_ctrls.h"
#include "platform/ui/status_bar.h"
#include "tools/editor/strips/editor_strips.h"
#include "tools/effects/dialogs/dlg_save_changes.h"
#include "tools/layout/common/layout_window_kit.h"
#include "tools/layout/split/dialog_bar_split.h"
#include "tools/layout/split/dlg_split_export.h"
#include "tools/layout/split/main_frame_split.h"
#include "tools/layout/split/split_bars.h"
#include "tools/layout/split/split_ids.h"
#include "tools/layout/split/split_view.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/tests/fake_tools.h"
#include "tools/shell/tests/shell_test_env.h"
#include "tools/shell/tool_status_bar.h"

// Drives a single split and crop window inside the test process and checks its fields, its message
// texts and the files it writes. The fixture registers the fake tools and then the split tool,
// builds the frame and enters it in theToolsApp, where launchers, hand-overs and closing look for
// it or clear it. Dialogs are answered by the function in boxes.other, so a test has to set its
// answers before the call that opens the dialog. Test pictures have a red top-left quarter on
// green, which makes a wrong offset show in the exported pixels. Tests that close or replace the
// window must keep frame in step with theToolsApp.m_pSplitFrame, as TearDown compares the two.
void RegisterSplitTool();

namespace {

// The result points into the string's own buffer, so it is good only while s lives and is not
// changed. A temporary may be passed for the length of one call, but the pointer must not be kept.
const WCHAR* W(const QString& s) { return reinterpret_cast<const WCHAR*>(s.utf16()); }

// The red part is w / 2 by h / 2 in whole pixels: 500 x 300 for the 1000 x 600 photo. Colours
// survive exactly in a PNG but not in a JPEG, so tests that compare single pixels save their
// source as PNG.
QImage Picture(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor(20, 160, 40));
  QPainter p(&img);
  p.fillRect(0, 0, w / 2, h / 2, QColor(240, 10, 10));
  return img;
}

// For OpenImage and SetViewImage, the ways in for a picture that has no file path. Reset cannot
// read such a picture again, and its export is named "Untitled".
CKXImage Kx(int w, int h) {
  CKXImage k;
  k.CreateFromQImage(Picture(w, h));
  return k;
}

// A missing or unreadable file gives a null image of 0 x 0, so comparing the size also catches a
// file that was never written.
QSize SizeOf(const QString& path) { return QImage(path).size(); }

// frame, view and bar point into the same window and dangle once it is destroyed. A test that
// makes another window has to fetch the pointers it uses again.
class SplitWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::PrivateHome();
    shelltest::App();
    fake::RegisterFakeTools();
    RegisterSplitTool();
    fake::ClearLog();
    // theCfg outlives a single test, and the export dialog stores its folder here even on Cancel.
    // Emptied, so no test starts from the folder of the one before.
    theCfg.SetString(u"Split", u"OutDir", u"");
    frame = new CMainFrameSplit;
    ASSERT_TRUE(frame->LoadFrame());
    frame->resize(1200, 800);
    frame->show();
    theToolsApp.m_pMainWnd = frame;
    theToolsApp.m_pSplitFrame = frame;
    view = frame->GetView();
    bar = frame->GetSettingsBar();
    photo = Save("photo.jpg", 1000, 600);
  }
  void TearDown() override {
    // A window that has closed has cleared m_pSplitFrame, and frame is then stale. The comparison
    // reads the pointer without following it, so a closed window is not destroyed a second time.
    if (frame && theToolsApp.m_pSplitFrame == frame) {
      // Counts the pictures as exported, the state in which closing asks nothing.
      frame->m_bExported = 1;
      frame->DestroyWindow();
    }
    theToolsApp.m_pMainWnd = nullptr;
    theToolsApp.m_pSplitFrame = nullptr;
    // Hand-overs and OpenEditor leave windows of the other tools behind. They go while the fake
    // tools are still registered, and a slot that is null is passed over.
    for (IToolFrame* t : {static_cast<IToolFrame*>(theToolsApp.m_pEditorFrame),
                          static_cast<IToolFrame*>(theToolsApp.m_pPageFrame),
                          static_cast<IToolFrame*>(theToolsApp.m_pCombineFrame),
                          static_cast<IToolFrame*>(theToolsApp.m_pEffectFrame)})
      if (t) t->GetFrame()->DestroyWindow();
    shelltest::Pump(20);
    fake::UnregisterFakeTools();
  }
  // The suffix of name picks the file format. The check is an EXPECT because gtest's ASSERT macros
  // need a function returning void; the path comes back even when saving failed.
  QString Save(const QString& name, int w, int h) {
    const QString path = dir.path() + "/" + name;
    EXPECT_TRUE(Picture(w, h).save(path)) << path.toStdString();
    return path;
  }
  // Only a path: the folder is not made here, so an export has to create it and a cancelled one
  // can be checked for leaving nothing behind.
  QString Out() const { return dir.path() + "/out"; }
  // The export dialog answered: folder, file type entry, no folder opened.
  void ExportAnswers(const QString& folder, int typeEntry, bool ok = true) {
    // Captured by value, since the function is kept in boxes.other after ExportAnswers has
    // returned. Each call replaces the previous answers. otherDialog and saveChoice are read when
    // a dialog comes up, so a test may still set them after this call.
    boxes.other = [this, folder, typeEntry, ok](QDialog* d) {
      if (auto* e = dynamic_cast<CDlgSplitExport*>(d)) {
        ++exportDialogs;
        e->GetFolderEdit()->setText(folder);
        e->GetTypeList()->setCurrentIndex(typeEntry);
        // setCurrentIndex signals nothing when the entry is already the current one, so the
        // handler is called by hand.
        e->OnTypeChanged(typeEntry);
        // The box is found by its control id written as text, which is its object name. Left
        // checked, the export would open the folder on the desktop of whoever runs the tests.
        e->findChild<QCheckBox*>(QString::number(IDC_EXPORT_OPEN_FOLDER))->setChecked(false);
        if (!ok) return int(QDialog::Rejected);
        e->OnOK();
        // OnOK can refuse, for example an empty folder, and then the dialog has not ended. That is
        // reported as a Cancel, so the test goes on instead of waiting for a dialog nobody
        // answers.
        return e->IsEnded() ? e->GetResult() : int(QDialog::Rejected);
      }
      if (auto* s = dynamic_cast<CDlgSaveChanges*>(d)) {
        ++saveQuestions;
        s->m_nChoice = saveChoice;
        return int(QDialog::Accepted);
      }
      // A dialog no test expects is cancelled rather than left open.
      return otherDialog ? otherDialog(d) : int(QDialog::Rejected);
    };
  }
  // A command that nobody handles counts as disabled, so a true result proves both that the window
  // knows the command and that it offers it now.
  bool Enabled(UINT id) {
    qv::CCmdUpdater u(frame);
    bool handled = false;
    const qv::CCmdUI& ui = u.Query(id, &handled);
    return handled && ui.IsEnabled();
  }
  // A drag of the crop tool between two picture points.
  void Drag(QPoint from, QPoint to) {
    // The conversion uses the canvas as it stands, so zoom and position must be set before Drag is
    // called.
    auto client = [this](QPoint p) {
      const POINT c = view->GetCanvas().CanvasToClient(POINT{p.x(), p.y()});
      return QPoint(c.x, c.y);
    };
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, client(from));
    // Built by hand to carry the left button as held and no button as changed, which is how Qt
    // describes a move during a drag.
    QMouseEvent move(QEvent::MouseMove, client(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    // Read before the release, because these are the readouts shown while the button is still
    // down.
    status32963 = frame->GetStatusText(ID_TOOL_STATUS_XY);
    status32964 = frame->GetStatusText(ID_TOOL_STATUS_OTHER);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, client(to));
  }

  QTemporaryDir dir;
  shelltest::Boxes boxes;
  // Answers whatever is neither the export dialog nor the save question. It is reached through the
  // function ExportAnswers installs, so setting it alone has no effect.
  std::function<int(QDialog*)> otherDialog;
  // The two counters run over the whole test and are not reset by ExportAnswers. saveChoice is the
  // answer given to the question about files that exist.
  int exportDialogs = 0, saveQuestions = 0, saveChoice = 0;
  CMainFrameSplit* frame = nullptr;
  CSplitView* view = nullptr;
  CDialogBarSplit* bar = nullptr;
  QString photo, status32963, status32964;
};

TEST_F(SplitWindow, SplitGridAndExportedPieces) {
  ASSERT_TRUE(frame->OpenPicture(W(photo), true));
  frame->OnSplit();
  bar->OnQuickGrid(3);
  // 1000 / 3 is 333.33: the bar shows the whole number, while the view keeps the fraction so that
  // three columns still span the full width. The height divides evenly, 600 / 3 = 200.
  EXPECT_EQ(bar->m_nPieceWidth, 333u);
  EXPECT_EQ(bar->m_nPieceHeight, 200u);
  EXPECT_NEAR(view->m_fGridWidth, 333.33f, 0.01f);
  EXPECT_FLOAT_EQ(view->m_fGridHeight, 200.f);
  EXPECT_TRUE(view->m_bShowGrid);
  // Laying a grid changes no pixels and is no step for Undo.
  EXPECT_FALSE(Enabled(ID_SPLIT_UNDO));
  EXPECT_FALSE(Enabled(ID_SPLIT_REDO));

  ExportAnswers(Out(), 2);  // PNG
  frame->OnFileSave();
  const QString folder = Out() + QString::fromUtf8("/photo_3\u00d73");
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c)
      EXPECT_EQ(SizeOf(folder + QString("/photo_%1_%2.png").arg(r).arg(c)), QSize(333, 200)) << r << "," << c;
  EXPECT_EQ(frame->m_exportedFiles.size(), 9);
  EXPECT_EQ(frame->m_bExported, 1);
  // The list was empty before: exporting added a row for the picture shown.
  EXPECT_EQ(frame->GetListBar()->GetCount(), 1);

  // A uniform 2 x 2 cuts a second picture of the list into its own quarters.
  const QString second = Save("second.png", 800, 800);
  frame->GetListBar()->AddFile(second);
  bar->OnQuickGrid(2);
  frame->ExportPieces();
  // 800 / 2 = 400. The grid is laid out anew for each picture of the list; the 500 x 300 pieces of
  // the photo are not carried over to this one.
  EXPECT_EQ(SizeOf(Out() + QString::fromUtf8("/second_2\u00d72/second_2_2.png")), QSize(400, 400));
  // E-mail's list holds the shown picture's files only.
  EXPECT_EQ(frame->m_exportedFiles.size(), 4);
  for (const QString& f : frame->m_exportedFiles) EXPECT_TRUE(f.contains("/photo_2")) << f.toStdString();

  // Typed pieces of 300 x 300: not uniform, 2 x 3 of them, the same size everywhere.
  CQVNumEdit* w = bar->GetNumEdit(IDC_SPLIT_PIECE_WIDTH);
  CQVNumEdit* h = bar->GetNumEdit(IDC_SPLIT_PIECE_HEIGHT);
  w->clear();
  QTest::keyClicks(w, "300");
  h->clear();
  QTest::keyClicks(h, "300");
  QTest::keyClick(h, Qt::Key_Return);
  // Return in the height box takes both numbers. The grid may follow a little later, hence the
  // wait.
  ASSERT_TRUE(shelltest::WaitUntil([&] { return view->m_fGridWidth == 300.f; }));
  frame->ExportPieces();
  // Rows come before columns in the names: 600 / 300 is 2 rows, and 1000 / 300 = 3.33 gives 3
  // columns, so the last piece is 2_3.
  EXPECT_EQ(SizeOf(Out() + QString::fromUtf8("/photo_2\u00d73/photo_2_3.png")), QSize(300, 300));
  // 800 / 300 = 2.67 comes to 3 both ways, while 3.33 above came to 3 as well: the count goes to
  // the nearest whole number and is not simply cut off.
  EXPECT_EQ(SizeOf(Out() + QString::fromUtf8("/second_3\u00d73/second_1_1.png")), QSize(300, 300));
  // A typed 0 is not taken.
  w->clear();
  QTest::keyClicks(w, "0");
  QTest::keyClick(w, Qt::Key_Return);
  // Gives a wrongly accepted 0 time to reach the view before the width is compared.
  shelltest::Pump(30);
  EXPECT_EQ(view->m_fGridWidth, 300.f);
}

TEST_F(SplitWindow, OriginalFormatKeepsCapitalsAndHandedOverPictureIsUntitled) {
  const QString upper = dir.path() + "/Photo.JPG";
  // The format is named outright, so the capitals matter only as part of the file name. The export
  // must repeat ".JPG" as it stands.
  ASSERT_TRUE(Picture(600, 300).save(upper, "JPEG"));
  ASSERT_TRUE(frame->OpenPicture(W(upper), true));
  frame->OnSplit();
  bar->OnQuickGrid(2);
  ExportAnswers(Out(), 0);  // "Qriginal Format"
  frame->ExportPieces();
  EXPECT_EQ(SizeOf(Out() + QString::fromUtf8("/Photo_2\u00d72/Photo_1_2.JPG")), QSize(300, 150));

  // A picture without a path: "Untitled", written as PNG, never "/.png".
  ASSERT_TRUE(frame->OpenImage(Kx(400, 200)));
  // The first export left a row for Photo.JPG. With the list empty, the export has just the shown
  // picture to work on, and the 2 x 2 grid from before still holds: 400 x 200 gives pieces of 200
  // x 100.
  frame->GetListBar()->OnDelete();
  ASSERT_TRUE(frame->GetListBar()->GetCount() == 0);
  frame->ExportPieces();
  EXPECT_EQ(SizeOf(Out() + QString::fromUtf8("/Untitled_2\u00d72/Untitled_1_1.png")), QSize(200, 100))
      << QDir(Out()).entryList().join("|").toStdString() << boxes.texts.join("|").toStdString();
}

TEST_F(SplitWindow, ExportDialogRefusesNoFolderAndCancelStoresOnlyTheFolder) {
  ASSERT_TRUE(frame->OpenPicture(W(photo), true));
  // Cancel: nothing written, the typed folder kept for next time.
  ExportAnswers(Out() + "/typed", 2, false);
  EXPECT_FALSE(frame->ExportPieces());
  EXPECT_FALSE(QFileInfo::exists(Out()));
  EXPECT_EQ(QString::fromUtf16(theCfg.GetString(u"Split", u"OutDir", u"").c_str()), Out() + "/typed");
  EXPECT_EQ(frame->m_bExported, 0);

  // An empty folder is refused in the dialog, which stays open.
  CDlgSplitExport dlg;
  boxes.other = [](QDialog* d) {
    auto* e = dynamic_cast<CDlgSplitExport*>(d);
    if (!e) return int(QDialog::Rejected);
    e->GetFolderEdit()->setText("");
    e->OnOK();
    // The refusal has to leave the dialog running so the user can type a folder. The Rejected that
    // follows merely ends the test's own run of it.
    EXPECT_FALSE(e->IsEnded());
    return int(QDialog::Rejected);
  };
  boxes.texts.clear();
  EXPECT_NE(dlg.DoModal(), qv::IDOK);
  EXPECT_EQ(boxes.texts.size(), 1) << dlg.m_strOutDir.toStdString();

  // A first export starts at the picture's folder.
  theCfg.SetString(u"Split", u"OutDir", u"");
  CDlgSplitExport fresh;
  fresh.m_strSourcePath = photo;
  QString shown;
  boxes.other = [&shown](QDialog* d) {
    if (auto* e = dynamic_cast<CDlgSplitExport*>(d)) shown = e->GetFolderEdit()->text();
    return int(QDialog::Rejected);
  };
  fresh.DoModal();
  EXPECT_EQ(shown, dir.path());
}

TEST_F(SplitWindow, FailedExportNamesTheFileAndClosingStillAsks) {
  ASSERT_TRUE(frame->OpenPicture(W(photo), true));
  frame->OnSplit();
  bar->OnQuickGrid(3);
  // A folder where one piece should go: that piece cannot be written.
  const QString folder = Out() + QString::fromUtf8("/photo_3\u00d73");
  // A folder under the file's name blocks writing for any user, which file permissions would not
  // do when the tests run as root.
  ASSERT_TRUE(QDir().mkpath(folder + "/photo_2_2.png"));
  ExportAnswers(Out(), 2);
  boxes.texts.clear();
  EXPECT_FALSE(frame->ExportPieces());
  ASSERT_EQ(boxes.texts.size(), 1);
  EXPECT_TRUE(boxes.texts[0].contains("photo_2_2.png")) << boxes.texts[0].toStdString();
  // The message opens with the number of pieces that failed.
  EXPECT_TRUE(boxes.texts[0].startsWith("1 ")) << boxes.texts[0].toStdString();
  EXPECT_EQ(frame->m_bExported, 0);
  // Nine pieces less the blocked one: the export carries on after a failure, and the last piece
  // below proves it. One failure is still enough to keep m_bExported at 0, so closing asks.
  EXPECT_EQ(frame->m_exportedFiles.size(), 8);
  EXPECT_EQ(SizeOf(folder + "/photo_3_3.png"), QSize(333, 200));
  boxes.texts.clear();
  boxes.answer = qv::IDCANCEL;
  frame->close();
  EXPECT_TRUE(boxes.texts.contains("Save changes before continuing ?"));

  // A folder that cannot be made, and a row whose file is gone, in one message.
  QDir(folder).rmdir("photo_2_2.png");
  // A plain file stands where a parent folder is needed, so "blocked/deeper" cannot be made.
  QFile blocker(Out() + "/blocked");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // AddFile takes the path without looking for the file; the loss shows up when the export tries
  // to load it.
  frame->GetListBar()->AddFile(dir.path() + "/gone.jpg");
  ExportAnswers(Out() + "/blocked/deeper", 2);
  boxes.texts.clear();
  EXPECT_FALSE(frame->ExportPieces());
  ASSERT_EQ(boxes.texts.size(), 1);
  EXPECT_TRUE(boxes.texts[0].contains("blocked/deeper")) << boxes.texts[0].toStdString();
  EXPECT_TRUE(boxes.texts[0].contains("gone.jpg"));
  EXPECT_EQ(frame->m_bExported, 0);
}

TEST_F(SplitWindow, CloseQuestionUntilTheFirstExport) {
  ASSERT_TRUE(frame->OpenPicture(W(photo), true));
  struct Step {
    int answer;
    bool exportOk;
    bool asked;
    bool stays;
  } steps[] = {
      {qv::IDCANCEL, true, true, true},  // Cancel keeps the window
      {qv::IDYES, false, true, true},    // Yes, then Cancel in the export dialog: still here
  };
  for (const Step& s : steps) {
    boxes.texts.clear();
    boxes.answer = s.answer;
    ExportAnswers(Out(), 2, s.exportOk);
    frame->close();
    shelltest::Pump(20);
    EXPECT_EQ(boxes.texts.contains("Save changes before continuing ?"), s.asked);
    // Compares addresses only. Had the window closed, frame would be stale but is not followed
    // here.
    EXPECT_EQ(theToolsApp.m_pSplitFrame == frame, s.stays);
  }
  ExportAnswers(Out(), 2);
  frame->ExportPieces();
  // Open loads new pictures: the question comes back.
  otherDialog = [this](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    if (!fd) return int(QDialog::Rejected);
    fd->selectFile(photo);
    return int(QDialog::Accepted);
  };
  frame->OnFileOpen();
  // Loading a picture takes back the effect of the earlier export.
  EXPECT_EQ(frame->m_bExported, 0);
  EXPECT_EQ(frame->GetListBar()->GetCount(), 2);  // the export's row and the opened one
  boxes.texts.clear();
  boxes.answer = qv::IDCANCEL;
  frame->close();
  EXPECT_TRUE(boxes.texts.contains("Save changes before continuing ?"));
  frame->ExportPieces();
  boxes.texts.clear();
  // boxes.answer is still Cancel, so a question asked by mistake would keep the window open and
  // fail the last check too.
  frame->close();
  shelltest::Pump(20);
  EXPECT_TRUE(boxes.texts.isEmpty());
  EXPECT_EQ(theToolsApp.m_pSplitFrame, nullptr);
}

TEST_F(SplitWindow, ZoomSliderAndButtons) {
  ASSERT_TRUE(frame->OpenPicture(W(photo), true));
  struct Row {
    int pos;
    float zoom;
    const char* label;
  } rows[] = {{1500, 1.f, " 100%"}, {1550, 1.5f, " 150%"}, {750, 0.5f, " 50%"}, {3000, 16.f, " 1600%"},
              {10, 0.05f, " 5%"}};
  for (const Row& r : rows) {
    frame->GetZoomSlider()->SetPos(r.pos);
    frame->OnZoomSlider();
    EXPECT_FLOAT_EQ(view->GetZoom(), r.zoom) << r.pos;
    EXPECT_EQ(frame->GetStatusText(ID_TOOL_STATUS_ZOOM_PANE), QString(r.label)) << r.pos;
    // The buttons go grey exactly at the two limits, 16 and 0.05, and are both on in between.
    EXPECT_EQ(Enabled(ID_SPLIT_ZOOM_IN), r.zoom != 16.f) << r.pos;
    EXPECT_EQ(Enabled(ID_SPLIT_ZOOM_OUT), r.zoom != 0.05f) << r.pos;
  }
}

TEST_F(SplitWindow, CropRatiosAndTypedSizes) {
  ASSERT_TRUE(frame->OpenPicture(W(photo), true));
  frame->OnCrop();
  QComboBox* list = bar->GetRatioList();
  ASSERT_EQ(list->count(), CDialogBarSplit::kRatioCount);
  EXPECT_EQ(list->itemText(21), "16:9");
  bar->ShowCropSize(800, 300);
  // The width leads and the height follows: 800 * 9 / 16 = 450 replaces the 300 set above.
  bar->OnRatioChanged(21);
  EXPECT_EQ(bar->m_nCropHeight, 450u);
  CQVNumEdit* w = bar->GetNumEdit(IDC_SPLIT_CROP_WIDTH);
  w->clear();
  // No Return is sent: the other side has to follow while the number is being typed.
  QTest::keyClicks(w, "801");
  EXPECT_EQ(bar->m_nCropHeight, 451u);  // round(450.5625)
  EXPECT_EQ(bar->GetNumEdit(IDC_SPLIT_CROP_HEIGHT)->text(), "451");

  // "1:2": a rectangle twice as high as wide.
  view->SetHandleRect(100, 100, 100, 80);
  bar->OnRatioChanged(2);
  const CKXRectF b = view->GetHandleBounds();
  EXPECT_FLOAT_EQ(b.h, 2 * b.w);

  // "Assign Ratio" confirmed with 4 and 3.
  boxes.other = [](QDialog* d) {
    auto* r = dynamic_cast<CDlgEditorRatio*>(d);
    if (!r) return int(QDialog::Rejected);
    r->m_nWidth = 4;
    r->m_nHeight = 3;
    return int(QDialog::Accepted);
  };
  bar->OnRatioChanged(26);
  EXPECT_EQ(list->itemText(26), "Assign Ratio 4:3");
  // m_fRatio is height over width, 3 / 4, the inverse of the W/H shown in the status bar.
  EXPECT_FLOAT_EQ(bar->m_fRatio, 0.75f);
  // Cancel leaves the ratio in force.
  boxes.other = [](QDialog*) { return int(QDialog::Rejected); };
  bar->OnRatioChanged(26);
  EXPECT_FLOAT_EQ(bar->m_fRatio, 0.75f);
}

TEST_F(SplitWindow, QuickGridTwiceAndResetOfAHandedOverPicture) {
  ASSERT_TRUE(frame->OpenPicture(W(photo), true));
  frame->OnSplit();
  bar->OnQuickGrid(3);  // already 3 x 3
  // A marker value no layout would give. Choosing the grid already in force must leave it alone,
  // while 4 x 4 lays a new one of 1000 / 4 = 250.
  view->m_fGridWidth = 7.f;  // what a re-lay would overwrite
  bar->OnQuickGrid(3);
  EXPECT_EQ(view->m_fGridWidth, 7.f);
  bar->OnQuickGrid(4);
  EXPECT_FLOAT_EQ(view->m_fGridWidth, 250.f);

  ASSERT_TRUE(frame->OpenImage(Kx(500, 400)));
  frame->OnCrop();
  view->SetHandleRect(10, 10, 100, 100);
  ASSERT_TRUE(view->CropToHandles());
  boxes.answer = qv::IDYES;
  boxes.texts.clear();
  bar->OnResetImage();
  EXPECT_EQ(boxes.texts, QStringList{"Are you want to reset image ?"});
  // Yes was answered, but a picture without a path has nothing to be read from, so the cut stays
  // at 100.
  EXPECT_EQ(view->GetCanvas().GetWidth(), 100);
  // A file's picture is read again.
  ASSERT_TRUE(frame->OpenPicture(W(photo), true));
  view->SetHandleRect(10, 10, 100, 100);
  ASSERT_TRUE(view->CropToHandles());
  bar->OnResetImage();
  EXPECT_EQ(view->GetCanvas().GetWidth(), 1000);
}

TEST_F(SplitWindow, DraggedRectangleReadoutsCropAndMargins) {
  ASSERT_TRUE(frame->OpenPicture(W(photo), true));
  frame->OnCrop();
  struct Row {
    // The second row drags backwards, from the bottom-right corner to the top-left. Both rows must
    // give the same readouts, so the corners are put in order before they are shown.
    QPoint from, to;
  } drags[] = {{{100, 50}, {300, 200}}, {{300, 200}, {100, 50}}};
  // At 100 % a picture pixel is a screen pixel.
  view->SetZoom(1.f);
  view->ZoomView();
  for (const Row& d : drags) {
    // Removes the rectangle of the row before, so the drag has to make its own.
    view->SetHandleRect(0, 0, 0, 0);
    Drag(d.from, d.to);
    // The rectangle's top-left corner, not the mouse: in the first row the mouse is at 300:200 by
    // now.
    EXPECT_EQ(status32963, "X:Y=100:50");
    EXPECT_EQ(status32964, "100:50 ===>300:200 (W=200,H=150,W/H=1.333)");
    EXPECT_EQ(bar->m_nCropWidth, 200u);
    EXPECT_EQ(bar->m_nCropHeight, 150u);
  }
  // The release refreshed the preview with the rectangle's content.
  EXPECT_EQ(frame->GetPreviewBar()->GetPreview()->GetImage().size(), QSize(200, 150));

  // Crop without a rectangle: the notice, nothing cut.
  view->SetHandleRect(0, 0, 0, 0);
  EXPECT_FALSE(view->CropToHandles());
  // (100, 60)-(600, 360): margins of the picture before the crop.
  view->SetHandleRect(100, 60, 500, 300);
  // SetHandleRect places the rectangle alone. The bar's numbers are set beside it to give the
  // state a real drag leaves.
  bar->ShowCropSize(500, 300);
  ASSERT_TRUE(view->CropToHandles());
  EXPECT_EQ(view->GetCanvas().GetWidth(), 500);
  // Margins are shares of the uncut 1000 x 600 picture: left 100 / 1000 and top 60 / 600 are 0.1,
  // right (1000 - 600) / 1000 and bottom (600 - 360) / 600 are 0.4. As shares they fit pictures of
  // other sizes in the list.
  EXPECT_FLOAT_EQ(view->m_margins.left, 0.1f);
  EXPECT_FLOAT_EQ(view->m_margins.right, 0.4f);
  EXPECT_FLOAT_EQ(view->m_margins.top, 0.1f);
  EXPECT_FLOAT_EQ(view->m_margins.bottom, 0.4f);
  EXPECT_EQ(bar->m_nPictureWidth, 500);
  // Cropping again cuts the cut picture; one Undo gives the previous one back.
  view->SetHandleRect(0, 0, 250, 100);
  bar->ShowCropSize(250, 100);
  ASSERT_TRUE(view->CropToHandles());
  EXPECT_EQ(view->GetCanvas().GetWidth(), 250);
  EXPECT_TRUE(Enabled(ID_SPLIT_UNDO));
  frame->RunCommand(ID_SPLIT_UNDO);
  // 500 and not 1000: each crop is an undo step of its own. The bar's picture size has to go back
  // with it.
  EXPECT_EQ(view->GetCanvas().GetWidth(), 500);
  EXPECT_EQ(bar->m_nPictureWidth, 500);
}

TEST_F(SplitWindow, CropExportOfTheListAndTheSecondExportsQuestion) {
  ASSERT_TRUE(frame->OpenPicture(W(photo), true));
  frame->OnCrop();
  const QString big = Save("big.png", 2000, 1000);
  frame->GetListBar()->AddFile(photo);
  frame->GetListBar()->AddFile(big);
  view->SetHandleRect(100, 60, 500, 300);
  bar->ShowCropSize(500, 300);
  ExportAnswers(Out(), 2);
  frame->OnFileSave();  // crops first
  EXPECT_EQ(SizeOf(Out() + "/photo.png"), QSize(500, 300));
  const QImage cut(Out() + "/big.png");
  // The margins 0.1 and 0.4 on 2000 x 1000 take away 200 and 800 across and 100 and 400 down,
  // which leaves 1000 x 500 starting at (200, 100).
  ASSERT_EQ(cut.size(), QSize(1000, 500));
  // (200, 100) of the big picture: in its red top-left quarter; the cut's
  // bottom-right corner is green.
  EXPECT_EQ(cut.pixelColor(0, 0), QColor(240, 10, 10));
  EXPECT_EQ(cut.pixelColor(999, 499), QColor(20, 160, 40));
  EXPECT_EQ(saveQuestions, 0);

  // Again into the same folder: asked; a new name with several rows is time-stamped.
  saveChoice = 1;
  frame->ExportPieces();
  // One question for each of the two files that exist; the first export met none because the
  // folder was new.
  EXPECT_EQ(saveQuestions, 2);
  EXPECT_EQ(QDir(Out()).entryList({"photo_*.png"}).size(), 1);
  EXPECT_EQ(frame->m_bRenameOnExisting, 1);

  // One row: the new name comes from the save dialog.
  while (frame->GetListBar()->GetCount() > 1) frame->GetListBar()->OnDelete();
  otherDialog = [this](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    if (!fd) return int(QDialog::Rejected);
    fd->selectFile(Out() + "/chosen.png");
    return int(QDialog::Accepted);
  };
  frame->ExportPieces();
  EXPECT_EQ(SizeOf(Out() + "/chosen.png"), QSize(500, 300));
}

TEST_F(SplitWindow, FileListRows) {
  CSplitListBar* list = frame->GetListBar();
  EXPECT_FALSE(Enabled(ID_SPLIT_LIST_DELETE));
  for (int i = 0; i < 5; ++i) list->AddFile(QString("/p/%1.jpg").arg(i + 1));
  list->AddFile("/p/5.jpg");  // the same file again is a row of its own
  EXPECT_EQ(list->GetCount(), 6);
  EXPECT_TRUE(Enabled(ID_SPLIT_LIST_DELETE));
  list->OnDelete();  // nothing selected: the last row
  EXPECT_EQ(list->GetCount(), 5);
  list->GetList()->topLevelItem(1)->setSelected(true);
  // Two rows that do not touch: taking out row 1 moves the later ones up, so deleting by the old
  // numbers would remove 5.jpg instead of 4.jpg.
  list->GetList()->topLevelItem(3)->setSelected(true);
  list->OnDelete();
  EXPECT_EQ(list->GetPaths(), (QStringList{"/p/1.jpg", "/p/3.jpg", "/p/5.jpg"}));
  // The first column is counted again from 1 after a deletion, without gaps.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list->GetList()->topLevelItem(i)->text(0), QString::number(i + 1));

  // A row that no longer loads says so; the picture shown stays.
  ASSERT_TRUE(frame->OpenPicture(W(photo), true));
  boxes.texts.clear();
  list->OnItemClick(0);
  ASSERT_EQ(boxes.texts.size(), 1);
  EXPECT_TRUE(boxes.texts[0].startsWith("Fail to load !"));
  // The path must still be the photo's, or a later reset or export would work with a file that
  // never loaded.
  EXPECT_EQ(QString::fromUtf16(view->m_strCurrentPath.c_str()), photo);
}

TEST_F(SplitWindow, HandOversToPageCombineAndEditor) {
  ASSERT_TRUE(frame->OpenPicture(W(photo), true));
  frame->OnSplit();
  bar->OnQuickGrid(3);
  EXPECT_TRUE(Enabled(ID_SPLIT_TO_PAGE));
  frame->RunCommand(ID_SPLIT_TO_PAGE);
  EXPECT_TRUE(fake::Log().contains("Page SetOpenMode 26"));
  // The fake page tool logs the number and size of what it receives: nine pieces of the 3 x 3
  // grid.
  EXPECT_TRUE(fake::Log().contains("Page AddImagePages 9 333x200")) << fake::Log().join("|").toStdString();
  EXPECT_FALSE(frame->isVisible());
  // The hand-over hid the window, so it is shown again before the next one.
  frame->show();
  frame->ExportToCombine();
  EXPECT_TRUE(fake::Log().contains("Combine SetOpenMode 28"));
  EXPECT_TRUE(fake::Log().contains("Combine TakeSplitPieces 9 333x200 3x3"));
  frame->show();
  frame->OnCrop();
  frame->RunCommand(ID_SPLIT_TO_PAGE);
  // The same command in Crop mode sends one picture instead of pieces; nothing was cut, so it has
  // its full size.
  EXPECT_TRUE(fake::Log().contains("Page AddImage 1000x600"));
  frame->show();
  frame->SendToEditor();
  EXPECT_TRUE(fake::Log().contains("Editor NewDocumentFromImage 1000x600"));
  EXPECT_TRUE(fake::Log().contains("Editor SetOpenMode 25"));
  // The editor hands back a turned picture: grid and preview follow it.
  frame->show();
  frame->OnSplit();
  // The 3 x 3 choice is kept and applied to the new shape without OnQuickGrid being called: 600 /
  // 3 = 200 and 1000 / 3 = 333.33, shown as 333.
  ASSERT_TRUE(frame->SetViewImage(Kx(600, 1000)));
  EXPECT_EQ(bar->m_nPieceWidth, 200u);
  EXPECT_EQ(bar->m_nPieceHeight, 333u);
  EXPECT_NEAR(view->m_fGridHeight, 333.33f, 0.01f);
  const QSize preview = frame->GetPreviewBar()->GetPreview()->GetImage().size();
  EXPECT_LT(preview.width(), preview.height()) << preview.width() << "x" << preview.height();
  // Another tool's window offers no hand-over of its own.
  frame->SetOpenMode(SPLIT_OPEN_FROM_EDITOR);
  EXPECT_FALSE(Enabled(ID_SPLIT_TO_PAGE));
}

TEST_F(SplitWindow, ClosingHandsThePictureBackOnlyWhenThereIsOne) {
  struct Row {
    int mode;
    bool picture;
    const char* call;
  } rows[] = {{SPLIT_OPEN_FROM_EDITOR, true, "Editor ReplaceCurrentLayerPicture 200x150"},
              {SPLIT_OPEN_FROM_EFFECT, true, "Effect CreateCanvasFromImage 200x150"},
              {SPLIT_OPEN_FROM_EDITOR, false, "Editor ReplaceCurrentLayerPicture"},
              {SPLIT_OPEN_FROM_EFFECT, false, "Effect CreateCanvasFromImage"}};
  for (const Row& r : rows) {
    theToolsApp.OpenEditor();
    theToolsApp.OpenEffectTool();
    // Closing in the previous row destroyed the window, so from the second row on a new one is
    // made and view is fetched again.
    if (!theToolsApp.m_pSplitFrame) {
      frame = new CMainFrameSplit;
      ASSERT_TRUE(frame->LoadFrame());
      frame->show();
      theToolsApp.m_pSplitFrame = frame;
      view = frame->GetView();
    }
    theToolsApp.m_pMainWnd = frame;
    // Cleared after both tools are open, so the log holds just what this row causes.
    fake::ClearLog();
    frame->SetOpenMode(r.mode);
    if (r.picture) {
      // A crop of the handed-over picture, through Crop's button.
      ASSERT_TRUE(frame->OpenImage(Kx(400, 300)));
      // Taking the picture in must not call back to the opener; that waits until the window
      // closes.
      EXPECT_EQ(fake::Log().size(), 0);
      view->SetHandleRect(50, 50, 200, 150);
      ASSERT_TRUE(view->CropToHandles());
    }
    frame->close();
    shelltest::Pump(20);
    EXPECT_EQ(theToolsApp.m_pSplitFrame, nullptr);
    bool found = false;
    for (const QString& l : fake::Log()) found |= l.startsWith(r.call);
    EXPECT_EQ(found, r.picture) << r.call;
    frame = nullptr;
  }
}

TEST_F(SplitWindow, LaunchersAndCamera) {
  // The test's window stands aside: the launchers make their own.
  frame->m_bExported = 1;
  frame->DestroyWindow();
  shelltest::Pump(20);
  theToolsApp.m_pSplitFrame = nullptr;
  const QString damaged = dir.path() + "/damaged.jpg";
  QFile f(damaged);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("\xff\xd8\xff\xe0 not a picture");
  f.close();
  struct Row {
    void (CQuorvaneToolsApp::*open)();
    QString file;
    bool fails;
    // What GetSplitFlag must return: 1 for the split launcher, 0 for the crop launcher, also when
    // the file does not load.
    int flag;
  } rows[] = {{&CQuorvaneToolsApp::OpenSplitTool, damaged, true, 1},
              {&CQuorvaneToolsApp::OpenCropTool, damaged, true, 0},
              {&CQuorvaneToolsApp::OpenSplitTool, photo, false, 1}};
  for (const Row& r : rows) {
    // The launchers take their file from this list, so the file of the row before has to go first.
    theToolsApp.m_cmdUI.m_lstFiles.RemoveAll();
    theToolsApp.m_cmdUI.m_lstFiles.AddTail(TStringW(W(r.file)));
    boxes.texts.clear();
    (theToolsApp.*r.open)();
    auto* split = dynamic_cast<CMainFrameSplit*>(theToolsApp.m_pSplitFrame);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(!boxes.texts.isEmpty() && boxes.texts[0].startsWith("Fail to load !"), r.fails);
    EXPECT_EQ(split->GetSplitFlag(), r.flag);
    // A file that fails still opens the window, with no picture in it.
    EXPECT_EQ(split->HasLayers(), !r.fails);
    split->m_bExported = 1;
    // Opened alone and counted as exported, the window closes without a question and hands nothing
    // to another tool.
    split->SetOpenMode(SPLIT_OPEN_ALONE);
    split->close();
    shelltest::Pump(20);
  }
  // The camera's Open With "Split & Crop" opens the snapshot in Split mode.
  fake::gCameraOpenWith = 3;
  fake::gCameraSnapshot = photo;
  theToolsApp.m_cmdUI.m_lstFiles.RemoveAll();
  theToolsApp.OpenCamera();
  auto* split = dynamic_cast<CMainFrameSplit*>(theToolsApp.m_pSplitFrame);
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->GetSplitFlag(), 1);
  EXPECT_TRUE(split->GetView()->IsSplitMode());
  EXPECT_EQ(split->GetView()->GetCanvas().GetWidth(), 1000);
  // These settings are global and would steer the camera in later tests.
  fake::gCameraOpenWith = 0;
  // Hands the new window to TearDown, which would otherwise leave it standing because frame still
  // points to the destroyed one.
  frame = split;
  theToolsApp.m_cmdUI.m_lstFiles.RemoveAll();
}

}  // namespace

#include "tools/effects/view/frame_view.h"
#include "tools/effects/window/effect_ids.h"
#include "tools/effects/window/main_frame_effect.h"

namespace {

// The effect tool's Crop button and back, with the real windows on both sides.
TEST_F(SplitWindow, TheEffectToolsCropHandsOverAndBack) {
  frame->m_bExported = 1;
  frame->DestroyWindow();
  shelltest::Pump(20);
  theToolsApp.m_pSplitFrame = nullptr;
  frame = nullptr;
  auto* effect = new CMainFrameEffect;
  ASSERT_TRUE(effect->LoadFrame());
  effect->resize(1000, 700);
  effect->show();
  // Puts the real effect window in the slot where the split window looks for its opener when it
  // closes.
  theToolsApp.m_pEffectFrame = effect;
  theToolsApp.m_pMainWnd = effect;
  ASSERT_TRUE(effect->OpenImage(Kx(600, 400)));
  ASSERT_TRUE(effect->RunCommand(ID_EFFECT_TO_CROP));
  auto* split = dynamic_cast<CMainFrameSplit*>(theToolsApp.m_pSplitFrame);
  ASSERT_NE(split, nullptr);
  // Set before the checks, so TearDown can still destroy the window if an ASSERT ends the test
  // early.
  frame = split;
  EXPECT_EQ(split->GetOpenMode(), SPLIT_OPEN_FROM_EFFECT);
  EXPECT_FALSE(effect->isVisible());
  EXPECT_FALSE(split->GetCaptionBar()->isVisible());
  EXPECT_EQ(split->GetSplitFlag(), 0);
  EXPECT_EQ(split->GetView()->GetCanvas().GetWidth(), 600);
  split->GetView()->SetHandleRect(100, 100, 300, 200);
  ASSERT_TRUE(split->GetView()->CropToHandles());
  boxes.texts.clear();
  split->close();
  shelltest::Pump(20);
  EXPECT_TRUE(boxes.texts.isEmpty());  // no question for another tool's picture
  EXPECT_EQ(theToolsApp.m_pSplitFrame, nullptr);
  frame = nullptr;
  EXPECT_TRUE(effect->isVisible());
  // The opener holds the 300 x 200 cut in place of its 600 x 400 picture.
  EXPECT_EQ(effect->GetView()->GetCanvas().GetWidth(), 300);
  EXPECT_EQ(effect->GetView()->GetCanvas().GetHeight(), 200);
  effect->GetView()->GetCanvas().GetHistory().Save();
  effect->DestroyWindow();
  // The window is gone, and TearDown would destroy it again if the slot still held it.
  theToolsApp.m_pEffectFrame = nullptr;
  shelltest::Pump(20);
}

}  // namespace

namespace {

// E-mail before any export runs it first and mails the shown picture's
// files only (a fake xdg-email on PATH).
// ImageMagick's or poppler's answer on stdout and stderr.
QString RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  // ImageMagick's compare writes its figure to stderr, so both channels are read as one.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  // A program that is missing or takes over a minute yields whatever it has written, perhaps
  // nothing; the callers' checks then fail on the text.
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAll()).trimmed();
}

// Print and its status pane go to a PDF through the print dialog; the page,
// rendered back at the printer's 1200 dpi and trimmed, is the picture shown
// (whole in Split mode, without the grid; the cut in Crop mode).
TEST_F(SplitWindow, PrintPutsTheShownPictureOnOnePage) {
  // The dialog function holds this by reference, so the name has to be set for each row before the
  // print command runs.
  QString pdf;
  otherDialog = [&](QDialog* d) {
    auto* p = dynamic_cast<QPrintDialog*>(d);
    if (!p) return int(QDialog::Rejected);
    p->printer()->setOutputFormat(QPrinter::PdfFormat);
    p->printer()->setPageSize(QPageSize(QPageSize::A4));
    p->printer()->setOutputFileName(pdf);
    return int(QDialog::Accepted);
  };
  // Needed although nothing is exported: it installs the function that passes the print dialog on
  // to otherDialog.
  ExportAnswers(Out(), 2);
  // Read back from the JPEG rather than painted afresh, so the expected pixels include the same
  // compression losses as the picture in the window.
  const QImage source(photo);
  struct Row {
    const char* name;
    bool split;
    UINT command;
    QRect cut;  // empty: nothing cut
  } rows[] = {
      {"split", true, ID_SPLIT_PRINT, {}},
      {"crop", false, ID_LAYOUT_STATUS_PRINT, QRect(100, 60, 500, 300)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(frame->OpenPicture(W(photo), true));
    QImage expected = source;
    if (r.split) {
      frame->OnSplit();
      bar->OnQuickGrid(3);
    } else {
      frame->OnCrop();
      view->SetHandleRect(r.cut.x(), r.cut.y(), r.cut.width(), r.cut.height());
      bar->ShowCropSize(r.cut.width(), r.cut.height());
      ASSERT_TRUE(view->CropToHandles());
      expected = source.copy(r.cut);
    }
    pdf = dir.path() + "/" + r.name + ".pdf";
    frame->RunCommand(r.command);
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const QString info = RunTool("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts"))) << info.toStdString();
    // The middle 3000 x 3000 dots of the sheet hold the picture at its own size.
    const QString stem = dir.path() + "/" + r.name;
    // A4 at 1200 dpi is about 9921 x 14031 dots; (9921 - 3000) / 2 = 3460 and (14031 - 3000) / 2 =
    // 5515 put the square in the middle.
    RunTool("pdftoppm", {"-r", "1200", "-x", "3460", "-y", "5515", "-W", "3000", "-H", "3000", "-singlefile", "-png", pdf,
                     stem});
    // The trim takes off the white paper, with some tolerance for soft edges, and +repage drops
    // the offset it would leave in the file.
    RunTool("convert", {stem + ".png", "-fuzz", "10%", "-trim", "+repage", stem + "_trim.png"});
    const QImage printed(stem + "_trim.png");
    ASSERT_LE(std::abs(printed.width() - expected.width()), 1) << printed.width();
    ASSERT_LE(std::abs(printed.height() - expected.height()), 1) << printed.height();
    // The page's placement may spread the picture over one more dot.
    const QString size = QString("%1x%2!").arg(expected.width()).arg(expected.height());
    RunTool("convert", {stem + "_trim.png", "-resize", size, stem + "_fit.png"});
    ASSERT_TRUE(expected.save(stem + "_expected.png"));
    // Normalised root mean square error, 0 alike and 1 opposite: about 0.006
    // here; one grid line printed over the picture alone comes to 0.025.
    const QString rmse = RunTool("compare", {"-metric", "RMSE", stem + "_fit.png", stem + "_expected.png", "null:"});
    bool read = false;
    // compare prints the plain error and then the normalised one in brackets, as in "393 (0.006)";
    // the part between the brackets is taken. An error message has no number there, and read stays
    // false.
    const double err = rmse.section('(', 1).section(')', 0, 0).toDouble(&read);
    ASSERT_TRUE(read) << rmse.toStdString();
    EXPECT_LT(err, 0.02) << rmse.toStdString();
  }
}

TEST_F(SplitWindow, EmailRunsTheExportFirstAndMailsTheShownPicturesFiles) {
  const QString bin = dir.path() + "/bin", log = dir.path() + "/calls.txt";
  QDir().mkpath(bin);
  for (const char* name : {"xdg-email"}) {
    QFile s(bin + "/" + name);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write(QString("#!/bin/sh\necho \"%1 $*\" >> '%2'\n").arg(name, log).toUtf8());
    s.close();
    s.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  const QByteArray path = qgetenv("PATH");
  // The new folder goes in front, so the script is found before an installed xdg-email; the rest
  // of PATH stays for the shell.
  qputenv("PATH", QFile::encodeName(bin) + ":" + path);
  ASSERT_TRUE(frame->OpenPicture(W(photo), true));
  frame->OnSplit();
  bar->OnQuickGrid(2);
  frame->GetListBar()->AddFile(photo);
  frame->GetListBar()->AddFile(Save("other.png", 200, 200));
  ExportAnswers(Out(), 2);
  frame->RunCommand(ID_SPLIT_EMAIL);
  // Nothing had been exported, so the command went through the export dialog once by itself.
  EXPECT_EQ(exportDialogs, 1);
  auto calls = [&] {
    QFile f(log);
    // The log does not exist until the script has run; an empty text lets the wait below keep
    // asking.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };
  ASSERT_TRUE(shelltest::WaitUntil([&] { return calls().contains("xdg-email"); }, 10000)) << calls().toStdString();
  // Cuts the first call down to its arguments, up to the end of its line.
  const QString mail = calls().section("xdg-email", 1).section('\n', 0, 0);
  // The 2 x 2 pieces of the photo. The export also wrote four of other.png, which must not be
  // attached.
  EXPECT_EQ(mail.count("--attach"), 4) << mail.toStdString();
  EXPECT_FALSE(mail.contains("other_")) << mail.toStdString();
  // A second E-mail mails the same files without a new export.
  frame->RunCommand(ID_SPLIT_EMAIL);
  EXPECT_EQ(exportDialogs, 1);

  qputenv("PATH", path);
}

}  // namespace
