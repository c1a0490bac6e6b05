// The recorder's settings as the engine reads them; the option pages fill them.
#pragma once

#include <string>

#include "platform/win/wintypes.h"

struct ST_RecordSettings {
  DWORD RecordHotkey = 0x75;  // (modifier bits x 65536) + virtual key; F6
  DWORD PauseHotkey = 0x76;   // F7
  DWORD StopHotkey = 0x77;    // F8
  DWORD AlwaysTop = 1;
  std::u16string SaveFolder;  // folder of new recordings
  DWORD GIF = 0;              // 1: animated GIF, 0: AVI
  std::u16string FrameRate = u"15.0 fps";  // its leading number is the rate
  std::u16string Watermark = u"Quorvane Tools";
  DWORD Pos = 3;              // 0 left-top, 1 left-bottom, 2 right-top, 3 right-bottom
  DWORD WatermarkSize = 5;    // per cent of the region height, 1 to 100
  DWORD UseMicrophone = 0;    // 1: microphone, 0: system sound
  DWORD Device = 0;           // 0: default capture source, n: the n-th listed source
};

// The user's videos folder followed by "/Quorvane Record", created when missing.
std::u16string GetDefaultSaveFolder();

// The number at the start of a frame-rate text ("15.0 fps" gives 15); 0 without one.
double FrameRateFromText(const std::u16string& text);

// Output path "<folder>/YYYYMMDD-HHMMSST.<ext>" (T: tenths of a second); the
// folder is created with its parents. False when it cannot be created or the
// path would exceed 259 characters.
bool MakeRecordFileName(const std::u16string& folder, const WCHAR* ext, std::u16string* path);
