// CQuorvaneRecordApp: the screen recorder's application object (theRecordApp)
// with the settings, the recording engine and the skin number; and the
// loading and saving of the settings in the program's settings store.
#pragma once

#include "platform/ui/win_app.h"
#include "recorder/engine/record_engine.h"
#include "recorder/engine/record_settings.h"

class QApplication;

class CQuorvaneRecordApp : public qv::CWinApp {
 public:
  CQuorvaneRecordApp();
  ~CQuorvaneRecordApp() override;

  // Start-up; makes the Qt application on xcb when none exists. False (with a
  // message on standard error) when there is no X display.
  bool InitInstance(int argc, char** argv);
  // Runs the main dialog until it closes, then ExitInstance; the exit code.
  int Run();
  int ExitInstance();

  ST_RecordSettings m_settings;
  CRecordEngine m_engine;
  int m_nSkin = -1;

 private:
  QApplication* m_pQtApp = nullptr;
};

extern CQuorvaneRecordApp theRecordApp;

// Reads the twelve settings through gpCfg (the defaults for missing or empty values).
void LoadRecorderSettings(ST_RecordSettings& s);
void LoadSystemOptions(ST_RecordSettings& s);
void LoadVideoOptions(ST_RecordSettings& s);
void SaveSystemOptions(const ST_RecordSettings& s);
void SaveVideoOptions(const ST_RecordSettings& s);
void SaveAudioOptions(const ST_RecordSettings& s);
// The translation of "Quorvane Tools", the watermark's default.
std::u16string DefaultWatermark();
// Makes the compiled-in pictures available (once).
void InitRecordResources();
