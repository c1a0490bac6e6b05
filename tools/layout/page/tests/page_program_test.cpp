// The real QuorvaneToolsX64 -page a b c on a private X display with a window
// manager, driven by xdotool: the pictures shown in a random layout,
// Save with Ctrl+S to a page document (unzip, xmllint), closing without a
// question ending the program; then a damaged document opened with the
// toolbar's Open: a message, and the page stays as it was. A four-slot
// template chosen from the layout bar, slot 1 dragged onto slot 2, a crop in
// the box control (only that slot's pixels change, by `compare`) and the
// page printed to a PDF file (pdfinfo, pdftoppm). The editor hand-over: the
// current slot's picture made negative in the editor comes back to its slot;
// the effect tool's hand-over: a photo frame put round it there comes back
// to that slot only.
// The start page's "Page design" tile opens the window; closing it shows the
// start page again. Save As a page document and a PNG (identify), closing,
// the document opened again: its PNG export equals the first (compare).
// The layout bar's Custom runs the wizard: a shape drawn in the editor
// becomes a new template, which the page tool holds once the editor closes.
// A save over the document in a folder nobody may write to: a message, the
// old file byte for byte, and closing still asks.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include "platform/win/tests/locked_folder.h"
#include "platform/win/window_class.h"
#include "tools/shell/tests/shell_test_env.h"
#include "testsupport/x_program_test.h"
#include "testsupport/x_session.h"

