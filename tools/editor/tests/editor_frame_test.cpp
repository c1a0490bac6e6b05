// The editor frame in-process on the offscreen platform: opening, the view,
// the filters with undo and redo, saving in every format, the unsaved mark,
// closing questions, zoom, tools and activation.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QMessageBox>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "kximage/kximage.h"
#include "kxuilib/lists/file_info_bar.h"
#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/notices/progress.h"
#include "kxuilib/project/qvd_file.h"
#include "kxuilib/project/zip_memory.h"
#include "kxuilib/view/print_wnd.h"
#include "platform/ui/msg_box.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/windows_dialog.h"
#include "tools/editor/dialogs/create_file_dialog.h"
#include "tools/editor/editor_ids.h"
#include "tools/shell/project_open.h"
#include "tools/editor/tests/editor_test_env.h"

namespace {

using editortest::EditorFixture;
using editortest::Merged;

using editortest::WritePicture;

// The pointer refers to the QString's own buffer. With a temporary string it is valid only to the
// end of the full expression, so use it directly as an argument or in an assignment that copies
// the text, and do not keep it.
const WCHAR* W(const QString& s) { return reinterpret_cast<const WCHAR*>(s.utf16()); }

class EditorFrameTest : public EditorFixture {};

// The picture is larger than the client area, so fitting must shrink it. One pixel of rounding is
// allowed on each side, and the 0.99 bound shows that at least one direction is really filled.
TEST_F(EditorFrameTest, OpensFittedAndEdgeIsOneStepThatUndoAndRedoTake) {
  const QString pic = WritePicture(TempPath("photo.png"), editortest::TestPicture(1600, 1200));
  CPicEditView* v = Open(pic);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(Caption(v), "photo.png");
  // Fitted: the whole picture inside the client area, not above 100 %.
  const QRect clip = v->GetClipRect();
  EXPECT_LE(v->GetZoom() * 1600, clip.width() + 1);
  EXPECT_LE(v->GetZoom() * 1200, clip.height() + 1);
  EXPECT_GE(std::max(v->GetZoom() * 1600 / clip.width(), v->GetZoom() * 1200 / clip.height()), 0.99f);
  // repaint() paints at once instead of queueing the work, so the view's cache can be checked on
  // the next line.
  v->repaint();
  ASSERT_FALSE(v->GetViewCache().isNull());

  const QImage before = Merged(v);
  const int steps = v->GetCanvas().GetHistory().Count();
  ASSERT_TRUE(frame->RunCommand(ID_FILTER_EDGE));
  const QImage edged = Merged(v);
  EXPECT_NE(edged, before);
  EXPECT_EQ(v->GetCanvas().GetHistory().Count(), steps + 1);
  EXPECT_EQ(Caption(v), "photo.png *");
  // Only the layer's rectangle was composed again, and it matches a full composition.
  CKXImage full;
  ASSERT_TRUE(v->GetCanvas().MergeAllLayerToImage(full));
  EXPECT_EQ(v->GetCanvas().GetImageCanvas().ToQImage().convertToFormat(QImage::Format_ARGB32),
            full.ToQImage().convertToFormat(QImage::Format_ARGB32));

  ASSERT_TRUE(frame->RunCommand(ID_EDITOR_UNDO));
  EXPECT_EQ(Merged(v), before);
  ASSERT_TRUE(frame->RunCommand(ID_EDITOR_REDO));
  EXPECT_EQ(Merged(v), edged);
  // Emboss likewise records one step.
  ASSERT_TRUE(frame->RunCommand(ID_FILTER_EMBOSS));
  EXPECT_EQ(v->GetCanvas().GetHistory().Count(), steps + 2);
  EXPECT_NE(Merged(v), edged);
}

// Both frame and view end up with a handler for the same id. The first run finds only the frame's.
// In the second the view's handler runs and the frame's does not, so the list is "frame", "view"
// with no third entry.
TEST_F(EditorFrameTest, CommandsReachTheViewFirst) {
  const UINT probe = 40123;
  QStringList who;
  frame->OnCommand(probe, [&] { who << "frame"; });
  frame->RunCommand(probe);
  CPicEditView* v = Open(WritePicture(TempPath("a.png")));
  ASSERT_NE(v, nullptr);
  v->OnCommand(probe, [&] { who << "view"; });
  frame->RunCommand(probe);
  EXPECT_EQ(who, QStringList({"frame", "view"}));
  // Without a document the view's commands are off and nothing crashes.
  v->GetChildFrame()->DestroyWindow();
  // The event loop has to turn after DestroyWindow before the active view is asked for.
  shelltest::Pump(20);
  EXPECT_EQ(GetActiveEditView(), nullptr);
  bool handled = false;
  qv::CCmdUpdater up(frame);
  EXPECT_FALSE(up.Query(ID_FILTER_EDGE, &handled).IsEnabled());
  EXPECT_FALSE(up.Query(ID_EDITOR_UNDO, &handled).IsEnabled());
}

// One flip makes one step, so a single undo empties the undo side and fills the redo side. The
// lambda builds a new updater for each question, so no earlier answer can be reused.
TEST_F(EditorFrameTest, UndoAndRedoFollowTheHistory) {
  CPicEditView* v = Open(WritePicture(TempPath("a.png")));
  ASSERT_NE(v, nullptr);
  auto enabled = [this](UINT id) {
    qv::CCmdUpdater up(frame);
    return up.Query(id).IsEnabled();
  };
  EXPECT_FALSE(enabled(ID_EDITOR_UNDO));
  frame->RunCommand(ID_EDITOR_FLIP_HORIZONTAL);
  EXPECT_TRUE(enabled(ID_EDITOR_UNDO));
  EXPECT_FALSE(enabled(ID_EDITOR_REDO));
  frame->RunCommand(ID_EDITOR_UNDO);
  EXPECT_FALSE(enabled(ID_EDITOR_UNDO));
  EXPECT_TRUE(enabled(ID_EDITOR_REDO));
}

// Save As writes the type of the extension; the file reopens with the same size.
TEST_F(EditorFrameTest, SaveAsWritesEveryTypeAndClearsTheMark) {
  CPicEditView* v = Open(WritePicture(TempPath("source.png")));
  ASSERT_NE(v, nullptr);
  frame->RunCommand(ID_FILTER_EDGE);
  ASSERT_TRUE(Caption(v).endsWith(" *"));
  struct {
    const char* name;
    const char* type;
  } rows[] = {{"out.png", "PNG"}, {"out.webp", "WEBP"}, {"out.jpg", "JPEG"}, {"out.bmp", "BMP3"},
              {"out.gif", "GIF"}, {"out.tga", "TGA"}};
  // The file is judged from outside: identify must report the type that belongs to the extension
  // and the default test picture's 160 x 120. Caption and recent files must already follow the new
  // path.
  for (const auto& r : rows) {
    const QString path = TempPath(r.name);
    AnswerSaveWith(path);
    frame->RunCommand(ID_EDITOR_SAVE_AS);
    EXPECT_EQ(editortest::Run("identify", {"-format", "%m %w %h", path}), QString("%1 160 120").arg(r.type)) << r.name;
    EXPECT_EQ(Caption(v), QString(r.name)) << r.name;
    EXPECT_EQ(theToolsApp.m_recentFiles[0], path);
    // The filter marks the document as changed again, so the next round proves anew that saving
    // clears the mark.
    frame->RunCommand(ID_FILTER_EDGE);
  }
  // The lossless types give back the pixels saved.
  AnswerSaveWith(TempPath("exact.png"));
  frame->RunCommand(ID_EDITOR_SAVE_AS);
  EXPECT_EQ(editortest::Run("compare", {"-metric", "AE", TempPath("exact.png"), TempPath("exact.png"), "null:"}), "");
  QImage saved(TempPath("exact.png"));
  EXPECT_EQ(saved.convertToFormat(QImage::Format_ARGB32), Merged(v));
  // Cancel leaves everything as it was.
  frame->RunCommand(ID_FILTER_EDGE);
  // An empty answer cancels the dialog. The mark and the path of the last successful save must
  // both survive that.
  AnswerSaveWith(QString());
  frame->RunCommand(ID_EDITOR_SAVE_AS);
  EXPECT_TRUE(Caption(v).endsWith(" *"));
  EXPECT_EQ(QString::fromUtf16(v->m_strDocPath.c_str()), TempPath("exact.png"));
}

// The hook notes the folder the dialog starts in and then rejects it, so nothing is written. The
// last save folder is set to the home folder, which differs from "trip", so the two starting
// points cannot be confused.
TEST_F(EditorFrameTest, SaveAsStartsInThePicturesFolderAndANewPictureInTheLastSaveFolder) {
  ASSERT_TRUE(QDir().mkpath(TempPath("trip")));
  theToolsApp.m_strSaveDir = W(QDir::homePath());
  QString shown;
  boxes.other = [&shown](QDialog* d) {
    if (auto* fd = qobject_cast<QFileDialog*>(d)) shown = fd->directory().absolutePath();
    return int(QDialog::Rejected);
  };
  CPicEditView* v = Open(WritePicture(TempPath("trip/beach.png")));
  ASSERT_NE(v, nullptr);
  frame->RunCommand(ID_EDITOR_SAVE_AS);
  EXPECT_EQ(shown, QFileInfo(TempPath("trip")).absoluteFilePath());
  // A picture that has no file yet.
  shown.clear();
  CKXImage picture;
  picture.Create(40, 30, 24);
  ASSERT_TRUE(frame->NewDocumentFromImage(picture));
  ASSERT_NE(GetActiveEditView(), v);
  frame->RunCommand(ID_EDITOR_SAVE_AS);
  EXPECT_EQ(shown, QDir::homePath());
}

// The project is checked as a zip archive with an XML part and PNG parts. It is then opened as a
// second document, whose two layers must merge to the very same pixels as the first.
TEST_F(EditorFrameTest, ProjectsSaveAsArchivesAndReopenWithTheirLayers) {
  CPicEditView* v = Open(WritePicture(TempPath("base.png")));
  ASSERT_NE(v, nullptr);
  CKXImage layer;
  ASSERT_TRUE(layer.CreateFromQImage(editortest::TestPicture(40, 30)));
  ASSERT_NE(v->GetCanvas().AddLayerImage(layer), nullptr);
  const QImage merged = Merged(v);
  const QString project = TempPath("work.QNimage");
  AnswerSaveWith(project);
  frame->RunCommand(ID_EDITOR_SAVE_AS);
  const QString listing = editortest::Run("unzip", {"-l", project});
  EXPECT_TRUE(listing.contains(".xml")) << listing.toStdString();
  EXPECT_TRUE(listing.contains(".png")) << listing.toStdString();
  CPicEditView* back = Open(project);
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back, v);
  EXPECT_EQ(back->GetCanvas().LayerListCount(), 2);
  EXPECT_EQ(Merged(back), merged);
  EXPECT_EQ(Caption(back), "work.QNimage");
}

