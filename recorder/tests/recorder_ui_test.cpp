// The recorder's windows in-process: the settings in the store, the main
// dialog's texts, skins and failures, the region picker, the frame marks and
// the option sheet.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>
#include <thread>

#include "foundation/regpath.h"
#include "kxuilib/base/visual_manager.h"
#include "kxuilib/controls/buttons.h"
#include "kxuilib/controls/num_edit.h"
#include "platform/ui/edit_ctrls.h"
#include "recorder/record_dlg.h"
#include "recorder/region_windows.h"
#include "recorder/sheet_option.h"
#include "recorder/tests/recorder_test_env.h"

namespace {

using namespace rectest;

// Drives the recorder's settings, main dialog, region picker, frame marks and option sheet in one
// process; the recordings tried here are ones that must fail to start. The application's settings
// record, reached through S(), and the engine outlive a test, so FreshSettings empties the store
// and reloads both before a Dialog is made. Dialog wraps the main window, and WithSheet runs its
// option command and hands the sheet to a lambda that types and clicks. Results are then read from
// the record, from the engine's settings, and from the store through Stored and StoredText.
int Stored(const WCHAR* section, const WCHAR* name) { return gpCfg->GetInt(section, name, -1); }
QString StoredText(const WCHAR* section, const WCHAR* name) {
  return QString::fromUtf16(gpCfg->GetString(section, name, u"<none>").c_str());
}

// A main dialog made as the program makes it, shown without a modal loop.
struct Dialog {
  // The callback set in the constructor writes into shown through this, so a Dialog must stay
  // where it was built.
  CQuorvaneRecordDlg dlg;
  std::vector<std::u16string> shown;
  Dialog() {
    // Set before Create, so finished files are collected in shown from the start and no file
    // manager is opened.
    dlg.m_showFile = [this](const std::u16string& p) { shown.push_back(p); };
    EXPECT_TRUE(dlg.Create());
  }
  // OnCancel runs in the destructor's body, while dlg and shown both still exist; a path reported
  // during closing still has a vector to go to.
  ~Dialog() { dlg.OnCancel(); }
  // Idle needs the buttons and the engine to agree: Record and Screen enabled, Stop and Pause
  // disabled, and the recording thread gone. Buttons alone would not show that the thread has
  // ended.
  bool Idle() const {
    return dlg.Button(CQuorvaneRecordDlg::IDC_RECORD)->isEnabled() &&
           dlg.Button(CQuorvaneRecordDlg::IDC_SCREEN)->isEnabled() &&
           !dlg.Button(CQuorvaneRecordDlg::IDC_STOP)->isEnabled() &&
           !dlg.Button(CQuorvaneRecordDlg::IDC_PAUSE)->isEnabled() && !theRecordApp.m_engine.IsThreadRunning();
  }
};

// Runs the Option command; work gets the sheet in place of its modal loop.
void WithSheet(Dialog& d, const std::function<int(CSheetOption*)>& work, Boxes* boxes = nullptr) {
  // Without a Boxes from the caller, one is made for the length of this call. A test passes its
  // own when it has to set the answer or read the message texts.
  std::unique_ptr<Boxes> own;
  if (!boxes) {
    own = std::make_unique<Boxes>();
    boxes = own.get();
  }
  bool ran = false;
  boxes->other = [&](QDialog* dlg) {
    auto* sheet = dynamic_cast<CSheetOption*>(dlg);
    // Another dialog than the option sheet is rejected and leaves ran false, so the check after
    // the command fails instead of work being run on the wrong window.
    if (!sheet) return static_cast<int>(QDialog::Rejected);
    ran = true;
    // Visits the pages in turn before work starts, so work can look up controls on a page the user
    // would first have to open.
    for (int i = 0; i < sheet->GetPageCount(); ++i) sheet->SetActivePage(i);
    return work(sheet);
  };
  d.dlg.OnBtnOption();
  // The expectations inside work count for nothing if it was not called; this makes a sheet that
  // did not open a failure.
  EXPECT_TRUE(ran);
}

// Settings ---------------------------------------------------------------------------------

TEST(RecorderSettings, AnEmptyStoreGivesTheDefaults) {
  FreshSettings();
  const ST_RecordSettings& s = S();
  // Hot keys are stored as virtual key codes: 0x75, 0x76 and 0x77 are F6, F7 and F8, the keys the
  // title shows by default.
  EXPECT_EQ(s.RecordHotkey, 0x75u);
  EXPECT_EQ(s.PauseHotkey, 0x76u);
  EXPECT_EQ(s.StopHotkey, 0x77u);
  EXPECT_EQ(s.AlwaysTop, 1u);
  const QString folder = QString::fromStdU16String(s.SaveFolder);
  EXPECT_TRUE(folder.endsWith(QStringLiteral("/Quorvane Record"))) << folder.toStdString();
  // The default folder must exist on disk after loading, not just be named.
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(s.GIF, 0u);
  // The rate is kept as the text of the combo box, unit included; FrameRateFromText turns it into
  // a number.
  EXPECT_EQ(s.FrameRate, u"15.0 fps");
  EXPECT_EQ(s.Watermark, u"Quorvane Tools");
  // Position 3 is the fourth entry of the sheet's list, Right-Bottom.
  EXPECT_EQ(s.Pos, 3u);
  EXPECT_EQ(s.WatermarkSize, 5u);
  EXPECT_EQ(s.UseMicrophone, 0u);
  EXPECT_EQ(s.Device, 0u);
}

// Saves a record in which the values differ from the defaults, since a value that was lost on the
// way would otherwise come back as its default and pass. The second half stores empty texts and an
// odd GIF number to see how loading corrects them.
TEST(RecorderSettings, TheTwelveValuesSurviveARestartAndEmptyTextsMeanDefaults) {
  FreshSettings();
  ST_RecordSettings s;
  // The key code sits in the low bits and the modifiers above it: 0x10000 is Shift, 0x20000 Ctrl
  // and 0x40000 Alt. These three are Shift+F6, Ctrl+A and Alt+B.
  s.RecordHotkey = 0x10075;
  s.PauseHotkey = 0x20041;
  s.StopHotkey = 0x40042;
  s.AlwaysTop = 0;
  s.SaveFolder = u"/tmp/elsewhere";
  s.GIF = 1;
  s.FrameRate = u"12 fps";
  s.Watermark = u"Mine";
  s.Pos = 1;
  s.WatermarkSize = 40;
  s.UseMicrophone = 1;
  s.Device = 2;
  // Three savers share the record between them, one for each page of the option sheet; all three
  // are needed to store the twelve values.
  SaveSystemOptions(s);
  SaveVideoOptions(s);
  SaveAudioOptions(s);
  // A second record, so that what is compared has come through the store and not from s.
  ST_RecordSettings r;
  LoadRecorderSettings(r);
  EXPECT_EQ(r.RecordHotkey, s.RecordHotkey);
  EXPECT_EQ(r.PauseHotkey, s.PauseHotkey);
  EXPECT_EQ(r.StopHotkey, s.StopHotkey);
  EXPECT_EQ(r.AlwaysTop, 0u);
  EXPECT_EQ(r.SaveFolder, s.SaveFolder);
  EXPECT_EQ(r.GIF, 1u);
  EXPECT_EQ(r.FrameRate, s.FrameRate);
  EXPECT_EQ(r.Watermark, s.Watermark);
  EXPECT_EQ(r.Pos, 1u);
  EXPECT_EQ(r.WatermarkSize, 40u);
  EXPECT_EQ(r.UseMicrophone, 1u);
  EXPECT_EQ(r.Device, 2u);

  // Empty texts in the store stand for the defaults; any GIF value but 0 is GIF.
  s.SaveFolder.clear();
  s.FrameRate.clear();
  s.Watermark.clear();
  SaveSystemOptions(s);
  SaveVideoOptions(s);
  // Written after the savers, because saving s would put its own GIF value of 1 over the 7.
  gpCfg->SetInt(u"System", u"GIF", 7);
  // Loads into the record that still holds the first round's texts, so the defaults below must
  // replace "/tmp/elsewhere", "12 fps" and "Mine".
  LoadRecorderSettings(r);
  EXPECT_EQ(r.SaveFolder, GetDefaultSaveFolder());
  EXPECT_EQ(r.FrameRate, u"15.0 fps");
  EXPECT_EQ(r.Watermark, u"Quorvane Tools");
  // The stored 7 is read as 1, so code that compares GIF with 1 works for it too.
  EXPECT_EQ(r.GIF, 1u);
}

// Main dialog ------------------------------------------------------------------------------

TEST(RecorderDialog, TitleAndTooltipsShowTheHotKeys) {
  FreshSettings();
  Dialog d;
  EXPECT_EQ(d.dlg.windowTitle(), QStringLiteral("Screen Record Record(F6) Pause(F7) Stop(F8)"));
  EXPECT_EQ(d.dlg.Button(CQuorvaneRecordDlg::IDC_SCREEN)->toolTip(), QStringLiteral("Screen"));
  EXPECT_EQ(d.dlg.Button(CQuorvaneRecordDlg::IDC_OPTION)->toolTip(), QStringLiteral("Option"));
  // Continue and Pause take turns in one place; with nothing paused, Continue is the hidden one.
  EXPECT_TRUE(d.dlg.Button(CQuorvaneRecordDlg::IDC_CONTINUE)->isHidden());
  EXPECT_TRUE(d.Idle());
  for (UINT id : {CQuorvaneRecordDlg::IDC_SCREEN, CQuorvaneRecordDlg::IDC_RECORD, CQuorvaneRecordDlg::IDC_PAUSE,
                  CQuorvaneRecordDlg::IDC_CONTINUE, CQuorvaneRecordDlg::IDC_STOP, CQuorvaneRecordDlg::IDC_OPTION})
    EXPECT_TRUE(d.dlg.Button(id)->HasFrames()) << id;

  S().RecordHotkey = 0x10075;  // Shift+F6
  // A letter's virtual key code is its capital's character code, so 'P' with the Ctrl bit 0x20000
  // reads as Ctrl+P.
  S().PauseHotkey = 0x20000 | 'P';
  S().StopHotkey = 0;          // no key
  // Takes the keys from the application's record, so the changes made through S() show without
  // saving or reopening the dialog.
  d.dlg.UpdateHotkeyTexts();
  // A hot key of 0 leaves its brackets empty; the word and the brackets stay.
  EXPECT_EQ(d.dlg.windowTitle(), QStringLiteral("Screen Record Record(Shift+F6) Pause(Ctrl+P) Stop()"));
  // The dialog is as wide as its title in the title bar's bold font, with room for its buttons.
  QFont bold = d.dlg.font();
  bold.setBold(true);
  // Measured with the longer title just set, so the width has to follow a change of hot keys and
  // not merely suit the title at creation. The 100 pixels are the least room expected beside the
  // text.
  EXPECT_GE(d.dlg.width(), QFontMetrics(bold).horizontalAdvance(d.dlg.windowTitle()) + 100) << d.dlg.width();
  EXPECT_EQ(d.dlg.Button(CQuorvaneRecordDlg::IDC_RECORD)->toolTip(), QStringLiteral("Record(Shift+F6)"));
  EXPECT_EQ(d.dlg.Button(CQuorvaneRecordDlg::IDC_PAUSE)->toolTip(), QStringLiteral("Pause(Ctrl+P)"));
  // Continue shows the pause key, as one hot key serves both buttons.
  EXPECT_EQ(d.dlg.Button(CQuorvaneRecordDlg::IDC_CONTINUE)->toolTip(), QStringLiteral("Continue(Ctrl+P)"));
  EXPECT_EQ(d.dlg.Button(CQuorvaneRecordDlg::IDC_STOP)->toolTip(), QStringLiteral("Stop()"));
}

// The skin is taken from the tools' key first, then from the shows' key, and is 1 if neither has
// one. Creating the dialog applies it, stores it as the recorder's own and sets the matching
// visual theme.
TEST(RecorderDialog, SkinComesFromTheSuiteAndIsStored) {
  const WCHAR* tools = u"HKCU\\Software\\Nortaven\\Quorvane\\QuorvaneTools\\Skin";
  const WCHAR* shows = u"HKCU\\Software\\Nortaven\\Quorvane\\QuorvaneShows\\Skin";
  const struct {
    int tools, shows;  // -1: not stored
    int skin, theme;
  } cases[] = {{-1, -1, 1, 23}, {3, 4, 3, 16}, {-1, 4, 4, 16}, {9, 2, 1, 23}, {2, -1, 2, 22}, {0, -1, 0, 16}};
  for (const auto& c : cases) {
    // Needed in each round: it removes both suite keys and the stored skin and sets m_nSkin back
    // to -1, so a case does not start with the skin of the one before.
    FreshSettings();
    if (c.tools >= 0) RegSetDWordByPath(tools, c.tools);
    if (c.shows >= 0) RegSetDWordByPath(shows, c.shows);
    Dialog d;
    EXPECT_EQ(theRecordApp.m_nSkin, c.skin) << c.tools << "," << c.shows;
    EXPECT_EQ(Stored(nullptr, u"Skin"), c.skin);
    EXPECT_EQ(CQVVisualManager::GetInstance()->GetVisualTheme(), c.theme);
  }
  // The same skin again changes nothing; another one is applied and stored.
  FreshSettings();
  Dialog d;
  // The dialog has just stored skin 1. With that value deleted, a repeated ApplySkin(1) that wrote
  // anything would show up as 1 instead of -1.
  gpCfg->Delete(nullptr, u"Skin");
  d.dlg.ApplySkin(1);
  EXPECT_EQ(Stored(nullptr, u"Skin"), -1);
  d.dlg.ApplySkin(6);
  EXPECT_EQ(Stored(nullptr, u"Skin"), 6);
  EXPECT_EQ(CQVVisualManager::GetInstance()->GetSkin(), 6);
}

// Covers two kinds of failure. A bad frame rate must be refused before OnBtnRecord returns, while
// a folder or screen failure may arrive later and is waited for. Either way the user gets a
// message and the dialog is ready for another try.
TEST(RecorderDialog, ARecordingThatCannotStartLeavesTheDialogIdleWithTheReason) {
  FreshSettings();
  Boxes boxes;
  Dialog d;
  // A zero rate, a text with no number and a rate below one frame a second are refused alike.
  for (const char16_t* rate : {u"0", u"fast", u"0.5 fps"}) {
    S().FrameRate = rate;
    d.dlg.OnBtnRecord();
    // Checked straight after the call without waiting, so a bad rate may not leave a recording
    // thread behind even briefly.
    EXPECT_TRUE(d.Idle());
    ASSERT_FALSE(boxes.texts.isEmpty());
    EXPECT_TRUE(boxes.texts.last().contains(QStringLiteral("frame rate"))) << boxes.texts.last().toStdString();
  }
  // A valid rate again, or the cases below would stop at the frame rate message and not reach the
  // folder or the screen.
  S().FrameRate = u"15.0 fps";

  // A folder that cannot be made (under a file) and a screen that cannot be copied.
  const QString file = QDir::tempPath() + "/qv_recorder_not_a_folder";
  // An ordinary file takes the folder's name, so making "/sub" beneath it fails whatever the
  // user's rights are.
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  const QByteArray display = qgetenv("DISPLAY");
  const struct {
    QString folder;
    bool withDisplay;
    const char* says;
  } cases[] = {{file + "/sub", true, "cannot be created"}, {QDir::tempPath() + "/qv_recorder_out", false, "X display"}};
  for (const auto& c : cases) {
    boxes.texts.clear();
    S().SaveFolder = c.folder.toStdU16String();
    // Qt keeps the display connection it already has, so the dialog goes on working while a new
    // connection made from the environment fails.
    if (!c.withDisplay) qunsetenv("DISPLAY");
    d.dlg.OnBtnRecord();
    EXPECT_TRUE(WaitUntil([&] { return d.Idle(); }, 20000));
    // Put back before the assertions, because a failed ASSERT leaves the test at once and later
    // tests need the display.
    if (!display.isEmpty()) qputenv("DISPLAY", display);
    // One failure gives exactly one message; the list was cleared at the top of the round.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(QString::fromLatin1(c.says))) << boxes.texts[0].toStdString();
    EXPECT_TRUE(d.dlg.isVisible());
    // No file, so no file manager.
    EXPECT_TRUE(d.shown.empty());
  }
  QFile::remove(file);
}

// Region picker ----------------------------------------------------------------------------

TEST(RegionPicker, DragsGiveEvenRegionsAndClicksOrEscapeKeepTheRegion) {
  FreshSettings();
  CRegionPicker picker;
  std::vector<RECT> got;
  picker.onRegion = [&](const RECT& r) { got.push_back(r); };
  const struct {
    QPoint from, to;
    RECT want;
  } drags[] = {{{100, 100}, {300, 200}, {100, 100, 299, 199}},
               {{100, 100}, {301, 201}, {100, 100, 301, 201}},
               {{300, 200}, {100, 100}, {99, 99, 300, 200}},
               {{50, 60}, {51, 62}, {50, 60, 51, 61}}};
  for (const auto& c : drags) {
    got.clear();
    picker.ShowPicker();
    picker.Press(c.from);
    picker.MoveTo(c.to);
    picker.Release();
    // One drag reports one region; a report for each mouse move would make the list longer.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].left, c.want.left);
    EXPECT_EQ(got[0].top, c.want.top);
    EXPECT_EQ(got[0].right, c.want.right);
    EXPECT_EQ(got[0].bottom, c.want.bottom);
    EXPECT_TRUE(picker.isHidden());
    EXPECT_EQ((got[0].right - got[0].left + 1) % 2, 0);
  }
  EXPECT_EQ(CRegionPicker::LabelText({100, 100, 299, 199}), QStringLiteral("X : 100  Y : 100  W : 200  H : 100"));

  // A click, and Escape in the middle of a drag, leave the region alone.
  got.clear();
  picker.ShowPicker();
  // Press and release at one point is a click: the picker closes without calling onRegion.
  picker.Press({400, 400});
  picker.Release();
  picker.ShowPicker();
  picker.Press({400, 400});
  picker.MoveTo({500, 500});
  // Escape must also end the drag, or a later mouse move would go on stretching a rectangle in a
  // hidden window.
  picker.Escape();
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(picker.isHidden());
  EXPECT_FALSE(picker.IsDragging());
  // The cancelled selection can still be read. The drag from 400 to 500 spans 101 pixels, so its
  // right edge was trimmed to 499.
  EXPECT_EQ(picker.LastSelection().right, 499);
}

TEST(RegionPicker, TheBandIsInvertedWithTheHatchAndTheLabelMovesBelowNearTheTop) {
  FreshSettings();
  CRegionPicker picker;
  picker.ShowPicker();
  // The picture before the drag is the reference: the desktop behind is unknown, so the band is
  // checked as a change to each pixel and not as a colour.
  const QImage before = picker.Composed();
  picker.Press({100, 100});
  picker.MoveTo({300, 200});
  const QImage band = picker.Composed();
  // The mask drops the alpha byte, leaving the three colour bytes to compare.
  auto rgb = [](const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; };
  // Off the hatch a band pixel is inverted, on it turned by the hatch colour.
  EXPECT_EQ(rgb(band, 101, 100), rgb(before, 101, 100) ^ 0xFFFFFFu);
  EXPECT_EQ(rgb(band, 107, 100), rgb(before, 107, 100) ^ CRegionPicker::kHatch);
  // One sample on each of the other sides: left, right and bottom. The right and bottom ones, 298
  // and 198, lie one pixel inside the edges 299 and 199, so the band is drawn inwards from the
  // region's border.
  EXPECT_EQ(rgb(band, 100, 150), rgb(before, 100, 150) ^ 0xFFFFFFu);
  EXPECT_EQ(rgb(band, 298, 150), rgb(before, 298, 150) ^ 0xFFFFFFu);
  EXPECT_EQ(rgb(band, 150, 198), rgb(before, 150, 198) ^ 0xFFFFFFu);
  // Inside and outside the band nothing changes.
  EXPECT_EQ(rgb(band, 200, 150), rgb(before, 200, 150));
  EXPECT_EQ(rgb(band, 150, 210), rgb(before, 150, 210));
  // The label above the rectangle, with its ink on white.
  const QPoint above = picker.LabelOrigin({100, 100, 299, 199});
  EXPECT_LT(above.y(), 100);
  // The label starts 10 pixels right of the region's left edge, 100 + 10.
  EXPECT_EQ(above.x(), 110);
  // Text drawing differs between fonts, so the test looks for one pixel of the ink colour in the
  // label's area and not for a certain shape.
  bool ink = false;
  for (int x = above.x(); x < above.x() + 150 && !ink; ++x)
    for (int y = above.y(); y < 100 && !ink; ++y) ink = rgb(band, x, y) == CRegionPicker::kLabelInk;
  EXPECT_TRUE(ink);
  const QPoint below = picker.LabelOrigin({100, 3, 299, 199});
  // With the top at 3 there is no room above, so the label goes 5 pixels below the bottom edge:
  // 199 + 5 = 204.
  EXPECT_EQ(below.y(), 204);
  picker.Escape();
}

// Region frame -----------------------------------------------------------------------------

TEST(RegionFrame, FourCornerMarksOutsideTheRegion) {
  // The marks lie wholly outside the recorded pixels, so they do not appear in the recording. For
  // the region 100 to 299, the top left mark reaches from 92 to 115 along each arm, and 116 is
  // already free. At the far corner it ends at 306 and 206. Points in the middle of a side, such
  // as (200, 95), belong to no mark.
  const QRegion m = CFlashingWnd::MarksRegion({100, 100, 299, 199});
  const struct {
    QPoint p;
    bool in;
  } points[] = {
      {{92, 92}, true},   {{99, 99}, true},    {{115, 92}, true},   {{116, 92}, false},  {{92, 115}, true},
      {{92, 116}, false}, {{100, 100}, false}, {{200, 150}, false}, {{200, 95}, false},  {{306, 206}, true},
      {{300, 200}, true}, {{307, 206}, false}, {{306, 207}, false}, {{299, 199}, false}, {{306, 92}, true},
      {{92, 206}, true},  {{150, 203}, false},
  };
  for (const auto& c : points) EXPECT_EQ(m.contains(c.p), c.in) << c.p.x() << "," << c.p.y();
}

TEST(RegionFrame, TheRecordingThreadPlacesAndPaintsThroughTheWindowsThread) {
  FreshSettings();
  CFlashingWnd frame(nullptr, QSize(1920, 1080));
  // Stands in for the recording thread, which may not touch a widget itself.
  std::thread t([&] {
    frame.PlaceFrame(10, 20, 200, 100);
    frame.PaintFrame(kFrameGrabbing);
  });
  // This thread handles no events while it is in join, so PlaceFrame and PaintFrame must return
  // without waiting for the window's thread, or both threads would hang here.
  t.join();
  // Waiting lets the window's thread carry out the calls. The right edge is 10 + 200 - 1 = 209.
  ASSERT_TRUE(WaitUntil([&] { return frame.Frame().right == 209; }));
  EXPECT_EQ(frame.Frame().left, 10);
  EXPECT_EQ(frame.Frame().bottom, 119);
  EXPECT_EQ(frame.Colour(), kFrameGrabbing);
  // The mask leaves out the middle, so the desktop inside the region stays visible and can be
  // clicked.
  EXPECT_FALSE(frame.mask().contains(QPoint(100, 70)));
  EXPECT_TRUE(frame.mask().contains(QPoint(3, 13)));
}

// The moves add up, each starting where the last one ended. The frame is 200 by 100 on a screen of
// 1920 by 1080, so its left edge can go from 0 to 1720 and its top from 0 to 980.
TEST(RegionFrame, DraggedMarksStopAtTheScreenEdgesKeepingTheSize) {
  FreshSettings();
  CFlashingWnd frame(nullptr, QSize(1920, 1080));
  frame.PlaceFrame(100, 100, 200, 100);
  ASSERT_TRUE(WaitUntil([&] { return frame.Frame().right == 299; }));
  const struct {
    int dx, dy;
    // The first move would put the left edge at -50; it stops at 0 and the right edge at 199, so
    // the frame is shifted and not cut. The last starts from the far corner and is not limited:
    // 1720 - 20 = 1700 and 1080 - 100 - 30 = 950.
    RECT want;
  } moves[] = {{-150, 0, {0, 100, 199, 199}},     {30, -500, {30, 0, 229, 99}},
               {5000, 0, {1720, 0, 1919, 99}},    {0, 5000, {1720, 980, 1919, 1079}},
               {-20, -30, {1700, 950, 1899, 1049}}};
  for (const auto& c : moves) {
    frame.MoveFrame(c.dx, c.dy);
    const RECT f = frame.Frame();
    EXPECT_EQ(f.left, c.want.left);
    EXPECT_EQ(f.top, c.want.top);
    EXPECT_EQ(f.right, c.want.right);
    EXPECT_EQ(f.bottom, c.want.bottom);
  }
}

// Option sheet ----------------------------------------------------------------------------

TEST(RecorderSheet, HotKeysTypedInTheSheetAreStoredAndShown) {
  FreshSettings();
  Dialog d;
  EXPECT_TRUE(d.dlg.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  d.dlg.move(123, 45);
  // Read back instead of assumed, as a window manager may place the window elsewhere than asked.
  const QPoint at = d.dlg.pos();
  WithSheet(d, [](CSheetOption* sheet) {
    EXPECT_EQ(sheet->GetPageCount(), 3);
    // Controls carry their numeric ids as object names: 1054 is the record key, 1056 the stop key
    // and 1069 the always on top box.
    auto* record = sheet->m_pageSystem.findChild<qv::CHotKeyCtrl*>(QStringLiteral("1054"));
    auto* stop = sheet->m_pageSystem.findChild<qv::CHotKeyCtrl*>(QStringLiteral("1056"));
    EXPECT_EQ(record->GetHotKeyValue(), 0x75u);
    // Filling the pages is no change of the user's.
    EXPECT_FALSE(sheet->IsApplyEnabled());
    // Goes through real key events, so the control's own translation from Qt keys to virtual key
    // codes is tested as well.
    QTest::keyClick(record, Qt::Key_F6, Qt::ShiftModifier);
    QTest::keyClick(stop, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    sheet->m_pageSystem.findChild<QCheckBox*>(QStringLiteral("1069"))->click();
    EXPECT_TRUE(sheet->IsApplyEnabled());
    sheet->OnOK();
    return static_cast<int>(QDialog::Accepted);
  });
  EXPECT_EQ(S().RecordHotkey, 0x10075u);
  // Ctrl 0x20000 and Alt 0x40000 together with 0x53, the code of S.
  EXPECT_EQ(S().StopHotkey, 0x60053u);
  EXPECT_EQ(Stored(u"System", u"RecordHotkey"), 0x10075);
  EXPECT_EQ(Stored(u"System", u"StopHotkey"), 0x60053);
  EXPECT_EQ(d.dlg.Button(CQuorvaneRecordDlg::IDC_RECORD)->toolTip(), QStringLiteral("Record(Shift+F6)"));
  EXPECT_EQ(d.dlg.Button(CQuorvaneRecordDlg::IDC_STOP)->toolTip(), QStringLiteral("Stop(Ctrl+Alt+S)"));
  // The engine has its own settings, so OK must hand the new ones over as well as store them.
  EXPECT_EQ(theRecordApp.m_engine.Settings().RecordHotkey, 0x10075u);
  // Always on top is off at once, the dialog where it was.
  EXPECT_EQ(Stored(u"System", u"AlwaysTop"), 0);
  // Qt hides a window when its flags are changed, so the dialog has to be shown again and put
  // back; the two checks after this one cover that.
  EXPECT_FALSE(d.dlg.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(d.dlg.isVisible());
  EXPECT_EQ(d.dlg.pos(), at);
}

// The format takes effect when it is chosen, not at OK. Cancel therefore leaves GIF in the record
// and the engine, and the store without a value, so the choice lasts until the settings are next
// loaded.
TEST(RecorderSheet, FormatChosenThenCancelledRecordsGifButStoresNothing) {
  FreshSettings();
  Dialog d;
  WithSheet(d, [](CSheetOption* sheet) {
    auto* format = sheet->m_pageSystem.findChild<QComboBox*>(QStringLiteral("1077"));
    EXPECT_EQ(format->currentText(), QStringLiteral("AVI"));
    format->setCurrentIndex(1);
    // Changing the index from code does not send activated, which Qt keeps for a choice made by
    // the user, so the test sends it.
    emit format->activated(1);
    sheet->OnCancel();
    return static_cast<int>(QDialog::Rejected);
  });
  EXPECT_EQ(S().GIF, 1u);
  EXPECT_EQ(theRecordApp.m_engine.Settings().GIF, 1u);
  EXPECT_EQ(Stored(u"System", u"GIF"), -1);
}

TEST(RecorderSheet, VideoValuesAreStoredAndASizeOutOfRangeIsRefused) {
  FreshSettings();
  Dialog d;
  Boxes boxes;
  // Shares the test's Boxes, because the range message has to be seen while the sheet is still
  // open.
  WithSheet(d, [&](CSheetOption* sheet) {
    CPageOptionVideo& v = sheet->m_pageVideo;
    auto* rate = v.findChild<QComboBox*>(QStringLiteral("1058"));
    EXPECT_EQ(rate->currentText(), QStringLiteral("15.0 fps"));
    EXPECT_EQ(rate->count(), 9);
    auto* pos = v.findChild<QComboBox*>(QStringLiteral("1072"));
    EXPECT_EQ(pos->itemText(3), QStringLiteral("Right-Bottom"));
    EXPECT_EQ(pos->currentIndex(), 3);
    // Not one of the listed rates: the box is editable and a typed text is stored as it stands.
    rate->setEditText(QStringLiteral("12 fps"));
    v.findChild<QLineEdit*>(QStringLiteral("1071"))->clear();
    pos->setCurrentIndex(0);
    auto* size = v.findChild<CQVNumEdit*>(QStringLiteral("1075"));
    size->setText(QStringLiteral("150"));
    // The first OK meets 150, gives the message and must not end the sheet; the second, with 20,
    // goes through.
    sheet->OnOK();
    EXPECT_FALSE(sheet->IsEnded());  // the range message keeps the sheet open
    EXPECT_FALSE(boxes.texts.isEmpty());
    size->setText(QStringLiteral("20"));
    sheet->OnOK();
    EXPECT_TRUE(sheet->IsEnded());
    return static_cast<int>(QDialog::Accepted);
  }, &boxes);
  EXPECT_EQ(StoredText(u"Video", u"FrameRate"), QStringLiteral("12 fps"));
  EXPECT_EQ(StoredText(u"Video", u"Watermark"), QString());
  EXPECT_EQ(Stored(u"Video", u"Pos"), 0);
  EXPECT_EQ(Stored(u"Video", u"WatermarkSize"), 20);
  EXPECT_EQ(FrameRateFromText(S().FrameRate), 12);
  // No watermark until the program ends; the next start has the default again.
  EXPECT_TRUE(theRecordApp.m_engine.Settings().Watermark.empty());
  ST_RecordSettings next;
  LoadRecorderSettings(next);
  EXPECT_EQ(next.Watermark, u"Quorvane Tools");
}

TEST(RecorderSheet, DefaultRestoresEveryPage) {
  FreshSettings();
  // Changes the record in memory while the store stays empty, so the stored defaults checked at
  // the end can only come from the Default buttons.
  S().RecordHotkey = 0x10041;
  S().AlwaysTop = 0;
  S().GIF = 1;
  S().FrameRate = u"30.0 fps";
  S().WatermarkSize = 50;
  S().UseMicrophone = 1;
  S().Device = 1;
  Dialog d;
  Boxes boxes;
  // Each page asks before it resets; this answers yes.
  boxes.answer = qv::IDYES;
  WithSheet(d, [](CSheetOption* sheet) {
    for (CQVPropertyPage* page : std::initializer_list<CQVPropertyPage*>{&sheet->m_pageSystem, &sheet->m_pageVideo,
                                                                          &sheet->m_pageAudio}) {
      // The three pages each have a button named 1059, so it is looked up from the page and not
      // from the sheet.
      auto* button = page->findChild<QPushButton*>(QStringLiteral("1059"));
      EXPECT_TRUE(button);
      if (button) button->click();
    }
    EXPECT_EQ(sheet->m_pageSystem.findChild<qv::CHotKeyCtrl*>(QStringLiteral("1054"))->GetHotKeyValue(), 0x75u);
    EXPECT_TRUE(sheet->m_pageSystem.findChild<QCheckBox*>(QStringLiteral("1069"))->isChecked());
    EXPECT_EQ(sheet->m_pageVideo.findChild<QComboBox*>(QStringLiteral("1058"))->currentText(),
              QStringLiteral("15.0 fps"));
    // Cancel comes after the resets and does not take them back: Default has already stored its
    // values.
    sheet->OnCancel();
    return static_cast<int>(QDialog::Rejected);
  }, &boxes);
  // One question for each of the three pages.
  EXPECT_EQ(boxes.texts.size(), 3);
  EXPECT_EQ(S().RecordHotkey, 0x75u);
  EXPECT_EQ(Stored(u"System", u"RecordHotkey"), 0x75);
  EXPECT_EQ(Stored(u"System", u"AlwaysTop"), 1);
  EXPECT_EQ(Stored(u"System", u"GIF"), 0);
  EXPECT_EQ(StoredText(u"Video", u"FrameRate"), QStringLiteral("15.0 fps"));
  EXPECT_EQ(Stored(u"Video", u"WatermarkSize"), 5);
  EXPECT_EQ(Stored(u"Audio", u"UseMicrophone"), 0);
  EXPECT_EQ(S().Device, 0u);
}

TEST(RecorderSheet, FolderAndSoundSourceAreStored) {
  FreshSettings();
  Dialog d;
  // Set inside the lambda and read after it, since whether a sound source can be chosen is known
  // only once the audio page exists.
  bool devices = false;
  WithSheet(d, [&](CSheetOption* sheet) {
    auto* folder = sheet->m_pageSystem.findChild<qv::CBrowseEdit*>(QStringLiteral("1425"));
    EXPECT_EQ(folder->text(), QString::fromStdU16String(GetDefaultSaveFolder()));
    folder->setText(QStringLiteral("/tmp/qv-recordings"));
    CPageOptionAudio& a = sheet->m_pageAudio;
    devices = a.HasDevices();
    auto* mic = a.findChild<QCheckBox*>(QStringLiteral("1060"));
    auto* list = a.findChild<QComboBox*>(QStringLiteral("1062"));
    if (devices) {
      // The list of sources follows the microphone box: disabled until that is ticked.
      EXPECT_FALSE(list->isEnabled());
      mic->click();
      EXPECT_TRUE(list->isEnabled());
      list->setCurrentIndex(1);
      emit list->activated(1);
    }
    sheet->OnOK();
    return static_cast<int>(QDialog::Accepted);
  });
  EXPECT_EQ(StoredText(u"System", u"SaveFolder"), QStringLiteral("/tmp/qv-recordings"));
  EXPECT_EQ(theRecordApp.m_engine.Settings().SaveFolder, u"/tmp/qv-recordings");
  // Comes after the folder checks, so those still count on a machine without a sound server.
  if (!devices) GTEST_SKIP() << "no sound server: the sound source is not chosen";
  EXPECT_EQ(Stored(u"Audio", u"UseMicrophone"), 1);
  EXPECT_EQ(Stored(u"Audio", u"Device"), 1);
  EXPECT_EQ(theRecordApp.m_engine.Settings().UseMicrophone, 1u);
}

TEST(RecorderSheet, WithoutASoundServerTheAudioPageIsDisabled) {
  FreshSettings();
  const QByteArray server = qgetenv("PULSE_SERVER");
  // Set before the dialog and its sheet are made, so the search for devices meets a server address
  // where nothing answers.
  qputenv("PULSE_SERVER", "unix:/nonexistent/qv-no-sound");
  Dialog d;
  WithSheet(d, [](CSheetOption* sheet) {
    CPageOptionAudio& a = sheet->m_pageAudio;
    EXPECT_FALSE(a.HasDevices());
    EXPECT_FALSE(a.findChild<QCheckBox*>(QStringLiteral("1060"))->isEnabled());
    auto* list = a.findChild<QComboBox*>(QStringLiteral("1062"));
    EXPECT_FALSE(list->isEnabled());
    // The list keeps its one default entry instead of being empty, so it still has something to
    // show while disabled.
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0), QStringLiteral("Default input device"));
    sheet->OnCancel();
    return static_cast<int>(QDialog::Rejected);
  });
  // The variable is put back for later tests. If it was not set it is removed, since an empty
  // value is not the same as none.
  if (server.isEmpty()) qunsetenv("PULSE_SERVER");
  else qputenv("PULSE_SERVER", server);
}

}  // namespace