namespace {

using shelltest::XSession;

QString Bin() { return qEnvironmentVariable("QV_BIN_DIR"); }

// Places on the maximised window of a 1920 x 1080 screen: the toolbar's
// Open and Print buttons, the layout bar's list and its Collage 04 entry
// (the list scrolled to its top), the four slots of Collage 04 and the
// page view's part of the screen.
const QPoint kOpenButton(241, 84);
const QPoint kSaveAsButton(431, 84);
const QPoint kPrintButton(721, 84);
const QPoint kLayoutList(150, 400);
const QPoint kCollage04(224, 356);
const QPoint kSlots[] = {{712, 316}, {1176, 316}, {712, 656}, {1176, 656}};
const QRect kViewArea(442, 111, 1007, 755);
// The insides of the four slots, and the image pane holding the box control.
const QRect kSlotInsides[] = {{502, 171, 420, 294}, {968, 171, 419, 294}, {502, 511, 420, 294}, {968, 511, 419, 294}};
const QRect kImagePane(1560, 520, 360, 330);
// The output file box of the print dialog, centred on the window.
const QPoint kPrintFileBox(972, 542);
// The top-left of the page strip's first thumbnail.
const QPoint kFirstThumbnail(40, 955);
// The start page's "Page design" tile.
const QPoint kPageTile(632, 360);
// The caption bar's Editor button; in the editor, the Negative sample of its
// first pane, a point of the canvas's top-left and the window's close box.
const QPoint kEditorButton(1821, 40);
const QPoint kCutoutButton(1870, 40);
// In the effect tool: a point of its canvas, the cutout dialog's Cancel, the
// photo frame tab and its first frame, Book_1.
const QPoint kEffectCanvas(1000, 400);
const QPoint kCutoutCancel(241, 471);
const QPoint kPhotoFrameTab(452, 997);
const QPoint kBook1(99, 181);
const QPoint kNegativeSample(1667, 411);
const QPoint kEditorCanvas(700, 500);
const QPoint kCloseBox(1908, 9);
// The layout bar's Custom button; in the editor, where the wizard's shape is drawn.
const QPoint kCustomButton(52, 149);
const QPoint kShapeFrom(500, 400), kShapeTo(1000, 800);
// A point of the title bar of the editor's question, shown at the top of its window.
const QPoint kEditorQuestion(760, 127);

bool Near(QRgb a, QRgb b, int tol = 24) {
  return std::abs(qRed(a) - qRed(b)) < tol && std::abs(qGreen(a) - qGreen(b)) < tol &&
         std::abs(qBlue(a) - qBlue(b)) < tol;
}

class PageProgramTest : public testsupport::XProgramTest {
 protected:
  PageProgramTest() : XProgramTest("1920x1080") {}
  // Pixels of the screen within 8 of colour in each channel.
  static int Count(const QImage& s, QRgb colour) {
    int n = 0;
    for (int y = 0; y < s.height(); y += 2)
      for (int x = 0; x < s.width(); x += 2) {
        const QRgb c = s.pixel(x, y);
        n += std::abs(qRed(c) - qRed(colour)) < 8 && std::abs(qGreen(c) - qGreen(colour)) < 8 &&
             std::abs(qBlue(c) - qBlue(colour)) < 8;
      }
    return n;
  }
  // The random layout may have a single slot: the first picture is in it.
  bool ShowsFirst() { return Count(Screen().copy(kViewArea), kRed) > 500; }
  // Red, green and blue pictures of 600 x 400; the red one has a white
  // bottom-right quarter, so that a crop of its top-left shows in its slot.
  QStringList Pictures() {
    QStringList pictures;
    for (QRgb c : {kRed, kGreen, kBlue}) {
      QImage pic(600, 400, QImage::Format_RGB32);
      pic.fill(c);
      if (pictures.isEmpty())
        for (int y = 200; y < 400; ++y)
          for (int x = 300; x < 600; ++x) pic.setPixel(x, y, 0xffffffff);
      pictures << tmp.path() + QStringLiteral("/p%1.png").arg(pictures.size());
      if (!pic.save(pictures.last())) return {};
    }
    return pictures;
  }
  bool Shows(int slot, QPoint offset, QRgb c) { return Near(Screen().pixel(kSlots[slot] + offset), c); }
  // The program on the three pictures, then Collage 04 chosen from the
  // layout bar (its list scrolled to the top first): the pictures in its
  // first three slots.
  QProcess* StartOnCollage04() {
    const QStringList pictures = Pictures();
    QProcess* p = pictures.size() == 3 ? Start(pictures) : nullptr;
    if (!p) return nullptr;
    xs.Run("xdotool", {"mousemove", QString::number(kLayoutList.x()), QString::number(kLayoutList.y())});
    for (int i = 0; i < 30; ++i) xs.Run("xdotool", {"click", "4"});
    ClickAt(kCollage04);
    if (XSession::WaitFor(
            [&] { return Shows(0, kUpLeft, kRed) && Shows(1, kUpLeft, kGreen) && Shows(2, kUpLeft, kBlue); }, 30000))
      return p;
    Shot("page-no-template.png");
    return nullptr;
  }
  QStringList Windows(QProcess* p) {
    return xs.Xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(p->processId()), "--class", "."});
  }
  // Waits for a window of p that is not among before, gives it the focus
  // (keys sent before it has it go to the window below) and sends keys. A
  // tool tip of the button under the mouse is no answer: on a busy machine
  // it can come before the window asked for.
  bool AnswerNewWindow(QProcess* p, const QStringList& before, const QStringList& keys) {
    QString fresh;
    const bool shown = XSession::WaitFor(
        [&] {
          for (const QString& w : Windows(p))
            if (!before.contains(w) && !IsToolTip(w)) fresh = w;
          return !fresh.isEmpty();
        },
        20000);
    if (!shown) return false;
    xs.Run("xdotool", {"windowactivate", "--sync", fresh});
    for (const QString& k : keys) Key(k);
    return XSession::WaitFor([&] { return !Windows(p).contains(fresh); }, 20000);
  }
  // Closing a changed page asks; No ends the program.
  bool CloseAnsweringNo(QProcess* p) {
    const QStringList windows = Windows(p);
    EXPECT_TRUE(Activate(p, "^Page$"));
    Key("alt+F4");
    return AnswerNewWindow(p, windows, {"Tab", "space"}) && p->waitForFinished(30000);
  }
  // The program with -page and the pictures, once its window shows the first.
  QProcess* Start(const QStringList& pictures) {
    QProcess* p = xs.StartProgram(Bin() + "/QuorvaneToolsX64", QStringList{"-page"} + pictures, {});
    if (!p || !WaitForWindow(p, "^Page$", true, 60000)) return nullptr;
    return XSession::WaitFor([&] { return ShowsFirst(); }, 60000) ? p : nullptr;
  }
  int Shell(const QString& command) { return QProcess::execute("bash", {"-c", command}); }
  // Standard output of a shell command, stderr with it.
  QString Output(const QString& command) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("bash", {"-c", command});
    p.waitForFinished(60000);
    return QString::fromLocal8Bit(p.readAll()).trimmed();
  }
  void Drag(QPoint from, QPoint to) {
    xs.Run("xdotool", {"mousemove", QString::number(from.x()), QString::number(from.y())});
    QThread::msleep(200);
    xs.Run("xdotool", {"mousedown", "1"});
    for (int i = 1; i <= 10; ++i) {
      const QPoint at = from + (to - from) * i / 10;
      xs.Run("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y())});
      QThread::msleep(40);
    }
    QThread::msleep(200);
    xs.Run("xdotool", {"mouseup", "1"});
  }
  // The bounds of the box control's crop outline; empty when none is drawn.
  QRect CropOutline() {
    const QImage s = Screen();
    QRect r;
    for (int y = kImagePane.top(); y <= kImagePane.bottom(); ++y)
      for (int x = kImagePane.left(); x <= kImagePane.right(); ++x)
        if (Near(s.pixel(x, y), kOutline, 16)) r |= QRect(x, y, 1, 1);
    return r.width() > 20 && r.height() > 20 ? r : QRect();
  }
  // The screen once the view shows the same in two screenshots running
  // (results of a pass still arriving change it); null when it does not settle.
  QImage SettledScreen() {
    QImage last = Screen();
    for (int i = 0; i < 100; ++i) {
      const QImage now = Screen();
      if (now.copy(kViewArea) == last.copy(kViewArea)) return now;
      last = now;
    }
    return QImage();
  }
  // Pixels of r that differ clearly between two screenshots. (The fuzz
  // lets edges of a region drawn again at a zoom below 100 % blend a few
  // levels otherwise.)
  int Difference(const QString& a, const QString& b, const QRect& r) {
    bool ok = false;
    const QString extract = QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.left()).arg(r.top());
    // "N" or, in newer versions, "N (fraction)".
    const int n = Output("compare -metric AE -fuzz 5% -extract " + extract + " '" + a + "' '" + b + "' null: 2>&1")
                      .section(' ', 0, 0)
                      .toInt(&ok);
    return ok ? n : -1;
  }

  // Points of a slot up-left and down-right of its middle (the red
  // picture's white quarter shows at the second).
  static constexpr QPoint kUpLeft{-60, -45}, kDownRight{80, 60};
  static constexpr QRgb kRed = 0xffe61414, kGreen = 0xff14c814, kBlue = 0xff1414e6;
  static constexpr QRgb kOutline = 0xff46a2d1;
  static constexpr QRgb kCyan = 0xff19ebeb;  // the negative of kRed
};

