// A private HOME with its own XDG folders for each test; the real programs
// the tests run (xdg-mime, desktop-file-validate, ...) inherit it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

class DesktopTest : public ::testing::Test {
 public:
  static std::string Read(const std::string& path);
  static void Write(const std::string& path, const std::string& text, int mode = 0644);
  static bool Exists(const std::string& path);
  static bool IsExecutable(const std::string& path);
  // Runs a program with an argument list; its exit status, output in *out.
  static int Run(const std::vector<std::string>& argv, std::string* out = nullptr);
  // Output of a program with the trailing line breaks removed.
  static std::string Output(const std::vector<std::string>& argv);

 protected:
  void SetUp() override;
  void TearDown() override;
  void SetEnv(const char* name, const std::string& value);
  void UnsetEnv(const char* name);

  std::string root_, home_, data_, config_, sysData_, sysConfig_;

 private:
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
};
