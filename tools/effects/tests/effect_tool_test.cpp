// The effect tool's window in-process on the offscreen platform: opening and
// failed opening, the folder list behind Previous and Next, the effect lists
// and photo frames applied with undo, saving (and a save that cannot write),
// the questions before the picture goes, and the frame descriptions.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>

#include <sys/stat.h>
#include <utime.h>
#include <unistd.h>

#include "kxuilib/base/qv_toolbar.h"
#include "kxuilib/lists/res_listview.h"
#include "kxuilib/base/spin_edit_toolbar_button.h"
#include "core/nrcore.h"
#include "kxuilib/model/qvcanvas.h"
#include "tools/effects/dialogs/cutout_dialogs.h"
#include "tools/effects/dialogs/effect_dialog.h"
#include "tools/effects/frames/dlg_add_frame.h"
#include "tools/effects/frames/dlg_frame_main.h"
#include "tools/effects/frames/frame_info.h"
#include "tools/effects/lists/effect_listview.h"
#include "tools/effects/lists/frame_listview.h"
#include "tools/effects/lists/layer_listview.h"
#include "tools/effects/view/frame_view.h"
#include "tools/effects/window/effect_ids.h"
#include "tools/effects/window/frame_method_bar.h"
#include "tools/effects/window/main_frame_effect.h"
#include "tools/editor/editor_ids.h"
#include "tools/editor/child_frame.h"
#include "tools/editor/main_frame.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/tests/fake_tools.h"
#include "platform/win/tests/locked_folder.h"
#include "tools/shell/tests/shell_test_env.h"
#include "tools/effects/tests/effect_frame_fixture.h"

namespace {

// Returns a pointer into the string's own UTF-16 buffer, so it is good only while that string
// lives. A temporary such as W(Temp("a.png")) lasts until the end of the full expression, which is
// long enough for a call's argument but not for a pointer kept in a variable.
const WCHAR* W(const QString& s) { return reinterpret_cast<const WCHAR*>(s.utf16()); }

// The left half gets a and the right half b, so that a flip or a turn can be read from single
// pixels. The right part is w - w / 2 wide, which covers the last column of an odd width: for w =
// 5 it starts at 2 and is 3 wide. Passing one colour twice gives a plain picture.
QImage Picture(int w, int h, QColor a = QColor(200, 40, 40), QColor b = QColor(40, 60, 200)) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(a);
  QPainter p(&img);
  p.fillRect(w / 2, 0, w - w / 2, h, b);
  return img;
}

// Writes PNG data whatever suffix the path has, so "A.JPG" also holds a PNG. The path comes back
// so that the call can stand inside another one. The check is an EXPECT because a fatal ASSERT
// cannot be used in a function that returns a value.
QString Save(const QString& path, const QImage& img) {
  EXPECT_TRUE(img.save(path, "PNG")) << path.toStdString();
  return path;
}

// Flattens the layers into RGB32, in which opaque pixels compare directly with qRgb values.
// Without a view, or when the merge fails, the result is a null image. Two null images compare
// equal, so an equality check by itself does not prove that there was a picture.
QImage Merged(CFrameView* v) {
  CKXImage out;
  if (!v || !v->GetCanvas().MergeAllLayerToImage(out)) return QImage();
  return out.ToQImage().convertToFormat(QImage::Format_RGB32);
}

// A frame picture: an opaque border of width b around a clear middle.
QString FramePicture(const QString& path, int side, int b, QColor c) {
  QImage img(side, side, QImage::Format_ARGB32);
  img.fill(c);
  // Zero is a fully transparent pixel, so the clear square runs from b to side - b - 1 both ways.
  // With side 300 and b 30 that is 30 to 269, and the pixels 0 to 29 and 270 to 299 keep the
  // border colour.
  for (int y = b; y < side - b; ++y)
    for (int x = b; x < side - b; ++x) img.setPixel(x, y, 0);
  return Save(path, img);
}


// Copies the files directly inside from and leaves subfolders out. QFile::copy does not replace a
// file that is already there, and its result is not looked at, so missing data shows up later as
// lists that stay too short.
void CopyData(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QFileInfo& f : QDir(from).entryInfoList(QDir::Files)) QFile::copy(f.filePath(), to + "/" + f.fileName());
}

// Gives each test its own effect window, private home and temporary folder. Tests steer modal
// dialogs through boxes: answer is the reply to message boxes, other is the handler for the
// remaining dialogs, and texts collects the messages shown.
class EffectTool : public ::testing::Test {
 protected:
  // The private home comes first so that everything after it works there, and the filter and frame
  // data are copied before the window and its lists are made. If the window fails to load, the
  // fatal assertion skips the test body, but gtest still runs TearDown, which accepts a null
  // frame.
  void SetUp() override {
    const QString home = shelltest::PrivateHome();
    shelltest::App();
    const QString bin = qEnvironmentVariable("QV_BIN_DIR");
    CopyData(bin + "/Data/Editor/Filter", home + "/data/Quorvane/Data/Editor/Filter");
    CopyData(bin + "/Data/Frame/Frame", home + "/data/Quorvane/Data/Frame/Frame");
    frame = fxt::ShowEffectFrame();
    ASSERT_NE(frame, nullptr);
    view = frame->GetView();
  }
  void TearDown() override { fxt::CloseEffectFrame(frame); }
  QString Temp(const QString& name) const { return dir.path() + "/" + name; }
  // Save dialogs answer with path (empty: cancel).
  void AnswerSaveWith(const QString& path) {
    // The handler stays in force until a test replaces it, so path is captured by value. It
    // answers any QFileDialog, which makes it usable for an Open dialog too, and it rejects every
    // dialog of another kind.
    boxes.other = [path](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      if (!fd || path.isEmpty()) return int(QDialog::Rejected);
      fd->selectFile(path);
      return int(QDialog::Accepted);
    };
  }
  // The state the update pass gives id.
  bool Enabled(UINT id) {
    // Asks a fresh updater on every call, so the answer reflects the window's present state. A
    // command that nobody handles counts as off, while a handled one whose handler set no enable
    // state counts as on.
    qv::CCmdUpdater u(frame);
    bool handled = false;
    const qv::CCmdUI& ui = u.Query(id, &handled);
    return handled && (!ui.IsEnableSet() || ui.IsEnabled());
  }
  bool ScanDone() {
    // The folder is scanned in the background, so a test must wait here before it reads
    // FolderFiles or steps through the folder. Waiting pumps for at most ten seconds and then
    // returns false.
    return shelltest::WaitUntil([&] { return !view->IsScanning(); }, 10000);
  }

  QTemporaryDir dir;
  shelltest::Boxes boxes;
  CMainFrameEffect* frame = nullptr;
  CFrameView* view = nullptr;
};

TEST_F(EffectTool, StartsEmptyWithTheMethodPagesAndHiddenSizeBoxes) {
  CFrameMethodBar* bar = frame->GetMethodBar();
  ASSERT_NE(bar, nullptr);
  // Position 1500 stands for 100 % on the slider, the point where its scale changes;
  // ZoomSliderPositions checks both sides of it.
  EXPECT_EQ(frame->GetZoomSlider()->GetPos(), 1500);
  EXPECT_EQ(frame->GetZoomPane()->GetText(), "100%");
  for (int page : {CFrameMethodBar::PAGE_TOOLS, CFrameMethodBar::PAGE_COSMETOLOGY, CFrameMethodBar::PAGE_LIGHT_SHADOW,
                   CFrameMethodBar::PAGE_FILTER, CFrameMethodBar::PAGE_FRAME}) {
    frame->SetActiveMethodPage(page);
    EXPECT_EQ(bar->GetActivePage(), page);
  }
  EXPECT_EQ(bar->GetCosmetTile()->GetTileCount(), 8);
  EXPECT_EQ(bar->GetToolsTile()->GetTileCount(), 3);
  EXPECT_GT(bar->GetLightList()->Presets().size(), 5u);
  EXPECT_GT(bar->GetFilterList()->Presets().size(), 5u);
  // The frame list fills after the window is up, unlike the tiles and presets read just above, so
  // its count is waited for. The entries come from the frame folder, hence a lower limit and not
  // an exact number.
  ASSERT_TRUE(shelltest::WaitUntil([&] { return bar->GetFrameList()->GetItemCount() >= 30; }, 10000));
  qv::CToolBar* tools = frame->GetToolsToolBar();
  // The size box belongs to the brush tools and stays hidden until one of them is chosen.
  EXPECT_FALSE(tools->IsButtonVisible(tools->CommandToIndex(ID_EFFECT_BRUSH_SIZE)));
  // Without a picture the picture commands stay off.
  for (UINT id : {ID_EFFECT_SAVE, ID_EFFECT_SAVE_AS, ID_EFFECT_UNDO, ID_EFFECT_FLIP_H, ID_EFFECT_RESET_IMAGE})
    EXPECT_FALSE(Enabled(id)) << id;
}

