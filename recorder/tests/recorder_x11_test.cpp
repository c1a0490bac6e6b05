// The main dialog driving real recordings on the test X server: record,
// pause, continue and stop by buttons and hot-key messages, the end of a
// recording shown once its file is complete, closing mid-recording, and the
// frame marks moving what is recorded.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include "kxuilib/controls/buttons.h"
#include "platform/ui/global_hotkey.h"
#include "platform/win/tests/locked_folder.h"
#include "recorder/record_dlg.h"
#include "recorder/region_windows.h"
#include "recorder/tests/recorder_test_env.h"

namespace {

using namespace rectest;

// Records the test X server's screen through the main dialog and checks the files that come out.
// The fixture makes a dialog that saves into a temporary folder at 10 frames a second; the tests
// then press buttons or send hot-key messages and wait for frames to be written. Stopping returns
// before the recording thread has finished, so a test waits for Idle and for a path in shown
// before it opens the file. Probe and ffmpeg read the results independently of the recorder.
QString Probe(const QString& file, const QString& entries) {
  QProcess p;
  p.start("ffprobe", {"-v", "error", "-show_entries", entries, "-of", "default=nw=1", file});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// A window of one colour, placed without a window manager.
class Patch : public QWidget {
 public:
  // Bypassing the window manager keeps the patch at exactly the given rectangle, with no border or
  // shift, so it covers the recorded region to the pixel.
  Patch(const QRect& r, QColor c)
      : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint), colour_(c) {
    setGeometry(r);
    show();
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

 private:
  QColor colour_;
};

class DialogRecording : public ::testing::Test {
 protected:
  // The order matters: FreshSettings resets the record, so the folder and rate are set after it,
  // and the dialog is made last.
  void SetUp() override {
    ASSERT_FALSE(qgetenv("DISPLAY").isEmpty());
    FreshSettings();
    ASSERT_TRUE(out.isValid());
    S().SaveFolder = out.path().toStdU16String();
    S().FrameRate = u"10.0 fps";
    dlg = std::make_unique<CQuorvaneRecordDlg>();
    dlg->m_showFile = [this](const std::u16string& p) { shown.push_back(QString::fromStdU16String(p)); };
    ASSERT_TRUE(dlg->Create());
  }
  void TearDown() override {
    // The closing test has already released its dialog, hence the check for null.
    if (dlg) dlg->OnCancel();
  }
  CQVFlatButton* B(UINT id) { return dlg->Button(id); }
  // Asks the engine as well as the buttons, so a dialog that merely looks busy does not pass.
  bool Recording() {
    return !B(CQuorvaneRecordDlg::IDC_RECORD)->isEnabled() && B(CQuorvaneRecordDlg::IDC_STOP)->isEnabled() &&
           Engine().IsRecording();
  }
  bool Idle() {
    return B(CQuorvaneRecordDlg::IDC_RECORD)->isEnabled() && !B(CQuorvaneRecordDlg::IDC_STOP)->isEnabled() &&
           !Engine().IsThreadRunning();
  }
  // Sends the message the system would send, with the hot key's id in wParam, so no key is pressed
  // on the server.
  void HotKey(int id) { dlg->SendMessage(WM_HOTKEY, static_cast<WPARAM>(id), 0); }
  bool FramesAtLeast(DWORD n) { return WaitUntil([&] { return Engine().FramesWritten() >= n; }, 30000); }

  // Declared first and so destroyed last: the folder and its recordings are removed after the
  // dialog is gone.
  QTemporaryDir out;
  std::unique_ptr<CQuorvaneRecordDlg> dlg;
  std::vector<QString> shown;
};

TEST_F(DialogRecording, RecordPauseContinueStopAndTheFileIsShownOnceComplete) {
  // Inclusive edges: 239 - 40 + 1 = 200 wide and 139 - 40 + 1 = 100 high, the size looked for in
  // the file.
  const RECT region{40, 40, 239, 139};
  dlg->GetPicker()->onRegion(region);
  // The record hot key hides the dialog and starts; a second press only hides.
  HotKey(CQuorvaneRecordDlg::HOTKEY_RECORD);
  ASSERT_TRUE(Recording());
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_FALSE(B(CQuorvaneRecordDlg::IDC_SCREEN)->isEnabled());
  // Written frames show that the thread is really recording, not just started.
  ASSERT_TRUE(FramesAtLeast(3));
  ASSERT_TRUE(WaitUntil([&] { return dlg->GetFrameWnd()->isVisible(); }));
  HotKey(CQuorvaneRecordDlg::HOTKEY_RECORD);
  EXPECT_TRUE(Recording());

  HotKey(CQuorvaneRecordDlg::HOTKEY_PAUSE);
  EXPECT_TRUE(Engine().IsPaused());
  EXPECT_FALSE(B(CQuorvaneRecordDlg::IDC_CONTINUE)->isHidden());
  EXPECT_TRUE(B(CQuorvaneRecordDlg::IDC_PAUSE)->isHidden());
  // A frame already under way when Pause was pressed may still be written; this lets it finish
  // before the count is taken.
  Pump(300);
  const DWORD paused = Engine().FramesWritten();
  Pump(500);
  // At 10 frames a second, half a second of recording would add about five frames; one late frame
  // is allowed.
  EXPECT_LE(Engine().FramesWritten(), paused + 1);
  HotKey(CQuorvaneRecordDlg::HOTKEY_PAUSE);
  EXPECT_FALSE(Engine().IsPaused());
  EXPECT_TRUE(B(CQuorvaneRecordDlg::IDC_CONTINUE)->isHidden());
  // Counted from the paused total, so only frames written after continuing can satisfy it.
  ASSERT_TRUE(FramesAtLeast(paused + 3));

  HotKey(CQuorvaneRecordDlg::HOTKEY_STOP);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_FALSE(B(CQuorvaneRecordDlg::IDC_STOP)->isEnabled());
  EXPECT_FALSE(B(CQuorvaneRecordDlg::IDC_PAUSE)->isEnabled());
  // The thread still has to finish the file after Stop, so the path is awaited along with the idle
  // buttons.
  ASSERT_TRUE(WaitUntil([&] { return Idle() && !shown.empty(); }, 30000));
  EXPECT_FALSE(dlg->GetFrameWnd()->isVisible());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(QFileInfo(shown[0]).dir().absolutePath(), QDir(out.path()).absolutePath());
  EXPECT_TRUE(shown[0].endsWith(".avi"));
  const QString info = Probe(shown[0], "stream=codec_tag_string,width,height");
  EXPECT_TRUE(info.contains("codec_tag_string=XVID")) << info.toStdString();
  EXPECT_TRUE(info.contains("width=200")) << info.toStdString();
  EXPECT_TRUE(info.contains("height=100")) << info.toStdString();
  EXPECT_TRUE(dlg->LastMessage().isEmpty());
}

// A pause left over from the first recording would keep the second from writing frames, so the
// engine must drop it on stopping or starting.
TEST_F(DialogRecording, StopWhilePausedEndsTheRecordingAndTheNextStartsUnpaused) {
  dlg->GetPicker()->onRegion({0, 0, 99, 99});
  dlg->OnBtnRecord();
  ASSERT_TRUE(Recording());
  ASSERT_TRUE(FramesAtLeast(2));
  dlg->OnBtnPause();
  ASSERT_TRUE(Engine().IsPaused());
  dlg->OnBtnStop();
  // Pause is back in Continue's place, still disabled.
  EXPECT_TRUE(B(CQuorvaneRecordDlg::IDC_CONTINUE)->isHidden());
  EXPECT_FALSE(B(CQuorvaneRecordDlg::IDC_PAUSE)->isHidden());
  ASSERT_TRUE(WaitUntil([&] { return Idle() && shown.size() == 1; }, 30000));
  // Changed between two recordings of one dialog: the format is taken up at the next start.
  S().GIF = 1;
  dlg->OnBtnRecord();
  ASSERT_TRUE(Recording());
  EXPECT_FALSE(Engine().IsPaused());
  ASSERT_TRUE(FramesAtLeast(2));
  dlg->OnBtnStop();
  ASSERT_TRUE(WaitUntil([&] { return Idle() && shown.size() == 2; }, 30000));
  EXPECT_TRUE(shown[1].endsWith(".gif"));
}

TEST_F(DialogRecording, AReadOnlyFolderGivesAMessageAndAnIdleDialog) {
  const QString folder = out.path() + "/locked";
  ASSERT_TRUE(QDir().mkpath(folder));
  if (!LockFolder(folder, true)) {
    // Undoes whatever the failed attempt changed, so the temporary folder can be removed.
    LockFolder(folder, false);
    GTEST_SKIP() << "no read-only folder can be made here";
  }
  Boxes boxes;
  // AVI and GIF both have to report the folder, once each and by name.
  for (DWORD gif : {0u, 1u}) {
    boxes.texts.clear();
    S().SaveFolder = folder.toStdU16String();
    S().GIF = gif;
    dlg->OnBtnRecord();
    EXPECT_TRUE(WaitUntil([&] { return Idle() && !boxes.texts.isEmpty(); }, 30000));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains("cannot be written")) << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[0].contains(folder)) << boxes.texts[0].toStdString();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->GetFrameWnd()->isVisible());
  }
  // Unlocked before the fixture goes, as a read-only folder would hinder the removal of the
  // temporary one.
  LockFolder(folder, false);
  EXPECT_TRUE(shown.empty());
}

