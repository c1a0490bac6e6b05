// Shared pieces of the lists' tests: scratch folders, generated pictures and
// waiting on the event loop.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/tstring.h"
#include "kximage/kximage.h"
#include "platform/ui/tests/ui_test_app.h"
#include "platform/win/text.h"

namespace liststest {

inline TStringW W(const std::string& utf8) { return TStringW(reinterpret_cast<const WCHAR*>(qv::FromUtf8(utf8).c_str())); }
inline std::string U8(const WCHAR* s) { return qv::ToUtf8(s ? s : u""); }

// A folder removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A w x h picture with a colour ramp; seed changes its colours.
CKXImage Ramp(long w, long h, int seed = 0);
// The type follows the extension unless given.
bool WritePicture(const std::string& path, long w, long h, int seed = 0, DWORD type = 0);
bool WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
// Runs argv without a shell; its exit code (-1 when it could not start).
int RunTool(const std::vector<std::string>& argv, std::string* out = nullptr);

// The process's private thumbnail cache folder, opened once.
std::string ThumbFolder();

}  // namespace liststest
