// System-wide hot keys on X11: a key grabbed on the root window, delivered as
// WM_HOTKEY (wParam the id, lParam MAKELPARAM(modifiers, vk)) to the window
// that registered it. Works only on the xcb platform; elsewhere registering
// fails.
#pragma once

#include "platform/ui/msg_wnd.h"

constexpr UINT WM_HOTKEY = 0x0312;

// Modifiers of RegisterHotKey.
constexpr UINT MOD_ALT = 0x0001;
constexpr UINT MOD_CONTROL = 0x0002;
constexpr UINT MOD_SHIFT = 0x0004;
constexpr UINT MOD_WIN = 0x0008;

namespace qv {

// Grabs vk with exactly these MOD_* modifiers (also while Caps Lock or Num
// Lock is on). False when the key has no X key symbol or no key on this
// keyboard, when another client or another registration of this program holds
// it, or without an X display. Registering an id again on the same window
// replaces its key.
bool RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk);
// False when hwnd has no hot key with this id.
bool UnregisterHotKey(HWND hwnd, int id);

// A stored hot-key value registered as the system's hot key: the virtual key
// from the low 16 bits, the hot-key control's modifiers above it (HOTKEYF_*
// of edit_ctrls.h; 0x20074 is Ctrl+F5) turned into MOD_* (the extended-key
// bit is no modifier).
UINT StoredHotKeyModifiers(DWORD stored);
inline bool RegisterStoredHotKey(HWND hwnd, int id, DWORD stored) {
  return RegisterHotKey(hwnd, id, StoredHotKeyModifiers(stored), stored & 0xFFFF);
}

// The X key symbol of a virtual key (letters, digits, F1-F24, arrows, editing
// and navigation keys, keypad, punctuation); 0 for keys without one.
UINT VirtualKeyToKeySym(UINT vk);

}  // namespace qv
