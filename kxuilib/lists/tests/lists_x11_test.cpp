// On a real X server: files put on the clipboard as the desktop's file
// managers read them (checked with xclip), and a drag of list items into
// another program's window.
#include <unistd.h>

#include <QProcess>
#include <QScrollBar>
#include <QTest>

#include "kxuilib/lists/clipboard_files.h"
#include "kxuilib/lists/pic_listview.h"
#include "kxuilib/lists/tests/lists_fixture.h"

using namespace liststest;

namespace {

std::string ProgramFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  std::string p(buf, n > 0 ? n : 0);
  return p.substr(0, p.find_last_of('/'));
}

// Output of a program run beside the event loop (the clipboard is served by it).
QByteArray RunServed(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  qvtest::WaitUntil([&] { return p.state() == QProcess::NotRunning; }, 8000);
  if (p.state() != QProcess::NotRunning) p.kill();
  return p.readAllStandardOutput();
}

class X11Test : public qvtest::AppTest {
 protected:
  TempFolder dir;
};

TEST_F(X11Test, ClipboardFilesReadBackWithXclip) {
  if (RunTool({"which", "xclip"}) != 0) GTEST_SKIP() << "no xclip";
  const std::vector<std::string> names = {"a b.jpg", "Привет.jpg", "line\nbreak.jpg", "100%.png"};
  TStringSet set;
  for (const std::string& n : names) {
    ASSERT_TRUE(WriteBytes(dir / n, "x"));
    set.Insert(W(dir / n));
  }
  ASSERT_TRUE(CopyFilesToClipboard(set, true));
  QByteArray uris = RunServed("xclip", {"-selection", "clipboard", "-o", "-t", "text/uri-list"});
  QStringList lines = QString::fromLatin1(uris).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4) << uris.toStdString();
  const std::string base = "file://" + dir.path() + "/";
  std::set<std::string> got(lines.begin() == lines.end() ? std::set<std::string>() : std::set<std::string>());
  for (const QString& l : lines) got.insert(l.toStdString());
  EXPECT_TRUE(got.count(base + "a%20b.jpg"));
  EXPECT_TRUE(got.count(base + "%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82.jpg"));
  EXPECT_TRUE(got.count(base + "line%0Abreak.jpg"));
  EXPECT_TRUE(got.count(base + "100%25.png"));
  QByteArray gnome = RunServed("xclip", {"-selection", "clipboard", "-o", "-t", "x-special/gnome-copied-files"});
  EXPECT_TRUE(gnome.startsWith("copy\nfile://")) << gnome.toStdString();
  QByteArray text = RunServed("xclip", {"-selection", "clipboard", "-o"});
  EXPECT_EQ(QString::fromLatin1(text).split('\n').size(), 4);
  // Cut marks the list as a move, and the files read back whole.
  ASSERT_TRUE(CopyFilesToClipboard(set, false));
  gnome = RunServed("xclip", {"-selection", "clipboard", "-o", "-t", "x-special/gnome-copied-files"});
  EXPECT_TRUE(gnome.startsWith("cut\n"));
  TStringList back;
  bool cut = false;
  ASSERT_TRUE(GetClipboardFiles(back, &cut));
  EXPECT_TRUE(cut);
  std::set<std::string> paths;
  for (const TStringW& p : back) paths.insert(U8(p.c_str()));
  for (const std::string& n : names) EXPECT_TRUE(paths.count(dir / n)) << n;
}

TEST_F(X11Test, ItemsDraggedIntoAnotherProgram) {
  if (RunTool({"which", "xdotool"}) != 0) GTEST_SKIP() << "no xdotool";
  ASSERT_TRUE(WritePicture(dir / "one.jpg", 60, 40, 1));
  ASSERT_TRUE(WritePicture(dir / "two words.jpg", 60, 40, 2));
  CQVPicListView list;
  list.setGeometry(40, 40, 420, 300);
  ASSERT_TRUE(list.Create(nullptr));
  list.show();
  ASSERT_TRUE(list.UpdateFolder(W(dir.path()).c_str(), 0));
  ASSERT_TRUE(qvtest::WaitUntil([&] { return !list.IsSearching() && list.GetItemCount() == 2; }));
  list.SelectAll();
  qvtest::Pump(300);
  QProcess target;
  target.start(QString::fromStdString(ProgramFolder() + "/qv_drop_target"), {"700", "120"});
  ASSERT_TRUE(qvtest::WaitUntil([&] { return target.canReadLine(); }, 8000));
  ASSERT_EQ(target.readLine().trimmed(), "ready");
  qvtest::Pump(300);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list, 8000));
  QPoint from = list.viewport()->mapToGlobal(list.GetItemRect(0).center());
  // Pressed on an item, moved out of the list and let go over the other window.
  // A slow server can lose the first gesture (the press lands before the
  // list is under the pointer), so it is tried again a few times.
  QProcess mouse;
  for (int attempt = 0; attempt < 3 && target.state() != QProcess::NotRunning; ++attempt) {
    mouse.start("xdotool", {"mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.3",
                            "mousedown", "1", "sleep", "0.2", "mousemove", QString::number(from.x() + 25),
                            QString::number(from.y() + 5), "sleep", "0.3", "mousemove", "850", "270", "sleep",
                            "0.4", "mousemove", "855", "275", "sleep", "0.4", "mouseup", "1"});
    qvtest::WaitUntil([&] { return target.state() == QProcess::NotRunning; }, 10000);
    mouse.waitForFinished(3000);
  }
  ASSERT_EQ(target.state(), QProcess::NotRunning);
  QStringList got = QString::fromUtf8(target.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(got.size(), 3) << got.join("|").toStdString();
  EXPECT_EQ(got.last(), "end");
  std::set<std::string> urls{got[0].toStdString(), got[1].toStdString()};
  EXPECT_TRUE(urls.count("file://" + dir.path() + "/one.jpg"));
  EXPECT_TRUE(urls.count("file://" + dir.path() + "/two%20words.jpg"));
}

}  // namespace
