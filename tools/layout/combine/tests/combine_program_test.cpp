// The real QuorvaneToolsX64 -combine <pictures> on a private X display with a
// window manager, driven by xdotool: four pictures come up as a grid, one
// cell is dragged onto another, Ctrl+S asks for a file and writes the
// collage with the two pictures swapped, and closing after the save ends
// the program without a question. The hand-overs: the start page's tile
// (placeholders, the start page again after closing) and a list file of 25
// pictures as the browser writes it. A longer road on one program: a folder
// picked in the source pane and two of its pictures added, the cells styled
// and swapped, a transparent collage saved as PNG and as a project the
// editor opens, a landscape waterfall, a cell changed in the editor and
// handed back, a save into a locked folder that keeps the old file, a grid
// past the canvas limit refused with the collage kept, and closing without
// saving. And the picture viewer's Combine, which starts
// this program on the picture it shows.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "foundation/cfg.h"
#include "foundation/regpath.h"
#include "platform/win/tests/locked_folder.h"
#include "tools/shell/tests/shell_test_env.h"
#include "testsupport/x_program_test.h"
#include "testsupport/x_session.h"

namespace {

using shelltest::XSession;

QString Bin() { return qEnvironmentVariable("QV_BIN_DIR"); }

// The part of a 1600 x 1000 screen where the collage view is: right of the
// source pane, left of the settings, above the list.
const QRect kViewArea(200, 115, 920, 730);

bool Near(QRgb a, QRgb b, int tol = 40) {
  return std::abs(qRed(a) - qRed(b)) < tol && std::abs(qGreen(a) - qGreen(b)) < tol &&
         std::abs(qBlue(a) - qBlue(b)) < tol;
}

class CombineProgramTest : public testsupport::XProgramTest {
 protected:
  // The middle of the view's pixels close to c; null when there are none.
  static QPoint CentreOf(const QImage& s, QRgb c) {
    qint64 sx = 0, sy = 0, n = 0;
    for (int y = kViewArea.top(); y <= kViewArea.bottom(); y += 2)
      for (int x = kViewArea.left(); x <= kViewArea.right(); x += 2)
        if (Near(s.pixel(x, y), c, 24)) {
          sx += x;
          sy += y;
          ++n;
        }
    return n < 400 ? QPoint() : QPoint(int(sx / n), int(sy / n));
  }
  void Drag(QPoint from, QPoint to) {
    xs.Run("xdotool", {"mousemove", QString::number(from.x()), QString::number(from.y())});
    QThread::msleep(200);
    xs.Run("xdotool", {"mousedown", "1"});
    for (int i = 1; i <= 10; ++i) {
      QPoint at = from + (to - from) * i / 10;
      xs.Run("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y())});
      QThread::msleep(40);
    }
    QThread::msleep(200);
    xs.Run("xdotool", {"mouseup", "1"});
  }

  // The cell of colour a at from dragged onto b's at to: true once the two
  // have changed places on the screen.
  bool SwapByDrag(QPoint from, QPoint to, QRgb a, QRgb b, const QString& shot) {
    Drag(from, to);
    const bool swapped = XSession::WaitFor([&] {
      const QImage s = Screen();
      return Near(s.pixel(from), b, 24) && Near(s.pixel(to), a, 24);
    }, 20000);
    if (!swapped) Shot(shot);
    return swapped;
  }

  void CloseWindow(QProcess* p, const QString& name) {
    const QString win = Visible(p, name).value(0);
    ASSERT_FALSE(win.isEmpty());
    xs.Run("xdotool", {"windowactivate", "--sync", win});
    Key("alt+F4");
  }
  QStringList Pictures(const std::vector<QRgb>& colours, const QString& folder = QString()) {
    QStringList files;
    const QString where = folder.isEmpty() ? tmp.path() : folder;
    for (size_t i = 0; i < colours.size(); ++i) {
      QImage pic(640, 480, QImage::Format_RGB32);
      pic.fill(colours[i]);
      files << where + QStringLiteral("/p%1.png").arg(i, 2, 10, QLatin1Char('0'));
      if (!pic.save(files.last())) return {};
    }
    return files;
  }
  // Several keys one after the other.
  void Keys(const QStringList& keys) { xs.Run("xdotool", QStringList{"key", "--clearmodifiers"} + keys); }
  // A slider's handle pressed, moved and released.
  void DragSlider(QPoint handle, int dx) {
    QStringList args{"mousemove", QString::number(handle.x()), QString::number(handle.y()), "mousedown", "1"};
    for (int i = 1; i <= 4; ++i)
      args << "mousemove" << QString::number(handle.x() + dx * i / 4) << QString::number(handle.y());
    args << "mouseup" << "1";
    xs.Run("xdotool", args);
  }
  // Enough of the screen's pixels (every second one in area) are close to c.
  bool Shows(const QImage& s, QRgb c, const QRect& area, int tol = 24) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
      for (int x = area.left(); x <= area.right(); x += 2) n += Near(s.pixel(x, y), c, tol);
    return n >= 400;
  }
  // Distinct values, those within 4 of each other taken as one.
  static int Distinct(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    int n = 0;
    for (size_t i = 0; i < v.size(); ++i) n += i == 0 || v[i] - v[i - 1] > 4;
    return n;
  }
  // Waits until every colour is drawn in the view; their places in at.
  bool WaitForColours(QProcess* p, const std::vector<QRgb>& colours, std::vector<QPoint>& at, const QString& shot) {
    at.assign(colours.size(), QPoint());
    const bool drawn = XSession::WaitFor([&] {
      if (Visible(p, "^Combine$").isEmpty()) return false;
      const QImage s = Screen();
      for (size_t i = 0; i < colours.size(); ++i)
        if ((at[i] = CentreOf(s, colours[i])).isNull()) return false;
      return true;
    }, 90000);
    if (!drawn) Shot(shot);
    return drawn;
  }

};

TEST_F(CombineProgramTest, GridSwapSaveAndClose) {
  const std::vector<QRgb> colours = {qRgb(230, 20, 20), qRgb(20, 200, 20), qRgb(20, 20, 230), qRgb(230, 210, 20)};
  const QStringList files = Pictures(colours);
  ASSERT_EQ(files.size(), 4);

  QProcess* p = xs.StartProgram(Bin() + "/QuorvaneToolsX64", QStringList{"-combine"} + files, {});
  ASSERT_NE(p, nullptr);
  // All four pictures are drawn in the view, in reading order.
  std::vector<QPoint> at;
  ASSERT_TRUE(WaitForColours(p, colours, at, "combine-not-drawn.png"));
  EXPECT_LT(at[0].x(), at[1].x());
  EXPECT_LT(at[1].x(), at[2].x());
  EXPECT_NEAR(at[0].y(), at[2].y(), 4);
  EXPECT_GT(at[3].y(), at[0].y() + 50);
  EXPECT_NEAR(at[3].x(), at[0].x(), 4);
  QThread::msleep(800);

  // Red onto green: the two change places on the screen.
  ASSERT_TRUE(SwapByDrag(at[0], at[1], colours[0], colours[1], "combine-not-swapped.png"));

  // Ctrl+S asks for a file and writes the collage with the swap.
  const QString out = tmp.path() + "/collage.png";
  Key("ctrl+s");
  ASSERT_TRUE(WaitForWindow(p, "^Save$"));
  QThread::msleep(400);
  Key("ctrl+a");
  Type(out);
  Key("Return");
  ASSERT_TRUE(WaitForWindow(p, "^Save$", false));
  ASSERT_TRUE(XSession::WaitFor([&] { return QFileInfo(out).size() > 0; }, 20000));
  QThread::msleep(500);
  QImage saved(out);
  ASSERT_FALSE(saved.isNull());
  // Three 320 x 240 cells across with 20 px margins.
  EXPECT_EQ(saved.size(), QSize(1040, 800));
  EXPECT_TRUE(Near(saved.pixel(180, 140), colours[1]));
  EXPECT_TRUE(Near(saved.pixel(520, 140), colours[0]));
  EXPECT_TRUE(Near(saved.pixel(860, 140), colours[2]));
  EXPECT_TRUE(Near(saved.pixel(180, 400), colours[3]));

  // Saved, so closing ends the program without asking.
  CloseWindow(p, "^Combine$");
  const bool ended = p->waitForFinished(30000);
  if (!ended) Shot("combine-not-closed.png");
  EXPECT_TRUE(ended);
}

TEST_F(CombineProgramTest, StartPageTileShowsPlaceholdersAndClosingShowsTheStartPage) {
  QProcess* p = xs.StartProgram(Bin() + "/QuorvaneToolsX64", {}, {});
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(WaitForWindow(p, "^Quorvane Tools", true, 60000));
  QThread::msleep(1500);
  // The Combine tile of the start page on a 1600 x 1000 screen.
  xs.Run("xdotool", {"mousemove", "553", "472", "click", "1"});
  ASSERT_TRUE(WaitForWindow(p, "^Combine$", true, 60000));
  EXPECT_TRUE(WaitForWindow(p, "^Quorvane Tools", false));
  // Nine white placeholder cells with their dark mark, and nothing else,
  // inside the canvas (the view's own ground around it is dark).
  const QRect canvas(215, 145, 905, 695);
  const bool placeholders = XSession::WaitFor([&] {
    const QImage s = Screen();
    int white = 0, dark = 0;
    for (int y = canvas.top(); y <= canvas.bottom(); y += 4)
      for (int x = canvas.left(); x <= canvas.right(); x += 4) {
        const QRgb c = s.pixel(x, y);
        if (Near(c, qRgb(255, 255, 255), 8)) ++white;
        else if (qGray(c) < 90) ++dark;
      }
    const int all = (canvas.width() / 4) * (canvas.height() / 4);
    return white > all * 6 / 10 && dark > all / 50;
  }, 30000);
  if (!placeholders) Shot("combine-no-placeholders.png");
  EXPECT_TRUE(placeholders);
  // No user pictures: closing asks nothing and brings the start page back.
  CloseWindow(p, "^Combine$");
  EXPECT_TRUE(WaitForWindow(p, "^Combine$", false));
  EXPECT_TRUE(WaitForWindow(p, "^Quorvane Tools"));
  EXPECT_EQ(p->state(), QProcess::Running);
}

TEST_F(CombineProgramTest, ListFileOfTwentyFivePicturesFillsTheGridInOrder) {
  std::vector<QRgb> colours;
  for (int i = 0; i < 25; ++i) colours.push_back(qRgb((i % 5) * 60, (i / 5) * 60, 128));
  const QStringList files = Pictures(colours);
  ASSERT_EQ(files.size(), 25);
  // One path a line in UTF-16 with a byte-order mark and CR LF ends, as the browser writes it.
  QByteArray bytes("\xFF\xFE", 2);
  for (const QString& f : files) {
    const QString line = f + QStringLiteral("\r\n");
    bytes.append(reinterpret_cast<const char*>(line.utf16()), line.size() * 2);
  }
  const QString list = tmp.path() + "/list.tmp";
  QFile lf(list);
  ASSERT_TRUE(lf.open(QIODevice::WriteOnly));
  lf.write(bytes);
  lf.close();

  QProcess* p = xs.StartProgram(Bin() + "/QuorvaneToolsX64", {"/combine", "/il", list}, {});
  ASSERT_NE(p, nullptr);
  // The stored 3 x 3 grid takes the first nine in reading order.
  const std::vector<QRgb> first(colours.begin(), colours.begin() + 9);
  std::vector<QPoint> at;
  ASSERT_TRUE(WaitForColours(p, first, at, "combine-list-not-drawn.png"));
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(at[i].y(), at[i / 3 * 3].y(), 4) << i;
    EXPECT_NEAR(at[i].x(), at[i % 3].x(), 4) << i;
    if (i % 3) {
      EXPECT_GT(at[i].x(), at[i - 1].x() + 50) << i;
    }
    if (i >= 3) {
      EXPECT_GT(at[i].y(), at[i - 3].y() + 50) << i;
    }
  }
  EXPECT_TRUE(CentreOf(Screen(), colours[9]).isNull());
  // The list is read once and removed.
  EXPECT_FALSE(QFileInfo::exists(list));
}