TEST_F(EffectTool, OpensAndAFailedOpenKeepsWhatIsShown) {
  const QString pic = Save(Temp("a.png"), Picture(320, 200));
  ASSERT_TRUE(frame->OpenPictureOrProject(W(pic)));
  EXPECT_EQ(view->GetCanvas().GetWidth(), 320);
  EXPECT_EQ(Merged(view).pixel(10, 10), qRgb(200, 40, 40));
  EXPECT_EQ(QString::fromUtf16(frame->m_strFilePath.c_str()), pic);
  // The view keeps m_imgBase beside the canvas as a second copy of the opened picture. Whatever
  // replaces or reshapes the canvas has to treat both alike, which is why later tests compare
  // their sizes.
  EXPECT_TRUE(view->m_imgBase.IsValid());
  const QImage before = Merged(view);
  QFile broken(Temp("broken.png"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a picture");
  broken.close();
  // Two ways to fail: a file that exists but cannot be decoded, and a path with no file. After
  // either one the canvas, the base picture and the stored path must all still belong to a.png, so
  // none of them may be changed before decoding has succeeded.
  EXPECT_FALSE(frame->OpenPictureOrProject(W(Temp("broken.png"))));
  EXPECT_FALSE(frame->OpenPictureOrProject(W(Temp("missing.png"))));
  EXPECT_EQ(Merged(view), before);
  EXPECT_EQ(view->GetCanvas().GetWidth(), 320);
  EXPECT_EQ(int(view->m_imgBase.GetWidth()), 320);
  EXPECT_EQ(QString::fromUtf16(frame->m_strFilePath.c_str()), pic);
}

// A project is decoded on a worker: the window goes on with its events while
// the old picture is still shown, no other window closes meanwhile, and the
// layers come in whole. A damaged project is refused with its message and
// what is shown stays.
TEST_F(EffectTool, OpensAProjectOffTheWindowThread) {
  ASSERT_TRUE(frame->OpenPictureOrProject(W(Save(Temp("a.png"), Picture(320, 200)))));
  const QString project = Temp("layers.qvd");
  {
    CQVCanvas c;
    ASSERT_TRUE(c.CreateCanvas(RGBQUAD{255, 255, 255, 255}, 900, 600));
    CKXImage layer;
    ASSERT_TRUE(layer.CreateFromQImage(Picture(900, 600, Qt::green, Qt::blue).convertToFormat(QImage::Format_ARGB32)));
    // Six added layers on top of the canvas layer make the 7 that are counted after opening. Each
    // covers the whole 900 x 600 canvas, so the merged picture is green on the left and blue on
    // the right, with none of the white background showing.
    for (int i = 0; i < 6; ++i) ASSERT_NE(c.AddLayerImage(layer), nullptr);
    ASSERT_TRUE(c.SaveToQVD(W(project), 1, 0));
  }
  QWidget other;
  other.show();
  bool served = false, oldShown = false, closed = true;
  // A zero timer fires only once events are processed, and nothing pumps between here and the open
  // call. If served becomes true, the opening itself ran the event loop. At that moment the canvas
  // must still be 320 wide and the other window must refuse to close.
  QTimer::singleShot(0, [&] {
    served = true;
    oldShown = view->GetCanvas().GetWidth() == 320;
    closed = other.close();
  });
  ASSERT_TRUE(frame->OpenPictureOrProject(W(project)));
  EXPECT_TRUE(served);
  EXPECT_TRUE(oldShown);
  EXPECT_FALSE(closed);
  EXPECT_EQ(view->GetCanvas().LayerListCount(), 7);
  EXPECT_EQ(view->GetCanvas().GetWidth(), 900);
  EXPECT_EQ(Merged(view).pixel(10, 10), qRgb(0, 255, 0));
  EXPECT_EQ(Merged(view).pixel(890, 10), qRgb(0, 0, 255));
  EXPECT_EQ(QString::fromUtf16(frame->m_strFilePath.c_str()), project);
  // The refusal lasts only as long as the loading: the same window closes normally once the
  // project is in.
  EXPECT_TRUE(other.close());

  QFile whole(project);
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  QFile cut(Temp("cut.qvd"));
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  // A project is a zip archive, and a zip keeps its directory at the end. Half of the bytes
  // therefore still begin like a project but cannot be read as one.
  cut.write(whole.readAll().left(int(whole.size() / 2)));
  cut.close();
  boxes.texts.clear();
  // OnFileOpen brings up a file dialog, and this handler answers it with the damaged file. The
  // texts were cleared first so that the exact comparison sees this one message, which names the
  // file without its folder.
  AnswerSaveWith(cut.fileName());
  frame->OnFileOpen();
  EXPECT_EQ(boxes.texts, QStringList({"Fail to load !\ncut.qvd: The file is damaged."}));
  EXPECT_EQ(view->GetCanvas().LayerListCount(), 7);
  EXPECT_EQ(QString::fromUtf16(frame->m_strFilePath.c_str()), project);
}

TEST_F(EffectTool, FolderListSkipsDotFilesAndOtherTypesAndWrapsBothWays) {
  QDir().mkpath(Temp("pics/sub"));
  // All of these hold PNG data, so the list must go by name: notes.txt is left out although it
  // could be decoded. The suffix counts without regard to case, as A.JPG and c.Webp show, and
  // sub/inner.png shows that subfolders are not entered.
  for (const char* n : {"b.png", "A.JPG", "c.Webp", ".hidden.png", "notes.txt", "sub/inner.png"})
    Save(Temp(QString("pics/") + n), Picture(40, 30));
  QFile::rename(Temp("pics/notes.txt"), Temp("pics/notes.txt"));  // saved as PNG data under a text name
  view->StartFolderScan(W(Temp("pics")));
  ASSERT_TRUE(ScanDone());
  std::vector<QString> names;
  for (const TStringW& n : view->FolderFiles()) names.push_back(QString::fromUtf16(n.c_str()));
  EXPECT_EQ(names, (std::vector<QString>{"A.JPG", "b.png", "c.Webp"}));
  // Each row gives a current name, a direction and the name expected. Past either end the walk
  // wraps round. A name that is not in the list, the empty one included, gives the first file for
  // Next and the last for Previous. That explains the a.jpg row: matched without case it would
  // give b.png, but as an unknown name it gives A.JPG.
  struct {
    const char16_t* name;
    bool next;
    const char* expected;
  } cases[] = {
      {u"A.JPG", true, "b.png"},   {u"c.Webp", true, "A.JPG"}, {u"A.JPG", false, "c.Webp"},
      {u"b.png", false, "A.JPG"},  {u"zz.png", true, "A.JPG"}, {u"zz.png", false, "c.Webp"},
      {u"", true, "A.JPG"},        {u"", false, "c.Webp"},     {u"a.jpg", true, "A.JPG"},  // names are exact
  };
  for (const auto& c : cases) {
    const TStringW got = c.next ? view->GetNextFile(c.name) : view->GetPreviousFile(c.name);
    EXPECT_EQ(QString::fromUtf16(got.c_str()), c.expected) << QString::fromUtf16(c.name).toStdString() << c.next;
  }
  // Another folder replaces the list; an unreadable one empties it.
  QDir().mkpath(Temp("other"));
  Save(Temp("other/z.png"), Picture(10, 10));
  view->StartFolderScan(W(Temp("other")));
  ASSERT_TRUE(ScanDone());
  EXPECT_EQ(view->FolderFiles().size(), 1u);
  // The folder does not exist. The scan still finishes and leaves an empty list, and then the step
  // functions return an empty name instead of one from the former folder.
  view->StartFolderScan(W(Temp("nowhere")));
  ASSERT_TRUE(ScanDone());
  EXPECT_TRUE(view->GetNextFile(u"z.png").IsEmpty());
}

TEST_F(EffectTool, OpenScansOnceAndPreviousNextOpenFromTheScannedFolder) {
  QDir().mkpath(Temp("f"));
  const QString a = Save(Temp("f/a.png"), Picture(60, 40, Qt::red, Qt::red));
  Save(Temp("f/b.png"), Picture(60, 40, Qt::green, Qt::green));
  Save(Temp("f/c.png"), Picture(60, 40, Qt::blue, Qt::blue));
  AnswerSaveWith(QString());
  boxes.other = [a](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    if (!fd) return int(QDialog::Rejected);
    fd->selectFile(a);
    return int(QDialog::Accepted);
  };
  // Opening through the command also starts the scan of the chosen file's folder, which opening by
  // path does not have to be relied on for here. The scan must be over before Next is used.
  frame->RunCommand(ID_EFFECT_OPEN);
  ASSERT_TRUE(ScanDone());
  EXPECT_EQ(view->FolderFiles().size(), 3u);
  EXPECT_EQ(QString::fromUtf16(view->m_strScanFolder.c_str()), Temp("f"));
  // The last open folder moves elsewhere; Next still takes the scanned one.
  theToolsApp.m_strOpenDir = W(Temp(""));
  frame->RunCommand(ID_EFFECT_NEXT);
  EXPECT_EQ(Merged(view).pixel(5, 5), qRgb(0, 255, 0));
  // From b.png the first Previous goes back to a.png and the second wraps to c.png, hence blue.
  // Nothing was changed on the way, so no step may ask about saving.
  frame->RunCommand(ID_EFFECT_PREVIOUS);
  frame->RunCommand(ID_EFFECT_PREVIOUS);
  EXPECT_EQ(Merged(view).pixel(5, 5), qRgb(0, 0, 255));
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
}

TEST_F(EffectTool, ACancelledCosmetologyDialogLeavesThePictureUnchanged) {
  ASSERT_TRUE(frame->OpenPictureOrProject(W(Save(Temp("c.png"), Picture(120, 90)))));
  const QImage before = Merged(view);
  boxes.other = [](QDialog*) { return int(QDialog::Rejected); };
  for (int tile : {0, 3, 4}) {  // a processing dialog, lip gloss, a colour one
    frame->GetMethodBar()->OnCosmetTile(tile);
    // Despite its name, IsSave is nonzero while there are changes that have not been saved. Zero
    // after Cancel means that the dialog's preview and its undo step left no trace; otherwise
    // closing would ask about a change the user had given up.
    EXPECT_EQ(view->GetCanvas().GetHistory().IsSave(), 0) << tile;
    EXPECT_FALSE(Enabled(ID_EFFECT_SAVE)) << tile;
    EXPECT_EQ(Merged(view), before) << tile;
  }
}

TEST_F(EffectTool, LightShadowItemAppliesWithUndoAndMarksTheChange) {
  ASSERT_TRUE(frame->OpenPictureOrProject(W(Save(Temp("p.png"), Picture(200, 120)))));
  CQVEffectListView* list = frame->GetMethodBar()->GetLightList();
  // The list is built in the background. Clicking before it is done would find no item to apply,
  // so both the end of building and a first item are waited for.
  ASSERT_TRUE(shelltest::WaitUntil([&] { return !list->IsBuilding() && list->GetItemCount() > 0; }, 20000));
  // The entry is looked up by its name because its place depends on the preset data. The index in
  // Presets is also the item index that OnItemSingleSelected takes.
  int gray = -1;
  for (size_t i = 0; i < list->Presets().size(); ++i)
    if (QString::fromUtf16(list->Presets()[i].strName.c_str()) == "Gray Scale") gray = int(i);
  ASSERT_GE(gray, 0);
  const QImage before = Merged(view);
  // Works the open dialog as a user would: start a preview, wait until no task is running, press
  // OK, then wait until the dialog has ended. OnOK has already decided the outcome by then, so the
  // IDCANCEL returned from the handler does not take the effect back, as the changed picture below
  // shows.
  boxes.other = [](QDialog* d) {
    auto* dlg = dynamic_cast<CKXEffectDialog*>(d);
    if (!dlg) return int(QDialog::Rejected);
    dlg->StartPreviewTask();
    shelltest::WaitUntil([&] { return dlg->GetTaskNo() < 0; }, 20000);
    dlg->OnOK();
    shelltest::WaitUntil([&] { return dlg->IsEnded(); }, 20000);
    return int(qv::IDCANCEL);
  };
  list->OnItemSingleSelected(gray);
  ASSERT_TRUE(shelltest::WaitUntil([&] { return Merged(view) != before; }, 20000));
  const QRgb c = Merged(view).pixel(10, 10);
  // Equal red, green and blue prove that the picture is grey without fixing the exact weights of
  // the conversion.
  EXPECT_EQ(qRed(c), qGreen(c));
  EXPECT_EQ(qGreen(c), qBlue(c));
  EXPECT_TRUE(Enabled(ID_EFFECT_SAVE));
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_UNDO));
  EXPECT_EQ(Merged(view), before);
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_REDO));
  EXPECT_EQ(qRed(Merged(view).pixel(10, 10)), qBlue(Merged(view).pixel(10, 10)));
}

