// The capture settings: the two hot keys, automatic saving and its folder,
// under the tool suite's key, section Capture.
#pragma once

#include "foundation/tstring.h"
#include "platform/win/wintypes.h"

struct ST_CaptureSetting {
  // Stored hot keys: virtual key in the low 16 bits, the hot-key control's
  // modifiers above (0x10000 Shift, 0x20000 Ctrl, 0x40000 Alt).
  static constexpr int kDefaultHotkey = 0x20074;      // Ctrl+F5
  static constexpr int kDefaultSaveHotkey = 0x20075;  // Ctrl+F6

  int Hotkey = kDefaultHotkey;
  int SaveHotkey = kDefaultSaveHotkey;
  int AutoSave = 1;
  TStringW SaveFolder;

  // Reads the four values; an empty folder becomes the default one.
  void Load();
  // Writes them (AutoSave as 0 or 1).
  void Save() const;
  // The defaults, with the default folder.
  void SetDefaults();
};

// My Pictures + "/Quorvane Capture", created when missing; also kept as the
// application-wide default the options page restores.
TStringW GetDefaultCaptureFolder();