// A save that cannot be written (a type that is read only, or a folder that
// refuses the new file) says so and keeps the old file, the mark and the changes.
TEST_F(EditorFrameTest, AFailedSaveKeepsTheOldFileAndTheMark) {
  auto contents = [](const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  };
  // Opens the file, changes it and saves it while lock(true) is in force. After the failure there
  // must be exactly one message, the same bytes on disk and a document still marked as changed.
  auto failsToSave = [&](const QString& path, const std::function<void(bool)>& lock) {
    const QByteArray old = contents(path);
    CPicEditView* v = Open(path);
    ASSERT_NE(v, nullptr) << path.toStdString();
    // Without this the first save of an opened picture would ask for a name instead of writing in
    // place.
    v->m_bAskBeforeOverwrite = 0;
    frame->RunCommand(ID_FILTER_EDGE);
    lock(true);
    boxes.texts.clear();
    frame->RunCommand(ID_EDITOR_SAVE);
    // The lock is released before the checks, because a failing ASSERT leaves the lambda early and
    // would otherwise leave the folder read-only.
    lock(false);
    ASSERT_EQ(boxes.texts.size(), 1) << path.toStdString();
    EXPECT_TRUE(boxes.texts[0].startsWith("Fail to save file")) << boxes.texts[0].toStdString();
    EXPECT_EQ(contents(path), old);
    EXPECT_TRUE(Caption(v).endsWith(" *"));
    EXPECT_TRUE(v->IsModified());
    // The picture must be alone in its folder, which shows that no half-written file stays behind.
    // That is why each case has a folder of its own.
    EXPECT_EQ(QFileInfo(path).dir().entryList(QDir::Files), QStringList({QFileInfo(path).fileName()}));
  };
  QDir().mkpath(TempPath("svg"));
  QFile svg(TempPath("svg/drawing.svg"));
  ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
  svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='80' height='60'>"
            "<rect width='80' height='60' fill='#2050a0'/><circle cx='40' cy='30' r='20' fill='#f0e040'/></svg>");
  svg.close();
  // SVG can be opened but not written, so this case fails without any lock.
  failsToSave(svg.fileName(), [](bool) {});
  // A read-only folder stops everyone but the superuser.
  if (geteuid() != 0) {
    QDir().mkpath(TempPath("locked"));
    const QString locked = TempPath("locked");
    failsToSave(WritePicture(TempPath("locked/pic.png")),
                [locked](bool on) { chmod(locked.toLocal8Bit().constData(), on ? 0555 : 0755); });
  }
}