// Places on a 1600 x 1000 screen with the window maximised.
namespace at {
const QPoint kTreePicturesArrow(10, 149), kTreeFirstChild(94, 171);
const QPoint kListSelectAll(16, 398), kListAdd(73, 398);
const QPoint kCanvasButton(342, 84), kSaveAsButton(225, 84), kEditorButton(1538, 40);
const QPoint kBasicTab(1158, 678), kAdvancedTab(1230, 678);
const QPoint kThicknessHandle(1146, 236), kRoundHandle(1146, 348);
const QPoint kColorArrow(1370, 261), kOrangeSwatch(1503, 315), kShadowButton(1269, 373);
const QPoint kWaterfallLandscape(1296, 256), kFirstGridButton(1159, 256);
const QPoint kRowsEdit(1311, 182), kColumnsEdit(1311, 217), kOuterHandle(1190, 445);
const QPoint kEditorFilters(324, 32);
}  // namespace at

TEST_F(CombineProgramTest, SourceFolderStyleSavesWaterfallEditorLockedFolderAndLimit) {
  const std::vector<QRgb> first = {qRgb(230, 20, 20), qRgb(20, 200, 20), qRgb(20, 20, 230), qRgb(230, 210, 20)};
  const std::vector<QRgb> added = {qRgb(20, 220, 220), qRgb(220, 20, 220)};
  const QRgb orange = qRgb(255, 102, 0);
  const QStringList files = Pictures(first);
  ASSERT_EQ(files.size(), 4);
  // A folder of two pictures under Pictures, the source pane's first root.
  const QString holiday = QDir::homePath() + "/Pictures/Holiday";
  QDir(holiday).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(holiday));
  ASSERT_EQ(Pictures(added, holiday).size(), 2);

  QProcess* p = xs.StartProgram(Bin() + "/QuorvaneToolsX64", QStringList{"-combine"} + files, {});
  ASSERT_NE(p, nullptr);
  std::vector<QPoint> where;
  ASSERT_TRUE(WaitForColours(p, first, where, "combine-road-not-drawn.png"));

  // The folder picked in the pane's tree, both its pictures selected and added.
  ClickAt(at::kTreePicturesArrow);
  ClickAt(at::kTreeFirstChild);
  const bool listed = XSession::WaitFor([&] { return Shows(Screen(), added[1], QRect(0, 380, 200, 300)); }, 20000);
  if (!listed) Shot("combine-road-not-listed.png");
  ASSERT_TRUE(listed);
  ClickAt(at::kListSelectAll);
  ClickAt(at::kListAdd);
  // The size question comes before the first add.
  ASSERT_TRUE(WaitForWindow(p, "^Limit the maximum resolution$"));
  Key("Return");
  ASSERT_TRUE(WaitForWindow(p, "^Limit the maximum resolution$", false));
  std::vector<QRgb> six = first;
  six.insert(six.end(), added.begin(), added.end());
  ASSERT_TRUE(WaitForColours(p, six, where, "combine-road-not-added.png"));
  // Filling the empty cells after the four: the second row goes on.
  EXPECT_NEAR(where[4].y(), where[3].y(), 4);
  EXPECT_GT(where[4].x(), where[3].x() + 50);

  // Style: an outline of 10, orange, round corners and a shadow.
  // The sliders are dragged once the tab shows them: on a busy machine a
  // drag can come before the switch.
  const QRect pane(1140, 130, 450, 520);
  const QImage basic = Screen().copy(pane);
  ClickAt(at::kAdvancedTab);
  ASSERT_TRUE(XSession::WaitFor([&] { return Screen().copy(pane) != basic; }, 20000));
  DragSlider(at::kThicknessHandle, 44);
  DragSlider(at::kRoundHandle, 147);
  ClickAt(at::kColorArrow);
  ClickAt(at::kOrangeSwatch);
  const bool outlined = XSession::WaitFor([&] { return Shows(Screen(), orange, kViewArea, 12); }, 20000);
  if (!outlined) Shot("combine-road-no-outline.png");
  ASSERT_TRUE(outlined);
  ClickAt(at::kShadowButton);
  ASSERT_TRUE(WaitForWindow(p, "^Shadow Option$"));
  const QString dlg = Visible(p, "^Shadow Option$").value(0);
  xs.Run("xdotool", {"mousemove", "--window", dlg, "17", "24", "click", "1"});
  Key("Return");
  ASSERT_TRUE(WaitForWindow(p, "^Shadow Option$", false));
  // Cyan dragged onto magenta: the two change places.
  ASSERT_TRUE(WaitForColours(p, six, where, "combine-road-styled.png"));
  ASSERT_TRUE(SwapByDrag(where[4], where[5], added[0], added[1], "combine-road-not-swapped.png"));

  // A transparent background, then Save As a PNG into a folder locked later.
  ClickAt(at::kCanvasButton);
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) > 1; }));
  Keys({"Down", "Down", "Down", "Down", "Return"});
  const QString locked = tmp.path() + "/locked";
  ASSERT_TRUE(QDir().mkpath(locked));
  const QString png = locked + "/collage.png";
  ClickAt(at::kSaveAsButton);
  ASSERT_TRUE(AnswerFileDialog(p, "^Save as$", png));
  ASSERT_TRUE(XSession::WaitFor([&] { return QFileInfo(png).size() > 0; }, 20000));
  // The size the bar's label gives, with an alpha channel.
  EXPECT_EQ(xs.Run("identify", {"-format", "%m %w %h %A", png}).trimmed().toStdString(), "PNG 1040 800 True");
  // Outside the first cell's rounded corner nothing is drawn: the corner
  // square matches a clear one, pixel for pixel.
  int same = -1;
  xs.Run("compare", {"-metric", "AE", png + "[10x10+20+20]", "-size", "10x10", "xc:none", "null:"}, &same);
  EXPECT_EQ(same, 0);
  if (same != 0) {
    QFile::copy(png, qEnvironmentVariable("QV_SHOT_DIR", "/tmp") + "/combine-road-corner.png");
    Shot("combine-road-corner-screen.png");
  }
  {
    const QImage saved = QImage(png).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(saved.size(), QSize(1040, 800));
    EXPECT_EQ(qAlpha(saved.pixel(5, 5)), 0);
    EXPECT_EQ(saved.pixel(180, 140), 0xFF000000u | first[0]);
    // The outline inside the cell's edge, and the shadow below its right edge.
    EXPECT_TRUE(Near(saved.pixel(180, 23), orange, 12));
    EXPECT_GT(qAlpha(saved.pixel(346, 150)), 100);
    EXPECT_LT(qGray(saved.pixel(346, 150)), 60);
  }
  const QByteArray written = [&] {
    QFile f(png);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();

  // Save As a project: a zip of the layers that the editor opens.
  const QString qvd = tmp.path() + "/collage.qvd";
  ClickAt(at::kSaveAsButton);
  ASSERT_TRUE(AnswerFileDialog(p, "^Save as$", qvd));
  ASSERT_TRUE(XSession::WaitFor([&] { return QFileInfo(qvd).size() > 0; }, 20000));
  const QString entries = xs.Run("unzip", {"-l", qvd});
  EXPECT_TRUE(entries.contains("project.xml")) << entries.toStdString();
  EXPECT_TRUE(entries.contains("layer9.png")) << entries.toStdString();
  {
    QProcess* editor = xs.StartProgram(Bin() + "/QuorvaneToolsX64", {"-editor", qvd}, {});
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(WaitForWindow(editor, "^Editor$", true, 60000));
    const bool opened = XSession::WaitFor([&] {
      const QImage s = Screen();
      return Shows(s, added[0], QRect(100, 120, 1150, 860)) && Shows(s, orange, QRect(100, 120, 1150, 860), 12);
    }, 30000);
    if (!opened) Shot("combine-road-project-not-opened.png");
    EXPECT_TRUE(opened);
    editor->kill();
    editor->waitForFinished(10000);
  }

  // A landscape waterfall of the six: two lanes, three pictures each.
  ASSERT_TRUE(WaitForWindow(p, "^Combine$"));
  EXPECT_TRUE(Activate(p, "^Combine$"));
  ClickAt(at::kBasicTab);
  ClickAt(at::kWaterfallLandscape);
  const bool waterfall = XSession::WaitFor([&] {
    const QImage s = Screen();
    std::vector<int> xs_, ys_;
    for (QRgb c : six) {
      const QPoint pt = CentreOf(s, c);
      if (pt.isNull()) return false;
      xs_.push_back(pt.x());
      ys_.push_back(pt.y());
    }
    return Distinct(xs_) == 2 && Distinct(ys_) == 3;
  }, 30000);
  if (!waterfall) Shot("combine-road-no-waterfall.png");
  ASSERT_TRUE(waterfall);

  // The red cell to the editor, Filters > Other > Edge, closed: the cell
  // comes back changed.
  ASSERT_TRUE(WaitForColours(p, six, where, "combine-road-waterfall.png"));
  ClickAt(where[0]);
  ClickAt(at::kEditorButton);
  ASSERT_TRUE(WaitForWindow(p, "^Editor$", true, 60000));
  ASSERT_TRUE(XSession::WaitFor([&] { return Shows(Screen(), first[0], QRect(100, 120, 1150, 860)); }, 30000));
  ClickAt(at::kEditorFilters);
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) > 1; }));
  Keys({"Down", "Down", "Down", "Right", "Down", "Down", "Down", "Return"});
  const bool edged = XSession::WaitFor([&] { return !Shows(Screen(), first[0], QRect(100, 120, 1150, 860)); }, 30000);
  if (!edged) Shot("combine-road-not-edged.png");
  ASSERT_TRUE(edged);
  CloseWindow(p, "^Editor$");
  ASSERT_TRUE(WaitForWindow(p, "^Combine$", true, 30000));
  const bool back = XSession::WaitFor([&] {
    const QImage s = Screen();
    if (!CentreOf(s, first[0]).isNull()) return false;
    for (size_t i = 1; i < six.size(); ++i)
      if (CentreOf(s, six[i]).isNull()) return false;
    return true;
  }, 30000);
  if (!back) Shot("combine-road-not-handed-back.png");
  ASSERT_TRUE(back);

  // A save into the locked folder: the message, the old file as it was.
  if (LockFolder(locked, true)) {
    struct Unlock {
      QString path;
      ~Unlock() { LockFolder(path, false); }
    } unlock{locked};
    ClickAt(at::kSaveAsButton);
    ASSERT_TRUE(WaitForWindow(p, "^Save as$"));
    QThread::msleep(400);
    Key("ctrl+a");
    Type(png);
    Key("Return");
    // The file dialog asks whether to replace the file, under its own title.
    ASSERT_TRUE(XSession::WaitFor([&] { return Visible(p, "^Save as$").size() == 2; }));
    Key("y");
    ASSERT_TRUE(WaitForWindow(p, "^Save as$", false));
    const bool message = WaitForWindow(p, "^Error$");
    if (!message) Shot("combine-road-no-message.png");
    EXPECT_TRUE(message);
    Key("Return");
    ASSERT_TRUE(WaitForWindow(p, "^Error$", false));
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == written);
  }

  // A grid past the canvas limit: Rows and Columns typed in (each within
  // the cell budget), then the outer margin raised to its largest. The
  // message comes and the collage stays as it was.
  ClickAt(at::kFirstGridButton);
  std::vector<QPoint> grid;
  ASSERT_TRUE(WaitForColours(p, {six[1], six[2], six[3]}, grid, "combine-road-no-grid.png"));
  for (const auto& typed : {std::make_pair(at::kRowsEdit, "66"), std::make_pair(at::kColumnsEdit, "68")}) {
    xs.Run("xdotool", {"mousemove", QString::number(typed.first.x()), QString::number(typed.first.y()), "click",
                       "--repeat", "3", "1"});
    Key("ctrl+a");
    Type(typed.second);
  }
  const QImage before = Screen();
  DragSlider(at::kOuterHandle, 420);
  const bool refused = WaitForWindow(p, "^Quorvane Tools$", true, 30000);
  if (!refused) Shot("combine-road-not-refused.png");
  ASSERT_TRUE(refused);
  Key("Return");
  ASSERT_TRUE(WaitForWindow(p, "^Quorvane Tools$", false));
  {
    const QImage after = Screen();
    for (const QPoint& pt : grid) EXPECT_EQ(after.pixel(pt), before.pixel(pt));
  }

  // Closing: not saved since, so the question; No ends the program.
  CloseWindow(p, "^Combine$");
  ASSERT_TRUE(WaitForWindow(p, "^Quorvane Tools$"));
  Keys({"Right", "Return"});
  const bool ended = p->waitForFinished(30000);
  if (!ended) Shot("combine-road-not-closed.png");
  EXPECT_TRUE(ended);
}

