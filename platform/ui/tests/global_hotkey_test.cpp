/*
 * Checks hot keys that work across the whole X display, from the conversion of stored values to
 * the messages a window receives. Key presses come from the xdotool program, so they pass through
 * the X server like real ones, and a second X connection plays a competing program. Registration
 * takes a window handle, an id, modifiers and a virtual key; a press then arrives at that window
 * as WM_HOTKEY. Tests that need the server are skipped on other platforms, while the conversion
 * test runs anywhere. Ids are registered and released within each test, because a key left grabbed
 * would disturb the next.
 */
#include "platform/ui/global_hotkey.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QWidget>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

#include "platform/ui/tests/ui_test_app.h"

namespace {

// One WM_HOTKEY as it arrived: the registered id, and a value with the virtual key in the high
// word and the modifiers in the low word.
struct HotKeyMsg {
  WPARAM id;
  LPARAM l;
};

class HotKeyWnd : public QWidget, public qv::CMsgWnd {
 public:
  HotKeyWnd() : qv::CMsgWnd(this) {}
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    // Only noted here; the message still goes on to the default handling.
    if (msg == WM_HOTKEY) seen.push_back({w, l});
    return DefWindowProc(msg, w, l);
  }
  std::vector<HotKeyMsg> seen;
};

// Another X client, to hold keys this program must not get.
class OtherClient {
 public:
  // A null display name means the one in DISPLAY, so this connection meets the program's own grabs
  // on the same server.
  OtherClient() : c_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~OtherClient() { xcb_disconnect(c_); }
  // X gives a key with a given set of modifiers to one client at a time. The check waits for the
  // server's answer, where no error means that the grab is held. The error block belongs to the
  // caller and is freed here.
  bool Grab(xcb_keycode_t code, uint16_t mods) {
    xcb_generic_error_t* err = xcb_request_check(
        c_, xcb_grab_key_checked(c_, 0, root_, mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::free(err);
    return err == nullptr;
  }
  // Returns 0 if no key carries the symbol, which is no valid keycode as X starts them at 8.
  xcb_keycode_t KeyCode(xcb_keysym_t sym) {
    const xcb_setup_t* s = xcb_get_setup(c_);
    int count = s->max_keycode - s->min_keycode + 1;
    auto* r = xcb_get_keyboard_mapping_reply(c_, xcb_get_keyboard_mapping(c_, s->min_keycode, count), nullptr);
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
    int n = xcb_get_keyboard_mapping_keysyms_length(r);
    xcb_keycode_t code = 0;
    for (int i = 0; i < n && code == 0; ++i) {
      // The table is flat, with keysyms_per_keycode entries for each key. With a first keycode of
      // 8 and 7 entries per key, index 15 is in row 2 and gives keycode 10.
      if (syms[i] == sym) code = static_cast<xcb_keycode_t>(s->min_keycode + i / r->keysyms_per_keycode);
    }
    std::free(r);
    return code;
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_;
};

void Press(const char* keys) {
  // Waits for xdotool to finish. The assertion leaves only this helper, not the calling test.
  ASSERT_EQ(QProcess::execute("xdotool", {"key", keys}), 0) << keys;
}

class GlobalHotKeyTest : public qvtest::AppTest {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
  }
  // Presses keys, then a sentinel hot key, and returns what arrived before it.
  // (Ctrl+Alt with an F-key would not do: the server keeps those for itself.)
  std::vector<HotKeyMsg> PressAndCollect(const char* keys) {
    // Presses arrive in order, so once id 99 is in, whatever the tested keys caused is in too.
    // That lets a test prove that nothing came without waiting a fixed time.
    EXPECT_TRUE(qv::RegisterHotKey(wnd.GetSafeHwnd(), 99, MOD_CONTROL | MOD_ALT | MOD_SHIFT, 'Z'));
    wnd.seen.clear();
    Press(keys);
    Press("ctrl+alt+shift+z");
    EXPECT_TRUE(qvtest::WaitUntil([&] { return !wnd.seen.empty() && wnd.seen.back().id == 99; }));
    // Leaves out the sentinel. The condition avoids stepping back from the end of an empty list
    // when the wait ran out.
    std::vector<HotKeyMsg> got(wnd.seen.begin(), wnd.seen.end() - (wnd.seen.empty() ? 0 : 1));
    qv::UnregisterHotKey(wnd.GetSafeHwnd(), 99);
    return got;
  }
  HotKeyWnd wnd;
};

TEST(HotKeyValues, StoredModifiersAndKeySymbols) {
  struct {
    DWORD stored;
    UINT mods;
  } stored[] = {{0x20074, MOD_CONTROL}, {0x40074, MOD_ALT}, {0x10078, MOD_SHIFT},
                {0x50071, MOD_SHIFT | MOD_ALT}, {0x70041, MOD_SHIFT | MOD_CONTROL | MOD_ALT},
                {0x80074, 0}, {0x75, 0}};
  // Stored values use 1 for Shift and 4 for Alt, the reverse of MOD_SHIFT and MOD_ALT, so the bits
  // cannot simply be shifted down. 0x50071 has 1 and 4 and gives Shift with Alt; the 8 in 0x80074
  // is ignored.
  for (const auto& s : stored) EXPECT_EQ(qv::StoredHotKeyModifiers(s.stored), s.mods) << std::hex << s.stored;

  struct {
    UINT vk;
    UINT sym;
  } keys[] = {{'A', XK_a}, {'Z', XK_z}, {'0', XK_0}, {'9', XK_9}, {0x70, XK_F1}, {0x7B, XK_F12},
              {0x87, XK_F24}, {0x25, XK_Left}, {0x28, XK_Down}, {0x2D, XK_Insert}, {0x2E, XK_Delete},
              {0x24, XK_Home}, {0x23, XK_End}, {0x21, XK_Prior}, {0x22, XK_Next}, {0x08, XK_BackSpace},
              {0x0D, XK_Return}, {0x60, XK_KP_0}, {0x69, XK_KP_9}, {0x6B, XK_KP_Add},
              {0x6F, XK_KP_Divide}, {0xBD, XK_minus}, {0x10, 0}, {0x88, 0}, {0, 0}};
  // Letters map to the lower-case symbol. The last three table entries have no usable key and give
  // 0, which registration treats as a refusal.
  for (const auto& k : keys) EXPECT_EQ(qv::VirtualKeyToKeySym(k.vk), k.sym) << std::hex << k.vk;
}

TEST_F(GlobalHotKeyTest, KeysReachTheRegisteringWindowWithExactModifiers) {
  struct {
    UINT vk;
    UINT mods;
    const char* press;
  } table[] = {
      {'Q', MOD_CONTROL | MOD_ALT, "ctrl+alt+q"}, {'7', MOD_CONTROL, "ctrl+7"},
      {0x74, MOD_ALT, "alt+F5"},                  {0x25, MOD_CONTROL | MOD_SHIFT, "ctrl+shift+Left"},
      {0x2E, MOD_CONTROL, "ctrl+Delete"},         {0x6B, MOD_CONTROL, "ctrl+KP_Add"},
  };
  int id = 1;
  for (const auto& k : table) {
    ASSERT_TRUE(qv::RegisterHotKey(wnd.GetSafeHwnd(), id, k.mods, k.vk)) << k.press;
    std::vector<HotKeyMsg> got = PressAndCollect(k.press);
    ASSERT_EQ(got.size(), 1u) << k.press;
    EXPECT_EQ(got[0].id, WPARAM(id));
    // For Ctrl+Alt+Q the key is 0x51 and the modifiers are 3, so the value is 0x510003.
    EXPECT_EQ(got[0].l, LPARAM((k.vk << 16) | k.mods));
    EXPECT_TRUE(qv::UnregisterHotKey(wnd.GetSafeHwnd(), id));
    ++id;
  }

  // Other modifiers on the same key do not fire it.
  ASSERT_TRUE(qv::RegisterStoredHotKey(wnd.GetSafeHwnd(), 4001, 0x40074));  // Alt+F5
  EXPECT_TRUE(PressAndCollect("shift+F5").empty());
  EXPECT_TRUE(PressAndCollect("F5").empty());
  // Holding more modifiers than registered is as much a mismatch as holding fewer.
  EXPECT_TRUE(PressAndCollect("ctrl+alt+F5").empty());
  EXPECT_EQ(PressAndCollect("alt+F5").size(), 1u);
  qv::UnregisterHotKey(wnd.GetSafeHwnd(), 4001);
}

// X counts Caps Lock and Num Lock among the modifiers of a press, so a grab for Ctrl alone would
// miss the key while a lock is on.
TEST_F(GlobalHotKeyTest, CapsLockAndNumLockDoNotMatter) {
  ASSERT_TRUE(qv::RegisterHotKey(wnd.GetSafeHwnd(), 7, MOD_CONTROL, 0x75));  // Ctrl+F6
  for (const char* lock : {"Caps_Lock", "Num_Lock"}) {
    Press(lock);
    std::vector<HotKeyMsg> got = PressAndCollect("ctrl+F6");
    // Switches the lock off again before the assertion, so that a failure does not leave it on for
    // later tests.
    Press(lock);
    ASSERT_EQ(got.size(), 1u) << lock;
    EXPECT_EQ(got[0].id, WPARAM(7));
  }
  qv::UnregisterHotKey(wnd.GetSafeHwnd(), 7);
}

TEST_F(GlobalHotKeyTest, KeysHeldElsewhereAreNotRegistered) {
  OtherClient other;
  xcb_keycode_t f7 = other.KeyCode(XK_F7);
  ASSERT_NE(f7, 0);
  ASSERT_TRUE(other.Grab(f7, XCB_MOD_MASK_CONTROL));
  EXPECT_FALSE(qv::RegisterHotKey(wnd.GetSafeHwnd(), 1, MOD_CONTROL, 0x76));
  // Only the variant with Caps Lock held elsewhere: still refused as a whole,
  // and what was grabbed on the way is let go.
  ASSERT_TRUE(other.Grab(f7, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK));
  EXPECT_FALSE(qv::RegisterHotKey(wnd.GetSafeHwnd(), 1, MOD_SHIFT, 0x76));
  EXPECT_TRUE(other.Grab(f7, XCB_MOD_MASK_SHIFT));

  // Within this program a key belongs to one registration.
  HotKeyWnd second;
  ASSERT_TRUE(qv::RegisterHotKey(wnd.GetSafeHwnd(), 1, MOD_ALT, 0x76));
  EXPECT_FALSE(qv::RegisterHotKey(second.GetSafeHwnd(), 1, MOD_ALT, 0x76));
  // Mask 1 is Alt here. The refusal shows that the server holds the grab for this program and that
  // it is not merely noted in a list.
  EXPECT_FALSE(other.Grab(f7, XCB_MOD_MASK_1));

  // Registering the id again moves it; unregistering frees the key for others.
  ASSERT_TRUE(qv::RegisterHotKey(wnd.GetSafeHwnd(), 1, MOD_ALT | MOD_SHIFT, 0x76));
  // Works only because moving id 1 to Alt+Shift released its former Alt grab.
  EXPECT_TRUE(other.Grab(f7, XCB_MOD_MASK_1));
  EXPECT_TRUE(qv::UnregisterHotKey(wnd.GetSafeHwnd(), 1));
  // The id is already gone, so a second call finds nothing and says so.
  EXPECT_FALSE(qv::UnregisterHotKey(wnd.GetSafeHwnd(), 1));
  EXPECT_TRUE(other.Grab(f7, XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT));

  // Keys without a symbol, and windows that do not exist, are refused.
  EXPECT_FALSE(qv::RegisterHotKey(wnd.GetSafeHwnd(), 2, MOD_CONTROL, 0x10));
  EXPECT_FALSE(qv::RegisterHotKey(nullptr, 2, MOD_CONTROL, 'K'));
}

}  // namespace
