// The capture window: which buttons each tool shows, the pen-size strip and
// the font size, Escape, and the ways out (clipboard, automatic saving and
// its failure, the save dialog); the camera dialog over the test pattern.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QRegularExpression>
#include <QDir>
#include <QFileDialog>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>

#include "kxuilib/notices/popup_notify.h"
#include "platform/camera/camera_source.h"
#include "tools/capture/dlg_camera.h"
#include "tools/capture/screen_capture_frame.h"
#include "tools/capture/tests/capture_env.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/sc_pen_options.h"
#include "tools/shell/start_page.h"

namespace {

using capturetest::TestScreen;
using capturetest::UseScreen;

// The fixtures drive the capture through its own entry points (frame commands, the view's mouse
// handlers, dialog controls) over a fixed picture or a fake camera, then read back the toolbar,
// the view's fields, the clipboard or the written file. Modal dialogs are answered by a handler
// put into boxes.other: it runs while the dialog is up, copies what it sees into locals of the
// test, and those are checked once the call has returned. The settings in theToolsApp and the
// camera factory are shared by the whole process, so a test sets the ones it depends on.
class FrameTest : public capturetest::FrameFixture {
 protected:
  // Press, move and release go to the view in the order a real drag has. QRect::right() is left +
  // width - 1, so the + 1 gives the edge just outside: QRect(50, 50, 200, 100) is dragged from
  // (50, 50) to (250, 150). What the drag does depends on the current tool: it selects with the
  // selection tool and draws with a shape.
  void Select(QRect r) {
    view->OnLButtonDown(POINT{r.left(), r.top()});
    view->OnMouseMove(POINT{r.right() + 1, r.bottom() + 1}, true);
    view->OnLButtonUp(POINT{r.right() + 1, r.bottom() + 1});
  }
  bool Shown(UINT id) { return frame->GetToolbar()->IsButtonShown(id); }
  // Styles are kept by button position, so the command id is first turned into an index.
  UINT Style(UINT id) { return frame->GetToolbar()->GetButtonStyle(frame->GetToolbar()->CommandToIndex(id)); }
  bool Checked(UINT id) { return (Style(id) & qv::TBBS_CHECKED) != 0; }
  bool Enabled(UINT id) { return !(Style(id) & qv::TBBS_DISABLED); }
  // Notices are found among all the application's top-level windows, so one left open by an
  // earlier step would be counted too. That is why the tests close theirs when done with them.
  std::vector<CPopupNotifyWnd*> Notices() {
    std::vector<CPopupNotifyWnd*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* n = dynamic_cast<CPopupNotifyWnd*>(w))
        if (n->isVisible()) out.push_back(n);
    return out;
  }
};