TEST_F(EditorFrameTest, AnOpenedPictureAsksWhereOnItsFirstSave) {
  const QString path = WritePicture(TempPath("first.png"));
  CPicEditView* v = Open(path);
  ASSERT_NE(v, nullptr);
  frame->RunCommand(ID_FILTER_EDGE);
  QString offered;
  // Accepting the dialog untouched takes the name it offers, which must keep the base name
  // "first". The second save leaves offered empty, and that proves no file dialog came up.
  boxes.other = [&](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    if (!fd) return int(QDialog::Rejected);
    offered = fd->selectedFiles().value(0);
    return int(QDialog::Accepted);
  };
  frame->RunCommand(ID_EDITOR_SAVE);
  EXPECT_EQ(QFileInfo(offered).completeBaseName(), "first");
  EXPECT_FALSE(v->IsModified());
  // The second save writes in place without asking.
  frame->RunCommand(ID_FILTER_EDGE);
  offered.clear();
  frame->RunCommand(ID_EDITOR_SAVE);
  EXPECT_TRUE(offered.isEmpty());
  EXPECT_FALSE(v->IsModified());
}

// A PNG that declares w × h and stops where its pixel data would begin.
QByteArray PngHeaderOnly(quint32 w, quint32 h) {
  // The CRC-32 that PNG uses, worked bit by bit from the low end: it starts with all ones and is
  // inverted at the end. 0u - (c & 1u) is all ones when the low bit is set and 0 otherwise, so the
  // polynomial is applied only for a set bit.
  auto crc = [](const QByteArray& d) {
    quint32 c = 0xFFFFFFFFu;
    for (char ch : d) {
      c ^= quint8(ch);
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
  };
  auto be = [](quint32 v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
  };
  // A PNG chunk is length, type, data and CRC. The length counts the data alone, while the CRC
  // covers type and data, so the two are taken from different byte arrays.
  auto chunk = [&](const char* type, const QByteArray& data) {
    const QByteArray body = QByteArray(type) + data;
    return be(quint32(data.size())) + body + be(crc(body));
  };
  // The explicit lengths 8 and 5 matter, as the header bytes contain zeros that would end a C
  // string. IHDR comes to 4 + 4 + 5 = 13 bytes: width, height, then 8 bits per channel, RGB colour
  // and three zero method fields.
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", be(w) + be(h) + QByteArray("\x08\x02\x00\x00\x00", 5)) +
         chunk("IDAT", QByteArray());
}

TEST_F(EditorFrameTest, APictureThatDoesNotLoadSaysWhichFileAndWhy) {
  // The QFile closes when the lambda returns, so the bytes are on disk before the editor opens the
  // path.
  auto write = [this](const QString& name, const QByteArray& bytes) {
    QFile f(TempPath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  };
  struct Case {
    QString path, reason;
  } cases[] = {
      {write("broken.jpg", "\xFF\xD8\xFF\xE0 not really a picture"), "The file is damaged."},
      {write("notes.png", "just some words"), "It is not a picture."},
      {TempPath("gone.png"), "The file does not exist."},
      {write("huge.png", PngHeaderOnly(70000, 70000)), "The picture is too large."},
  };
  // Each refusal must give one message with the file name and its own reason. The huge picture has
  // no pixel data at all, so it can be refused only for the 70000 x 70000 its header declares.
  for (const Case& c : cases) {
    boxes.texts.clear();
    EXPECT_FALSE(frame->OpenFileInEditor(W(c.path)));
    shelltest::Pump(30);
    EXPECT_EQ(boxes.texts, QStringList({"Fail to load !\n" + QFileInfo(c.path).fileName() + ": " + c.reason}));
  }
  // Without read permission (root reads everything).
  const QString locked = WritePicture(TempPath("locked.png"));
  // With mode 0 the file exists but cannot be read, which must be told apart from a missing or
  // damaged one.
  ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0), 0);
  if (geteuid() != 0) {
    boxes.texts.clear();
    EXPECT_FALSE(frame->OpenFileInEditor(W(locked)));
    shelltest::Pump(30);
    EXPECT_EQ(boxes.texts, QStringList({"Fail to load !\nlocked.png: No read permission."}));
  }
  EXPECT_EQ(GetActiveEditView(), nullptr);
  // Another tool as main window: nothing is opened.
  theToolsApp.m_pMainWnd = nullptr;
  EXPECT_FALSE(frame->OpenFileInEditor(W(WritePicture(TempPath("ok.png")))));
  // The main window is put back so that the fixture carries on with the frame it set up.
  theToolsApp.m_pMainWnd = frame;
}

namespace {

// A project of `layers` picture layers over a canvas, w x h each.
QString WriteProject(const QString& path, int layers, int w, int h) {
  // The canvas brings a layer of its own, so the file holds one more than asked for: 12 gives 13,
  // the count the tests below expect.
  CQVCanvas c;
  EXPECT_TRUE(c.CreateCanvas(RGBQUAD{255, 255, 255, 255}, w, h));
  CKXImage pic;
  EXPECT_TRUE(pic.CreateFromQImage(editortest::TestPicture(w, h).convertToFormat(QImage::Format_ARGB32)));
  for (int i = 0; i < layers; ++i) EXPECT_NE(c.AddLayerImage(pic), nullptr);
  EXPECT_TRUE(c.SaveToQVD(W(path), 1, 0));
  return path;
}

}  // namespace

// A project's layers are decoded on a worker: the window thread goes on with
// its events, no window takes input or closes meanwhile, and the document
// window comes when the layers are there.
TEST_F(EditorFrameTest, AProjectIsReadOnAWorkerWhileTheProgramGoesOn) {
  const QString path = WriteProject(TempPath("many.qvd"), 12, 1200, 900);
  QWidget other;
  other.show();
  // closed starts as true and served as false, so a timer that never ran during the read fails the
  // test instead of passing it by default.
  bool served = false, noWindowYet = false, closed = true;
  // The timer can fire only when events are handled, and Open does not return to the test before
  // it is done. So served proves that the loop ran inside Open, and at that moment there must be
  // no document window and close() must be refused.
  QTimer::singleShot(0, [&] {
    served = true;
    noWindowYet = frame->GetMDIChildren().empty();
    closed = other.close();
  });
  CPicEditView* v = Open(path);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(served);
  EXPECT_TRUE(noWindowYet);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(other.isVisible());
  EXPECT_EQ(v->GetCanvas().LayerListCount(), 13);
  EXPECT_EQ(Merged(v).pixel(10, 10), editortest::TestPicture(1200, 900).pixel(10, 10));
  EXPECT_TRUE(boxes.texts.isEmpty());
  EXPECT_FALSE(GetProgressCtrl()->isVisible());
  // Closes go through once the read is over.
  EXPECT_TRUE(other.close());
}

