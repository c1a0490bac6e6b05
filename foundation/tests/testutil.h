// Helpers shared by the foundation tests: readable UTF-16 comparisons and a
// private scratch folder per test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win/text.h"

inline std::string U8(const char16_t* s) { return s ? qv::ToUtf8(s) : std::string("(null)"); }
#define EXPECT_WEQ(expected, actual) EXPECT_EQ(U8(expected), U8(actual))

// A fresh folder under the build's temporary area, removed afterwards.
class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qvfoundXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::u16string W(const std::string& rel) const { return qv::FromUtf8(dir + "/" + rel); }
  void WriteBytes(const std::string& rel, const std::string& bytes) const {
    std::ofstream(dir + "/" + rel, std::ios::binary) << bytes;
  }
  std::string ReadBytes(const std::string& rel) const {
    std::ifstream f(dir + "/" + rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  std::string dir;
};

// Output of a shell command line built by the test itself from its own paths.
inline std::string RunCapture(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}
