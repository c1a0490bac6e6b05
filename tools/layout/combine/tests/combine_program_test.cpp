// The real QuorvaneToolsX64 -combine <pictures> on a private X display with a
// window manager, driven by xdotool: four pictures come up as a grid, one
// cell is dragged onto another, Ctrl+S asks for a file and writes the
// collage with the two pictures swapped, and closing after the save ends
// the program without a question. The hand-overs: the start page's tile
// (placeholders, the start page again after closing) and a list file of 25
// pictures as the browser writes it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <cstdlib>
#include <vector>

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

  void CloseWindow(QProcess* p, const QString& name) {
    const QString win = Visible(p, name).value(0);
    ASSERT_FALSE(win.isEmpty());
    xs.Run("xdotool", {"windowactivate", "--sync", win});
    Key("alt+F4");
  }
  QStringList Pictures(const std::vector<QRgb>& colours) {
    QStringList files;
    for (size_t i = 0; i < colours.size(); ++i) {
      QImage pic(640, 480, QImage::Format_RGB32);
      pic.fill(colours[i]);
      files << tmp.path() + QStringLiteral("/p%1.png").arg(i, 2, 10, QLatin1Char('0'));
      if (!pic.save(files.last())) return {};
    }
    return files;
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
  Drag(at[0], at[1]);
  const bool swapped = XSession::WaitFor([&] {
    const QImage s = Screen();
    return Near(s.pixel(at[0]), colours[1], 24) && Near(s.pixel(at[1]), colours[0], 24);
  }, 20000);
  if (!swapped) Shot("combine-not-swapped.png");
  ASSERT_TRUE(swapped);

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

}  // namespace
