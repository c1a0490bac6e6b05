/*
 * Turns a virtual key into a key symbol, the symbol into a keycode of the present keyboard and
 * MOD_* bits into X modifier bits, then grabs the result. One table for the whole process owns the
 * registrations and is also the native event filter that compares key events with them and posts
 * WM_HOTKEY. The keyboard is read anew at each registration. The table takes no lock, so calls
 * belong on the thread that runs the event filter.
 */
#include "platform/ui/global_hotkey.h"

#include "platform/ui/edit_ctrls.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QX11Info>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace qv {

namespace {

// Virtual-key codes that name a key without a letter or digit of their own.
struct VkSym {
  UINT vk;
  UINT sym;
};
// Letters, digits, keypad digits and function keys form runs and are computed in
// VirtualKeyToKeySym; the rest stand here. Punctuation is paired as on a US keyboard.
const VkSym kVkSyms[] = {
    {0x08, XK_BackSpace}, {0x09, XK_Tab},      {0x0C, XK_Clear},       {0x0D, XK_Return},
    {0x13, XK_Pause},     {0x14, XK_Caps_Lock}, {0x1B, XK_Escape},     {0x20, XK_space},
    {0x21, XK_Prior},     {0x22, XK_Next},     {0x23, XK_End},         {0x24, XK_Home},
    {0x25, XK_Left},      {0x26, XK_Up},       {0x27, XK_Right},       {0x28, XK_Down},
    {0x2C, XK_Print},     {0x2D, XK_Insert},   {0x2E, XK_Delete},      {0x2F, XK_Help},
    {0x5D, XK_Menu},      {0x6A, XK_KP_Multiply}, {0x6B, XK_KP_Add},   {0x6C, XK_KP_Separator},
    {0x6D, XK_KP_Subtract}, {0x6E, XK_KP_Decimal}, {0x6F, XK_KP_Divide}, {0x90, XK_Num_Lock},
    {0x91, XK_Scroll_Lock}, {0xBA, XK_semicolon}, {0xBB, XK_equal},    {0xBC, XK_comma},
    {0xBD, XK_minus},     {0xBE, XK_period},   {0xBF, XK_slash},       {0xC0, XK_grave},
    {0xDB, XK_bracketleft}, {0xDC, XK_backslash}, {0xDD, XK_bracketright}, {0xDE, XK_apostrophe},
};

// Two pairs are unique in the table: hwnd with id, which names the registration, and keycode with
// xmods, which names the grab.
struct Registration {
  HWND hwnd;
  int id;
  UINT modifiers;  // MOD_*
  UINT vk;
  xcb_keycode_t keycode;
  uint16_t xmods;  // the X modifier mask the key is grabbed with
};

// The X modifier masks that stand for Alt, the Windows key and Num Lock on
// this keyboard, read from the server's modifier map.
struct ModifierMasks {
  // These customary places are used when the server gives no answer or the key is not in its
  // modifier map.
  uint16_t alt = XCB_MOD_MASK_1;
  uint16_t win = XCB_MOD_MASK_4;
  uint16_t numLock = XCB_MOD_MASK_2;
};

class KeyboardMap {
 public:
  explicit KeyboardMap(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    min_ = setup->min_keycode;
    // Both ends count: keycodes 8 to 255 make 248.
    int count = setup->max_keycode - setup->min_keycode + 1;
    // xcb hands out replies from malloc, so they are released with free.
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> reply(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, min_, count), nullptr),
        &std::free);
    // syms_ stays empty then, KeyCode finds nothing and Register fails.
    if (!reply) return;
    perCode_ = reply->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    int n = xcb_get_keyboard_mapping_keysyms_length(reply.get());
    syms_.assign(syms, syms + n);
  }

  // The first key that carries sym at its lowest level; 0 when none does.
  xcb_keycode_t KeyCode(xcb_keysym_t sym) const {
    // Unused places in the map hold symbol 0, so a search for 0 would match one of them.
    if (perCode_ == 0 || sym == 0) return 0;
    // Levels are the outer loop, so a key that gives sym unshifted wins over one that needs Shift,
    // whatever their keycodes. With min_ 8 and 7 symbols per code, a match at index 210 is level 0
    // of keycode 8 + 30 = 38.
    for (int level = 0; level < perCode_; ++level) {
      for (size_t i = level; i < syms_.size(); i += perCode_) {
        if (syms_[i] == sym) return static_cast<xcb_keycode_t>(min_ + i / perCode_);
      }
    }
    return 0;
  }

  ModifierMasks Masks(xcb_connection_t* c) const {
    ModifierMasks m;
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> reply(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr), &std::free);
    if (!reply) return m;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply.get());
    int perMod = reply->keycodes_per_modifier;
    auto maskOf = [&](xcb_keysym_t sym, uint16_t fallback) -> uint16_t {
      xcb_keycode_t code = KeyCode(sym);
      if (code == 0) return fallback;
      // The map has eight rows of perMod keycodes, in the bit order of the masks. A key found in
      // row 3 gives 1 << 3, which is XCB_MOD_MASK_1.
      for (int mod = 0; mod < 8; ++mod) {
        for (int k = 0; k < perMod; ++k) {
          if (codes[mod * perMod + k] == code) return static_cast<uint16_t>(1u << mod);
        }
      }
      return fallback;
    };
    m.alt = maskOf(XK_Alt_L, m.alt);
    m.win = maskOf(XK_Super_L, m.win);
    m.numLock = maskOf(XK_Num_Lock, m.numLock);
    return m;
  }

 private:
  xcb_keycode_t min_ = 0;
  int perCode_ = 0;
  std::vector<xcb_keysym_t> syms_;
};