TEST_F(FrameTest, EachToolShowsItsButtons) {
  struct Case {
    // The first five fields are the command and the optional buttons it should show; viewTool is
    // the number the view should then hold. Crop has no drawing tool of its own: it puts the view
    // back to SC_TOOL_SELECT.
    UINT tool;
    bool pen, color, font, size;
    int viewTool;
  } cases[] = {
      {ID_SC_TEXT, false, true, true, true, SC_TOOL_TEXT},
      {ID_SC_RECTANGLE, true, true, false, false, SC_TOOL_RECTANGLE},
      {ID_SC_PEN, true, true, false, false, SC_TOOL_PEN},
      {ID_SC_MOSAIC, true, false, false, false, SC_TOOL_MOSAIC},
      {ID_SC_CROP, false, false, false, false, SC_TOOL_SELECT},
  };
  // This has to come before any tool is chosen, as the same drag would draw with a shape tool.
  Select(QRect(50, 50, 200, 100));
  // A new capture starts with the selection tool's bar.
  for (UINT id : {ID_SC_PEN_WIDTH, ID_SC_COLOR, ID_SC_FONT, ID_SC_FONT_SIZE}) EXPECT_FALSE(Shown(id)) << id;
  // The cases run on one frame without a reset, so each one also checks that the buttons of the
  // tool before it were hidden again.
  for (const Case& c : cases) {
    frame->RunCommand(c.tool);
    EXPECT_EQ(view->m_nTool, c.viewTool);
    EXPECT_EQ(Shown(ID_SC_PEN_WIDTH), c.pen) << c.tool;
    EXPECT_EQ(Shown(ID_SC_COLOR), c.color) << c.tool;
    EXPECT_EQ(Shown(ID_SC_FONT), c.font) << c.tool;
    EXPECT_EQ(Shown(ID_SC_FONT_SIZE), c.size) << c.tool;
  }
  // Checked tools, and Undo and Reload only with history.
  frame->RunCommand(ID_SC_CIRCLE);
  EXPECT_TRUE(Checked(ID_SC_CIRCLE));
  EXPECT_FALSE(Checked(ID_SC_CROP));
  // Choosing a tool records nothing, so there is still nothing to undo.
  EXPECT_FALSE(Enabled(ID_SC_UNDO));
  // With the circle tool active this drag is a stroke from (60, 60) to (100, 100), inside the
  // selection made above, and so the first entry of the history.
  Select(QRect(60, 60, 40, 40));
  // The stroke came through the view and not through a command, so the button states are refreshed
  // before they are read.
  frame->UpdateCmdUI();
  EXPECT_TRUE(Enabled(ID_SC_UNDO));
  EXPECT_TRUE(Enabled(ID_SC_RELOAD));
  frame->RunCommand(ID_SC_RELOAD);
  EXPECT_FALSE(Enabled(ID_SC_RELOAD));
  // Comparing the whole pictures shows that Reload removed the circle's pixels as well as the
  // history.
  EXPECT_EQ(view->m_dcDrawing.GetImage(), view->m_history.m_dcOriginal.GetImage());
  // The editor and split tools are not in this build: their buttons wait.
  EXPECT_FALSE(Enabled(ID_SC_EDITOR));
  EXPECT_FALSE(Enabled(ID_SC_SPLIT));
  QString tip;
  frame->GetToolbarButtonToolTipText(ID_SC_UNDO, tip);
  EXPECT_EQ(tip, "Undo(Ctrl+Z)");
}

TEST_F(FrameTest, PenStripSetsTheToolsWidthAndFontSizeBecomesTheHeight) {
  Select(QRect(50, 50, 200, 100));
  frame->RunCommand(ID_SC_RECTANGLE);
  EXPECT_EQ(frame->GetPenBox()->text(), "2");
  QSlider* slider = frame->GetPenOptions()->GetSlider();
  // The strip opens under the pen box with the tool's present width, here still the 2 that
  // m_nPenWidth starts with.
  frame->GetPenOptions()->Popup(frame->GetPenBox(), view->m_nPenWidth);
  EXPECT_EQ(slider->minimum(), 1);
  EXPECT_EQ(slider->maximum(), 50);
  slider->setValue(9);
  // Setting the value from code gives no release of the slider, so the release is called by hand;
  // it is what hands the 9 to the view and the box.
  frame->GetPenOptions()->onReleased(slider->value());
  EXPECT_EQ(view->m_nPenWidth, 9);
  EXPECT_EQ(frame->GetPenBox()->text(), "9");
  // The mosaic keeps a size of its own.
  frame->RunCommand(ID_SC_MOSAIC);
  EXPECT_EQ(view->m_nPenWidth, frame->m_nMosaicSize);
  // While the mosaic is active a new size goes to m_nMosaicSize, and the cursor is made to go with
  // it. The line tool chosen next must get the 9 back and not this 30.
  frame->OnPenSize(30);
  EXPECT_EQ(frame->m_nMosaicSize, 30);
  EXPECT_TRUE(view->m_mosaicCursor != nullptr);
  frame->RunCommand(ID_SC_LINE);
  EXPECT_EQ(view->m_nPenWidth, 9);

  struct Case {
    const char* text;
    // At the test screen's 96 dpi, 48 points give 96 * 48 / -72 = -64 and 12 points give -16; a
    // negative height means the height of the characters without the font's internal leading. The
    // last two texts are no usable size and must leave the -16 of the 12 before them.
    LONG height;
  } cases[] = {{"48", -64}, {"12", -16}, {"abc", -16}, {"0", -16}};
  for (const Case& c : cases) {
    frame->OnFontSize(c.text, false);
    EXPECT_EQ(view->m_textInfo.m_lfFont.lfHeight, c.height) << c.text;
  }
  // The colour button posts the colour to the frame.
  frame->GetColorButton()->SetColor(RGB(0, 128, 255));
  // The colour travels as a posted message, so events have to run before the view's field is read.
  testsupport::Pump(30);
  // RGB() keeps red in the lowest byte while RGBQUAD begins with blue. Three different values make
  // a swap of red and blue show up.
  EXPECT_EQ(view->m_color.rgbRed, 0);
  EXPECT_EQ(view->m_color.rgbGreen, 128);
  EXPECT_EQ(view->m_color.rgbBlue, 255);
}

