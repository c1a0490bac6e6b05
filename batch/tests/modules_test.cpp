// HEIF, camera raw and the OpenCV effects are modules beside the picture
// library: found from the library's own folder wherever the program runs,
// and a clear error (no file written) when one is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "batch_support.h"
#include "kximage/codecs/module.h"

namespace fs = std::filesystem;

namespace {

std::string Program() { return "QVBatch" QV_ARCH_SUFFIX; }

fs::path BinDir() {
  const char* env = std::getenv("QV_BIN_DIR");
  return env ? env : "build/bin";
}

// The program and its picture library copied to a folder of their own,
// with the given modules beside them.
std::string Install(const std::vector<std::string>& modules) {
  const fs::path bin = BinDir();
  const fs::path dir = bt::TempDir() + "/prog";
  fs::create_directories(dir);
  std::vector<std::string> files = {Program(), "libKXImage" QV_ARCH_SUFFIX ".so"};
  files.insert(files.end(), modules.begin(), modules.end());
  for (const std::string& f : files) fs::copy_file(bin / f, dir / f);
  return (dir / Program()).string();
}

// The start of a HEIF file: an ftyp box of brand heic and nothing after it.
std::string HeifHead() { return std::string("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24); }

}  // namespace

TEST(BatchModules, MissingModulesAreNamedAndNothingIsWritten) {
  const std::string prog = Install({}), dir = bt::TempDir();
  CKXImage src = bt::Ramp(40, 30);
  ASSERT_TRUE(bt::Save(src, dir + "/in.png", CXIMAGE_FORMAT_PNG));
  bt::WriteFile(dir + "/in.heic", HeifHead());
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"SkinSanding", dir + "/in.png", dir + "/out.png", "4", "8"}, "OpenCV effect support is not installed"},
      {{"Invert", dir + "/in.heic", dir + "/out.png"}, "HEIF/AVIF support is not installed"},
  };
  for (const Case& c : cases) {
    bt::RunResult r = bt::Run(prog, c.args, dir);
    EXPECT_NE(r.rc, 0) << c.args[0];
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("libKX"), std::string::npos) << "the missing file is named: " << r.out;
    EXPECT_FALSE(bt::Exists(dir + "/out.png")) << c.args[0];
  }
  // Plain formats and effects need no module.
  bt::RunResult r = bt::Run(prog, {"Invert", dir + "/in.png", dir + "/plain.png"}, dir);
  EXPECT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(r.out.find("not installed"), std::string::npos) << r.out;
}

TEST(BatchModules, ModulesBesideTheLibraryAreFoundFromAnyFolder) {
  const std::string prog = Install({KX_MODULE_FILE("Cv"), KX_MODULE_FILE("Heic")}), dir = bt::TempDir();
  CKXImage src = bt::Ramp(40, 30);
  ASSERT_TRUE(bt::Save(src, dir + "/in.png", CXIMAGE_FORMAT_PNG));
  bt::WriteFile(dir + "/in.heic", HeifHead());
  // Run from another folder than the program's, as the browser does.
  bt::RunResult r = bt::Run(prog, {"SkinSanding", dir + "/in.png", dir + "/out.png", "4", "8"}, dir);
  EXPECT_EQ(r.rc, 0) << r.out;
  EXPECT_EQ(bt::Identify(dir + "/out.png"), "PNG");
  // With the module there, a broken HEIF file is damaged, not unsupported.
  r = bt::Run(prog, {"Invert", dir + "/in.heic", dir + "/out2.png"}, dir);
  EXPECT_NE(r.rc, 0);
  EXPECT_EQ(r.out.find("not installed"), std::string::npos) << r.out;
}

// The 32-bit build's tests run its own files, which sit beside the 64-bit
// ones under other names: each is built for the word size of this test.
TEST(BatchModules, TheProgramAndItsLibrariesAreOfThisBuild) {
  const bool x86 = sizeof(void*) == 4;
  for (const std::string& f : {Program(), std::string("libKXImage" QV_ARCH_SUFFIX ".so"),
                               std::string(KX_MODULE_FILE("Cv")), std::string(KX_MODULE_FILE("Vector")),
                               std::string(KX_MODULE_FILE("Heic")), std::string(KX_MODULE_FILE("Raw"))}) {
    bt::RunResult r = bt::Run("file", {"-b", (BinDir() / f).string()});
    ASSERT_EQ(r.rc, 0) << f;
    EXPECT_NE(r.out.find(x86 ? "ELF 32-bit" : "ELF 64-bit"), std::string::npos) << f << ": " << r.out;
    EXPECT_NE(r.out.find(x86 ? "Intel 80386" : "x86-64"), std::string::npos) << f << ": " << r.out;
  }
}
