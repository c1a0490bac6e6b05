// Text drawing needs a Gui application (fonts); the content tests share one.
#include <gtest/gtest.h>

#include <QGuiApplication>

namespace {

class QtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "kxuilib_content_tests";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) m_app = new QGuiApplication(argc, argv);
  }
  void TearDown() override { delete m_app; }

 private:
  QGuiApplication* m_app = nullptr;
};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace
