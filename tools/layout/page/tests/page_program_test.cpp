// The real QuorvaneToolsX64 -page a b c on a private X display with a window
// manager, driven by xdotool: the three pictures shown in a random layout,
// Save with Ctrl+S to a page document (unzip, xmllint), closing without a
// question ending the program; then a damaged document opened with the
// toolbar's Open: a message, and the page stays as it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>

#include "platform/win/window_class.h"
#include "tools/shell/tests/shell_test_env.h"
#include "testsupport/x_program_test.h"
#include "testsupport/x_session.h"

namespace {

using shelltest::XSession;

QString Bin() { return qEnvironmentVariable("QV_BIN_DIR"); }

// The toolbar's Open button on the maximised window of a 1920 x 1080 screen.
const QPoint kOpenButton(241, 84);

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
  bool ShowsAllThree() {
    const QImage s = Screen();
    // The page view lies between the layout bar and the panes.
    const QImage view = s.copy(330, 110, 1230, 740);
    return Count(view, kRed) > 500 && Count(view, kGreen) > 500 && Count(view, kBlue) > 500;
  }
  int Shell(const QString& command) { return QProcess::execute("bash", {"-c", command}); }

  static constexpr QRgb kRed = 0xffe61414, kGreen = 0xff14c814, kBlue = 0xff1414e6;
};

TEST_F(PageProgramTest, PicturesShownSavedAndClosingEndsTheProgram) {
  QStringList pictures;
  for (QRgb c : {kRed, kGreen, kBlue}) {
    QImage pic(600, 400, QImage::Format_RGB32);
    pic.fill(c);
    pictures << tmp.path() + QStringLiteral("/p%1.png").arg(pictures.size());
    ASSERT_TRUE(pic.save(pictures.last()));
  }
  QProcess* p = xs.StartProgram(Bin() + "/QuorvaneToolsX64", QStringList{"-page"} + pictures, {});
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(WaitForWindow(p, "^Page$", true, 60000));
  ASSERT_TRUE(XSession::WaitFor([&] { return ShowsAllThree(); }, 60000));

  // Ctrl+S asks for a name the first time and writes a page document.
  const QString card = tmp.path() + "/card.QNpage";
  xs.Run("xdotool", {"windowactivate", "--sync", Visible(p, "^Page$").value(0)});
  Key("ctrl+s");
  ASSERT_TRUE(AnswerFileDialog(p, "^Save$", card));
  ASSERT_TRUE(XSession::WaitFor([&] { return QFile::exists(card); }, 20000));
  EXPECT_EQ(Shell("unzip -l '" + card + "' | grep -q main.xml"), 0);
  EXPECT_EQ(Shell("unzip -p '" + card + "' main.xml | xmllint --noout -"), 0);

  // Saved: closing asks nothing, and the program opened for the pictures ends.
  const int windows = VisibleCount(p);
  xs.Run("xdotool", {"windowactivate", "--sync", Visible(p, "^Page$").value(0)});
  Key("alt+F4");
  ASSERT_TRUE(p->waitForFinished(30000)) << "windows before: " << windows;
  EXPECT_EQ(p->exitCode(), 0);

  // A damaged document: a message, and the page stays as it was.
  const QString bad = tmp.path() + "/bad.QNpage";
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("PK\x03\x04 this is no page");
  f.close();
  p = xs.StartProgram(Bin() + "/QuorvaneToolsX64", QStringList{"-page"} + pictures, {});
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(WaitForWindow(p, "^Page$", true, 60000));
  ASSERT_TRUE(XSession::WaitFor([&] { return ShowsAllThree(); }, 60000));
  const int before = VisibleCount(p);
  ClickAt(kOpenButton);
  ASSERT_TRUE(AnswerFileDialog(p, "Quorvane Page Document", bad));
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) > before; }, 20000));
  Key("Return");
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) == before; }, 20000));
  EXPECT_TRUE(ShowsAllThree());
  // Changed and not saved: closing asks; No ends the program.
  xs.Run("xdotool", {"windowactivate", "--sync", Visible(p, "^Page$").value(0)});
  Key("alt+F4");
  ASSERT_TRUE(XSession::WaitFor([&] { return VisibleCount(p) > before; }, 20000));
  QThread::msleep(300);
  Key("Tab");
  Key("space");
  EXPECT_TRUE(p->waitForFinished(30000));
}

}  // namespace