TEST_F(EffectTool, SaveIntoAReadOnlyFolderShowsTheMessageAndKeepsFileAndMark) {
  QDir().mkpath(Temp("ro"));
  const QString pic = Save(Temp("ro/p.png"), Picture(80, 60));
  ASSERT_TRUE(frame->OpenPictureOrProject(W(pic)));
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_FLIP_H));
  QFile f(pic);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray old = f.readAll();
  f.close();
  // Some accounts can write to a folder in spite of its permissions. LockFolder then reports
  // failure, and the test is skipped after the permissions are put back.
  if (!LockFolder(Temp("ro"), true)) {
    LockFolder(Temp("ro"), false);
    GTEST_SKIP() << "no folder can be made read-only here";
  }
  frame->m_bAskSaveMode = 0;
  boxes.answer = qv::IDOK;
  // The result is kept in a variable so that the folder can be unlocked before anything is
  // asserted. A failing ASSERT leaves the test at once, and a folder still locked could not be
  // emptied when the temporary directory is removed.
  const bool saved = frame->OnFileSave();
  LockFolder(Temp("ro"), false);
  EXPECT_FALSE(saved);
  ASSERT_FALSE(boxes.texts.isEmpty());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), old);
  f.close();
  // A failed save must not clear the unsaved mark, or closing afterwards would drop the flip
  // without asking.
  EXPECT_TRUE(view->GetCanvas().GetHistory().IsSave());
  // Written elsewhere, the mark goes; identify reads the flat picture.
  AnswerSaveWith(Temp("out.webp"));
  // With no stored path OnFileSave has to ask for a name, and the handler set above answers with
  // out.webp. The suffix decides the format, which an outside program confirms along with the 80 x
  // 60 size.
  frame->m_strFilePath.Empty();
  ASSERT_TRUE(frame->OnFileSave());
  EXPECT_FALSE(view->GetCanvas().GetHistory().IsSave());
  QProcess id;
  id.start("identify", {"-format", "%m %w %h", Temp("out.webp")});
  id.waitForFinished(20000);
  EXPECT_EQ(QString::fromUtf8(id.readAllStandardOutput()).trimmed(), "WEBP 80 60");
  // A project: a zip archive unzip can list.
  AnswerSaveWith(Temp("proj.qvd"));
  ASSERT_TRUE(frame->OnFileSaveAs());
  QProcess uz;
  uz.start("unzip", {"-l", Temp("proj.qvd")});
  uz.waitForFinished(20000);
  EXPECT_EQ(uz.exitCode(), 0);
  EXPECT_TRUE(QString::fromUtf8(uz.readAllStandardOutput()).contains(".xml"));
}

