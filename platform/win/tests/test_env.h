// Points the registry and the runtime folder at fresh temporary folders.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/win/registry.h"

// Gives each test that derives from it a new folder under /tmp, moves the configuration and
// runtime variables there before the test body runs, and resets the registry before deleting the
// folder afterwards.
class PrivateFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvwin.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
    ASSERT_EQ(system(("mkdir -m 700 " + root_ + "/run").c_str()), 0);
  }
  void TearDown() override {
    qv::RegistryResetForTests();
    ASSERT_EQ(system(("rm -rf " + root_).c_str()), 0);
  }
  std::string root_;
};