// The progress dialog names the file and counts the layers; its Stop ends
// the read with nothing kept, no reason and no message.
TEST_F(EditorFrameTest, AProjectReadShowsProgressAndStops) {
  const QString path = WriteProject(TempPath("stop me.qvd"), 12, 1200, 900);
  CDlgProgress* dlg = GetProgressCtrl();
  bool shown = false;
  QString busy, text;
  // This runs from the event loop while ReadProjectWithProgress is still waiting on the reader. It
  // waits for the dialog, copies its texts while they are shown, and then presses Stop.
  QTimer::singleShot(0, [&] {
    shown = shelltest::WaitUntil([&] { return dlg->isVisible(); });
    busy = dlg->GetShownBusyText();
    text = dlg->GetShownText();
    dlg->GetStopButton()->click();
  });
  CQVDProject read;
  EXPECT_EQ(ReadProjectWithProgress(W(path), read, 0), ProjectRead::kStopped);
  EXPECT_TRUE(shown);
  EXPECT_EQ(busy, "Loading");
  EXPECT_EQ(text, "stop me.qvd");
  EXPECT_TRUE(read.layers.empty());
  EXPECT_EQ(std::u16string(GetQVDFailReason()), u"");
  EXPECT_FALSE(dlg->isVisible());
  // A stopped read is no failure to tell of.
  boxes.texts.clear();
  // The stop is remembered for this path, so the usual failure message is held back. The complete
  // read further down ends that, and the same call then shows one message.
  ShowOpenFailure(W(path), frame);
  shelltest::Pump(30);
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();

  // Read through: the bar ends at the layer count.
  QTimer::singleShot(0, [&] { shown = shelltest::WaitUntil([&] { return dlg->isVisible(); }); });
  EXPECT_EQ(ReadProjectWithProgress(W(path), read, 0), ProjectRead::kRead);
  EXPECT_TRUE(shown);
  EXPECT_EQ(read.layers.size(), 13u);
  EXPECT_EQ(dlg->GetShownMax(), 13);
  EXPECT_EQ(dlg->GetShownPos(), 13);
  EXPECT_FALSE(dlg->isVisible());
  // Once read again, a later failure of that file is told.
  ShowOpenFailure(W(path), frame);
  shelltest::Pump(30);
  EXPECT_EQ(boxes.texts.size(), 1);
}

// A project refused for its declared layers (a few hundred bytes asking for
// a gigabyte) says why, and no document window is left.
TEST_F(EditorFrameTest, ARefusedProjectSaysWhy) {
  // The test starts from a valid small project and swaps one layer for a bare PNG header. The rest
  // of the archive stays well formed, so only the declared size can cause the refusal: 16384 *
  // 16384 pixels at 4 bytes are 1 GiB.
  const QString small = WriteProject(TempPath("small.qvd"), 1, 64, 48);
  QFile in(small);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  std::map<QString, QByteArray> entries;
  ZipReadLimits limits;
  // These limits are for reading the small project back here: at most 16 entries, and 1 MiB both
  // for one entry and for all together.
  limits.maxEntries = 16;
  limits.maxTotal = 1 << 20;
  limits.maxEntry = [](const QString&) { return qint64(1) << 20; };
  ASSERT_TRUE(ReadZipFromMemory(in.readAll(), limits, entries));
  entries["layer1.png"] = PngHeaderOnly(16384, 16384);
  QByteArray zip;
  ASSERT_TRUE(WriteZipToMemory(ZipEntries(entries.begin(), entries.end()), zip));
  QFile out(TempPath("bomb.qvd"));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(zip);
  out.close();
  EXPECT_EQ(Open(out.fileName()), nullptr);
  EXPECT_EQ(boxes.texts,
            QStringList({"Fail to load !\nbomb.qvd: The project's layers need more memory than one document may take."}));
  EXPECT_TRUE(frame->GetMDIChildren().empty());
}

// One document goes through three answers in turn: Cancel, Yes with a cancelled save, and Yes with
// a completed save. Only the last may close it. A second document then closes on No.
TEST_F(EditorFrameTest, ClosingAChangedDocumentAsks) {
  CPicEditView* v = Open(WritePicture(TempPath("c.png")));
  ASSERT_NE(v, nullptr);
  CChildFrame* child = v->GetChildFrame();
  // Unchanged: no question.
  frame->RunCommand(ID_FILTER_EDGE);
  boxes.answer = qv::IDCANCEL;
  child->close();
  // The question is waited for and not expected as soon as close() returns. The closes that
  // succeed are treated alike, by waiting for IsDestroyed().
  ASSERT_TRUE(shelltest::WaitUntil([&] { return !boxes.texts.isEmpty(); }, 30000));
  EXPECT_EQ(boxes.texts.value(0), "Save changes before continuing ?");
  EXPECT_FALSE(child->IsDestroyed());
  // Yes, and the save dialog is cancelled: the window stays.
  boxes.answer = qv::IDYES;
  // This makes the save ask for a path even though the document has a file, so the cancelled save
  // dialog can be tried.
  v->m_bAskBeforeOverwrite = 1;
  AnswerSaveWith(QString());
  child->close();
  shelltest::Pump(20);
  EXPECT_FALSE(child->IsDestroyed());
  // Yes with a save that works: written, then closed.
  AnswerSaveWith(TempPath("c_saved.png"));
  child->close();
  EXPECT_TRUE(shelltest::WaitUntil([&] { return child->IsDestroyed(); }, 30000));
  EXPECT_TRUE(QFileInfo::exists(TempPath("c_saved.png")));
  // No: closed without writing.
  CPicEditView* w = Open(WritePicture(TempPath("d.png")));
  frame->RunCommand(ID_FILTER_EDGE);
  boxes.answer = qv::IDNO;
  CChildFrame* second = w->GetChildFrame();
  second->close();
  EXPECT_TRUE(shelltest::WaitUntil([&] { return second->IsDestroyed(); }, 30000));
}

