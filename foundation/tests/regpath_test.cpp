/*
 * Checks the functions that name a registry value by one path text, such as HKCU\Key\Name, and the
 * typed wrappers for numbers, flags and strings. Tests mostly write through a path and then look
 * at the stored type and bytes with the fixture's Raw, so splitting and sizes are proved without
 * relying on the path reader. The fixture points the store into the scratch folder and resets it
 * around each test, so keys do not carry over.
 */
#include "foundation/regpath.h"

#include <string>

#include "foundation/tests/registryfixture.h"

// The test framework takes the suite name from the fixture type, so the alias gives this suite its
// own name without a new class.
typedef PrivateRegistry RegPath;

TEST_F(RegPath, RootKeyAndValueNameFromOnePath) {
  // Four different bytes make the stored order visible: the lowest byte, 4, comes first.
  DWORD v = 0x01020304;
  // The size is passed as 0; for a REG_DWORD the four bytes follow from the type.
  ASSERT_TRUE(RegSetPathValueW(u"HKCU\\Software\\A\\B\\Val", &v, REG_DWORD, 0));
  DWORD type = 0;
  std::vector<BYTE> data;
  ASSERT_TRUE(Raw(HKEY_CURRENT_USER, u"Software\\A\\B", u"Val", &type, &data));
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(data, (std::vector<BYTE>{4, 3, 2, 1}));
  DWORD back = 0;
  // The result is the number of bytes read, and 0 means that nothing was read.
  EXPECT_EQ(RegQueryPathValueW(u"HKCU\\Software\\A\\B\\Val", &back, 4), 4);
  EXPECT_EQ(back, v);
  // Roots are exact; every known prefix reaches its own root.
  EXPECT_EQ(RegQueryPathValueW(u"hkcu\\Software\\A\\B\\Val", &back, 4), 0);
  EXPECT_EQ(RegQueryPathValueW(u"HKEY_CURRENT_USER\\Software\\A\\B\\Val", &back, 4), 0);
  EXPECT_EQ(RegQueryPathValueW(u"HKCUSoftware", &back, 4), 0);
  struct Root {
    const char16_t* prefix;
    HKEY root;
  } roots[] = {{u"HKCR", HKEY_CLASSES_ROOT}, {u"HKLM", HKEY_LOCAL_MACHINE}, {u"HKU", HKEY_USERS},
               {u"HKCC", HKEY_CURRENT_CONFIG}, {u"HKDD", HKEY_DYN_DATA}};
  // K\V does not exist under a root until its own turn, so a prefix that led to a wrong root would
  // make Raw fail.
  for (const Root& r : roots) {
    std::u16string path = std::u16string(r.prefix) + u"\\K\\V";
    EXPECT_TRUE(RegSetDWordByPath(path.c_str(), 7)) << U8(r.prefix);
    EXPECT_TRUE(Raw(r.root, u"K", u"V", nullptr, nullptr)) << U8(r.prefix);
  }
  // One backslash: the key and the value name are the same text.
  EXPECT_TRUE(RegSetDWordByPath(u"HKCU\\Single", 9));
  EXPECT_TRUE(Raw(HKEY_CURRENT_USER, u"Single", u"Single", nullptr, nullptr));
  // A trailing backslash names the key's default value.
  EXPECT_TRUE(RegSetDWordByPath(u"HKCU\\Software\\A\\", 11));
  EXPECT_TRUE(Raw(HKEY_CURRENT_USER, u"Software\\A", u"", nullptr, nullptr));
}

TEST_F(RegPath, LengthLimitIs255Characters) {
  std::u16string base = u"HKCU\\Software\\";
  // The base has 14 characters and the tail 2, so 239 letters bring the path to exactly 255; the
  // next one takes 240 and reaches 256.
  std::u16string fits = base + std::u16string(255 - base.size() - 2, u'k') + u"\\v";
  ASSERT_EQ(fits.size(), 255u);
  std::u16string tooLong = base + std::u16string(256 - base.size() - 2, u'k') + u"\\v";
  EXPECT_TRUE(RegSetDWordByPath(fits.c_str(), 1));
  EXPECT_FALSE(RegSetDWordByPath(tooLong.c_str(), 1));
  // Dropping the 5 characters of the root and the 2 of the value name leaves the key. The refused
  // write must not have created it.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, tooLong.substr(5, tooLong.size() - 7).c_str()));
  int v = 0;
  EXPECT_TRUE(RegGetDWordByPath(fits.c_str(), v, 0));
  EXPECT_FALSE(RegQueryPathValueW(nullptr, &v, 4));
}