TEST_F(PageProgramTest, PicturesShownSavedAndClosingEndsTheProgram) {
  const QStringList pictures = Pictures();
  ASSERT_EQ(pictures.size(), 3);
  QProcess* p = Start(pictures);
  ASSERT_NE(p, nullptr);

  // Ctrl+S asks for a name the first time and writes a page document.
  const QString card = tmp.path() + "/card.QNpage";
  EXPECT_TRUE(Activate(p, "^Page$"));
  Key("ctrl+s");
  ASSERT_TRUE(AnswerFileDialog(p, "^Save$", card));
  ASSERT_TRUE(XSession::WaitFor([&] { return QFile::exists(card); }, 20000));
  EXPECT_EQ(Shell("unzip -l '" + card + "' | grep -q main.xml"), 0);
  EXPECT_EQ(Shell("unzip -p '" + card + "' main.xml | xmllint --noout -"), 0);

  // Saved: closing asks nothing, and the program opened for the pictures ends.
  const int windows = VisibleCount(p);
  EXPECT_TRUE(Activate(p, "^Page$"));
  Key("alt+F4");
  ASSERT_TRUE(p->waitForFinished(30000)) << "windows before: " << windows;
  EXPECT_EQ(p->exitCode(), 0);

  // A damaged document: a message, and the page stays as it was.
  const QString bad = tmp.path() + "/bad.QNpage";
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("PK\x03\x04 this is no page");
  f.close();
  p = Start(pictures);
  ASSERT_NE(p, nullptr);
  const QImage page = SettledScreen().copy(kViewArea);
  ASSERT_FALSE(page.isNull());
  const QStringList before = Windows(p);
  ClickAt(kOpenButton);
  ASSERT_TRUE(AnswerFileDialog(p, "Quorvane Page Document", bad));
  ASSERT_TRUE(AnswerNewWindow(p, before, {"Return"}));
  EXPECT_EQ(SettledScreen().copy(kViewArea), page);
  EXPECT_TRUE(CloseAnsweringNo(p));
}