// The height of the ink of colour c (or of anything darker than 128 when c is invalid).
int InkHeight(const QImage& img, const QColor& c = QColor()) {
  // -1 marks that no ink was met yet, which keeps a letter starting in row 0 apart from an empty
  // picture.
  int top = -1, bottom = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      // With a colour given, a pixel counts when it is nearly opaque and its three channel
      // differences add up to less than 60. Against pure red, (240, 20, 10) differs by 15 + 20 +
      // 10 = 45 and counts; (200, 30, 30) differs by 115 and does not, so blended edges mostly
      // drop out.
      const QColor p = img.pixelColor(x, y);
      const bool ink = c.isValid() ? p.alpha() > 200 && std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) +
                                                                std::abs(p.blue() - c.blue()) < 60
                                   : qGray(p.rgb()) < 128;
      if (!ink) continue;
      if (top < 0) top = y;
      // Rows are walked downwards, so the last assignment leaves the lowest inked row.
      bottom = y;
    }
  // Both rows are included: ink from row 10 to row 35 is 26 high. A picture without ink gives 0.
  return top < 0 ? 0 : bottom - top + 1;
}

TEST_F(FrameTest, TextIsDrawnAtTheSizeTheBoxShowsAsALabelOfThatSizeIs) {
  // The screen's own resolution, as the label has it.
  SCScreenShot shot = TestScreen();
  // Points become pixels through the dpi, so the frozen screen must have the label's dpi or the
  // two heights could not be compared.
  shot.dpiY = QLabel().logicalDpiY();
  UseScreen(shot);
  // The empty entry means that the box is left as it is.
  for (const QString& size : {QString(), QStringLiteral("20")}) {
    // The first capture starts with the box's 36; a later one with what the box shows.
    if (!size.isEmpty()) frame->GetFontSizeBox()->setEditText(size);
    // The reset takes the new screen with its dpi, and derives the text height from the box, so
    // the box is filled in before it.
    frame->ResetCapture();
    const QString shown = frame->GetFontSizeBox()->currentText();
    // A copy, so that the view's own pending text stays as it is.
    CWordArtInfo info = view->m_textInfo;
    info.m_strText = u"H";
    CKXImage drawn;
    ASSERT_TRUE(info.DrawEffectText(drawn, true));
    QLabel label(QStringLiteral("H"));
    QFont f(QString::fromUtf16(info.m_lfFont.lfFaceName));
    f.setPointSizeF(shown.toDouble());
    label.setFont(f);
    label.setStyleSheet(QStringLiteral("background: white; color: black"));
    // The label is never shown and no layout sizes it, so it needs its size before the grab.
    label.adjustSize();
    const int want = InkHeight(label.grab().toImage());
    // Guards the comparison below: a label that drew nothing would give 0, and a tiny height would
    // pass within the tolerance of 3.
    ASSERT_GT(want, 5);
    // The letter's fill in the text colour, inside its outline.
    EXPECT_NEAR(InkHeight(drawn.ToQImage().convertToFormat(QImage::Format_ARGB32), QColor(255, 0, 0)), want, 3)
        << shown.toStdString();
  }
}