class HotKeyTable : public QAbstractNativeEventFilter {
 public:
  bool Register(HWND hwnd, int id, UINT modifiers, UINT vk) {
    xcb_connection_t* c = Connection();
    if (!c || hwnd == nullptr || !qv::IsWindow(hwnd)) return false;
    xcb_keysym_t sym = VirtualKeyToKeySym(vk);
    if (sym == 0) return false;
    KeyboardMap map(c);
    xcb_keycode_t code = map.KeyCode(sym);
    if (code == 0) return false;
    // XModifiers and Grab both read masks_, so it is refreshed before either runs.
    masks_ = map.Masks(c);
    uint16_t xmods = XModifiers(modifiers);

    // Registering an id again on the same window moves it to the new key.
    Unregister(hwnd, id);
    // Our own rows are compared here because the X server lets a client grab the same key twice
    // without an error. The old key of this id is already released, so a failure from here on
    // leaves the id without a key, while the earlier ones leave the old key in place.
    for (const Registration& r : regs_) {
      if (r.keycode == code && r.xmods == xmods) return false;
    }
    if (!Grab(c, code, xmods)) return false;
    // Other bits are masked off, as the stored modifiers go into the lParam of WM_HOTKEY.
    regs_.push_back({hwnd, id, modifiers & (MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN), vk, code, xmods});
    // Installed once, with the first successful grab, and left in place; with no registrations it
    // returns at once.
    if (!filterInstalled_ && QCoreApplication::instance()) {
      QCoreApplication::instance()->installNativeEventFilter(this);
      filterInstalled_ = true;
    }
    return true;
  }

  bool Unregister(HWND hwnd, int id) {
    for (auto it = regs_.begin(); it != regs_.end(); ++it) {
      if (it->hwnd == hwnd && it->id == id) {
        // Without a connection there is nothing to ungrab, but the row still goes.
        if (xcb_connection_t* c = Connection()) Ungrab(c, it->keycode, it->xmods);
        regs_.erase(it);
        return true;
      }
    }
    return false;
  }

  bool nativeEventFilter(const QByteArray& eventType, void* message, long*) override {
    if (regs_.empty() || eventType != "xcb_generic_event_t") return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);