TEST_F(EffectTool, QuestionBeforeThePictureGoesByOpenMode) {
  QDir().mkpath(Temp("q"));
  const QString a = Save(Temp("q/a.png"), Picture(50, 50, Qt::red, Qt::red));
  Save(Temp("q/b.png"), Picture(50, 50, Qt::green, Qt::green));
  ASSERT_TRUE(frame->OpenPictureOrProject(W(a)));
  view->StartFolderScan(W(Temp("q")));
  ASSERT_TRUE(ScanDone());
  // The picture is plain red, so flipping it changes no pixel but still records a change. The
  // colour therefore tells which file is shown: red for a.png, green for b.png.
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_FLIP_V));
  // Cancel keeps the picture for Next; in modes 10 and 20 nothing is asked.
  boxes.answer = qv::IDCANCEL;
  frame->RunCommand(ID_EFFECT_NEXT);
  EXPECT_EQ(boxes.texts, QStringList{"Save changes before continuing ?"});
  EXPECT_EQ(Merged(view).pixel(2, 2), qRgb(255, 0, 0));
  // Only the modes that hand the picture back without a question, editor and page, are expected to
  // stay silent. The others ask even though they may have been started by another tool or from the
  // command line.
  struct {
    int mode;
    bool asks;
  } modes[] = {{FRAME_OPEN_USER, true}, {FRAME_OPEN_EDITOR, false}, {FRAME_OPEN_PAGE, false},
               {FRAME_OPEN_COMBINE, true}, {FRAME_OPEN_CMDLINE, true}};
  for (const auto& m : modes) {
    boxes.texts.clear();
    frame->m_nOpenMode = m.mode;
    // The answer is still Cancel, so a mode that asks must return false. For the silent modes
    // m.asks makes the expression false whatever is returned, and what counts for them is the
    // number of messages checked next.
    EXPECT_FALSE(frame->QuerySaveChanges() && m.asks) << m.mode;
    EXPECT_EQ(boxes.texts.size(), m.asks ? 1 : 0) << m.mode;
  }
  frame->m_nOpenMode = FRAME_OPEN_USER;
  // Yes, then a cancelled save dialog: the picture stays and Close stops.
  boxes.answer = qv::IDYES;
  // Saving without a stored path needs the save dialog, and that dialog is cancelled. Yes followed
  // by Cancel has to count as not saved, so the close is refused and the application still points
  // to this window.
  frame->m_strFilePath.Empty();
  AnswerSaveWith(QString());
  frame->close();
  shelltest::Pump(30);
  EXPECT_FALSE(frame->IsDestroyed());
  EXPECT_EQ(theToolsApp.m_pEffectFrame, frame);
}

TEST_F(EffectTool, QuarterTurnsTurnTheKeptPicturesWithTheCanvas) {
  ASSERT_TRUE(frame->OpenPictureOrProject(W(Save(Temp("t.png"), Picture(120, 60)))));
  const QImage before = Merged(view);
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_ROTATE_RIGHT));
  const QImage right = Merged(view);
  EXPECT_EQ(right.size(), QSize(60, 120));
  EXPECT_EQ(right.pixel(30, 5), qRgb(200, 40, 40));  // the left half is on top now
  EXPECT_EQ(right.pixel(30, 115), qRgb(40, 60, 200));
  // The base picture must turn together with the canvas. Left at 120 x 60 it would no longer match
  // the 60 x 120 canvas pixel for pixel.
  EXPECT_EQ(QSize(int(view->m_imgBase.GetWidth()), int(view->m_imgBase.GetHeight())), QSize(60, 120));
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_ROTATE_LEFT));
  // Quarter turns move pixels without resampling, so a right turn and a left turn give back
  // exactly the same picture.
  EXPECT_EQ(Merged(view), before);
  // Reset image, once confirmed, reads the file again.
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_FLIP_H));
  boxes.answer = qv::IDYES;
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_RESET_IMAGE));
  EXPECT_EQ(Merged(view), before);
}

TEST_F(EffectTool, ResizeAndAutomaticCropKeepTheBasePictureInStep) {
  // An object on a transparent surround (as a cut-out leaves it): the trim keeps the object.
  QImage img(200, 100, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  // The object covers x 60 to 109 and y 30 to 69, so trimming the transparent surround leaves 50 x
  // 40, and its middle ends up at (25, 20).
  QPainter(&img).fillRect(60, 30, 50, 40, QColor(20, 120, 40));
  ASSERT_TRUE(frame->OpenPictureOrProject(W(Save(Temp("r.png"), img))));
  // History is measured against the count after opening, so the test does not depend on whether
  // opening itself adds a step. A cancelled resize must add none, the crop exactly one.
  const int steps = view->GetCanvas().GetHistory().Count();
  // Cancel leaves no step.
  boxes.other = [](QDialog*) { return int(qv::IDCANCEL); };
  frame->RunCommand(ID_EFFECT_RESIZE);
  EXPECT_EQ(view->GetCanvas().GetHistory().Count(), steps);
  EXPECT_EQ(view->GetCanvas().GetWidth(), 200);
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_AUTO_CROP));
  EXPECT_EQ(view->GetCanvas().GetWidth(), 50);
  EXPECT_EQ(view->GetCanvas().GetHeight(), 40);
  EXPECT_EQ(int(view->m_imgBase.GetWidth()), 50);
  EXPECT_EQ(view->GetCanvas().GetHistory().Count(), steps + 1);
  EXPECT_EQ(Merged(view).pixel(25, 20), qRgb(20, 120, 40));
}

TEST_F(EffectTool, ZoomSliderPositions) {
  // The scale has two straight parts. Up to 1500 a position is 15 times the percentage, so 375
  // gives 25 %. Above that each step is one percent more, percent = position - 1400, so 2200 gives
  // 800 % and the end at 3000 gives 1600 %. Both parts meet at 100 %.
  struct {
    int pos;
    int percent;
  } rows[] = {{150, 10}, {375, 25}, {750, 50}, {1500, 100}, {1550, 150}, {2200, 800}, {3000, 1600}};
  for (const auto& r : rows) {
    // The zoom is a float, so the percentage is rounded before comparing. The way back must hit
    // the position exactly, or the slider would creep each time the zoom was written to it and
    // read again.
    EXPECT_EQ(int(std::lround(CMainFrameEffect::SliderPosToZoom(r.pos) * 100)), r.percent) << r.pos;
    EXPECT_EQ(CMainFrameEffect::ZoomToSliderPos(r.percent / 100.f), r.pos) << r.percent;
  }
  ASSERT_TRUE(frame->OpenPictureOrProject(W(Save(Temp("z.png"), Picture(100, 100)))));
  frame->GetZoomSlider()->SetPos(3000, false);
  // The command reads the slider's position, so the position is set first. At 1600 % the upper
  // limit is reached, and Zoom in goes off while Zoom out stays on.
  frame->RunCommand(ID_EFFECT_ZOOM_SLIDER);
  EXPECT_FLOAT_EQ(view->GetZoom(), 16.f);
  EXPECT_FALSE(Enabled(ID_EFFECT_ZOOM_IN));
  EXPECT_TRUE(Enabled(ID_EFFECT_ZOOM_OUT));
  const float z = view->GetZoom();
  frame->GetZoomSlider()->SetPos(0, false);
  frame->RunCommand(ID_EFFECT_ZOOM_SLIDER);  // position 0 does nothing
  EXPECT_FLOAT_EQ(view->GetZoom(), z);
}

TEST_F(EffectTool, BrushToolSizesFollowThePicture) {
  // Each row holds the picture's size, the tool, the brush size it should start with and the
  // largest value its size box should allow. The size is compared with the frame's own field, not
  // with what the box shows.
  struct {
    int w, h;
    UINT tool;
    int size, top;
  } rows[] = {{100, 100, ID_EFFECT_BRUSH_GRAY, 50, 48},  {100, 100, ID_EFFECT_BRUSH_ORIGINAL, 10, 48},
              {100, 100, ID_EFFECT_BRUSH_REPAIR, 20, 100}, {4000, 3000, ID_EFFECT_BRUSH_BLUR, 187, 1000},
              {4000, 3000, ID_EFFECT_BRUSH_REMOVE, 50, 1000}, {4000, 3000, ID_EFFECT_BRUSH_MOSAIC, 187, 1000}};
  for (const auto& r : rows) {
    // The picture is made in place and opened from memory, without a file. Its content does not
    // matter, since only width and height enter the expected sizes.
    ASSERT_TRUE(frame->OpenImage([&] {
      CKXImage img;
      img.Create(r.w, r.h, 24);
      return img;
    }()));
    ASSERT_TRUE(frame->RunCommand(r.tool));
    EXPECT_EQ(frame->m_nBrushSize, r.size) << r.tool << " " << r.w;
    QSpinBox* box = CQVToolbarSpinEditBoxButton::FindSpinBox(frame->GetToolsToolBar(), ID_EFFECT_BRUSH_SIZE);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->maximum(), r.top) << r.tool;
    const bool mosaic = r.tool == ID_EFFECT_BRUSH_MOSAIC;
    qv::CToolBar* bar = frame->GetToolsToolBar();
    EXPECT_TRUE(bar->IsButtonVisible(bar->CommandToIndex(ID_EFFECT_BRUSH_SIZE)));
    // The second box goes with the mosaic tool alone. The rows before it check that the other
    // brushes show just the brush size.
    EXPECT_EQ(bar->IsButtonVisible(bar->CommandToIndex(ID_EFFECT_MOSAIC_SIZE)), mosaic);
    if (mosaic) {
      EXPECT_EQ(frame->m_nMosaicSize, 30);
    }
  }
  // A selection tool hides both boxes again; a typed 0 becomes 1.
  QSpinBox* box = CQVToolbarSpinEditBoxButton::FindSpinBox(frame->GetToolsToolBar(), ID_EFFECT_BRUSH_SIZE);
  // A spin box raises smaller values to its minimum, so the minimum has to be lowered before 0 can
  // reach the command at all. The command then applies its own lower limit.
  box->setMinimum(0);
  box->setValue(0);
  frame->RunCommand(ID_EFFECT_BRUSH_SIZE);
  EXPECT_EQ(frame->m_nBrushSize, 1);
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_SEL_RECT));
  qv::CToolBar* bar = frame->GetToolsToolBar();
  EXPECT_FALSE(bar->IsButtonVisible(bar->CommandToIndex(ID_EFFECT_BRUSH_SIZE)));
  EXPECT_EQ(view->m_nToolType, 5);
}

