/*
 * Checks the registry calls against the SQLite file that backs them, from plain round trips of
 * values up to several processes writing at once. A shared fixture wraps creating, opening,
 * listing and reading keys, and can also run a statement on the store over a connection of its
 * own. Where a test must show that data really reached the file, it resets the registry state
 * first, so that the next call has to open the store again. The later tests start helper processes
 * that print their progress line by line, and compare those lines with what the store holds
 * afterwards.
 */
#include "platform/win/registry.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "child_process.h"
#include "platform/win/text.h"
#include "test_env.h"

namespace {

// Fixture for the tests here. Its helpers report failures with EXPECT, so a helper that fails
// still returns and the test goes on. Keys handed out by Create and Open belong to the caller, who
// closes them.
class Registry : public PrivateFolders {
 protected:
  HKEY Create(HKEY root, const char16_t* path, DWORD* disposition = nullptr) {
    // Starts as null so that a failed create hands back a null key and not an undefined one.
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, disposition), ERROR_SUCCESS)
        << qv::ToUtf8(path);
    return k;
  }
  LSTATUS Open(HKEY root, const char16_t* path, HKEY* k, REGSAM sam = KEY_ALL_ACCESS) {
    return RegOpenKeyExW(root, path, 0, sam, k);
  }
  std::vector<BYTE> Read(HKEY k, const char16_t* name, DWORD* type = nullptr) {
    // Asks twice, as callers of this API do: the first call passes no buffer and learns the size,
    // the second fetches the bytes. Both must agree on the size.
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(k, name, nullptr, type, nullptr, &size), ERROR_SUCCESS);
    // For an empty value the buffer still has one byte, so data() is not null and the second call
    // is a real read, not another size query.
    std::vector<BYTE> data(size + 1, 0xCC);  // one spare byte shows over-long writes
    DWORD cb = size;
    EXPECT_EQ(RegQueryValueExW(k, name, nullptr, nullptr, data.data(), &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, size);
    EXPECT_EQ(data[size], 0xCC);
    // Drops the spare byte, so the result compares equal to the bytes that were stored.
    data.resize(size);
    return data;
  }
  // The names RegEnumKeyExW or RegEnumValueW list, in their order.
  std::vector<std::u16string> Names(HKEY k, bool values) {
    std::vector<std::u16string> out;
    WCHAR name[512];
    for (DWORD i = 0;; ++i) {
      // Has to be set again in each round, because the call replaces the buffer size with the
      // length of the name it found.
      DWORD cch = 512;
      const LSTATUS r = values ? RegEnumValueW(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr)
                               : RegEnumKeyExW(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
      if (r == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(r, ERROR_SUCCESS);
      // Without this, a call that fails for every index would keep the loop running.
      if (r != ERROR_SUCCESS) break;
      // The returned length leaves out the terminator, so it is exactly the length of the string.
      out.emplace_back(name, cch);
    }
    return out;
  }
  std::vector<std::u16string> SubKeys(HKEY k) { return Names(k, false); }
  std::vector<std::u16string> Values(HKEY k) { return Names(k, true); }
  // Takes the number by value, which gives it an address to pass on. The bytes are stored in
  // memory order, so 2 reads back as 02 00 00 00.
  void SetDword(HKEY k, const char16_t* name, DWORD v) {
    EXPECT_EQ(RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  }
  // The first column of the first row of a statement run on the store directly.
  std::string Sql(const char* q) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    // Opening without SQLITE_OPEN_CREATE means a missing store shows up as "cannot open" and is
    // not quietly made here.
    if (sqlite3_open_v2(qv::RegistryDatabasePath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
      // The registry or a helper process may hold a lock at this moment, so SQLite retries for up
      // to five seconds before it reports busy.
      sqlite3_busy_timeout(db, 5000);
      sqlite3_stmt* st = nullptr;
      result = "failed";
      if (sqlite3_prepare_v2(db, q, -1, &st, nullptr) == SQLITE_OK) {
        const int rc = sqlite3_step(st);
        // The text belongs to the statement, so it is copied into the string before the statement
        // is finalized.
        if (rc == SQLITE_ROW) result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // A statement that gives no row, such as an UPDATE, answers "done".
        if (rc == SQLITE_DONE) result = "done";
      }
      // Must come before the close, since sqlite3_close refuses a connection that still has
      // statements. Finalizing a null statement does nothing.
      sqlite3_finalize(st);
    }
    // Runs after a failed open too, because SQLite usually hands out a connection object even then
    // and it has to be released.
    sqlite3_close(db);
    return result;
  }
  std::string IntegrityCheck() { return Sql("PRAGMA integrity_check"); }
};

// The length is given, not searched for, so zero bytes inside the data are kept.
std::vector<BYTE> Bytes(const void* p, size_t n) {
  const BYTE* b = static_cast<const BYTE*>(p);
  return std::vector<BYTE>(b, b + n);
}

TEST_F(Registry, EveryValueTypeRoundTripsByteForByte) {
  HKEY k = Create(HKEY_CURRENT_USER, u"Software\\QvTest");
  const char16_t sz[] = u"Größe 图片";
  // The literal adds a terminator of its own, making ten units or 20 bytes. The case below cuts
  // the last two, which leaves "one", "two" and the closing empty string in 18 bytes.
  const char16_t multi[] = u"one\0two\0\0";
  const uint32_t dw = 0xDEADBEEF;
  const uint64_t qw = 0x0123456789ABCDEFull;
  const BYTE bin[] = {0, 1, 0, 255, 0, 0};
  std::vector<BYTE> big(3 << 20);
  // The second term shifts the pattern by one for each 512 bytes: byte 0 is 0 and byte 512 is 1.
  // With i * 7 alone the data would repeat every 256 bytes, and swapped blocks could go unnoticed.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<BYTE>(i * 7 + (i >> 9));
  // Each case must come back with the same type and bytes, whether or not the data suits the type:
  // strings without a terminator or with an odd size, no data at all, and a type number outside
  // the usual set.
  struct Case {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
  } cases[] = {
      {u"sz", REG_SZ, Bytes(sz, sizeof sz)},                        // 2n+2 bytes
      {u"sz no terminator", REG_SZ, Bytes(sz, sizeof sz - 2)},      // 2n bytes, read as given
      {u"sz odd size", REG_SZ, Bytes(sz, 5)},
      {u"empty sz", REG_SZ, Bytes(u"", 2)},
      {u"nothing", REG_SZ, {}},
      {u"expand", REG_EXPAND_SZ, Bytes(u"%HOME%\\x", 18)},
      {u"multi", REG_MULTI_SZ, Bytes(multi, sizeof multi - 2)},
      {u"dword", REG_DWORD, Bytes(&dw, 4)},
      {u"qword", REG_QWORD, Bytes(&qw, 8)},
      {u"binary", REG_BINARY, Bytes(bin, sizeof bin)},
      {u"big binary", REG_BINARY, big},
      {u"none", REG_NONE, Bytes(bin, 3)},
      {u"big endian", REG_DWORD_BIG_ENDIAN, Bytes(&dw, 4)},
      {u"own type", 0x7654321u, Bytes(bin, 2)},
      {nullptr, REG_SZ, Bytes(u"default", 16)},
  };
  for (const auto& c : cases) {
    // The case without data may pass a null pointer here, which has to be accepted along with size
    // 0.
    ASSERT_EQ(RegSetValueExW(k, c.name, 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())),
              ERROR_SUCCESS);
  }
  // Read back through a fresh connection so nothing comes from memory.
  qv::RegistryResetForTests();
  k = Create(HKEY_CURRENT_USER, u"Software\\QvTest");
  for (const auto& c : cases) {
    DWORD type = 0;
    EXPECT_EQ(Read(k, c.name, &type), c.data) << (c.name ? qv::ToUtf8(c.name) : "(default)");
    EXPECT_EQ(type, c.type);
  }
  // The default value answers to the empty name too.
  EXPECT_EQ(Read(k, u""), Bytes(u"default", 16));
  RegCloseKey(k);
}

TEST_F(Registry, NamesMatchWithoutCaseAndKeepTheirCase) {
  DWORD disp = 0;
  // Creates the parents on the way; the disposition speaks of the last key of the path.
  HKEY k = Create(HKEY_CURRENT_USER, u"Software\\MixedCase\\Child", &disp);
  EXPECT_EQ(disp, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  RegCloseKey(k);
  k = Create(HKEY_CURRENT_USER, u"SOFTWARE\\mixedcase\\cHILD", &disp);
  EXPECT_EQ(disp, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(k);

  HKEY sw = nullptr;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, u"software", &sw), ERROR_SUCCESS);
  // The second create used another spelling, yet one key is listed, under the name it was first
  // given.
  EXPECT_EQ(SubKeys(sw), std::vector<std::u16string>{u"MixedCase"});

  // Folding covers Latin, Greek and Cyrillic; distinct names stay distinct.
  const std::pair<const char16_t*, const char16_t*> same[] = {
      {u"Ärger Łódź", u"äRGER łÓDŹ"}, {u"Ωmega ς", u"ωMEGA Σ"}, {u"Дом Ёж", u"дОМ ёЖ"}, {u"ÿ", u"Ÿ"},
      {u"ａｂｃ", u"ＡＢＣ"}};
  // The pairs go beyond ASCII on purpose: final and capital sigma must fold alike, ÿ and Ÿ lie in
  // different Unicode blocks, and the full-width letters have cases of their own.
  for (const auto& p : same) {
    HKEY a = Create(sw, p.first, &disp);
    // Also shows that no name in the table folds to the same key as an earlier one.
    EXPECT_EQ(disp, static_cast<DWORD>(REG_CREATED_NEW_KEY)) << qv::ToUtf8(p.first);
    HKEY b = nullptr;
    EXPECT_EQ(Open(sw, p.second, &b), ERROR_SUCCESS) << qv::ToUtf8(p.second);
    SetDword(a, p.first, 1);
    SetDword(b, p.second, 2);  // the same value, its first name kept
    EXPECT_EQ(Values(a), std::vector<std::u16string>{p.first});
    EXPECT_EQ(Read(a, p.first), Bytes("\2\0\0\0", 4));
    RegCloseKey(a);
    RegCloseKey(b);
  }
  HKEY x = nullptr;
  // Folding removes case and not accents, so "Lodz" does not find "Łódź".
  EXPECT_EQ(Open(sw, u"Ärger Lodz", &x), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Open(sw, u"Mixedcase\\Child2", &x), ERROR_FILE_NOT_FOUND);

  // Sub-keys list in the order of their folded names, values in the order made.
  HKEY order = Create(sw, u"Order");
  for (const char16_t* n : {u"b", u"A", u"c", u"B2"}) RegCloseKey(Create(order, n));
  // Folded, the names compare as a, b, b2, c, so the capital A does not separate from the small
  // letters.
  EXPECT_EQ(SubKeys(order), (std::vector<std::u16string>{u"A", u"b", u"B2", u"c"}));
  for (const char16_t* n : {u"zeta", u"Alpha", u"mid"}) SetDword(order, n, 0);
  // Writes to the existing "zeta", which must keep both its place in the list and its spelling.
  SetDword(order, u"ZETA", 5);
  EXPECT_EQ(Values(order), (std::vector<std::u16string>{u"zeta", u"Alpha", u"mid"}));
  RegCloseKey(order);
  RegCloseKey(sw);
}

TEST_F(Registry, QueryResultsAsWindowsGivesThem) {
  HKEY k = Create(HKEY_CURRENT_USER, u"Software\\Q");
  const char16_t text[] = u"abc";
  // Eight bytes are three letters and the terminator, two bytes each.
  ASSERT_EQ(RegSetValueExW(k, u"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 8), ERROR_SUCCESS);

  DWORD type = 0, cb = 0;
  EXPECT_EQ(RegQueryValueExW(k, u"Missing", nullptr, &type, nullptr, &cb), ERROR_FILE_NOT_FOUND);
  // A null name asks for the default value, which is missing until someone sets it.
  EXPECT_EQ(RegQueryValueExW(k, nullptr, nullptr, &type, nullptr, &cb), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExW(k, u"Text", nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
  EXPECT_EQ(cb, 8u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(RegQueryValueExW(k, u"Text", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);

  BYTE buf[8];
  memset(buf, 0xCC, sizeof buf);
  // Two bytes too few: the call must fail and still report the type and the full size of 8, so
  // that a caller can enlarge its buffer and try again.
  cb = 6;
  type = 0;
  EXPECT_EQ(RegQueryValueExW(k, u"Text", nullptr, &type, buf, &cb), ERROR_MORE_DATA);
  EXPECT_EQ(cb, 8u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  cb = 8;
  EXPECT_EQ(RegQueryValueExW(k, u"text", nullptr, nullptr, buf, &cb), ERROR_SUCCESS);
  EXPECT_EQ(memcmp(buf, text, 8), 0);
  // A buffer without a size cannot be filled, since the call would not know how much room there
  // is.
  EXPECT_EQ(RegQueryValueExW(k, u"Text", nullptr, nullptr, buf, nullptr), ERROR_INVALID_PARAMETER);
  // Null data is refused as soon as the size is not zero.
  EXPECT_EQ(RegSetValueExW(k, u"x", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);

  // A missing key, and paths Windows refuses or accepts.
  HKEY x = nullptr;
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Software\\Nope", &x), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(x, nullptr);
  // One backslash at either end is ignored, while an empty name in the middle of a path, as in the
  // open after this, is an error.
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"\\Software\\Q\\", &x), ERROR_SUCCESS);
  RegCloseKey(x);
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Software\\\\Q", &x), ERROR_INVALID_PARAMETER);
  // Tests both sides of the limit: a name of exactly kRegMaxKeyName units is taken, one unit more
  // is refused.
  const std::u16string longest(kRegMaxKeyName, u'k');
  const std::u16string tooLong(kRegMaxKeyName + 1, u'k');
  EXPECT_EQ(RegCreateKeyExW(k, longest.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &x, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(x);
  EXPECT_EQ(RegCreateKeyExW(k, tooLong.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &x, nullptr),
            ERROR_INVALID_PARAMETER);
  RegCloseKey(k);
}

TEST_F(Registry, EnumerationEndsAndReportsShortBuffers) {
  HKEY k = Create(HKEY_CURRENT_USER, u"Software\\E");
  RegCloseKey(Create(k, u"Sub1234"));
  const BYTE data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(RegSetValueExW(k, u"Val1234", 0, REG_BINARY, data, 10), ERROR_SUCCESS);

  WCHAR name[8];
  DWORD cch = 7;  // needs 8 with the terminator
  EXPECT_EQ(RegEnumKeyExW(k, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  // Going in, the count includes room for the terminator; coming out, it does not. "Sub1234"
  // therefore needs 8 and reports 7.
  cch = 8;
  FILETIME ft{0, 0};
  EXPECT_EQ(RegEnumKeyExW(k, 0, name, &cch, nullptr, nullptr, nullptr, &ft), ERROR_SUCCESS);
  EXPECT_EQ(cch, 7u);
  EXPECT_EQ(std::u16string(name), u"Sub1234");
  EXPECT_GT(ft.dwHighDateTime, 0x01D00000u);  // after 2015
  cch = 8;
  EXPECT_EQ(RegEnumKeyExW(k, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  cch = 7;
  EXPECT_EQ(RegEnumValueW(k, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  BYTE buf[10];
  // Now the name fits and the data does not, by one byte. The call fails in the same way but
  // reports the 10 bytes needed.
  DWORD cb = 9, type = 0;
  cch = 8;
  EXPECT_EQ(RegEnumValueW(k, 0, name, &cch, nullptr, &type, buf, &cb), ERROR_MORE_DATA);
  EXPECT_EQ(cb, 10u);
  cb = 10;
  cch = 8;
  EXPECT_EQ(RegEnumValueW(k, 0, name, &cch, nullptr, &type, buf, &cb), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(memcmp(buf, data, 10), 0);
  cch = 8;
  EXPECT_EQ(RegEnumValueW(k, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  // The longest names are counted without their terminators, so a caller has to add one when
  // sizing a buffer. The data size is in bytes.
  DWORD subKeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
  EXPECT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &values, &maxName,
                             &maxData, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 1u);
  EXPECT_EQ(maxSub, 7u);
  EXPECT_EQ(values, 1u);
  EXPECT_EQ(maxName, 7u);
  EXPECT_EQ(maxData, 10u);
  RegCloseKey(k);
}

TEST_F(Registry, DeletingValuesAndKeys) {
  HKEY k = Create(HKEY_CURRENT_USER, u"Software\\D\\Child\\Grandchild");
  SetDword(k, u"v", 1);
  EXPECT_EQ(RegDeleteValueW(k, u"V"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(k, u"v"), ERROR_FILE_NOT_FOUND);
  HKEY again = nullptr;
  // A key stays when its last value is deleted.
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Software\\D\\Child\\Grandchild", &again), ERROR_SUCCESS);
  RegCloseKey(again);
  // Puts the value back, so that the later ERROR_KEY_DELETED results come from the missing key and
  // not from a missing value.
  SetDword(k, u"v", 2);

  // RegDeleteKeyW takes only keys without sub-keys; Child still holds Grandchild.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\D\\Child"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\D\\Nope"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);  // a root stays
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"software\\d\\child"), ERROR_SUCCESS);
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Software\\D\\Child", &again), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Software\\D", &again), ERROR_SUCCESS);
  RegCloseKey(again);

  // A handle to a deleted key reports it; a new key of the same name is another key.
  DWORD v = 0, cb = 4;
  EXPECT_EQ(RegQueryValueExW(k, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb), ERROR_KEY_DELETED);
  EXPECT_EQ(RegSetValueExW(k, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_KEY_DELETED);
  RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\D\\Child\\Grandchild"));
  // The path exists again by now, but the old handle stands for the key it was opened on, not for
  // the path.
  EXPECT_EQ(RegQueryValueExW(k, u"v", nullptr, nullptr, nullptr, &cb), ERROR_KEY_DELETED);
  // A handle to a deleted key still has to be closed, and that works exactly once.
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);

  // RegDeleteKeyW on a leaf, and RegDeleteTreeW without a sub-key empties the key.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\D\\Child\\Grandchild"), ERROR_SUCCESS);
  HKEY d = Create(HKEY_CURRENT_USER, u"Software\\D");
  // The key now holds both the sub-key Child and a value, so the counts below show that each kind
  // is cleared.
  SetDword(d, u"x", 1);
  EXPECT_EQ(RegDeleteTreeW(d, nullptr), ERROR_SUCCESS);
  // Starting from 9 makes a call that leaves the counts untouched fail the test.
  DWORD subKeys = 9, values = 9;
  EXPECT_EQ(RegQueryInfoKeyW(d, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                             nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 0u);
  EXPECT_EQ(values, 0u);
  RegCloseKey(d);
}

TEST_F(Registry, HandlesRootsAndAccess) {
  const HKEY bogus = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x12345678));
  HKEY x = nullptr;
  EXPECT_EQ(Open(bogus, u"a", &x), ERROR_INVALID_HANDLE);
  EXPECT_EQ(Open(nullptr, u"a", &x), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegSetValueExW(bogus, u"a", 0, REG_DWORD, reinterpret_cast<const BYTE*>("1234"), 4),
            ERROR_INVALID_HANDLE);

  // Each root is its own namespace.
  const HKEY roots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,
                        HKEY_USERS, HKEY_CURRENT_CONFIG, HKEY_DYN_DATA};
  for (DWORD i = 0; i < 6; ++i) {
    // The same path goes into each root with a different number. If two roots shared keys, the
    // later write would replace the earlier one and the second loop would see it.
    HKEY k = Create(roots[i], u"Same\\Path");
    SetDword(k, u"root", i);
    RegCloseKey(k);
  }
  for (DWORD i = 0; i < 6; ++i) {
    HKEY k = nullptr;
    ASSERT_EQ(Open(roots[i], u"Same\\Path", &k, KEY_READ), ERROR_SUCCESS);
    EXPECT_EQ(Read(k, u"root"), Bytes(&i, 4));
    // Opened for reading only, as Windows refuses the write.
    EXPECT_EQ(RegSetValueExW(k, u"root", 0, REG_DWORD, reinterpret_cast<BYTE*>(&i), 4), ERROR_ACCESS_DENIED);
    RegCloseKey(k);
  }
  // A key deleted by another process.
  HKEY gone = Create(HKEY_CURRENT_USER, u"Software\\Gone\\Deep");
  {
    ChildProcess del({"delete-tree", "Software\\Gone"});
    std::string line;
    // The helper prints its result once the deletion is over, so waiting for the line fixes the
    // order of the two processes.
    ASSERT_TRUE(del.ReadLine(&line));
    EXPECT_EQ(line, "0");
  }
  DWORD cb = 0;
  // This process did not delete the key itself, so the answer has to come from the store. A
  // deleted key also wins over a missing default value, which would be ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(RegQueryValueExW(gone, nullptr, nullptr, nullptr, nullptr, &cb), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCreateKeyExW(gone, u"x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &x, nullptr), ERROR_KEY_DELETED);
  RegCloseKey(gone);

  // An empty sub-key opens the key itself again.
  HKEY same = nullptr, self = nullptr;
  ASSERT_EQ(Open(HKEY_USERS, u"Same\\Path", &same), ERROR_SUCCESS);
  ASSERT_EQ(Open(same, nullptr, &self), ERROR_SUCCESS);
  // HKEY_USERS is at index 3 in the roots above, hence the stored 3.
  EXPECT_EQ(Read(self, u"root"), Bytes("\3\0\0\0", 4));
  RegCloseKey(self);
  RegCloseKey(same);
}

TEST_F(Registry, StoreFollowsTheConfigFolder) {
  HKEY k = Create(HKEY_CURRENT_USER, u"Software\\Where");
  SetDword(k, u"first", 1);
  const std::string first = qv::RegistryDatabasePath();
  EXPECT_EQ(first, root_ + "/config/Nortaven/registry.db");
  struct stat st;
  ASSERT_EQ(stat(first.c_str(), &st), 0);
  // Settings are for their owner alone. The write-ahead log holds the same data, so it needs the
  // same mode as the database.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((first + "-wal").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  setenv("XDG_CONFIG_HOME", (root_ + "/other").c_str(), 1);
  // Handles of the other store are gone with it.
  EXPECT_EQ(RegSetValueExW(k, u"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>("1234"), 4), ERROR_INVALID_HANDLE);
  HKEY o = nullptr;
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Software\\Where", &o), ERROR_FILE_NOT_FOUND);

  // A file that is no database is reported, never taken for an empty store.
  setenv("XDG_CONFIG_HOME", (root_ + "/broken").c_str(), 1);
  ASSERT_EQ(system(("mkdir -p " + root_ + "/broken/Nortaven && head -c 8192 /dev/urandom > " + root_ +
                    "/broken/Nortaven/registry.db").c_str()),
            0);
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Where", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &o,
                            nullptr),
            ERROR_REGISTRY_CORRUPT);

  // Going back to the first folder finds its store as it was, untouched by the two switches.
  setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
  ASSERT_EQ(Open(HKEY_CURRENT_USER, u"Software\\Where", &o), ERROR_SUCCESS);
  EXPECT_EQ(Read(o, u"first"), Bytes("\1\0\0\0", 4));
  RegCloseKey(o);
}

TEST_F(Registry, VolatileKeysEndWithTheBoot) {
  HKEY vol = nullptr, x = nullptr;
  DWORD disp = 0;
  RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Vol"));
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Vol\\Session", 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &vol, &disp),
            ERROR_SUCCESS);
  SetDword(vol, u"pid", 1);
  // A lasting key below a volatile one would lose its parent at the next boot, so it is refused.
  EXPECT_EQ(RegCreateKeyExW(vol, u"Lasting", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &x, nullptr),
            ERROR_CHILD_MUST_BE_VOLATILE);
  ASSERT_EQ(RegCreateKeyExW(vol, u"Passing", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &x, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(x);
  RegCloseKey(vol);
  // A lasting key to compare with: it must outlive the simulated restart below.
  HKEY keep = Create(HKEY_CURRENT_USER, u"Software\\Keep");
  SetDword(keep, u"v", 2);
  RegCloseKey(keep);

  // The same boot keeps them across processes.
  qv::RegistryResetForTests();
  ASSERT_EQ(Open(HKEY_CURRENT_USER, u"Software\\Vol\\Session\\Passing", &x), ERROR_SUCCESS);
  RegCloseKey(x);

  // As if written before a restart.
  qv::RegistryResetForTests();
  // Keys that carry a boot mark get one that does not match the running system, so the next
  // opening of the store has to treat them as left over.
  EXPECT_EQ(Sql("UPDATE keys SET boot = X'00' WHERE boot IS NOT NULL"), "done");
  EXPECT_EQ(Open(HKEY_CURRENT_USER, u"Software\\Vol\\Session", &x), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(Open(HKEY_CURRENT_USER, u"Software\\Vol", &x), ERROR_SUCCESS);
  RegCloseKey(x);
  ASSERT_EQ(Open(HKEY_CURRENT_USER, u"Software\\Keep", &keep), ERROR_SUCCESS);
  EXPECT_EQ(Read(keep, u"v"), Bytes("\2\0\0\0", 4));
  RegCloseKey(keep);
  // Dropping the old keys must take their values along; the "pid" value set above would otherwise
  // stay behind without a key.
  EXPECT_EQ(Sql("SELECT count(*) FROM vals WHERE key NOT IN (SELECT id FROM keys)"), "0");
}

TEST_F(Registry, ThreadsAndProcessesWritingTogetherLoseNothing) {
  // Two processes and three threads write this many names each, 1500 in all, and no two writers
  // share a name.
  constexpr int kPerWriter = 300;
  ChildProcess a({"write", "a", std::to_string(kPerWriter)});
  ChildProcess b({"write", "b", std::to_string(kPerWriter)});
  ASSERT_TRUE(a.started() && b.started());
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([t] {
      HKEY k = nullptr;
      // A failed ASSERT leaves just this thread's function; the count at the end then shows the
      // missing values.
      ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\QvShared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &k, nullptr),
                ERROR_SUCCESS);
      for (DWORD i = 0; i < kPerWriter; ++i) {
        const std::u16string name = qv::FromUtf8("t" + std::to_string(t) + "_" + std::to_string(i));
        ASSERT_EQ(RegSetValueExW(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&i), 4), ERROR_SUCCESS);
      }
      RegCloseKey(k);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);

  HKEY k = nullptr;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, u"Software\\QvShared", &k), ERROR_SUCCESS);
  DWORD values = 0;
  EXPECT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // The exact total shows lost writes; the loop below then checks the contents of every 37th name,
  // from 0 to 296.
  EXPECT_EQ(values, 5u * kPerWriter);
  for (const char* p : {"a", "b", "t0_", "t2_"}) {
    for (DWORD i = 0; i < kPerWriter; i += 37) {
      EXPECT_EQ(Read(k, qv::FromUtf8(p + std::to_string(i)).c_str()), Bytes(&i, 4)) << p << i;
    }
  }
  RegCloseKey(k);
  EXPECT_EQ(IntegrityCheck(), "ok");
}

// Programs starting together each open a store nobody has made yet.
TEST_F(Registry, ProcessesOpeningANewStoreTogetherAllSucceed) {
  for (int round = 0; round < 15; ++round) {
    // A new folder for each round, so that the race to create the store is run again each time.
    const std::string folder = root_ + "/config" + std::to_string(round);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    std::vector<std::unique_ptr<ChildProcess>> writers;
    for (int i = 0; i < 6; ++i) {
      writers.push_back(std::make_unique<ChildProcess>(
          std::vector<std::string>{"write", "p" + std::to_string(i) + "_", "2"}));
    }
    // Waiting starts after all six are running; waiting inside the loop above would make them take
    // turns.
    for (auto& w : writers) EXPECT_EQ(w->Wait(), 0) << "round " << round;
  }
}

TEST_F(Registry, KilledWriterLeavesTheStoreReadable) {
  long last = -1;
  {
    ChildProcess w({"write-forever", "w"});
    ASSERT_TRUE(w.started());
    std::string line;
    while (last < 60 && w.ReadLine(&line)) last = std::stol(line);
    // Enough commits before the kill that the log has real content to recover.
    ASSERT_GE(last, 60) << line;
    w.Kill();
    // Lines written before the kill name commits too.
    while (w.ReadLine(&line, 2000)) last = std::stol(line);
    w.Wait();
  }
  qv::RegistryResetForTests();
  EXPECT_EQ(IntegrityCheck(), "ok");
  HKEY k = nullptr;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, u"Software\\QvShared", &k), ERROR_SUCCESS);
  // The helper counts up from 0 and names each commit, so everything up to the last line read must
  // be there.
  for (long i = 0; i <= last; ++i) {
    const std::vector<BYTE> data = Read(k, qv::FromUtf8("w" + std::to_string(i)).c_str());
    ASSERT_EQ(data.size(), 65536u) << i;
    const DWORD v = static_cast<DWORD>(i);
    // The number sits in the last four of the 65536 bytes, so a value cut short or half written
    // does not pass.
    EXPECT_EQ(memcmp(data.data() + 65532, &v, 4), 0) << i;
  }
  // And the store takes writes again.
  SetDword(k, u"after", 1);
  EXPECT_EQ(Read(k, u"after"), Bytes("\1\0\0\0", 4));
  RegCloseKey(k);
}

// Writers that never pause still let the journal be reset: it stays small
// while the database stays small, and every value reads back whole.
TEST_F(Registry, JournalStaysBoundedUnderConcurrentWriters) {
  const char* const prefixes[] = {"a", "b", "c", "d"};
  // Four writers go over 16 names each with 32 KiB values, about 2 MiB of live data. A log that
  // grows far beyond that is one that is not being reset.
  const long kNames = 16;
  std::vector<std::unique_ptr<ChildProcess>> writers;
  for (const char* p : prefixes) {
    writers.emplace_back(new ChildProcess({"rewrite", p, std::to_string(kNames)}));
    ASSERT_TRUE(writers.back()->started());
  }
  std::string line;
  // Measuring starts once each writer has committed something, so slow starts do not use up the
  // time.
  for (auto& w : writers) ASSERT_TRUE(w->ReadLine(&line)) << "a writer did not start";
  const std::string wal = qv::RegistryDatabasePath() + "-wal";
  off_t largest = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(12);
  while (std::chrono::steady_clock::now() < end) {
    struct stat st;
    // Keeps the peak and not the final size, because the log may shrink again between two looks.
    if (stat(wal.c_str(), &st) == 0) largest = std::max(largest, st.st_size);
    usleep(20 * 1000);
  }
  std::vector<long> last(writers.size(), -1);
  for (size_t i = 0; i < writers.size(); ++i) {
    writers[i]->Kill();
    while (writers[i]->ReadLine(&line, 2000)) last[i] = std::stol(line);
    writers[i]->Wait();
  }
  EXPECT_LT(largest, off_t(64) << 20);
  qv::RegistryResetForTests();
  EXPECT_EQ(IntegrityCheck(), "ok");
  HKEY k = nullptr;
  ASSERT_EQ(Open(HKEY_CURRENT_USER, u"Software\\QvShared", &k), ERROR_SUCCESS);
  for (size_t i = 0; i < writers.size(); ++i) {
    // Reaching number 16 means that each of the names 0 to 15 has been written at least once.
    ASSERT_GE(last[i], kNames) << prefixes[i] << " wrote too little to show anything";
    for (long n = 0; n < kNames; ++n) {
      const std::vector<BYTE> data = Read(k, qv::FromUtf8(prefixes[i] + std::to_string(n)).c_str());
      ASSERT_EQ(data.size(), 32768u) << prefixes[i] << n;
      DWORD v;
      memcpy(&v, data.data(), 4);
      // Write number v goes to name v % 16, so 1235 belongs under name 3.
      EXPECT_EQ(long(v) % kNames, n);
      // A writer may be killed after a commit and before its line is out, so the store can be one
      // ahead of the last line.
      EXPECT_LE(long(v), last[i] + 1);
      // The same number stands at both ends of a value; a mix of two writes would show two
      // different ones.
      EXPECT_EQ(memcmp(data.data() + 32764, &v, 4), 0) << "a value torn";
    }
  }
  RegCloseKey(k);
}

}  // namespace

namespace {

// Another program's write transaction on the store, held until the object goes.
class HeldWriteLock {
 public:
  // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
  // write. The store must exist already, and a caller has to check held() before relying on the
  // lock.
  HeldWriteLock() {
    if (sqlite3_open_v2(qv::RegistryDatabasePath().c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
      held_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~HeldWriteLock() {
    // Nothing was changed, so rolling back simply gives up the lock.
    if (held_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  bool held() const { return held_; }

 private:
  sqlite3* db_ = nullptr;
  bool held_ = false;
};

}  // namespace

// A program starting while another holds a write on the store reads its
// settings at once: opening a store set up before takes no write lock.
TEST_F(Registry, AHeldWriteLockDoesNotHoldUpReadsAtStart) {
  HKEY k = Create(HKEY_CURRENT_USER, u"Software\\Held");
  SetDword(k, u"v", 7);
  RegCloseKey(k);
  // Without the reset the read below could use the connection already open, and the test would say
  // nothing about starting up.
  qv::RegistryResetForTests();
  std::unique_ptr<HeldWriteLock> lock = std::make_unique<HeldWriteLock>();
  ASSERT_TRUE(lock->held());
  const auto start = std::chrono::steady_clock::now();
  // Runs on another thread so that a stall can be timed. Any failure returns 0, which cannot be
  // mistaken for the stored 7.
  auto read = std::async(std::launch::async, [] {
    HKEY h = nullptr;
    DWORD v = 0, cb = 4;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Held", 0, KEY_READ, &h) != ERROR_SUCCESS) return DWORD(0);
    const LSTATUS r = RegQueryValueExW(h, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb);
    RegCloseKey(h);
    return r == ERROR_SUCCESS ? v : DWORD(0);
  });
  const bool quick = read.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  std::printf("read with the store locked: %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start).count()));
  EXPECT_TRUE(quick);
  EXPECT_EQ(read.get(), 7u);
  // A write while it stays locked is refused soon (and said once), not after the full wait.
  auto write = std::async(std::launch::async, [] {
    HKEY h = nullptr;
    DWORD v = 8;
    // Opening the key must work even now, so the busy result is expected from the write.
    LSTATUS r = RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Held", 0, KEY_ALL_ACCESS, &h);
    if (r == ERROR_SUCCESS) r = RegSetValueExW(h, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
    RegCloseKey(h);
    return r;
  });
  ASSERT_EQ(write.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(write.get(), ERROR_BUSY);
  // Has to come before the next write, which would otherwise be refused as well.
  lock.reset();
  // Once the other lets go, writes go through.
  HKEY w = Create(HKEY_CURRENT_USER, u"Software\\Held");
  SetDword(w, u"v", 9);
  EXPECT_EQ(Read(w, u"v"), Bytes("\x09\0\0\0", 4));
  RegCloseKey(w);
}