TEST_F(RegPath, SizesOfStringWrites) {
  ASSERT_TRUE(RegSetPathValueW(u"HKCU\\S\\Path", u"abc", REG_SZ, 0));
  std::vector<BYTE> data;
  ASSERT_TRUE(Raw(HKEY_CURRENT_USER, u"S", u"Path", nullptr, &data));
  // Three characters and the terminator at two bytes each.
  EXPECT_EQ(data.size(), 8u);  // terminator included
  HKEY k = CreateRegKeyW(HKEY_CURRENT_USER, u"S\\Open");
  ASSERT_NE(k, nullptr);
  EXPECT_TRUE(SetRegValueW(k, u"Key", u"abc", REG_SZ));
  DWORD seven = 7;
  EXPECT_TRUE(SetRegValueW(k, u"Num", &seven, REG_DWORD));
  RegCloseKey(k);
  ASSERT_TRUE(Raw(HKEY_CURRENT_USER, u"S\\Open", u"Key", nullptr, &data));
  // SetRegValueW stores only the three characters, 6 bytes, unlike the path function above.
  // Readers therefore cannot count on a stored terminator.
  EXPECT_EQ(data.size(), 6u);  // no terminator
  // A stored text without terminator still reads whole.
  TStringW text;
  EXPECT_TRUE(RegGetStringByPath(u"HKCU\\S\\Open\\Key", text, u"def"));
  EXPECT_WEQ(u"abc", text.c_str());
  EXPECT_FALSE(RegSetPathValueW(u"HKCU\\S\\Null", nullptr, REG_SZ, 0));
  // The type alone sets the size: eight bytes are taken from the narrow text and its terminator is
  // left out.
  EXPECT_TRUE(RegSetPathValueW(u"HKCU\\S\\Q", "12345678", REG_QWORD, 0));
  ASSERT_TRUE(Raw(HKEY_CURRENT_USER, u"S", u"Q", nullptr, &data));
  EXPECT_EQ(data.size(), 8u);
}

TEST_F(RegPath, ReadsThatDoNotFitAndDeletes) {
  BYTE ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_TRUE(RegSetPathValueW(u"HKCU\\D\\Ten", ten, REG_BINARY, 10));
  BYTE eight[8];
  // A buffer that is too small gives 0, not the count of a partial read.
  EXPECT_EQ(RegQueryPathValueW(u"HKCU\\D\\Ten", eight, 8), 0);
  BYTE twelve[12];
  EXPECT_EQ(RegQueryPathValueW(u"HKCU\\D\\Ten", twelve, 12), 10);
  EXPECT_TRUE(RegDeletePathValueW(u"HKCU\\D\\Ten"));
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, u"D"));  // the key stays
  EXPECT_FALSE(RegDeletePathValueW(u"HKCU\\D\\Ten"));
  EXPECT_FALSE(RegDeletePathValueW(u"HKCU\\Nowhere\\X"));
  // A failed delete must not create the key it looked for.
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, u"Nowhere"));
}

TEST_F(RegPath, TypedWrappersKeepDefaultsWhenNothingIsRead) {
  TStringW s(u"old");
  EXPECT_FALSE(RegGetStringByPath(u"HKCU\\T\\Missing", s, u"fallback"));
  EXPECT_WEQ(u"fallback", s.c_str());
  int n = 0;
  // The result says whether a value was read, but the output is set either way: n goes from 0 to
  // the default 42.
  EXPECT_FALSE(RegGetDWordByPath(u"HKCU\\T\\Missing", n, 42));
  EXPECT_EQ(n, 42);
  bool b = false;
  EXPECT_FALSE(RegGetBoolByPath(u"HKCU\\T\\Missing", b, true));
  EXPECT_TRUE(b);
  ASSERT_TRUE(RegSetDWordByPath(u"HKCU\\T\\Seven", 7));
  // A stored number other than 0 or 1 also reads as true. The default is the opposite of the
  // expected answer here and in the next read, so the result must come from the store.
  EXPECT_TRUE(RegGetBoolByPath(u"HKCU\\T\\Seven", b, false));
  EXPECT_TRUE(b);
  ASSERT_TRUE(RegSetBoolByPath(u"HKCU\\T\\Off", false));
  EXPECT_TRUE(RegGetBoolByPath(u"HKCU\\T\\Off", b, true));
  EXPECT_FALSE(b);
  // Flags are stored as numbers, so the number reader gets 0 for false.
  EXPECT_TRUE(RegGetDWordByPath(u"HKCU\\T\\Off", n, 5));
  EXPECT_EQ(n, 0);
  ASSERT_TRUE(RegSetPathValueW(u"HKCU\\T\\Empty", u"", REG_SZ, 0));
  // A stored empty string counts as read and does not bring in the fallback.
  EXPECT_TRUE(RegGetStringByPath(u"HKCU\\T\\Empty", s, u"fallback"));
  EXPECT_TRUE(s.IsEmpty());
}

TEST_F(RegPath, WallpaperFolderIsAnEmptyStringNamedByTheFolder) {
  AddWallpaperFolder(u"/home/u/Pictures/Quorvane Wallpapers");
  DWORD type = 0;
  // Starts with three bytes so that an empty result shows Raw really replaced the content.
  std::vector<BYTE> data(3, 1);
  ASSERT_TRUE(Raw(HKEY_CURRENT_USER,
                  u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Wallpapers\\KnownFolders\\0\\"
                  u"Windows Wallpapers\\MergeFolders",
                  u"/home/u/Pictures/Quorvane Wallpapers", &type, &data));
  EXPECT_EQ(type, REG_SZ);
  // Not even a terminator is stored; the information is in the value's name.
  EXPECT_TRUE(data.empty());
}