    // The top bit only marks an event sent by another client and is no part of the type.
    uint8_t type = ev->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(ev);
    // Caps Lock, Num Lock and mouse buttons are left out of the comparison: Ctrl with Caps Lock
    // arrives as 0x06 and is compared as 0x04.
    uint16_t state = key->state & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | masks_.alt | masks_.win);
    for (const Registration& r : regs_) {
      if (r.keycode != key->detail || r.xmods != state) continue;
      // The release is consumed too but posts nothing.
      if (type == XCB_KEY_PRESS) {
        // Ctrl+F5 gives 0x740002: the virtual key above, MOD_CONTROL below.
        LPARAM l = static_cast<LPARAM>((r.vk << 16) | r.modifiers);
        if (!qv::PostMessage(r.hwnd, WM_HOTKEY, static_cast<WPARAM>(r.id), l)) {
          // The window went away without unregistering: let the key go.
          HWND gone = r.hwnd;
          int id = r.id;
          // This erases the row r refers to, hence the copies, and the loop is left right after
          // it.
          Unregister(gone, id);
        }
      }
      return true;
    }
    return false;
  }

 private:
  static xcb_connection_t* Connection() {
    if (!QCoreApplication::instance() || !QX11Info::isPlatformX11()) return nullptr;
    return QX11Info::connection();
  }

  uint16_t XModifiers(UINT modifiers) const {
    uint16_t x = 0;
    if (modifiers & MOD_SHIFT) x |= XCB_MOD_MASK_SHIFT;
    if (modifiers & MOD_CONTROL) x |= XCB_MOD_MASK_CONTROL;
    if (modifiers & MOD_ALT) x |= masks_.alt;
    if (modifiers & MOD_WIN) x |= masks_.win;
    return x;
  }

  // The lock modifiers must not change what the key does, so each is grabbed
  // as well; a key another client holds fails the whole registration.
  std::vector<uint16_t> LockVariants(uint16_t xmods) const {
    // X matches a grab by the exact modifier state. With Num Lock on 0x10, Ctrl becomes 0x04,
    // 0x06, 0x14 and 0x16.
    return {xmods, static_cast<uint16_t>(xmods | XCB_MOD_MASK_LOCK),
            static_cast<uint16_t>(xmods | masks_.numLock),
            static_cast<uint16_t>(xmods | XCB_MOD_MASK_LOCK | masks_.numLock)};
  }

  bool Grab(xcb_connection_t* c, xcb_keycode_t code, uint16_t xmods) {
    xcb_window_t root = QX11Info::appRootWindow();
    std::vector<uint16_t> variants = LockVariants(xmods);
    std::vector<xcb_void_cookie_t> cookies;
    // The requests go out together and are checked afterwards, which saves waiting for an answer
    // between them.
    for (uint16_t m : variants) {
      cookies.push_back(xcb_grab_key_checked(c, 0, root, m, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool ok = true;
    for (xcb_void_cookie_t cookie : cookies) {
      if (xcb_generic_error_t* err = xcb_request_check(c, cookie)) {
        ok = false;
        std::free(err);
      }
    }
    // All variants or none: those that did succeed are given back.
    if (!ok) Ungrab(c, code, xmods);
    return ok;
  }

  void Ungrab(xcb_connection_t* c, xcb_keycode_t code, uint16_t xmods) {
    // Ungrabbing a variant another client holds leaves that client's grab.
    // Waiting for the answers makes the key free for others on return.
    xcb_window_t root = QX11Info::appRootWindow();
    std::vector<xcb_void_cookie_t> cookies;
    for (uint16_t m : LockVariants(xmods)) cookies.push_back(xcb_ungrab_key_checked(c, code, root, m));
    for (xcb_void_cookie_t cookie : cookies) std::free(xcb_request_check(c, cookie));
  }

  std::vector<Registration> regs_;
  ModifierMasks masks_;
  bool filterInstalled_ = false;
};

HotKeyTable& Table() {
  // Never deleted, so it is still there for calls made while statics are being destroyed.
  static HotKeyTable* table = new HotKeyTable;
  return *table;
}

}  // namespace

UINT VirtualKeyToKeySym(UINT vk) {
  // Virtual keys use the capital's code, but the lower-case symbol is what the key carries
  // unshifted.
  if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
  if (vk >= 0x60 && vk <= 0x69) return XK_KP_0 + (vk - 0x60);
  // 0x74 is XK_F1 + 4, which is XK_F5.
  if (vk >= 0x70 && vk <= 0x87) return XK_F1 + (vk - 0x70);
  for (const VkSym& v : kVkSyms) {
    if (v.vk == vk) return v.sym;
  }
  return 0;
}

UINT StoredHotKeyModifiers(DWORD stored) {
  UINT f = (stored >> 16) & 0xFFFF;
  UINT mods = 0;
  // The two sets order their bits differently, so they are translated one by one. MOD_WIN cannot
  // come out of a stored value.
  if (f & HOTKEYF_SHIFT) mods |= MOD_SHIFT;
  if (f & HOTKEYF_CONTROL) mods |= MOD_CONTROL;
  if (f & HOTKEYF_ALT) mods |= MOD_ALT;
  return mods;
}

bool RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) {
  return Table().Register(hwnd, id, modifiers, vk);
}

bool UnregisterHotKey(HWND hwnd, int id) {
  return Table().Unregister(hwnd, id);
}

}  // namespace qv