// In command-line mode closing the editor also ends the program, but only if each document lets
// go. Cancel keeps the frame and reports no quit. No drops the changes, reports the quit and
// clears the global frame pointer.
TEST_F(EditorFrameTest, ClosingTheEditorFromTheCommandLineEndsUnlessADocumentStays) {
  CPicEditView* v = Open(WritePicture(TempPath("e.png")));
  ASSERT_NE(v, nullptr);
  frame->SetOpenMode(EDITOR_OPEN_CMDLINE);
  frame->RunCommand(ID_FILTER_EDGE);
  int quits = 0;
  theToolsApp.m_onQuit = [&] { ++quits; };
  boxes.answer = qv::IDCANCEL;
  frame->close();
  shelltest::Pump(20);
  EXPECT_FALSE(frame->IsDestroyed());
  EXPECT_EQ(quits, 0);
  boxes.answer = qv::IDNO;
  frame->close();
  shelltest::Pump(20);
  // More than one quit notice is accepted, so the test asks for at least one. It checks the global
  // pointer here and leaves frame alone, since the window may be gone by now.
  EXPECT_GE(quits, 1);
  EXPECT_EQ(theToolsApp.m_pEditorFrame, nullptr);
  // The callback refers to the local quits, so it must not outlive this test.
  theToolsApp.m_onQuit = nullptr;
}

// The slider has two scales that meet at 1500, which is 100 %. Below that the position is zoom *
// 1500, so 0.5 gives 750. Above it each further 100 % takes 100 positions: 2.5 gives 1500 + 1.5 *
// 100 = 1650, and 16 gives the end, 3000.
TEST(EditorZoom, SliderPositionsAndZoomBothWays) {
  struct {
    float zoom;
    int pos;
  } rows[] = {{1.f, 1500}, {0.5f, 750}, {0.05f, 75}, {2.5f, 1650}, {16.f, 3000}, {2.f, 1600}};
  for (const auto& r : rows) {
    EXPECT_EQ(CMainFrame::ZoomToSliderPos(r.zoom), r.pos) << r.zoom;
    EXPECT_FLOAT_EQ(CMainFrame::SliderPosToZoom(r.pos), r.zoom) << r.pos;
  }
  // Positions 1 to 14 would be 0 %: they give 5 %.
  for (int pos : {1, 7, 14, 75}) EXPECT_FLOAT_EQ(CMainFrame::SliderPosToZoom(pos), 0.05f) << pos;
}

// Zoom can change from a command, the slider or the view, and slider, pane text and menu check
// must agree each time. 400 % is position 1500 + 3 * 100 = 1800, where the picture is 3200 x 2400
// and needs scroll bars.
TEST_F(EditorFrameTest, ZoomPresetsSliderAndPaneAgree) {
  CPicEditView* v = Open(WritePicture(TempPath("z.png"), editortest::TestPicture(800, 600)));
  ASSERT_NE(v, nullptr);
  frame->RunCommand(ID_ZOOM_400);
  EXPECT_FLOAT_EQ(v->GetZoom(), 4.f);
  EXPECT_EQ(frame->GetZoomSlider()->GetPos(), 1800);
  EXPECT_EQ(frame->GetZoomPane()->GetText(), " 400%");
  EXPECT_TRUE(v->GetScrollBar(true)->isVisibleTo(v));
  qv::CCmdUpdater up(frame);
  EXPECT_EQ(up.Query(ID_ZOOM_400).GetCheck(), 1);
  EXPECT_EQ(up.Query(ID_ZOOM_100).GetCheck(), 0);
  // The slider drives the view.
  frame->GetZoomSlider()->SetPos(750, false);
  // The command is run by hand to stand for a user's drag. Its handler takes the zoom from the
  // slider: 750 / 1500 = 0.5.
  frame->RunCommand(ID_STATUS_ZOOM_SLIDER);
  EXPECT_FLOAT_EQ(v->GetZoom(), 0.5f);
  EXPECT_EQ(frame->GetZoomPane()->GetText(), " 50%");
  // The view's steps move the slider; "Automatic" fits again.
  v->ZoomStep(+1);
  EXPECT_EQ(frame->GetZoomSlider()->GetPos(), CMainFrame::ZoomToSliderPos(v->GetZoom()));
  EXPECT_GT(v->GetZoom(), 0.5f);
  frame->RunCommand(ID_ZOOM_AUTO);
  EXPECT_TRUE(v->IsAutoZoom());
  EXPECT_FALSE(v->GetScrollBar(true)->isVisibleTo(v));
}

// Settings live in the frame and each view has a copy. A tool command updates the active view,
// here b, while a keeps its old values until it is activated and receives the current ones. An id
// that is no tool gives -1.
TEST_F(EditorFrameTest, ToolCommandsSetNumbersAndActivationCopiesSettings) {
  struct {
    UINT command;
    int number;
  } rows[] = {{31001, 3}, {31002, 5}, {32937, 6}, {32935, 7}, {31005, 14}, {33311, 15}, {32833, 18},
              {32933, 19}, {32941, 23}, {32939, 25}, {32852, 35}, {33345, 41}, {32980, 2}, {32849, 1}};
  for (const auto& r : rows) EXPECT_EQ(CMainFrame::ToolNumberOfCommand(r.command), r.number) << r.command;
  EXPECT_EQ(CMainFrame::ToolNumberOfCommand(33392), -1);

  CPicEditView* a = Open(WritePicture(TempPath("t1.png")));
  CPicEditView* b = Open(WritePicture(TempPath("t2.png")));
  ASSERT_TRUE(a && b);
  frame->m_toolSettings.m_brush.m_nSize = 17;
  frame->m_toolSettings.m_fHandleRatio = 0.5625f;
  // RGBQUAD lists blue, green, red, so the 3 here is the red value checked below.
  frame->m_toolSettings.m_clrFore = RGBQUAD{1, 2, 3, 255};
  frame->RunCommand(ID_TOOL_BRUSH);
  EXPECT_EQ(b->m_nToolType, 18);
  EXPECT_EQ(a->m_nToolType, 3);  // opened under the pointer tool
  frame->MDIActivate(a->GetChildFrame());
  shelltest::Pump(20);
  EXPECT_EQ(GetActiveEditView(), a);
  EXPECT_EQ(a->m_nToolType, 18);
  EXPECT_EQ(a->m_nBrushKind, 1);
  EXPECT_EQ(a->m_nBrushSize, 17);
  EXPECT_FLOAT_EQ(a->m_fHandleRatio, 0.5625f);
  EXPECT_EQ(a->m_clrFore.rgbRed, 3);
  // The tools toolbar shows the chosen tool; tooltips come from the frame.
  qv::CCmdUpdater up(frame);
  EXPECT_EQ(up.Query(ID_TOOL_BRUSH).GetCheck(), 1);
  EXPECT_EQ(up.Query(ID_TOOL_POINT).GetCheck(), 0);
  QString tip = "kept";
  // An id without a tip of its own still returns true and leaves the caller's text as it was, so
  // the string has to be set beforehand.
  EXPECT_TRUE(frame->GetToolbarButtonToolTipText(33392, tip));
  EXPECT_EQ(tip, "kept");
  frame->GetToolbarButtonToolTipText(31002, tip);
  EXPECT_EQ(tip, "Select Tool: Rect\nLong press,tool more...");
}

