/*
 * Tests SetClipboardText through Qt's clipboard. The first test needs a process without an
 * application object, and App never deletes the one it creates, so that test has to stay first.
 * For the cross-process check the parent sets the text and keeps handling events while a child
 * copies the clipboard to a file as UTF-8 and then creates a .done marker.
 */
#include "foundation/clipboardtext.h"

#include <unistd.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "foundation/process.h"
#include "foundation/tests/testutil.h"

namespace {

QGuiApplication* App() {
  // Static because QGuiApplication keeps using argc and argv for as long as it lives.
  static int argc = 1;
  static char name[] = "clipboardtext_test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  return app;
}

void SpinUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

// Runs first, before any application object exists.
TEST(ClipboardText, FailsWithoutGuiApplication) { EXPECT_FALSE(SetClipboardText(u"nobody to hold it")); }

TEST(ClipboardText, AnotherProgramReadsTheText) {
  if (std::getenv("QV_CLIP_CHILD")) GTEST_SKIP();
  App();
  const char16_t text[] = u"Quorvane \u00e9t\u00e9 \u65e5\u672c \U0001F600";
  ASSERT_TRUE(SetClipboardText(text));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdU16String(), text);

  // A second process reads it through the X server while this one serves it.
  char out[] = "/tmp/qvclipXXXXXX";
  int fd = mkstemp(out);
  ASSERT_GE(fd, 0);
  close(fd);
  unlink(out);
  setenv("QV_CLIP_CHILD", out, 1);
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  ASSERT_GT(n, 0);
  exe[n] = 0;
  ASSERT_TRUE(RunCommandLine(qv::FromUtf8(exe).c_str(),
                             u"--gtest_filter=ClipboardChild.DISABLED_Read --gtest_also_run_disabled_tests", false,
                             true, nullptr));
  // Cleared again, since the next test skips itself while the variable is set.
  unsetenv("QV_CLIP_CHILD");
  // The marker is awaited, not the output file, which can exist before its text is complete.
  SpinUntil([&] { return access((std::string(out) + ".done").c_str(), F_OK) == 0; }, 15000);
  std::ifstream f(out, std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(got, qv::ToUtf8(text));
  unlink(out);
  unlink((std::string(out) + ".done").c_str());
}

TEST(ClipboardText, FromAWorkerThreadAndNullText) {
  if (std::getenv("QV_CLIP_CHILD")) GTEST_SKIP();
  App();
  std::atomic<bool> done{false};
  bool ok = false;
  std::thread worker([&] {
    ok = SetClipboardText(u"from the worker");
    done = true;
  });
  // The main thread handles events before joining, so a call that hands its work to this thread
  // can finish; ok is read only after the join.
  SpinUntil([&] { return done.load(); }, 5000);
  worker.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("from the worker"));
  EXPECT_TRUE(SetClipboardText(nullptr));
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

// Started by the test above: writes what the clipboard holds as UTF-8.
TEST(ClipboardChild, DISABLED_Read) {
  const char* out = std::getenv("QV_CLIP_CHILD");
  ASSERT_NE(out, nullptr);
  App();
  std::string text = QGuiApplication::clipboard()->text().toStdString();
  std::ofstream(out, std::ios::binary) << text;
  std::ofstream(std::string(out) + ".done") << "";
}