TEST_F(CombineProgramTest, TheViewersCombineOpensTheToolOnItsPicture) {
  // The viewer asks neither about being the default nor about new versions.
  CCfg shows;
  shows.SetSubKey(u"Nortaven\\Quorvane\\QuorvaneShows");
  shows.SetInt(u"System", u"iCheckDefaultOnStartup", 0);
  RegSetBoolByPath(u"HKCU\\Software\\Nortaven\\Quorvane\\iCheckNewVersion", false);
  const QRgb colour = qRgb(250, 160, 10);
  const QString folder = QDir::homePath() + "/ViewCombine";
  ASSERT_TRUE(QDir().mkpath(folder));
  QImage pic(640, 480, QImage::Format_RGB32);
  pic.fill(colour);
  ASSERT_TRUE(pic.save(folder + "/pic.jpg", "JPG", 95));

  QProcess* viewer = xs.StartProgram(Bin() + "/QuorvaneShowsX64", {folder + "/pic.jpg"}, {});
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(WaitForWindow(viewer, "pic\\.jpg", true, 60000));
  xs.Run("xdotool", {"windowactivate", "--sync", Visible(viewer, "pic\\.jpg").value(0)});
  // The bar's pencil opens the edit menu; Combine is its tenth item.
  ClickAt(QPoint(472, 858));
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(viewer) > 1; }));
  Keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return"});
  // The tool runs as a program of its own, found by its title alone, with
  // the picture in the grid's first cell.
  QPoint cell;
  const bool opened = XSession::WaitFor([&] {
    if (xs.Xdotool({"search", "--onlyvisible", "--name", "^Combine$"}).isEmpty()) return false;
    cell = CentreOf(Screen(), colour);
    return !cell.isNull() && cell.x() < kViewArea.left() + kViewArea.width() / 3 &&
           cell.y() < kViewArea.top() + kViewArea.height() / 3;
  }, 60000);
  if (!opened) Shot("combine-from-viewer.png");
  EXPECT_TRUE(opened);
  const QStringList combine = xs.Xdotool({"search", "--onlyvisible", "--name", "^Combine$"});
  if (!combine.isEmpty()) {
    const QString pid = xs.Run("xdotool", {"getwindowpid", combine.first()}).trimmed();
    if (pid.toLongLong() > 0) xs.Run("kill", {pid});
  }
}

}  // namespace
