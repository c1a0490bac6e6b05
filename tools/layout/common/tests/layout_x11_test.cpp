// The layout pieces on a real X server: the merged canvas on the clipboard as
// other programs read it, and the real widgets over build/bin/Data driven by
// xdotool in a program of their own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>

#include "kxuilib/model/qvcanvas.h"
#include "kxuilib/view/canvas_clipboard.h"
#include "tools/layout/common/layout_window_kit.h"
#include "tools/layout/common/tests/layout_test_env.h"

namespace {

// Runs an X tool while this process answers its clipboard requests.
QByteArray RunPumping(const QString& program, const QStringList& args) {
  // X clipboard requests reach this process as events. A blocking wait would leave xclip waiting
  // for an answer that cannot come, so events keep running until the tool ends, for at most 20
  // seconds.
  QProcess p;
  p.start(program, args);
  shelltest::WaitUntil([&] { return p.state() == QProcess::NotRunning; }, 20000);
  return p.readAllStandardOutput();
}

QString BinDir() { return QString::fromLocal8Bit(qgetenv("QV_BIN_DIR")); }

// The demo program with its output read line by line.
class Demo {
 public:
  // The demo inherits this process's environment, which SetUp has already pointed at the private
  // home. Its error output goes straight through, so out_ holds only what it prints on standard
  // output.
  Demo(const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QV_BIN_DIR", BinDir());
    p_.setProcessEnvironment(env);
    p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p_.start(QCoreApplication::applicationDirPath() + "/qv_layout_common_demo", args);
  }
  // In source mode the demo stays in its event loop, and a failed ASSERT can leave a modal dialog
  // open in the other modes, so a demo still running is killed here.
  ~Demo() {
    if (p_.state() != QProcess::NotRunning) {
      p_.kill();
      p_.waitForFinished(5000);
    }
  }
  // The rest of the first line that starts with prefix + " ".
  QString Wait(const QString& prefix, int ms = 30000) {
    // Output is kept in out_ and searched from the start each time, so a line printed before it
    // was asked for is still found, and asking twice for one prefix gives the same line. "size
    // 2338x1654" asked for as "size" gives "2338x1654".
    QString found;
    shelltest::WaitUntil(
        [&] {
          out_ += QString::fromUtf8(p_.readAllStandardOutput());
          for (const QString& line : out_.split('\n'))
            if (line.startsWith(prefix + " ")) {
              found = line.mid(prefix.size() + 1).trimmed();
              return true;
            }
          // A demo that has exited with nothing left to read ends the wait early. The result is
          // then empty, just as after a timeout.
          return p_.state() == QProcess::NotRunning && !p_.bytesAvailable();
        },
        ms);
    return found;
  }
  // Takes what has arrived so far without waiting, so call it after Wait has seen a line that is
  // printed later than the wanted ones.
  QStringList Lines(const QString& prefix) {
    out_ += QString::fromUtf8(p_.readAllStandardOutput());
    QStringList r;
    for (const QString& line : out_.split('\n'))
      if (line.startsWith(prefix + " ")) r << line.mid(prefix.size() + 1).trimmed();
    return r;
  }

 private:
  QProcess p_;
  QString out_;
};

bool Xdo(const QStringList& args) { return QProcess::execute("xdotool", args) == 0; }

bool ClickAt(const QString& where, int clicks = 1, const QString& key = QString()) {
  // Expects the "X Y" the demo prints. The empty text of a Wait that found nothing has no two
  // parts and gives false instead of a click at a wrong place.
  const QStringList xy = where.split(' ');
  if (xy.size() != 2) return false;
  // Everything goes into one xdotool call, which runs its commands in order: the pointer has
  // arrived before the button goes down, and the key is held around the click.
  QStringList args{"mousemove", "--sync", xy[0], xy[1]};
  if (!key.isEmpty()) args << "keydown" << key;
  // Repeated clicks come 80 ms apart, close enough for two of them to count as a double click.
  args << "click" << "--repeat" << QString::number(clicks) << "--delay" << "80" << "1";
  if (!key.isEmpty()) args << "keyup" << key;
  return Xdo(args);
}

class LayoutX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::PrivateHome();
    shelltest::App();
  }
};

TEST_F(LayoutX11Test, MergedCanvasWithAlphaReachesOtherPrograms) {
  QApplication::clipboard()->clear();
  // Clearing is seen only after events have run, so the test waits before it reads the empty
  // state.
  ASSERT_TRUE(shelltest::WaitUntil([] { return !IsClipboardPictureThere(); }));
  EXPECT_EQ(GetClipboardImageSize(), QSize(0, 0));

  CQVCanvas canvas;
  // The fourth colour value, 120, makes the fill partly transparent. The alpha check on the block
  // read back below depends on it.
  ASSERT_TRUE(canvas.CreateCanvas(RGBQUAD{40, 80, 200, 120}, 90, 60, 96, 120));
  ASSERT_TRUE(CopyMergedCanvasToClipboard(canvas, nullptr));
  ASSERT_TRUE(shelltest::WaitUntil([] { return IsClipboardPictureThere(); }));
  const QString targets = QString::fromUtf8(RunPumping("xclip", {"-selection", "clipboard", "-t", "TARGETS", "-o"}));
  EXPECT_TRUE(targets.contains(kPrivateClipMime)) << targets.toStdString();
  EXPECT_TRUE(targets.contains("image/png")) << targets.toStdString();
  const QByteArray png = RunPumping("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
  QImage img;
  ASSERT_TRUE(img.loadFromData(png, "PNG"));
  EXPECT_EQ(img.size(), QSize(90, 60));
  // The private format is fetched by xclip as raw bytes and unpacked here, which shows that the
  // block survives the trip through another program.
  const QByteArray block = RunPumping("xclip", {"-selection", "clipboard", "-t", kPrivateClipMime, "-o"});
  CKXImage back;
  ASSERT_GT(back.UnDump(reinterpret_cast<const BYTE*>(block.constData()), DWORD(block.size())), 0);
  EXPECT_TRUE(back.AlphaIsValid());
  EXPECT_EQ(GetClipboardImageSize(), QSize(90, 60));
  // An empty canvas puts nothing there.
  CQVCanvas empty;
  EXPECT_FALSE(CopyMergedCanvasToClipboard(empty, nullptr));
}

TEST_F(LayoutX11Test, DataFilePickerReturnsTheClickedFile) {
  ASSERT_TRUE(QDir(BinDir() + "/Data/Page/FreeScene").exists()) << BinDir().toStdString();
  Demo demo({"1", "picker", "Data/Page/FreeScene"});
  const QString at = demo.Wait("item0");
  ASSERT_FALSE(at.isEmpty());
  // The same poll prints item0 and name0 for list entry 0, so the name belongs to the place
  // clicked next.
  const QString name = demo.Wait("name0");
  // Two clicks, as the picker is closed by a double click on the file.
  ASSERT_TRUE(ClickAt(at, 2));
  EXPECT_EQ(demo.Wait("chosen"), name);
  EXPECT_TRUE(name.startsWith(BinDir() + "/Data/Page/FreeScene/")) << name.toStdString();
}

TEST_F(LayoutX11Test, CanvasDialogTurnsA4LandscapeIntoPixels) {
  Demo demo({"1", "canvas"});
  const QString presets = demo.Wait("presets");
  const QString ok = demo.Wait("ok");
  ASSERT_FALSE(presets.isEmpty());
  // The preset box from "800 × 600" down to "A4,Landscape" by keyboard.
  ASSERT_TRUE(ClickAt(presets));
  // The click opened the drop-down list. Escape closes it again, so that each Down steps the box
  // itself by one entry, eight in all.
  ASSERT_TRUE(Xdo({"key", "--delay", "60", "Escape"}));
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(Xdo({"key", "--delay", "60", "Down"}));
  ASSERT_TRUE(ClickAt(ok));
  // The demo prints the size only when DoModal returned 1, so a dialog ended in another way leaves
  // this text empty.
  EXPECT_EQ(demo.Wait("size"), "2338x1654");
}

TEST_F(LayoutX11Test, SourcePaneAddsTwoSelectedPicturesToItsTool) {
  // The pictures lie below the private home, where the demo's folder tree has to find them. The
  // X's in the template are replaced by a unique name.
  const QString folder = shelltest::PrivateHome() + "/Pictures/shots";
  QDir().mkpath(folder);
  QTemporaryDir tmp(folder + "/XXXXXX");
  ASSERT_TRUE(tmp.isValid());
  const QString pics = tmp.path();
  layouttest::MakePictureFolder(tmp, 3);
  Demo demo({"1", "source", pics});
  const QString at = demo.Wait("folder");
  ASSERT_FALSE(at.isEmpty());
  ASSERT_TRUE(ClickAt(at));
  // The demo prints these three only once the clicked folder is the current one, the search is
  // over and at least two items are listed, so the clicks below land on settled items.
  const QString item0 = demo.Wait("item0"), item1 = demo.Wait("item1"), add = demo.Wait("add");
  ASSERT_FALSE(add.isEmpty());
  ASSERT_TRUE(ClickAt(item0));
  // Ctrl adds the second picture to the selection; a plain click would replace the first.
  ASSERT_TRUE(ClickAt(item1, 1, "ctrl"));
  ASSERT_TRUE(ClickAt(add));
  EXPECT_EQ(demo.Wait("added"), "2");
  // The demo tells "added" after its "page" lines, so once the count is here both pages can be
  // read without another wait.
  const QStringList pages = demo.Lines("page");
  ASSERT_EQ(pages.size(), 2);
  for (const QString& page : pages) {
    const QString path = page.section(' ', 0, 0), size = page.section(' ', 1, 1);
    // An outside program measures each file, so the reported sizes are not checked against the
    // picture code that made them. For pic0 both must say 100x50, for pic1 110x55.
    QProcess identify;
    identify.start("identify", {"-format", "%wx%h", path});
    ASSERT_TRUE(identify.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(identify.readAllStandardOutput()).trimmed(), size) << path.toStdString();
  }
  EXPECT_EQ(pages[0].section(' ', 0, 0), pics + "/pic0.png");
  EXPECT_EQ(pages[1].section(' ', 0, 0), pics + "/pic1.png");
}

}  // namespace