TEST_F(FrameTest, EscapeEmptiesTheSelectionFirstAndEndsTheCaptureSecond) {
  // Without this the frame would be hidden from the start and the last check would prove nothing.
  frame->show();
  Select(QRect(50, 50, 200, 100));
  frame->OnEscape();
  EXPECT_FALSE(view->HasSelection());
  EXPECT_TRUE(frame->isVisible());
  frame->OnEscape();
  EXPECT_FALSE(frame->isVisible());
}

TEST_F(FrameTest, CompleteCopiesTheSelectionToTheClipboard) {
  testsupport::Boxes boxes;
  frame->show();
  // Mode 0 ends in the clipboard; the saving tests use mode 1.
  frame->SetSaveMode(0);
  Select(QRect(100, 80, 200, 150));
  frame->OnComplete();
  QImage got = QGuiApplication::clipboard()->image();
  ASSERT_EQ(got.size(), QSize(200, 150));
  // The selection is exactly the red window, so (10, 10) in the copy is (110, 90) on the screen.
  // The mask leaves the alpha byte out of the comparison.
  EXPECT_EQ(got.pixel(10, 10) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);
  EXPECT_TRUE(boxes.texts.isEmpty());
  EXPECT_FALSE(frame->isVisible());
  ASSERT_FALSE(Notices().empty());
  EXPECT_EQ(Notices().back()->GetText(), "Copy to clipboard");
  for (auto* n : Notices()) n->close();
}

TEST_F(FrameTest, WithoutANotificationAreaTheStartPageComesBackAfterComplete) {
  testsupport::Boxes boxes;
  ASSERT_TRUE(theToolsApp.CreateStartPage());
  CMainFrameStartPage* page = theToolsApp.m_pStartPage;
  ASSERT_FALSE(page->IsInNotificationArea());  // none offscreen
  // Hidden first, so that a visible page afterwards can only come from the completed capture.
  page->ShowPage(SW_HIDE);
  theToolsApp.m_pMainWnd = nullptr;
  frame->show();
  frame->SetSaveMode(0);
  Select(QRect(100, 80, 200, 150));
  frame->OnComplete();
  EXPECT_FALSE(frame->isVisible());
  EXPECT_TRUE(page->isVisible()) << "else no window is left to reach the program by";
  for (auto* n : Notices()) n->close();
  page->DestroyWindow();
  testsupport::Pump(20);
  theToolsApp.m_pMainWnd = nullptr;
}

TEST_F(FrameTest, AutoSaveMakesTheFolderWritesThePngAndShowsWhereAFailureKeepsTheCapture) {
  testsupport::Boxes boxes;
  QTemporaryDir tmp;
  theToolsApp.m_capture.AutoSave = 1;
  // Neither "new" nor "Captures" exists yet, so saving has to make two levels of folders.
  theToolsApp.m_capture.SaveFolder = reinterpret_cast<const WCHAR*>((tmp.path() + "/new/Captures").utf16());
  frame->show();
  frame->SetSaveMode(1);
  Select(QRect(200, 150, 120, 90));
  frame->OnComplete();
  QStringList files = QDir(tmp.path() + "/new/Captures").entryList({"*.png"});
  ASSERT_EQ(files.size(), 1);
  // The name is the date followed by three pairs of digits, so it is matched by its form and not
  // by a fixed time.
  EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d_\\d\\d_\\d\\d_\\d\\d\\.png$").match(files[0]).hasMatch()) << files[0].toStdString();
  QImage saved(tmp.path() + "/new/Captures/" + files[0]);
  EXPECT_EQ(saved.size(), QSize(120, 90));
  EXPECT_FALSE(frame->isVisible());
  ASSERT_FALSE(Notices().empty());
  EXPECT_TRUE(Notices().back()->GetText().startsWith("Save to " + tmp.path()));
  // Closed here so that the check for no notices at the end speaks of the failed save alone.
  for (auto* n : Notices()) n->close();

  // A folder that cannot be made: the message, and the capture stays with its selection.
  QFile blocker(tmp.path() + "/file");
  // A plain file now stands where a parent folder would be needed, so "file/sub" cannot be created
  // whatever rights the test runs with.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  theToolsApp.m_capture.SaveFolder = reinterpret_cast<const WCHAR*>((tmp.path() + "/file/sub").utf16());
  // The successful save hid the frame, so it is shown again before the second attempt.
  frame->show();
  Select(QRect(200, 150, 120, 90));
  frame->OnComplete();
  ASSERT_EQ(boxes.texts.size(), 1);
  EXPECT_TRUE(boxes.texts[0].startsWith("Fail to save"));
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(view->HasSelection());
  EXPECT_TRUE(Notices().empty());
}