TEST(ResourceAge, IsFileOlderThanByHoursAndByDate) {
  QTemporaryDir dir;
  const QString file = dir.path() + "/list.xml";
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<FolderList/>");
  f.close();
  // One file written five hours ago, one on 2024-05-06 at 12:00 UTC.
  const QString dated = dir.path() + "/dated.xml";
  ASSERT_TRUE(QFile::copy(file, dated));
  const time_t now = time(nullptr);
  // The extra minute puts the age safely past five full hours, even if the clock moves a little
  // during the test. Age is compared in whole hours: 5 h 1 min is older than 4 but not older than
  // 5.
  struct utimbuf fiveHours{now - 5 * 3600 - 60, now - 5 * 3600 - 60};
  ASSERT_EQ(utime(file.toUtf8().constData(), &fiveHours), 0);
  // Noon UTC keeps the local date at 6 May in nearly every time zone, so the rows that compare by
  // date do not depend on where the test runs.
  struct utimbuf may6{1714996800, 1714996800};  // 2024-05-06 12:00 UTC
  ASSERT_EQ(utime(dated.toUtf8().constData(), &may6), 0);
  // The second argument is read in three ways. With -1 an existing file is not older, whatever its
  // age. Small numbers are hours, and large ones are a date written as year, month and day: a file
  // of 2024-05-06 is not older than 20240506 but is older than 20240507. A missing file counts as
  // older in each case, so that a caller would fetch it.
  struct {
    QString path;
    int hours;
    bool older;
  } rows[] = {
      {dir.path() + "/missing.xml", -1, true}, {dir.path() + "/missing.xml", 24, true},
      {file, -1, false}, {file, 0, true}, {file, 4, true}, {file, 5, false}, {file, 10000000, false},
      {dated, 20240506, false}, {dated, 20240507, true}, {dated, 10000001, false},
  };
  for (const auto& r : rows)
    EXPECT_EQ(IsFileOlderThan(W(r.path), r.hours), r.older) << QFileInfo(r.path).fileName().toStdString() << " " << r.hours;
}

// ---- photo frames ----

TEST(FrameInfo, WritesTheDescriptionByteForByteAndReadsTheLastFileElement) {
  QTemporaryDir dir;
  ST_FrameInfo info;
  info.name = u"Wood_9.png";
  info.type = 6;
  info.author = u"Anna";
  const QString path = dir.path() + "/Wood_9.xml";
  ASSERT_TRUE(info.Save(W(path)));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  const QString expected = QStringLiteral(
      "\xfeff<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<Frame>\r\n\t<file name=\"Wood_9.png\" type=\"6\" "
      "author=\"Anna\"/>\r\n</Frame>\r\n");
  // Compares raw bytes, so the byte order mark, the line ends and the tab are all part of the
  // format. Every UTF-16 unit takes two bytes, hence size() * 2.
  EXPECT_EQ(bytes, QByteArray(reinterpret_cast<const char*>(expected.utf16()), expected.size() * 2));
  QProcess lint;
  lint.start("xmllint", {"--noout", path});
  lint.waitForFinished(20000);
  EXPECT_EQ(lint.exitCode(), 0);

  // Each row is read into a description preset to old.png, 9 and "kept". The last file element
  // gives the name, but attributes it lacks keep the earlier values, so b.png ends up with type 2
  // and author X. An empty Frame clears the name and sets type 1, yet leaves the author. A
  // different root element loads successfully and changes nothing; text that is not XML fails and
  // changes nothing.
  struct {
    const char* xml;
    bool ok;
    const char* name;
    int type;
    const char* author;
  } rows[] = {
      {"<Frame><file name=\"a.png\" type=\"2\" author=\"X\"/><file name=\"b.png\"/></Frame>", true, "b.png", 2, "X"},
      {"<Frame/>", true, "", 1, "kept"},
      {"<Other><file name=\"c.png\" type=\"4\"/></Other>", true, "old.png", 9, "kept"},
      {"not xml <", false, "old.png", 9, "kept"},
  };
  for (const auto& r : rows) {
    const QString p = dir.path() + "/t.xml";
    QFile t(p);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly | QIODevice::Truncate));
    t.write(r.xml);
    t.close();
    ST_FrameInfo i;
    i.name = u"old.png";
    i.type = 9;
    i.author = u"kept";
    EXPECT_EQ(i.Load(W(p)), r.ok) << r.xml;
    EXPECT_EQ(QString::fromUtf16(i.name.c_str()), r.name) << r.xml;
    EXPECT_EQ(i.type, r.type) << r.xml;
    EXPECT_EQ(QString::fromUtf16(i.author.c_str()), r.author) << r.xml;
  }
  EXPECT_FALSE(ST_FrameInfo().Load(W(dir.path() + "/missing.xml")));
  // The starting layout: Surround before Four corners before Zoom.
  EXPECT_EQ(ST_FrameInfo::StartKind(6), 2);
  // The argument is a set of bits: 1 for Zoom, 2 for Four corners, 4 for Surround. The result is a
  // layout number, 0 to 2. So 3, which has Zoom and Four corners, starts with Four corners, and no
  // bit at all falls back to Zoom.
  EXPECT_EQ(ST_FrameInfo::StartKind(3), 1);
  EXPECT_EQ(ST_FrameInfo::StartKind(1), 0);
  EXPECT_EQ(ST_FrameInfo::StartKind(0), 0);
}

TEST_F(EffectTool, FrameDialogStartsFromTheBitsAndScalesAWideFrameDown) {
  ASSERT_TRUE(frame->OpenPictureOrProject(W(Save(Temp("p.png"), Picture(400, 300)))));
  const QString wide = FramePicture(Temp("wide.png"), 1000, 50, Qt::black);
  // Each row sets the allowed layouts as bits and lists which controls must be usable. The scale
  // slider goes with Four corners and Surround; a frame that only allows Zoom is stretched to the
  // picture and has nothing to scale.
  struct {
    int bits;
    bool zoom, corners, surround, scale;
    const char* checked;
  } rows[] = {{6, false, true, true, true, "Surround"}, {1, true, false, false, false, "Zoom"},
              {2, false, true, false, true, "Four corners"}};
  for (const auto& r : rows) {
    CDlgFrameMain d(frame);
    d.m_strFramePath = W(wide);
    d.m_nFrameType = r.bits;
    d.m_nFrameKind = ST_FrameInfo::StartKind(r.bits);
    // The checks run inside the handler because the controls are there to be looked at while the
    // dialog is open. It then returns Cancel, so the picture is the same for the next row.
    boxes.other = [&](QDialog*) {
      auto radio = [&](UINT id) { return static_cast<QRadioButton*>(d.GetDlgItem(id)); };
      EXPECT_EQ(radio(IDC_FRAME_ZOOM)->isEnabled(), r.zoom) << r.bits;
      EXPECT_EQ(radio(IDC_FRAME_CORNERS)->isEnabled(), r.corners) << r.bits;
      EXPECT_EQ(radio(IDC_FRAME_SURROUND)->isEnabled(), r.surround) << r.bits;
      EXPECT_EQ(d.GetDlgItem(IDC_FRAME_SLIDER)->isEnabled(), r.scale) << r.bits;
      for (QRadioButton* b : d.findChildren<QRadioButton*>())
        if (b->isChecked()) {
          EXPECT_EQ(b->text(), r.checked) << r.bits;
        }
      // 400 / 1000: the first preview starts at 40 %.
      EXPECT_EQ(d.m_nZoom, 40);
      EXPECT_EQ(static_cast<QLineEdit*>(d.GetDlgItem(IDC_FRAME_EDIT))->text(), "40");
      return int(qv::IDCANCEL);
    };
    d.DoModal();
  }
  // A picture wider than the frame keeps 100 %.
  ASSERT_TRUE(frame->OpenPictureOrProject(W(Save(Temp("big.png"), Picture(1200, 300)))));
  // The picture is 1200 wide and the frame 1000, so the frame fits without being reduced. The
  // starting scale is capped at 100 % and does not go up to 120.
  CDlgFrameMain d(frame);
  d.m_strFramePath = W(wide);
  d.m_nFrameType = 4;
  boxes.other = [&](QDialog*) {
    EXPECT_EQ(d.m_nZoom, 100);
    return int(qv::IDCANCEL);
  };
  d.DoModal();
}

