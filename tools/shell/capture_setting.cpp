/*
 * Moves the capture settings between the struct's fields and the configuration store. Loading
 * falls back to the built-in hot keys and a folder under the user's pictures.
 */
#include "tools/shell/capture_setting.h"

#include "core/nrcore.h"
#include "core/shellthumb.h"
#include "foundation/pathfunc.h"

namespace {
const WCHAR kSection[] = u"Capture";
}  // namespace

TStringW GetDefaultCaptureFolder() {
  TStringW folder = GetKnownFolder(QStandardPaths::PicturesLocation);
  folder += u"/Quorvane Capture";
  if (!IsFolder(folder.c_str())) CreateFolderPath(folder.c_str());
  return folder;
}

void ST_CaptureSetting::Load() {
  // Fetched first because it serves both as the fallback for a missing value and for an empty one.
  // The call also creates the folder, even if another is configured.
  TStringW folder = GetDefaultCaptureFolder();
  Hotkey = theCfg.GetInt(kSection, u"Hotkey", kDefaultHotkey);
  SaveHotkey = theCfg.GetInt(kSection, u"SaveHotkey", kDefaultSaveHotkey);
  AutoSave = theCfg.GetInt(kSection, u"AutoSave", 1);
  SaveFolder = theCfg.GetString(kSection, u"SaveFolder", folder.c_str());
  if (SaveFolder.IsEmpty()) SaveFolder = folder;
}

void ST_CaptureSetting::Save() const {
  theCfg.SetInt(kSection, u"Hotkey", Hotkey);
  theCfg.SetInt(kSection, u"SaveHotkey", SaveHotkey);
  theCfg.SetInt(kSection, u"AutoSave", AutoSave ? 1 : 0);
  theCfg.SetString(kSection, u"SaveFolder", SaveFolder.c_str());
}

// Changes only the fields; the stored values stay until Save is called.
void ST_CaptureSetting::SetDefaults() {
  Hotkey = kDefaultHotkey;
  SaveHotkey = kDefaultSaveHotkey;
  AutoSave = 1;
  SaveFolder = GetDefaultCaptureFolder();
}