TEST_F(FrameTest, TheSaveDialogWritesTheChosenTypeCancelKeepsTheCaptureFromSave) {
  testsupport::Boxes boxes;
  QTemporaryDir tmp;
  theToolsApp.m_capture.SaveFolder = reinterpret_cast<const WCHAR*>(tmp.path().utf16());
  QString offered, filter;
  bool accept = false;
  // The handler stands in for the user and its return value is the dialog's result. The casts give
  // all its returns one type, which a lambda without a declared return type requires.
  boxes.other = [&](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    if (!fd) return static_cast<int>(QDialog::Rejected);
    offered = fd->selectedFiles().value(0);
    filter = fd->selectedNameFilter();
    if (!accept) return static_cast<int>(QDialog::Rejected);
    fd->selectFile(tmp.path() + "/shot.jpg");
    return static_cast<int>(QDialog::Accepted);
  };
  frame->show();
  Select(QRect(100, 80, 64, 48));
  frame->OnSave(false);  // the Save button, cancelled: still open
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(filter.contains("jpg", Qt::CaseInsensitive));
  EXPECT_TRUE(QFileInfo(offered).fileName().contains(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d_")));
  frame->OnSave(true);  // from Complete, cancelled: the capture ends
  EXPECT_FALSE(frame->isVisible());
  // No new selection is made from here on: the 64 × 48 file below also shows that the selection
  // outlived both cancelled dialogs.
  frame->show();
  accept = true;
  // With AutoSave off the same save mode asks through the dialog instead of writing into the
  // folder.
  theToolsApp.m_capture.AutoSave = 0;
  frame->SetSaveMode(1);
  frame->OnComplete();
  QImage jpg(tmp.path() + "/shot.jpg", "JPG");
  EXPECT_EQ(jpg.size(), QSize(64, 48));
  EXPECT_FALSE(frame->isVisible());
}

// The camera dialog over the test pattern.
class CameraDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::PrivateHome();
    testsupport::App();
  }
  // The factory outlives the fixture, so the fake is taken out again for the tests that follow.
  void TearDown() override { qv::SetCameraFactory(nullptr); }
  void UseDevices(std::vector<qv::CFakeCamera::Device> devices) {
    // The device list is copied into the factory, so every camera it makes offers the same devices
    // however often it is asked.
    qv::SetCameraFactory([devices] { return std::unique_ptr<qv::ICameraSource>(new qv::CFakeCamera(devices)); });
  }
  static QStringList Items(QComboBox* c) {
    QStringList s;
    for (int i = 0; i < c->count(); ++i) s << c->itemText(i);
    return s;
  }
};

