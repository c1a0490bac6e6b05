// What the recorder's window tests share: the shell tests' private home and
// message-box answers, the settings store pointed at the recorder's key, and
// the settings record put back to what an empty store gives.
#pragma once

#include "core/nrcore.h"
#include "foundation/regpath.h"
#include "recorder/record_app.h"
#include "testsupport/test_env.h"

namespace rectest {

using testsupport::Boxes;
using testsupport::Pump;
using testsupport::WaitUntil;

inline ST_RecordSettings& S() { return theRecordApp.m_settings; }
inline CRecordEngine& Engine() { return theRecordApp.m_engine; }

// The application and the core once; every call starts from an empty store.
inline void FreshSettings() {
  static bool once = [] {
    testsupport::PrivateHome();
    testsupport::App();
    InitRecordResources();
    gNRCore.Init(u"Nortaven\\Quorvane\\QuorvaneRecord");
    return true;
  }();
  (void)once;
  for (const WCHAR* section : {u"System", u"Video", u"Audio"}) {
    for (const WCHAR* name : {u"RecordHotkey", u"PauseHotkey", u"StopHotkey", u"AlwaysTop", u"SaveFolder", u"GIF",
                              u"FrameRate", u"Watermark", u"Pos", u"WatermarkSize", u"UseMicrophone", u"Device"})
      gpCfg->Delete(section, name);
  }
  gpCfg->Delete(nullptr, u"Skin");
  RegDeletePathValueW(u"HKCU\\Software\\Nortaven\\Quorvane\\QuorvaneTools\\Skin");
  RegDeletePathValueW(u"HKCU\\Software\\Nortaven\\Quorvane\\QuorvaneShows\\Skin");
  theRecordApp.m_nSkin = -1;
  theRecordApp.m_settings = ST_RecordSettings();
  LoadRecorderSettings(theRecordApp.m_settings);
  theRecordApp.m_engine.SetSettings(theRecordApp.m_settings);
}

}  // namespace rectest