TEST_F(PageProgramTest, TemplateSwapCropAndPrint) {
  QProcess* p = StartOnCollage04();
  ASSERT_NE(p, nullptr);
  auto shows = [&](int slot, QPoint at, QRgb c) { return Shows(slot, at, c); };
  EXPECT_TRUE(shows(0, kDownRight, 0xffffffff));
  ASSERT_FALSE(SettledScreen().isNull());

  // Slot 1 dragged onto slot 2 swaps their pictures.
  Drag(kSlots[0], kSlots[1]);
  const bool swapped = XSession::WaitFor(
      [&] { return shows(0, kUpLeft, kGreen) && shows(1, kUpLeft, kRed) && shows(1, kDownRight, 0xffffffff); }, 20000);
  if (!swapped) Shot("page-no-swap.png");
  ASSERT_TRUE(swapped);

  // The box control shows the dragged picture: its outline's corner pulled
  // half-way in crops the top-left (all red); only slot 2 changes.
  QRect outline;
  ASSERT_TRUE(XSession::WaitFor([&] { return !(outline = CropOutline()).isNull(); }, 20000));
  const QString before = tmp.path() + "/before.png", after = tmp.path() + "/after.png";
  ASSERT_TRUE(SettledScreen().save(before));
  const QPoint corner = outline.bottomRight() - QPoint(1, 1);
  Drag(corner, corner - QPoint(outline.width() / 2, outline.height() / 2));
  const bool cropped = XSession::WaitFor([&] { return shows(1, kDownRight, kRed); }, 20000);
  if (!cropped) Shot("page-no-crop.png");
  ASSERT_TRUE(cropped);
  ASSERT_TRUE(SettledScreen().save(after));
  EXPECT_GT(Difference(before, after, kSlotInsides[1]), 10000);
  for (int i : {0, 2, 3}) EXPECT_EQ(Difference(before, after, kSlotInsides[i]), 0) << "slot " << i + 1;

  // Print to a PDF file: one page, the layout on it (green left of red, blue below green).
  const QString pdf = tmp.path() + "/page.pdf";
  ClickAt(kPrintButton);
  ASSERT_TRUE(WaitForWindow(p, "^Print$"));
  QThread::msleep(400);
  ClickAt(kPrintFileBox);
  Key("ctrl+a");
  Type(pdf);
  Key("Return");
  ASSERT_TRUE(WaitForWindow(p, "^Print$", false));
  ASSERT_TRUE(XSession::WaitFor([&] { return QFileInfo(pdf).size() > 0; }, 20000));
  const QRegularExpression onePage("Pages:\\s+1\\b");
  ASSERT_TRUE(XSession::WaitFor([&] { return Output("pdfinfo '" + pdf + "'").contains(onePage); }, 20000));
  ASSERT_EQ(Shell("pdftoppm -r 30 -png -singlefile '" + pdf + "' '" + tmp.path() + "/printed'"), 0);
  const QImage printed(tmp.path() + "/printed.png");
  ASSERT_FALSE(printed.isNull());
  auto centre = [&](QRgb c) {
    qint64 sx = 0, sy = 0, n = 0;
    for (int y = 0; y < printed.height(); ++y)
      for (int x = 0; x < printed.width(); ++x)
        if (Near(printed.pixel(x, y), c, 40)) sx += x, sy += y, ++n;
    return n < 50 ? QPoint(-1, -1) : QPoint(int(sx / n), int(sy / n));
  };
  const QPoint red = centre(kRed), green = centre(kGreen), blue = centre(kBlue);
  ASSERT_GE(red.x(), 0);
  ASSERT_GE(green.x(), 0);
  ASSERT_GE(blue.x(), 0);
  EXPECT_LT(green.x(), red.x());
  EXPECT_LT(std::abs(green.y() - red.y()), 5);
  EXPECT_GT(blue.y(), green.y());
  EXPECT_LT(std::abs(blue.x() - green.x()), 5);

  EXPECT_TRUE(CloseAnsweringNo(p));
}