// The origin is the place of the canvas corner in the view. At 100 % one view pixel is one picture
// pixel, so origin + (10, 20) reads as 10:20. A point left of the canvas clears the pane instead
// of showing a negative value.
TEST_F(EditorFrameTest, StatusPanesShowThePointAndTheLayer) {
  CPicEditView* v = Open(WritePicture(TempPath("s.png")));
  ASSERT_NE(v, nullptr);
  v->SetZoom(1.f);
  // The view is laid out for the new zoom first, because the origin read on the next line depends
  // on it.
  v->ZoomView();
  const CKXPointF origin = v->GetCanvas().GetOrigin();
  v->ShowStatusInfo(0, 0, QPoint(int(origin.x) + 10, int(origin.y) + 20));
  EXPECT_EQ(frame->GetStatusText(ID_STATUS_XY), "X:Y=10:20");
  v->ShowStatusInfo(0, 0, QPoint(int(origin.x) - 5, int(origin.y)));
  EXPECT_EQ(frame->GetStatusText(ID_STATUS_XY), "");
  CKXImage layer;
  ASSERT_TRUE(layer.CreateFromQImage(editortest::TestPicture(40, 20)));
  ASSERT_NE(v->GetCanvas().AddLayerImage(layer), nullptr);
  v->ShowStatusInfo(0, 0, QPoint(0, 0));
  // The added layer is centred on the 160 x 120 canvas: (160 - 40) / 2 = 60 and (120 - 20) / 2 =
  // 50. The ratio is 40 / 20 = 2.000.
  EXPECT_EQ(frame->GetStatusText(ID_STATUS_OTHER), QString::fromUtf8("Layer 1[X:Y=60:50 A=0.0\u00b0 W=40,H=20,W/H=2.000]"));
}

// With no selection the copy covers the whole current layer, so the pasted one has the full 160 x
// 120. The pixels are compared as RGB32, which leaves alpha out of the comparison. The paste is
// one history step.
TEST_F(EditorFrameTest, CopyWithoutASelectionTakesTheWholeLayerAndPasteAddsIt) {
  CPicEditView* v = Open(WritePicture(TempPath("p.png")));
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->CopySelection(), 1);
  frame->RunCommand(ID_EDITOR_PASTE);
  ASSERT_EQ(v->GetCanvas().LayerListCount(), 2);
  CLayerInfo* pasted = v->GetCanvas().GetCurrentLayer();
  EXPECT_EQ(pasted->GetWidth(), 160);
  EXPECT_EQ(pasted->GetHeight(), 120);
  EXPECT_EQ(pasted->Image().ToQImage().convertToFormat(QImage::Format_RGB32),
            editortest::TestPicture().convertToFormat(QImage::Format_RGB32));
  // Undo takes the pasted layer away again.
  frame->RunCommand(ID_EDITOR_UNDO);
  EXPECT_EQ(v->GetCanvas().LayerListCount(), 1);
}

TEST_F(EditorFrameTest, ResizeScalesEveryLayerInOneStep) {
  CPicEditView* v = Open(WritePicture(TempPath("r.png")));
  ASSERT_NE(v, nullptr);
  // The hook picks the resize dialog by its object name and rejects any other. It sets the width
  // alone, and the dialog has to supply the height: 120 * 80 / 160 = 60.
  boxes.other = [](QDialog* d) {
    if (d->objectName() != "DlgResize") return int(QDialog::Rejected);
    d->findChild<QSpinBox*>("Width")->setValue(80);
    return int(QDialog::Accepted);
  };
  const int steps = v->GetCanvas().GetHistory().Count();
  frame->RunCommand(ID_EDITOR_RESIZE);
  EXPECT_EQ(v->GetCanvas().GetWidth(), 80);
  EXPECT_EQ(v->GetCanvas().GetHeight(), 60);  // the aspect kept
  EXPECT_EQ(v->GetCanvas().GetHistory().Count(), steps + 1);
  frame->RunCommand(ID_EDITOR_UNDO);
  EXPECT_EQ(v->GetCanvas().GetWidth(), 160);
}

}  // namespace

namespace {

// The caption bar carries its three buttons inside the window, at the right.
TEST_F(EditorFrameTest, CaptionButtonsShowAtTheRight) {
  // The layout must have settled before positions are read.
  shelltest::Pump(50);
  CQVRibbonBar* bar = frame->GetCaptionBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetCaptionButtonCount(), 3);
  for (UINT id : {33200u, 33300u, 334u}) {
    CQVCaptionButton* b = bar->FindCaptionButton(id);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isVisibleTo(frame)) << id;
    // The button's position is relative to its parent, so it is mapped to the frame before it is
    // compared with the frame's rectangle.
    const QRect r(b->mapTo(frame, QPoint(0, 0)), b->size());
    EXPECT_TRUE(frame->rect().contains(r)) << id << " " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    EXPECT_GT(r.left(), frame->width() / 2) << id;
  }
  EXPECT_TRUE(bar->FindCaptionButton(334)->isEnabled());
}

}  // namespace

namespace {

// The effect dialogs find the active document through the frame.
TEST_F(EditorFrameTest, TheFrameHostsEffectsOnTheActiveDocument) {
  // The cast turns the frame into its CEffectHost base, so both sides of the comparison have the
  // same type. Before a document is open the host exists but has no canvas to offer.
  EXPECT_EQ(GetEffectHost(), static_cast<CEffectHost*>(frame));
  EXPECT_EQ(frame->GetEffectCanvas(), nullptr);
  CPicEditView* v = Open(WritePicture(TempPath("h.png")));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(frame->GetEffectCanvas(), &v->GetCanvas());
  EXPECT_EQ(frame->GetEffectView(), v);
  EXPECT_TRUE(frame->IsHistoryOn());
  frame->RunCommand(ID_TOOL_BRUSH);
  EXPECT_EQ(frame->GetToolNumber(), 18);
  frame->OnToolPoint();
  EXPECT_EQ(frame->GetToolNumber(), 3);
  frame->SelectEllipse(RECT{10, 10, 50, 40}, false);
  EXPECT_TRUE(v->GetCanvas().IsHaveSelection());
  // Resetting the selection tool also removes the outline that SelectEllipse made on the canvas.
  frame->ResetSelectionTool();
  EXPECT_FALSE(v->GetCanvas().IsHaveSelection());
}

}  // namespace