TEST_F(EffectTool, FrameOkKeepsTheRunningPreviewCancelRestoresAndDropsTheStep) {
  ASSERT_TRUE(frame->OpenPictureOrProject(W(Save(Temp("p.png"), Picture(600, 400)))));
  const QString border = FramePicture(Temp("f.png"), 300, 30, QColor(0, 200, 0));
  ST_FrameInfo info;
  info.name = u"f.png";
  info.type = 4;
  ASSERT_TRUE(info.Save(W(Temp("f.xml"))));
  const QImage before = Merged(view);
  const int steps = view->GetCanvas().GetHistory().Count();

  // Cancel after a change of layout and scale: the picture and history as before.
  CDlgFrameMain* open = nullptr;
  // Waits for one finished preview, changes layout and scale, and waits for the second before
  // cancelling. By then the layer has been overwritten twice, so Cancel must go back to the
  // picture from before the dialog and not to the previous preview.
  boxes.other = [&](QDialog* dlg) {
    open = dynamic_cast<CDlgFrameMain*>(dlg);
    EXPECT_NE(open, nullptr);
    EXPECT_TRUE(shelltest::WaitUntil([&] { return open->GetAppliedRuns() >= 1; }, 20000));
    EXPECT_NE(Merged(view), before);
    static_cast<QRadioButton*>(open->GetDlgItem(IDC_FRAME_SURROUND))->click();
    static_cast<QSlider*>(open->GetDlgItem(IDC_FRAME_SLIDER))->setValue(50);
    open->OnSliderReleased();
    EXPECT_TRUE(shelltest::WaitUntil([&] { return open->GetAppliedRuns() >= 2; }, 20000));
    open->OnCancel();
    return int(qv::IDCANCEL);
  };
  // Plays the part of the dialog's caller. The undo step is recorded before DoModal because
  // previews write into the layer itself, and afterwards the original would be gone. When the
  // dialog is cancelled the caller has to remove that step again, or Undo would have an entry that
  // changes nothing.
  auto run = [&](int expectOk) {
    CDlgFrameMain d(frame);
    d.m_strFramePath = W(border);
    d.m_nFrameType = 4;
    d.m_nFrameKind = 2;
    CQVCanvas& c = view->GetCanvas();
    c.AddChangeLayerData(c.GetCanvasLayer(), 3);
    const bool ok = d.DoModal() == qv::IDOK;
    if (!ok) c.GetHistory().RemoveLast();
    EXPECT_EQ(ok, expectOk != 0);
  };
  run(0);
  EXPECT_EQ(Merged(view), before);
  EXPECT_EQ(view->GetCanvas().GetHistory().Count(), steps);

  // OK pressed while a preview still runs: the dialog waits and that result stays.
  boxes.other = [&](QDialog* dlg) {
    auto* d = dynamic_cast<CDlgFrameMain*>(dlg);
    // Starts a preview and presses OK before its result can have been taken over. The dialog may
    // not close with the unframed picture; the checks below find the border in place and one new
    // step.
    d->RestartPreview();
    d->OnOK();
    return int(qv::IDOK);
  };
  run(1);
  const QImage framed = Merged(view);
  EXPECT_EQ(framed.pixel(5, 5), qRgb(0, 200, 0));
  // The frame's middle is clear, so the centre of the picture must come through untouched while
  // the corner shows the border.
  EXPECT_EQ(framed.pixel(300, 200), before.pixel(300, 200));
  EXPECT_EQ(view->GetCanvas().GetHistory().Count(), steps + 1);
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_UNDO));
  EXPECT_EQ(Merged(view), before);

  // OK on a preview already shown: the layer keeps it as its backup too.
  boxes.other = [&](QDialog* dlg) {
    auto* d = dynamic_cast<CDlgFrameMain*>(dlg);
    EXPECT_TRUE(shelltest::WaitUntil([&] { return d->GetAppliedRuns() >= 1; }, 20000));
    d->OnOK();
    return int(qv::IDOK);
  };
  run(1);
  CLayerInfo* canvas = view->GetCanvas().GetCanvasLayer();
  // A layer keeps a backup besides the picture it shows. After OK both must be the framed picture;
  // with an old backup, later work that starts from it would lose the frame.
  EXPECT_EQ(canvas->BackupPicture().ToQImage(), canvas->Image().ToQImage());
  EXPECT_EQ(Merged(view).pixel(5, 5), qRgb(0, 200, 0));
}

TEST_F(EffectTool, FrameListOpensTheDialogKeepsThePictureBeforeAndClearFrameBringsItBack) {
  ASSERT_TRUE(frame->OpenPictureOrProject(W(Save(Temp("p.png"), Picture(640, 480)))));
  const QImage before = Merged(view);
  CQVFrameListView* list = frame->GetMethodBar()->GetFrameList();
  ASSERT_TRUE(shelltest::WaitUntil([&] { return list->GetItemCount() >= 30; }, 10000));
  int book = -1;
  // The frame is found by its file name, since its position depends on what the folder holds.
  for (int i = 0; i < list->GetItemCount(); ++i)
    if (QString::fromUtf16(list->GetResItemFileName(i).c_str()).endsWith("/Book_1.png")) book = i;
  ASSERT_GE(book, 0);
  boxes.other = [&](QDialog* dlg) {
    auto* d = dynamic_cast<CDlgFrameMain*>(dlg);
    EXPECT_NE(d, nullptr);
    EXPECT_EQ(d->m_nFrameKind, 2);  // Book_1 is a surrounding border
    d->OnOK();
    return int(qv::IDOK);
  };
  // Runs the whole path of a click in the list: the dialog opens with the frame's own layout, OK
  // applies it, and the view keeps the picture from before the frame for Clear frame to use.
  list->ShowResContent(book, true);
  EXPECT_EQ(frame->m_bFrameApplied, 1);
  EXPECT_NE(Merged(view), before);
  EXPECT_TRUE(view->m_bHasBeforeFrame);
  ASSERT_TRUE(Enabled(ID_EFFECT_CLEAR_FRAME));
  ASSERT_TRUE(frame->RunCommand(ID_EFFECT_CLEAR_FRAME));
  EXPECT_EQ(Merged(view), before);
  EXPECT_EQ(frame->m_bFrameApplied, 0);
  // Without a picture nothing opens.
  view->ClearAllLayers();
  int dialogs = 0;
  // The comma expression counts the dialog and then returns Cancel. The count must stay 0, which
  // shows that the list checks for a picture before it makes a dialog.
  boxes.other = [&](QDialog*) { return ++dialogs, int(qv::IDCANCEL); };
  list->ShowResContent(book, true);
  EXPECT_EQ(dialogs, 0);
}