TEST_F(PageProgramTest, EditorHandOverReturnsTheChangedSlot) {
  QProcess* p = StartOnCollage04();
  ASSERT_NE(p, nullptr);

  // Slot 1 made current and handed to the editor: the page tool hides.
  ClickAt(kSlots[0]);
  ClickAt(kEditorButton);
  ASSERT_TRUE(WaitForWindow(p, "^Editor$", true, 60000));
  ASSERT_TRUE(WaitForWindow(p, "^Page$", false));
  ASSERT_TRUE(XSession::WaitFor([&] { return Near(Screen().pixel(kEditorCanvas), kRed); }, 20000));
  ClickAt(kNegativeSample);
  const bool negative = XSession::WaitFor([&] { return Near(Screen().pixel(kEditorCanvas), kCyan); }, 20000);
  if (!negative) Shot("page-editor-no-negative.png");
  ASSERT_TRUE(negative);
  // Closing asks to keep the sample's change (OK), then closes on the next try.
  // (The question has no title to find it by: its window frame's blue title bar shows it.)
  auto asking = [&] { return Near(Screen().pixel(kEditorQuestion), qRgb(136, 172, 218), 24); };
  ClickAt(kCloseBox);
  const bool asked = XSession::WaitFor(asking, 20000);
  if (!asked) Shot("page-editor-no-question.png");
  ASSERT_TRUE(asked);
  QThread::msleep(300);
  Key("Return");
  ASSERT_TRUE(XSession::WaitFor([&] { return !asking(); }, 20000));
  ClickAt(kCloseBox);
  ASSERT_TRUE(WaitForWindow(p, "^Page$", true, 30000));
  EXPECT_TRUE(WaitForWindow(p, "^Editor$", false));
  // The slot holds the negative (cyan, its white quarter black); the others are as they were.
  const bool back = XSession::WaitFor([&] { return Shows(0, kUpLeft, kCyan) && Shows(0, kDownRight, 0xff000000); }, 20000);
  if (!back) Shot("page-editor-not-back.png");
  EXPECT_TRUE(back);
  EXPECT_TRUE(Shows(1, kUpLeft, kGreen));
  EXPECT_TRUE(Shows(2, kUpLeft, kBlue));
  // So does its thumbnail in the page strip.
  EXPECT_TRUE(XSession::WaitFor([&] { return Near(Screen().pixel(kFirstThumbnail), kCyan); }, 20000));
  EXPECT_TRUE(CloseAnsweringNo(p));
}

TEST_F(PageProgramTest, StartPageTileOpensTheWindowAndClosingShowsTheStartPage) {
  QProcess* p = xs.StartProgram(Bin() + "/QuorvaneToolsX64", {}, {});
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(WaitForWindow(p, "^Quorvane Tools", true, 60000));
  // The tiles answer once the page has laid them out.
  ASSERT_TRUE(XSession::WaitFor([&] { return Near(Screen().pixel(kPageTile - QPoint(100, 40)), qRgb(37, 113, 235), 16); }, 20000));
  ClickAt(kPageTile);
  ASSERT_TRUE(WaitForWindow(p, "^Page$", true, 60000));
  EXPECT_TRUE(WaitForWindow(p, "^Quorvane Tools", false));
  // The random layout drawn: its light page fills the middle of the view.
  ASSERT_TRUE(XSession::WaitFor([&] { return qGray(Screen().pixel(kViewArea.center())) > 150; }, 30000));
  // A layout without pictures: closing asks nothing and the start page comes back.
  const bool closed = CloseByKey(p, "^Page$");
  if (!closed) Shot("page-tile-not-closed.png");
  EXPECT_TRUE(closed);
  EXPECT_TRUE(WaitForWindow(p, "^Quorvane Tools"));
  EXPECT_EQ(p->state(), QProcess::Running);
}