TEST_F(CameraDialogTest, SizesOnceLargestFirstDeviceChangeRefillsSizeChangeKeeps) {
  // The first device lists 640 × 480 twice and its sizes out of order, so the box can match only
  // if the dialog drops duplicates and sorts.
  UseDevices({{"Front", {{640, 480}, {1920, 1080}, {1280, 720}, {640, 480}}}, {"Back", {{320, 240}, {800, 600}}}});
  QStringList sizes, afterSize, afterDevice;
  int openW = 0;
  bool openWithShown = true, okEnabled = false;
  QString path;
  testsupport::Boxes boxes;
  boxes.other = [&](QDialog* d) {
    auto* dlg = dynamic_cast<CDlgCamera*>(d);
    if (!dlg) return static_cast<int>(QDialog::Rejected);
    auto* sizeBox = static_cast<QComboBox*>(dlg->GetDlgItem(CDlgCamera::IDC_SIZES));
    auto* devBox = static_cast<QComboBox*>(dlg->GetDlgItem(CDlgCamera::IDC_DEVICES));
    sizes = Items(sizeBox);
    openW = dlg->GetPreview()->GetCamera()->FrameWidth();
    okEnabled = dlg->GetDlgItem(qv::IDOK)->isEnabled();
    openWithShown = !dlg->GetDlgItem(CDlgCamera::IDC_OPEN_WITH)->isHidden();
    path = static_cast<QLineEdit*>(dlg->GetDlgItem(CDlgCamera::IDC_PATH))->text();
    sizeBox->setCurrentIndex(1);
    // Changing the index from code does not emit activated, which Qt keeps for the user's choice,
    // so it is sent by hand. Entry 1 of the sorted box is 1280x720 while entry 1 of the device's
    // own list is 1920 × 1080; the width of 1280 shows that the choice is matched by size and not
    // by raw position.
    emit sizeBox->activated(1);
    afterSize = Items(sizeBox);
    EXPECT_EQ(sizeBox->currentIndex(), 1);
    EXPECT_EQ(dlg->GetPreview()->GetCamera()->FrameWidth(), 1280);
    devBox->setCurrentIndex(1);
    emit devBox->activated(1);
    afterDevice = Items(sizeBox);
    return static_cast<int>(QDialog::Rejected);
  };
  TStringW snap;
  int openWith = -1;
  CCameraRunner runner;
  EXPECT_EQ(runner.CountDevices(), 2);
  // The file name holds whole seconds, so a dialog opened at 5.7 seconds is stamped 5. Going back
  // one second to 4.7 keeps the later comparison true.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  EXPECT_FALSE(runner.Run(nullptr, false, snap, openWith));
  EXPECT_EQ(sizes, QStringList({"1920x1080", "1280x720", "640x480"}));
  EXPECT_EQ(openW, 1920);
  EXPECT_TRUE(okEnabled);
  EXPECT_FALSE(openWithShown);  // opened from the editor
  EXPECT_EQ(afterSize, sizes);
  EXPECT_EQ(afterDevice, QStringList({"800x600", "320x240"}));
  // The default name: the opening time, in Pictures.
  const QFileInfo fi(path);
  EXPECT_EQ(fi.absolutePath(), QDir(testsupport::PrivateHome()).filePath("Pictures"));
  const QDateTime stamp = QDateTime::fromString(fi.completeBaseName(), "yyyy-MM-dd_HH_mm_ss");
  EXPECT_TRUE(stamp.isValid()) << path.toStdString();
  EXPECT_GE(stamp, before);
  EXPECT_EQ(fi.suffix(), "bmp");
}