TEST_F(EffectTool, AddedFramesAreNumberedDescribedAndTheAuthorIsRemembered) {
  QDir().mkpath(Temp("mine"));
  const QString a = FramePicture(Temp("mine/one.png"), 200, 20, Qt::red);
  const QString b = FramePicture(Temp("mine/two.png"), 200, 20, Qt::green);
  const QString c = FramePicture(Temp("mine/three.webp"), 200, 20, Qt::blue);
  ST_FrameInfo described;
  described.name = u"two.png";
  described.type = 4;
  ASSERT_TRUE(described.Save(W(Temp("mine/two.xml"))));
  // Items keep the order of the paths, so index 1 is two.png with its description and index 2 is
  // three.webp. The suggested name is the file name without its suffix.
  std::vector<ST_AddFrameItem> items = MakeAddFrameItems({a, b, c});
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].hasDescription, 1);
  EXPECT_EQ(QString::fromUtf16(items[2].name.c_str()), "three");
  // The author is remembered in the settings. It is deleted here so that no earlier value is
  // proposed, and again at the end so that later tests start without one.
  theCfg.Delete(u"Frame", u"Author");
  {
    CDlgAddFrame d(&items);
    boxes.other = [&](QDialog*) {
      auto chk = [&](UINT id) { return static_cast<QCheckBox*>(d.GetDlgItem(id)); };
      // The described picture comes with its layout; unticked, it returns on the next visit.
      d.OnNext();
      EXPECT_TRUE(chk(IDC_ADD_SURROUND)->isChecked());
      chk(IDC_ADD_SURROUND)->setChecked(false);
      d.OnNext();
      d.OnPrevious();
      EXPECT_TRUE(chk(IDC_ADD_SURROUND)->isChecked());
      d.OnNext();
      chk(IDC_ADD_CORNERS)->setChecked(true);
      d.OnAuthorChanged("Mila");
      d.OnNamePicked(5);  // "Wood"
      return int(qv::IDOK);
    };
    EXPECT_EQ(d.DoModal(), qv::IDOK);
  }
  EXPECT_EQ(items[0].zoom + items[0].fourCorners + items[0].surround, 0);
  // A later dialog proposes the author for a picture without one.
  {
    std::vector<ST_AddFrameItem> more = MakeAddFrameItems({a});
    CDlgAddFrame d(&more);
    boxes.other = [&](QDialog*) {
      EXPECT_EQ(static_cast<QLineEdit*>(d.GetDlgItem(IDC_ADD_AUTHOR))->text(), "Mila");
      return int(qv::IDCANCEL);
    };
    d.DoModal();
  }
  // A fixed time makes the file names predictable, since the date and time are part of them.
  const QDateTime when(QDate(2024, 5, 6), QTime(14, 3, 59));
  QStringList failed;
  items.push_back(items[2]);
  items.back().path = W(Temp("mine/gone.png"));  // no longer there: reported, nothing saved for it
  // Four items go in and two come out. The first has no layout and is passed over without being
  // reported; the copied item points to a file that is not there and goes into failed. A missing
  // file does not stop the others from being saved.
  EXPECT_EQ(SaveUserFrames(items, W(Temp("frames")), &failed, when), 2);
  EXPECT_EQ(failed, QStringList{Temp("mine/gone.png")});
  QStringList files = QDir(Temp("frames")).entryList(QDir::Files, QDir::Name);
  // The number after the name is not the layout: two.png has type 4 but gets 1. Each picture keeps
  // its own suffix and has a description of the same base name. Sorting by name puts the capital W
  // before the small t.
  EXPECT_EQ(files, (QStringList{"Wood_2__2024-05-06_14_03_59.webp", "Wood_2__2024-05-06_14_03_59.xml",
                                "two_1__2024-05-06_14_03_59.png", "two_1__2024-05-06_14_03_59.xml"}));
  ST_FrameInfo saved;
  ASSERT_TRUE(saved.Load(W(Temp("frames/Wood_2__2024-05-06_14_03_59.xml"))));
  EXPECT_EQ(QString::fromUtf16(saved.name.c_str()), "Wood_2__2024-05-06_14_03_59.webp");
  EXPECT_EQ(saved.type, 2);
  EXPECT_EQ(QString::fromUtf16(saved.author.c_str()), "Mila");
  theCfg.Delete(u"Frame", u"Author");
}

// The editor and the effect tool hand one picture back and forth.
class HandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::PrivateHome();
    shelltest::App();
    RegisterToolFrame(ToolKind::Editor, [] { return static_cast<IToolFrame*>(new CMainFrame); });
    RegisterToolFrame(ToolKind::Effect, [] { return static_cast<IToolFrame*>(new CMainFrameEffect); });
  }
  // Takes down whatever a test left open, also after a failed assertion. The editor's documents
  // are destroyed first, and the effect tool's history is marked saved, so that no question comes
  // up. The pointers and factories are then cleared, since they belong to the application object
  // and would otherwise reach the next test.
  void TearDown() override {
    for (IToolFrame* t : {static_cast<IToolFrame*>(theToolsApp.m_pEffectFrame),
                          static_cast<IToolFrame*>(theToolsApp.m_pEditorFrame)})
      if (t && t->GetFrame()) {
        for (auto* child : t->GetFrame()->findChildren<qv::CMDIChildWnd*>()) child->DestroyWindow();
        if (auto* e = dynamic_cast<CMainFrameEffect*>(t)) e->GetView()->GetCanvas().GetHistory().Save();
        t->GetFrame()->DestroyWindow();
      }
    theToolsApp.m_pEffectFrame = nullptr;
    theToolsApp.m_pEditorFrame = nullptr;
    theToolsApp.m_pMainWnd = nullptr;
    RegisterToolFrame(ToolKind::Editor, nullptr);
    RegisterToolFrame(ToolKind::Effect, nullptr);
    shelltest::Pump(30);
  }
  // A picture opened in the editor and handed to the effect tool's cut-out;
  // false when a step fails.
  bool EditorCutout() {
    const QString pic = Save(dir.path() + "/p.png", Picture(120, 80));
    theToolsApp.OpenEditor();
    editor = dynamic_cast<CMainFrame*>(theToolsApp.m_pEditorFrame);
    if (!editor || !editor->OpenFileInEditor(W(pic))) return false;
    shelltest::Pump(30);
    ev = GetActiveEditView();
    // The command works on the active document, so the view is fetched and checked first.
    // Afterwards the effect window must exist; the test methods use editor, ev and effect without
    // further null checks.
    if (!ev || !editor->RunCommand(33300)) return false;
    effect = dynamic_cast<CMainFrameEffect*>(theToolsApp.m_pEffectFrame);
    return effect != nullptr;
  }
  QTemporaryDir dir;
  shelltest::Boxes boxes;
  CMainFrame* editor = nullptr;
  CPicEditView* ev = nullptr;
  CMainFrameEffect* effect = nullptr;
};

TEST_F(HandOver, EditorCutoutGoesToTheEffectToolAndComesBackIntoTheLayer) {
  ASSERT_TRUE(EditorCutout());
  EXPECT_EQ(effect->GetOpenMode(), FRAME_OPEN_EDITOR);
  EXPECT_FALSE(effect->GetCaptionBar()->isVisible());
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(Merged(effect->GetView()).pixel(5, 5), qRgb(200, 40, 40));
  ASSERT_NE(effect->GetMethodBar()->GetMethodDialog(0), nullptr);
  EXPECT_TRUE(effect->GetMethodBar()->GetMethodDialog(0)->isVisible());
  // The cut-out dialog came up by itself with the hand-over. It is closed here because this test
  // is about the way back, using a flip as the change.
  effect->GetMethodBar()->CloseMethodDialogs();
  // "Editor" and the other hand-overs are off for a handed-over picture.
  qv::CCmdUpdater u(effect);
  EXPECT_FALSE(u.Query(ID_EFFECT_TO_EDITOR).IsEnabled());
  ASSERT_TRUE(effect->RunCommand(ID_EFFECT_FLIP_H));
  // Closing is what returns the picture: the effect window goes away, the editor shows again, and
  // its layer holds the flipped picture.
  effect->close();
  shelltest::Pump(30);
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();  // mode 10 does not ask
  EXPECT_EQ(theToolsApp.m_pEffectFrame, nullptr);
  EXPECT_TRUE(editor->isVisible());
  CKXImage merged;
  ASSERT_TRUE(ev->GetCanvas().MergeAllLayerToImage(merged));
  const QImage back = merged.ToQImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(back.pixel(5, 5), qRgb(40, 60, 200));  // flipped: blue on the left now
  EXPECT_EQ(back.pixel(115, 5), qRgb(200, 40, 40));
}

TEST_F(HandOver, ACutoutCancelledLeavesBothToolsUnchanged) {
  ASSERT_TRUE(EditorCutout());
  // Makes sure that handing the picture over did not itself mark the document, so that a mark
  // found at the end must come from the way back.
  ASSERT_FALSE(ev->IsModified());
  ASSERT_NE(effect->GetMethodBar()->GetMethodDialog(0), nullptr);
  effect->GetMethodBar()->CloseMethodDialogs();  // the dialog's Cancel
  EXPECT_EQ(effect->GetView()->GetCanvas().GetHistory().IsSave(), 0) << "Cancel left the picture marked changed";
  effect->close();
  shelltest::Pump(30);
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
  EXPECT_TRUE(editor->isVisible());
  // Nothing was changed, so closing must not write into the layer. Otherwise the document would
  // count as modified and its title would carry the asterisk.
  EXPECT_FALSE(ev->IsModified());
  EXPECT_FALSE(ev->GetChildFrame()->windowTitle().endsWith(" *"));
}