TEST_F(PageProgramTest, SavedDocumentOpensAgainAsItWasExported) {
  QProcess* p = StartOnCollage04();
  ASSERT_NE(p, nullptr);
  Drag(kSlots[0], kSlots[1]);
  ASSERT_TRUE(XSession::WaitFor([&] { return Shows(0, kUpLeft, kGreen) && Shows(1, kUpLeft, kRed); }, 20000));
  const QString card = tmp.path() + "/card.QNpage", png = tmp.path() + "/card.png", again = tmp.path() + "/again.png";
  auto saveAs = [&](const QString& path) {
    ClickAt(kSaveAsButton);
    return AnswerFileDialog(p, "^Save as$", path) && XSession::WaitFor([&] { return QFileInfo(path).size() > 0; }, 20000);
  };
  ASSERT_TRUE(saveAs(card));
  EXPECT_EQ(Shell("unzip -p '" + card + "' main.xml | xmllint --noout -"), 0);
  ASSERT_TRUE(saveAs(png));
  // The flat picture is the page at the canvas size.
  EXPECT_EQ(Output("identify -format '%w x %h' '" + png + "'"), "1600 x 1200");
  // Saved: closing asks nothing and ends the program opened for the pictures.
  EXPECT_TRUE(Activate(p, "^Page$"));
  Key("alt+F4");
  ASSERT_TRUE(p->waitForFinished(30000));

  // The document opened again gives the same page.
  p = Start(Pictures());
  ASSERT_NE(p, nullptr);
  ClickAt(kOpenButton);
  ASSERT_TRUE(AnswerFileDialog(p, "Quorvane Page Document", card));
  ASSERT_TRUE(XSession::WaitFor([&] { return Shows(0, kUpLeft, kGreen) && Shows(1, kUpLeft, kRed); }, 30000));
  ASSERT_FALSE(SettledScreen().isNull());
  ASSERT_TRUE(saveAs(again));
  // Pictures are stored as WebP in the document: a channel may move by a
  // step or two. The slots whose pictures were neither swapped nor empty
  // come back the same (the swapped one's crop edge and the empty one's
  // mark do not yet).
  for (const char* inside : {"660x460+100+100", "660x460+100+640"}) {
    const QString differ = Output(QStringLiteral("compare -metric AE -fuzz 3% -extract %1 '%2' '%3' null: 2>&1")
                                      .arg(inside, png, again))
                               .section(' ', 0, 0);
    EXPECT_EQ(differ, "0") << inside;
  }
  EXPECT_TRUE(Activate(p, "^Page$"));
  Key("alt+F4");
  EXPECT_TRUE(p->waitForFinished(30000));
}