TEST_F(CameraDialogTest, OkWritesAnUprightBmpAndReportsTheChosenTool) {
  UseDevices({{"Front", {{64, 48}}}});
  QTemporaryDir tmp;
  const QString out = tmp.path() + "/snap.bmp";
  bool openWithShown = false;
  testsupport::Boxes boxes;
  boxes.other = [&](QDialog* d) {
    auto* dlg = dynamic_cast<CDlgCamera*>(d);
    if (!dlg) return static_cast<int>(QDialog::Rejected);
    openWithShown = !dlg->GetDlgItem(CDlgCamera::IDC_OPEN_WITH)->isHidden();
    static_cast<QLineEdit*>(dlg->GetDlgItem(CDlgCamera::IDC_PATH))->setText(out);
    static_cast<QComboBox*>(dlg->GetDlgItem(CDlgCamera::IDC_OPEN_WITH))->setCurrentIndex(3);
    dlg->OnOK();
    // OnOK has already ended the dialog with success, so this value does not decide the outcome:
    // Run still returns true.
    return static_cast<int>(QDialog::Rejected);
  };
  TStringW snap;
  int openWith = -1;
  CCameraRunner runner;
  ASSERT_TRUE(runner.Run(nullptr, true, snap, openWith));
  EXPECT_TRUE(openWithShown);
  EXPECT_EQ(QString::fromUtf16(snap.c_str()), out);
  EXPECT_EQ(openWith, 3);
  QProcess id;
  // A separate program reads the file, so the check does not rest on Qt alone. Only the start and
  // end of its answer are compared because the format may carry a version digit, as in BMP3.
  id.start("identify", {"-format", "%m %w %h", out});
  ASSERT_TRUE(id.waitForFinished(20000));
  const QString info = QString::fromUtf8(id.readAllStandardOutput()).trimmed();
  EXPECT_TRUE(info.startsWith("BMP") && info.endsWith(" 64 48")) << info.toStdString();
  QImage img(out);
  ASSERT_EQ(img.size(), QSize(64, 48));
  // Upright: red on top, green bottom left, blue bottom right.
  auto at = [&](int x, int y) { return img.pixel(x, y) & 0xFFFFFF; };
  BYTE b, g, r;
  // One point in each coloured area; a picture stored upside down would show a bottom colour at
  // the first.
  for (QPoint p : {QPoint(10, 20), QPoint(10, 40), QPoint(50, 40)}) {
    qv::CFakeCamera::PatternAt(p.x(), p.y(), 64, 48, 0, &b, &g, &r);
    EXPECT_EQ(at(p.x(), p.y()), qRgb(r, g, b) & 0xFFFFFF) << p.x() << "," << p.y();
  }
  // A fixed colour as well, so that the test does not depend on PatternAt alone.
  EXPECT_EQ(at(10, 20), qRgb(220, 0, 0) & 0xFFFFFF);
}

TEST_F(CameraDialogTest, WithoutADeviceNothingIsListedAndOkIsRefused) {
  UseDevices({});
  // These start as wrong answers, so the test fails if the dialog never opened and the handler
  // never ran.
  bool okEnabled = true;
  int devices = -1;
  QString notice;
  int written = 0;
  testsupport::Boxes boxes;
  boxes.other = [&](QDialog* d) {
    auto* dlg = dynamic_cast<CDlgCamera*>(d);
    if (!dlg) return static_cast<int>(QDialog::Rejected);
    okEnabled = dlg->GetDlgItem(qv::IDOK)->isEnabled();
    // The preview says why it stays dark: white text on the black below the picture.
    notice = dlg->GetPreview()->GetNotice();
    const QImage shown = dlg->GetPreview()->GetMemDC().GetImage();
    // Only the lower half is counted, where the notice is drawn; nearly white pixels on black are
    // its letters.
    for (int y = shown.height() / 2; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) written += qGray(shown.pixel(x, y)) > 230;
    devices = static_cast<QComboBox*>(dlg->GetDlgItem(CDlgCamera::IDC_DEVICES))->count();
    dlg->OnOK();  // even if reached: no file, the dialog stays
    EXPECT_FALSE(dlg->IsEnded());
    return static_cast<int>(QDialog::Rejected);
  };
  TStringW snap;
  int openWith = -1;
  CCameraRunner runner;
  EXPECT_EQ(runner.CountDevices(), 0);
  EXPECT_FALSE(runner.Run(nullptr, true, snap, openWith));
  EXPECT_FALSE(okEnabled);
  EXPECT_EQ(devices, 0);
  EXPECT_EQ(notice, "No camera was found.");
  EXPECT_GT(written, 50);
  EXPECT_EQ(boxes.texts.size(), 1);
}

}  // namespace