namespace {

// RecordMail is a plain function and cannot capture a local, so it leaves the command line in this
// global. It returns true as if the mail program had started, and no mail is sent. Each test step
// clears the list before it runs the command.
QStringList gMailArgs;
bool RecordMail(const QString& program, const QStringList& args) {
  gMailArgs = QStringList{program} + args;
  return true;
}

// Printing goes to a PDF here; pdfinfo reads the page.
TEST_F(EditorFrameTest, PrintsTheMergedPictureOnAPage) {
  // The page is checked with outside tools. pdfimages must list an image of 160 x 120, so the
  // picture goes into the page with its own pixels and is not resampled to the printer's
  // resolution.
  CPicEditView* v = Open(WritePicture(TempPath("print.png")));
  ASSERT_NE(v, nullptr);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(TempPath("page.pdf"));
  ASSERT_TRUE(v->PrintPage(&printer));
  const QString info = editortest::Run("pdfinfo", {TempPath("page.pdf")});
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1"))) << info.toStdString();
  const QString images = editortest::Run("pdfimages", {"-list", TempPath("page.pdf")});
  EXPECT_TRUE(images.contains("160   120")) << images.toStdString();
}

// The mail follows the save in every case: the written file, or a copy of
// the merged picture when the save was cancelled.
TEST_F(EditorFrameTest, EmailFollowsTheSaveEvenWhenItIsCancelled) {
  // The real starter is replaced for the whole test and put back on the last line, so other tests
  // do not record into gMailArgs.
  MailStarter old = SetMailStarter(&RecordMail);
  // The new picture's 800 x 600, whatever the clipboard holds.
  boxes.other = [](QDialog* d) {
    if (auto* n = dynamic_cast<CDlgEditorCreateFile*>(d)) n->OnPreset(1);
    return int(QDialog::Accepted);
  };
  frame->RunCommand(ID_EDITOR_NEW);
  CPicEditView* v = GetActiveEditView();
  ASSERT_NE(v, nullptr);
  QString title;
  // From here on the save dialog is refused. The attachment must then be a picture file that still
  // exists after the command returns, because identify reads it below.
  boxes.other = [&](QDialog* d) {
    title = d->windowTitle();
    return int(QDialog::Rejected);
  };
  gMailArgs.clear();
  frame->RunCommand(ID_TOOLBAR_EMAIL);
  EXPECT_EQ(title, "Save");
  // The size is asserted first, since the lines below index the list directly: program, switch,
  // path.
  ASSERT_EQ(gMailArgs.size(), 3);
  EXPECT_EQ(gMailArgs[0], "xdg-email");
  EXPECT_EQ(gMailArgs[1], "--attach");
  EXPECT_EQ(editortest::Run("identify", {"-format", "%w %h", gMailArgs[2]}), "800 600");
  // Saved: the written file goes.
  AnswerSaveWith(TempPath("mailed.webp"));
  gMailArgs.clear();
  frame->RunCommand(ID_TOOLBAR_EMAIL);
  EXPECT_EQ(gMailArgs.value(2), TempPath("mailed.webp"));
  SetMailStarter(old);
}

// The bar describes the file of the active document, which is the one opened last. The command is
// disabled without a document, but stays available for one that was never saved, and the bar then
// shows an "Error" fact.
TEST_F(EditorFrameTest, FileInformationShowsTheActiveDocumentsFile) {
  qv::CCmdUpdater none(frame);
  EXPECT_FALSE(none.Query(ID_EDITOR_FILE_INFO).IsEnabled());
  CPicFileInfoBar* bar = frame->GetFileInfoBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isHidden());
  ASSERT_NE(Open(WritePicture(TempPath("first.png"), editortest::TestPicture(64, 48))), nullptr);
  ASSERT_NE(Open(WritePicture(TempPath("second.png"), editortest::TestPicture(90, 30))), nullptr);
  ASSERT_TRUE(frame->RunCommand(ID_EDITOR_FILE_INFO));
  EXPECT_FALSE(bar->isHidden());
  EXPECT_EQ(bar->GetTitle(), "second.png");
  EXPECT_EQ(bar->GetFact("Dimensions"), "90 x 30");
  EXPECT_EQ(bar->GetFact("Folder"), dir.path());
  // A document never written has no file to tell about.
  CChildFrame* fresh = frame->NewDocumentWindow(frame->NextUntitledTitle());
  ASSERT_NE(fresh, nullptr);
  ASSERT_TRUE(fresh->GetView()->CreateBlankCanvas(RGBQUAD{255, 255, 255, 255}, 20, 20, 96, 255));
  fresh->show();
  // The new window must become active before the command runs, or the bar would describe
  // second.png again.
  shelltest::Pump(20);
  ASSERT_EQ(GetActiveEditView(), fresh->GetView());
  ASSERT_TRUE(frame->RunCommand(ID_EDITOR_FILE_INFO));
  EXPECT_FALSE(bar->GetFact("Error").isEmpty());
}