TEST_F(HandOver, AGoneHandBackTargetAsksAndStaysOnCancel) {
  for (int mode : {FRAME_OPEN_EDITOR, FRAME_OPEN_PAGE, FRAME_OPEN_COMBINE}) {
    theToolsApp.OpenEffectTool();
    auto* effect = dynamic_cast<CMainFrameEffect*>(theToolsApp.m_pEffectFrame);
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->OpenPictureOrProject(W(Save(dir.path() + "/g.png", Picture(40, 30)))));
    ASSERT_TRUE(effect->RunCommand(ID_EFFECT_FLIP_H));
    // The mode says that the picture came from another tool, but no such tool is open. With nobody
    // to take the picture back, closing would lose the flip, so even the editor and page modes
    // have to ask here.
    effect->SetOpenMode(mode);
    boxes.texts.clear();
    boxes.answer = qv::IDCANCEL;
    effect->close();
    shelltest::Pump(20);
    EXPECT_EQ(boxes.texts, QStringList{"Save changes before continuing ?"}) << mode;
    EXPECT_EQ(theToolsApp.m_pEffectFrame, effect) << mode;
    boxes.answer = qv::IDNO;
    effect->close();
    shelltest::Pump(20);
    EXPECT_EQ(theToolsApp.m_pEffectFrame, nullptr) << mode;
  }
}

TEST_F(HandOver, LayerListFollowsTheEditorsActiveViewWithItsEnableRules) {
  theToolsApp.OpenEditor();
  auto* editor = dynamic_cast<CMainFrame*>(theToolsApp.m_pEditorFrame);
  ASSERT_NE(editor, nullptr);
  CQVLayerListView list;
  ASSERT_TRUE(list.Create(nullptr));
  list.resize(200, 400);
  EXPECT_EQ(list.GetItemCount(), 0);  // no document
  ASSERT_TRUE(editor->OpenFileInEditor(W(Save(dir.path() + "/l.png", Picture(80, 60)))));
  CPicEditView* v = GetActiveEditView();
  ASSERT_NE(v, nullptr);
  CKXImage small;
  small.Create(20, 20, 24);
  ASSERT_NE(v->GetCanvas().AddLayerImage(small, u"one"), nullptr);
  ASSERT_NE(v->GetCanvas().AddLayerImage(small, u"two"), nullptr);
  list.RefreshLayers();
  // The opened picture is the bottom layer at index 0, and the two added layers follow at 1 and 2.
  // Index 3 is therefore the first one out of range.
  ASSERT_EQ(list.GetItemCount(), 3);
  QV_PIC_LIST_ITEM item;
  ASSERT_TRUE(list.GetItem(1, &item));
  EXPECT_EQ(QString::fromUtf16(item.strText.c_str()), "one");
  ASSERT_NE(item.pShown, nullptr);
  EXPECT_FALSE(list.GetItem(3, &item));
  // Before any click: Delete, Options, Rename and Add shadow off; Front, Back, Locked on.
  struct {
    UINT id;
    bool none, middle, bottom;
  } rules[] = {{ID_LAYER_DELETE, false, true, false},  {ID_LAYER_OPTIONS, false, true, false},
               {ID_LAYER_RENAME, false, true, false},  {ID_LAYER_ADD_SHADOW, false, true, false},
               {ID_LAYER_FRONT, true, true, false},    {ID_LAYER_BACK, true, false, false},
               {ID_LAYER_LOCKED, true, true, false}};
  // No selection is forced by hand, because opening and adding layers may already have made one
  // current.
  list.m_nCurIndex = -1;
  for (const auto& r : rules) EXPECT_EQ(list.IsCommandEnabled(r.id), r.none) << r.id;
  list.OnItemClicked(1, 0);
  // A click in the list must also change the canvas's current layer, because the layer commands
  // act on that one.
  EXPECT_TRUE(v->GetCanvas().IsCurrentLayer(1));
  EXPECT_EQ(list.GetItemState(1), DWORD(QVLS_SELECTED));
  for (const auto& r : rules) EXPECT_EQ(list.IsCommandEnabled(r.id), r.middle) << r.id;
  list.OnItemClicked(0, 0);
  for (const auto& r : rules) EXPECT_EQ(list.IsCommandEnabled(r.id), r.bottom) << r.id;
  // Visible toggles the layer; Delete removes the current layer without asking.
  list.OnItemClicked(2, 0);
  EXPECT_EQ(list.GetCommandCheck(ID_LAYER_VISIBLE), 1);
  list.RunLayerCommand(ID_LAYER_VISIBLE);
  EXPECT_EQ(list.GetCommandCheck(ID_LAYER_VISIBLE), 0);
  boxes.texts.clear();
  list.RunLayerCommand(ID_LAYER_DELETE);
  EXPECT_EQ(list.GetItemCount(), 2);
  EXPECT_TRUE(boxes.texts.isEmpty());
  list.RunLayerCommand(ID_LAYER_DUPLICATE);
  EXPECT_EQ(list.GetItemCount(), 3);
}

TEST_F(HandOver, ClosingHandsThePictureBackToThePageAndCombineTools) {
  fake::RegisterFakeTools(false, false);
  // Registered again after the fakes, so that the effect window is the real one while the page and
  // combine tools just log what they are given.
  RegisterToolFrame(ToolKind::Effect, [] { return static_cast<IToolFrame*>(new CMainFrameEffect); });
  struct {
    int mode;
    void (CQuorvaneToolsApp::*open)();
    const char* tool;
  } rows[] = {{FRAME_OPEN_PAGE, &CQuorvaneToolsApp::OpenPageTool, "Page"},
              {FRAME_OPEN_COMBINE, &CQuorvaneToolsApp::OpenCombineTool, "Combine"}};
  for (const auto& r : rows) {
    (theToolsApp.*r.open)();
    // The receiving tool is opened before the effect tool, so that it exists as a target when the
    // effect window closes. The mode is set by hand instead of going through that tool's own
    // command.
    theToolsApp.OpenEffectTool();
    auto* effect = dynamic_cast<CMainFrameEffect*>(theToolsApp.m_pEffectFrame);
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->OpenPictureOrProject(W(Save(dir.path() + "/h.png", Picture(40, 30)))));
    ASSERT_TRUE(effect->RunCommand(ID_EFFECT_FLIP_H));
    effect->SetOpenMode(r.mode);
    // Cleared just before closing, so the log holds only what the close causes. The size in the
    // entry, 40x30, shows that the picture itself was passed on.
    fake::ClearLog();
    boxes.texts.clear();
    effect->close();
    shelltest::Pump(20);
    EXPECT_EQ(theToolsApp.m_pEffectFrame, nullptr) << r.tool;
    EXPECT_TRUE(fake::Log().contains(QString(r.tool) + " SetCurrentPagePicture 40x30")) << fake::Log().join('|').toStdString();
    // The page tool takes its picture without a question; the combine tool's is asked for.
    EXPECT_EQ(boxes.texts.size(), r.mode == FRAME_OPEN_PAGE ? 0 : 1) << r.tool;
  }
  // The fixture's TearDown knows the editor and the effect tool only, so the page and combine
  // windows have to be destroyed and their pointers cleared here.
  for (IToolFrame* t : {static_cast<IToolFrame*>(theToolsApp.m_pPageFrame), static_cast<IToolFrame*>(theToolsApp.m_pCombineFrame)})
    if (t) t->GetFrame()->DestroyWindow();
  theToolsApp.m_pPageFrame = nullptr;
  theToolsApp.m_pCombineFrame = nullptr;
  fake::UnregisterFakeTools();
}

TEST_F(HandOver, EffectToolHandsToTheEditorWhichHandsBackOnClose) {
  const QString pic = Save(dir.path() + "/p.png", Picture(100, 60));
  theToolsApp.OpenEffectTool();
  auto* effect = dynamic_cast<CMainFrameEffect*>(theToolsApp.m_pEffectFrame);
  ASSERT_NE(effect, nullptr);
  ASSERT_TRUE(effect->OpenPictureOrProject(W(pic)));
  ASSERT_TRUE(effect->RunCommand(ID_EFFECT_TO_EDITOR));
  auto* editor = dynamic_cast<CMainFrame*>(theToolsApp.m_pEditorFrame);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetOpenMode(), EDITOR_OPEN_FROM_EFFECT);
  EXPECT_FALSE(effect->isVisible());
  CPicEditView* ev = GetActiveEditView();
  ASSERT_NE(ev, nullptr);
  ASSERT_TRUE(editor->RunCommand(ID_EDITOR_FLIP_HORIZONTAL));
  // Closing the editor sends the picture back and shows the effect window again. The pixel near
  // the left edge was red before the flip in the editor, so blue proves that the edited picture
  // arrived and not the one that was sent.
  editor->close();
  shelltest::Pump(30);
  EXPECT_TRUE(effect->isVisible());
  EXPECT_EQ(Merged(effect->GetView()).pixel(2, 2), qRgb(40, 60, 200));
}

}  // namespace