TEST_F(DialogRecording, ClosingMidRecordingLeavesACompleteFile) {
  dlg->GetPicker()->onRegion({0, 0, 159, 119});
  dlg->OnBtnRecord();
  ASSERT_TRUE(Recording());
  ASSERT_TRUE(FramesAtLeast(5));
  // Asked while the recording runs, because the dialog and its recording are gone by the time the
  // file is examined.
  const QString file = QString::fromStdU16String(Engine().OutputFileName());
  bool closed = false;
  dlg->m_onClosed = [&] { closed = true; };
  dlg->OnCancel();
  EXPECT_TRUE(closed);
  // Checked without waiting: OnCancel itself must wait for the thread, or the file could be
  // incomplete when the program ends.
  EXPECT_FALSE(Engine().IsThreadRunning());
  dlg.reset();
  QProcess p;
  // Decodes the whole file to nowhere and, with -xerror, stops with an error code at the first
  // fault, so a file cut short does not pass.
  p.start("ffmpeg", {"-nostdin", "-v", "error", "-xerror", "-i", file, "-f", "null", "-"});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_TRUE(Probe(file, "stream=width").contains("width=160"));
}

TEST_F(DialogRecording, DraggingTheMarksMovesWhatIsRecorded) {
  // The patches are as large as the region, 200 by 100, and stand where it begins and where it
  // will be moved: 100 + 600 = 700 and 100 + 300 = 400.
  Patch red(QRect(100, 100, 200, 100), Qt::red);
  Patch green(QRect(700, 400, 200, 100), Qt::green);
  Pump(300);
  S().GIF = 1;
  // Without the watermark, text cannot cover the pixels compared below.
  S().Watermark.clear();
  dlg->GetPicker()->onRegion({100, 100, 299, 199});
  dlg->OnBtnRecord();
  ASSERT_TRUE(Recording());
  ASSERT_TRUE(FramesAtLeast(3));
  CFlashingWnd* marks = dlg->GetFrameWnd();
  // The recording thread places the marks, so moving them has to wait until they stand at the
  // region.
  ASSERT_TRUE(WaitUntil([&] { return marks->isVisible() && marks->Frame().right == 299; }));
  marks->MoveFrame(600, 300);
  EXPECT_EQ(marks->Frame().left, 700);
  EXPECT_EQ(marks->Frame().top, 400);
  const DWORD moved = Engine().FramesWritten();
  // Four further frames make sure that the last one was taken after the move.
  ASSERT_TRUE(FramesAtLeast(moved + 4));
  dlg->OnBtnStop();
  ASSERT_TRUE(WaitUntil([&] { return Idle() && shown.size() == 1; }, 30000));
  // The region picked last stays the next recording's.
  EXPECT_EQ(dlg->Region().left, 100);

  QImageReader gif(shown[0]);
  ASSERT_GT(gif.imageCount(), 5);
  QImage first = gif.read();
  QImage last;
  // Reads on until a null image marks the end, keeping the last valid frame.
  for (QImage f = first; !f.isNull(); f = gif.read()) last = f;
  ASSERT_EQ(first.size(), QSize(200, 100));
  const QColor a = first.pixelColor(100, 50);
  const QColor b = last.pixelColor(100, 50);
  // Limits instead of exact colours leave room for the GIF's palette.
  EXPECT_GT(a.red(), 200);
  EXPECT_LT(a.green(), 60);
  EXPECT_GT(b.green(), 200);
  EXPECT_LT(b.red(), 60);
}

}  // namespace