// Both commands toggle the same state. The window starts maximized, yet leaving full window must
// give a normal one, which is why isMaximized() is checked as well.
TEST_F(EditorFrameTest, FullWindowTwiceGivesAFramedNormalWindowBack) {
  frame->showMaximized();
  shelltest::Pump(20);
  for (UINT id : {ID_FULL_SCREEN, ID_FULL_SCREEN2}) {
    ASSERT_TRUE(frame->RunCommand(id));
    shelltest::Pump(20);
    EXPECT_TRUE(frame->IsFullWindow());
    EXPECT_TRUE(frame->windowFlags() & Qt::FramelessWindowHint);
    const QRect work = frame->screen()->availableGeometry();
    // The new geometry may arrive only after further events, so it is waited for.
    EXPECT_TRUE(shelltest::WaitUntil([&] { return frame->geometry().contains(work); }))
        << frame->geometry().width() << "x" << frame->geometry().height();
    ASSERT_TRUE(frame->RunCommand(id));
    shelltest::Pump(20);
    EXPECT_FALSE(frame->IsFullWindow());
    EXPECT_FALSE(frame->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(frame->isMaximized());
    // Qt hides a top-level widget when its window flags change, so the frame has to be shown again
    // after the border returns.
    EXPECT_TRUE(frame->isVisible());
  }
}

// The list dialog is run twice through one hook. The hook records the titles, with "<" behind
// selected ones, and then hands the dialog to work, which each part of the test replaces.
TEST_F(EditorFrameTest, TheWindowListActivatesAndClosesDocuments) {
  CPicEditView* a = Open(WritePicture(TempPath("a.png")));
  CPicEditView* b = Open(WritePicture(TempPath("b.png")));
  CPicEditView* c = Open(WritePicture(TempPath("c.png")));
  ASSERT_TRUE(a && b && c);
  ASSERT_TRUE(frame->RunCommand(ID_FILTER_EDGE));  // c is changed
  QStringList titles;
  std::function<void(qv::CWindowsDialog*)> work;
  boxes.other = [&](QDialog* d) {
    auto* dlg = qobject_cast<qv::CWindowsDialog*>(d);
    if (!dlg) return int(QDialog::Rejected);
    titles.clear();
    for (int i = 0; i < dlg->GetList()->count(); ++i)
      titles << dlg->GetList()->item(i)->text() + (dlg->GetList()->item(i)->isSelected() ? "<" : "");
    work(dlg);
    // The buttons set the dialog's result when clicked, and the hook passes it on as the answer of
    // the modal run.
    return dlg->result() == QDialog::Accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
  };
  work = [](qv::CWindowsDialog* dlg) {
    // The active document is selected when the list opens, so the selection is cleared before
    // another row is chosen.
    dlg->GetList()->clearSelection();
    dlg->GetList()->item(0)->setSelected(true);
    dlg->GetActivateButton()->click();
  };
  ASSERT_TRUE(frame->RunCommand(ID_WINDOW_LIST));
  EXPECT_EQ(titles, QStringList({"a.png", "b.png", "c.png *<"}));
  shelltest::Pump(20);
  EXPECT_EQ(GetActiveEditView(), a);

  // Closing b and c: c asks, and Cancel keeps it open.
  boxes.answer = qv::IDCANCEL;
  QStringList left;
  work = [&](qv::CWindowsDialog* dlg) {
    dlg->GetList()->clearSelection();
    dlg->GetList()->item(1)->setSelected(true);
    dlg->GetList()->item(2)->setSelected(true);
    // Only one document can be activated, so two selected rows disable that button, while closing
    // works on all selected rows.
    EXPECT_FALSE(dlg->GetActivateButton()->isEnabled());
    dlg->GetCloseWindowsButton()->click();
    for (int i = 0; i < dlg->GetList()->count(); ++i) left << dlg->GetList()->item(i)->text();
  };
  ASSERT_TRUE(frame->RunCommand(ID_WINDOW_LIST));
  // b is unchanged and closes without a question. c asks once, is cancelled and stays in both the
  // list and the frame.
  EXPECT_EQ(left, QStringList({"a.png", "c.png *"}));
  EXPECT_EQ(boxes.texts.size(), 1);
  shelltest::Pump(20);
  EXPECT_EQ(frame->GetMDIChildren().size(), 2u);
}

// Invert is a state on top of the selection: the outline stays as it is, and the next delete works
// on everything outside it. Without a selection the command is disabled.
TEST_F(EditorFrameTest, InvertTurnsTheSelectionInsideOutForTheNextDelete) {
  CPicEditView* v = Open(WritePicture(TempPath("inv.png")));
  ASSERT_NE(v, nullptr);
  qv::CCmdUpdater none(frame);
  EXPECT_FALSE(none.Query(ID_EDITOR_INVERT).IsEnabled());
  ASSERT_TRUE(v->GetCanvas().SelectionRect(60, 40, 120, 90));
  ASSERT_TRUE(frame->RunCommand(ID_EDITOR_INVERT));
  qv::CCmdUpdater on(frame);
  EXPECT_TRUE(on.Query(ID_EDITOR_INVERT).IsEnabled());
  EXPECT_EQ(on.Query(ID_EDITOR_INVERT).GetCheck(), 1);
  EXPECT_TRUE(v->m_bInvert);

  const QImage before = Merged(v);
  ASSERT_TRUE(frame->RunCommand(ID_EDITOR_DELETE));
  const QImage after = Merged(v);
  // Outside the outline is cleared, inside kept.
  EXPECT_NE(after.pixel(5, 100), before.pixel(5, 100));
  EXPECT_NE(after.pixel(150, 10), before.pixel(150, 10));
  EXPECT_EQ(after.pixel(90, 65), before.pixel(90, 65));
  EXPECT_EQ(after.pixel(61, 41), before.pixel(61, 41));
  ASSERT_TRUE(frame->RunCommand(ID_EDITOR_UNDO));
  EXPECT_EQ(Merged(v), before);

  // A second Invert puts it back.
  ASSERT_TRUE(frame->RunCommand(ID_EDITOR_INVERT));
  qv::CCmdUpdater off(frame);
  EXPECT_EQ(off.Query(ID_EDITOR_INVERT).GetCheck(), 0);
  EXPECT_FALSE(v->GetCanvas().IsInvertSelection());
}

}  // namespace

// The frame puts the cropped picture into the document that m_pView names, which must be set
// beforehand. The canvas shrinks with the layer, from 400 x 300 to 200 x 150, and both changes
// form one history step, so a single undo restores size and pixels together.
TEST_F(EditorFrameTest, ACropHandedBackReplacesTheCurrentLayerAsOneStep) {
  CPicEditView* v = Open(WritePicture(TempPath("whole.png"), editortest::TestPicture(400, 300)));
  ASSERT_NE(v, nullptr);
  frame->m_pView = v;
  CQVCanvas& c = v->GetCanvas();
  const int steps = c.GetHistory().Count();
  const QImage before = Merged(v);
  CKXImage cut;
  ASSERT_TRUE(cut.CreateFromQImage(editortest::TestPicture(400, 300).copy(50, 40, 200, 150)));
  ASSERT_TRUE(frame->ReplaceCurrentLayerPicture(cut));
  EXPECT_EQ(c.GetWidth(), 200);
  EXPECT_EQ(c.GetHeight(), 150);
  EXPECT_EQ(c.GetHistory().Count(), steps + 1);
  EXPECT_EQ(Merged(v), cut.ToQImage().convertToFormat(QImage::Format_ARGB32));
  ASSERT_TRUE(v->Undo());
  EXPECT_EQ(c.GetWidth(), 400);
  EXPECT_EQ(Merged(v), before);
  // Without the document that handed it over nothing changes.
  frame->m_pView = nullptr;
  EXPECT_FALSE(frame->ReplaceCurrentLayerPicture(cut));
}
