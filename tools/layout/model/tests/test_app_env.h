// The application object a layout test program needs, made once before its
// tests: const auto* env = ::testing::AddGlobalTestEnvironment(new TestAppEnv<QApplication>);
#pragma once

#include <gtest/gtest.h>

template <class App>
class TestAppEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "layout_test";
    static char* argv[] = {name, nullptr};
    new App(argc, argv);
  }
};