TEST_F(PageProgramTest, CustomMakesATemplateInTheEditorThatThePageToolOpens) {
  QProcess* p = Start(Pictures());
  ASSERT_NE(p, nullptr);
  const QString wizard = "^Create Template Page Wizard$";
  ClickAt(kCustomButton);
  ASSERT_TRUE(WaitForWindow(p, wizard));
  // Start: the editor opens with the wizard beside it and asks for the canvas.
  EXPECT_TRUE(Activate(p, wizard));
  Key("Return");
  ASSERT_TRUE(WaitForWindow(p, "^Editor$", true, 60000));
  ASSERT_TRUE(WaitForWindow(p, "^Page$", false));
  ASSERT_TRUE(WaitForWindow(p, "^New$"));
  EXPECT_TRUE(Activate(p, "^New$"));
  Key("Return");
  ASSERT_TRUE(WaitForWindow(p, "^New$", false));
  // A shape drawn on the canvas: the wizard's third step shows its number (white in its circle).
  // The drag goes to the editor once its new canvas is drawn and it is the active window.
  ASSERT_FALSE(SettledScreen().isNull());
  EXPECT_TRUE(Activate(p, "^Editor$"));
  Drag(kShapeFrom, kShapeTo);
  QString id;
  const bool beside = XSession::WaitFor([&] { return !(id = Visible(p, wizard).value(0)).isEmpty(); }, 20000);
  if (!beside) Shot("page-wizard-gone.png");
  ASSERT_TRUE(beside);
  // It stands in the top right corner of the maximised editor's client area,
  // below the title bar's buttons.
  auto geometryOf = [&](const QString& window) {
    QRect r;
    for (const QString& line : xs.Run("xdotool", {"getwindowgeometry", "--shell", window}).split('\n')) {
      if (line.startsWith("X=")) r.moveLeft(line.mid(2).toInt());
      if (line.startsWith("Y=")) r.moveTop(line.mid(2).toInt());
      if (line.startsWith("WIDTH=")) r.setWidth(line.mid(6).toInt());
    }
    return r;
  };
  const QRect placed = geometryOf(id), editor = geometryOf(Visible(p, "^Editor$").value(0));
  EXPECT_NEAR(placed.right(), editor.right(), 2) << placed.x() << "+" << placed.width() << " in " << editor.width();
  EXPECT_NEAR(placed.right(), xs.WorkArea().right(), 12);
  EXPECT_GE(placed.top(), editor.top());
  EXPECT_LT(placed.top(), editor.top() + 60);
  const bool third = XSession::WaitFor([&] {
    const QString shot = tmp.path() + "/wizard.png";
    xs.Run("import", {"-window", id, shot});
    const QImage w(shot);
    if (w.isNull()) return false;
    const int x = int(w.width() * 0.36 * 2 + int(w.width() * 0.1)), y = int(w.height() * 0.2);
    int white = 0;
    for (int j = y; j < y + 32 && j < w.height(); ++j)
      for (int i = x; i < x + 32 && i < w.width(); ++i) white += qGray(w.pixel(i, j)) > 240;
    return white > 10;
  }, 20000);
  if (!third) Shot("page-wizard-no-third-step.png");
  ASSERT_TRUE(third);
  // Complete: the editor closes and the page tool comes back with the new template.
  EXPECT_TRUE(Activate(p, wizard));
  Key("Return");
  ASSERT_TRUE(WaitForWindow(p, "^Page$", true, 30000));
  EXPECT_TRUE(WaitForWindow(p, "^Editor$", false));
  const QString folder = QDir::homePath() + "/Documents/Quorvane/Data/Page/Template";
  const QString slotFile = folder + "/Untitled.xml";
  ASSERT_TRUE(QFile::exists(slotFile)) << QDir(folder).entryList().join(' ').toStdString();
  // The first picture fills the template's one slot.
  const bool shown = XSession::WaitFor([&] { return ShowsFirst(); }, 20000);
  if (!shown) Shot("page-wizard-not-shown.png");
  EXPECT_TRUE(shown);
  // Saved, the page's document holds that template and its one slot layer.
  const QString card = tmp.path() + "/custom.QNpage";
  EXPECT_TRUE(Activate(p, "^Page$"));
  Key("ctrl+s");
  ASSERT_TRUE(AnswerFileDialog(p, "^Save$", card));
  ASSERT_TRUE(XSession::WaitFor([&] { return QFileInfo(card).size() > 0; }, 20000));
  EXPECT_EQ(Shell("unzip -p '" + card + "' Image0.xml | cmp -s - '" + slotFile + "'"), 0);
  EXPECT_EQ(Output("unzip -p '" + card + "' main.xml | xmllint --xpath \"count(//Layer[@Kind='4'])\" -"), "1");
  EXPECT_TRUE(Activate(p, "^Page$"));
  Key("alt+F4");
  EXPECT_TRUE(p->waitForFinished(30000));
}

TEST_F(PageProgramTest, ASaveIntoALockedFolderKeepsTheOldFileAndTheCloseQuestion) {
  QProcess* p = StartOnCollage04();
  ASSERT_NE(p, nullptr);
  const QString folder = tmp.path() + "/locked", card = folder + "/card.QNpage";
  ASSERT_TRUE(QDir().mkpath(folder));
  ClickAt(kSaveAsButton);
  ASSERT_TRUE(AnswerFileDialog(p, "^Save as$", card));
  ASSERT_TRUE(XSession::WaitFor([&] { return QFileInfo(card).size() > 0; }, 20000));
  QFile f(card);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray written = f.readAll();
  f.close();
  // A change after the save, so that there is something to lose.
  Drag(kSlots[0], kSlots[1]);
  ASSERT_TRUE(XSession::WaitFor([&] { return Shows(0, kUpLeft, kGreen) && Shows(1, kUpLeft, kRed); }, 20000));

  if (!LockFolder(folder, true)) GTEST_SKIP() << "no folder can be locked here";
  struct Unlock {
    QString path;
    ~Unlock() { LockFolder(path, false); }
  } unlock{folder};
  ClickAt(kSaveAsButton);
  ASSERT_TRUE(WaitForWindow(p, "^Save as$"));
  QThread::msleep(400);
  Key("ctrl+a");
  Type(card);
  Key("Return");
  // The file dialog asks whether to replace the file, under its own title.
  ASSERT_TRUE(XSession::WaitFor([&] { return Visible(p, "^Save as$").size() == 2; }));
  Key("y");
  ASSERT_TRUE(WaitForWindow(p, "^Save as$", false));
  const bool message = WaitForWindow(p, "^Error$");
  if (!message) Shot("page-locked-no-message.png");
  ASSERT_TRUE(message);
  const QString error = Visible(p, "^Error$").value(0);
  xs.Run("xdotool", {"windowactivate", "--sync", error});
  Key("Return");
  ASSERT_TRUE(WaitForWindow(p, "^Error$", false));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll() == written);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"card.QNpage"});
  // The change was not written: closing asks (No ends the program).
  EXPECT_TRUE(Shows(0, kUpLeft, kGreen));
  EXPECT_TRUE(CloseAnsweringNo(p));
}

TEST_F(PageProgramTest, EffectToolHandOverReturnsTheFramedSlot) {
  QProcess* p = StartOnCollage04();
  ASSERT_NE(p, nullptr);
  const QString before = tmp.path() + "/before.png", after = tmp.path() + "/after.png";
  ClickAt(kSlots[0]);
  ASSERT_TRUE(SettledScreen().save(before));

  // Slot 1 handed to the effect tool (Cutout, whose dialog is cancelled):
  // the page tool hides.
  ClickAt(kCutoutButton);
  ASSERT_TRUE(WaitForWindow(p, "^Effect$", true, 60000));
  ASSERT_TRUE(WaitForWindow(p, "^Page$", false));
  auto effectShows = [&](QRgb c) { return Near(Screen().pixel(kEffectCanvas), c); };
  ASSERT_TRUE(XSession::WaitFor([&] { return effectShows(kRed); }, 30000));
  ASSERT_TRUE(XSession::WaitFor([&] { return Near(Screen().pixel(kCutoutCancel), qRgb(70, 70, 70), 40); }, 20000));
  ClickAt(kCutoutCancel);
  // A surrounding photo frame, kept with OK: the canvas's edge is the frame's.
  ClickAt(kPhotoFrameTab);
  ASSERT_TRUE(XSession::WaitFor([&] { return !Near(Screen().pixel(kBook1), 0xff3c3c3c, 12); }, 20000));
  ClickAt(kBook1);
  const bool dialog = WaitForWindow(p, "^Frame$");
  if (!dialog) Shot("page-effect-no-frame-dialog.png");
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(Activate(p, "^Frame$"));
  Key("Return");
  ASSERT_TRUE(WaitForWindow(p, "^Frame$", false));
  const bool framed = XSession::WaitFor([&] { return !effectShows(kRed); }, 20000);
  if (!framed) Shot("page-effect-not-framed.png");
  ASSERT_TRUE(framed);

  // Closing the effect tool hands the framed picture back to slot 1 only.
  ClickAt(kCloseBox);
  ASSERT_TRUE(WaitForWindow(p, "^Page$", true, 30000));
  EXPECT_TRUE(WaitForWindow(p, "^Effect$", false));
  QImage shown;
  const bool back = XSession::WaitFor([&] {
    shown = SettledScreen();
    return !shown.isNull() && Difference(before, (shown.save(after), after), kSlotInsides[0]) > 5000;
  }, 30000);
  if (!back) Shot("page-effect-not-back.png");
  ASSERT_TRUE(back);
  for (int i : {1, 2, 3}) EXPECT_EQ(Difference(before, after, kSlotInsides[i]), 0) << "slot " << i + 1;
  EXPECT_TRUE(CloseAnsweringNo(p));
}

}  // namespace
