/*
 * Takes the recorder from start-up to exit and moves its settings between ST_RecordSettings and
 * the store behind gpCfg. InitInstance tests the X display, makes the Qt application, loads the
 * settings and hands them to the engine. Run shows the dialog until it closes, and ExitInstance
 * completes a recording before Qt goes. Loading and saving use the same section and key names, so
 * a name changed on one side must be changed on the other.
 */
#include "recorder/record_app.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

#include <xcb/xcb.h>

#include "core/nrcore.h"
#include "kxuilib/base/visual_manager.h"
#include "kxuilib/notices/popup_notify.h"
#include "recorder/record_dlg.h"

// Being global, it is constructed before main runs, so work that needs a Qt application belongs in
// InitInstance.
CQuorvaneRecordApp theRecordApp;

namespace {

const WCHAR kSystem[] = u"System";
const WCHAR kVideo[] = u"Video";
const WCHAR kAudio[] = u"Audio";
const WCHAR kDefaultFrameRate[] = u"15.0 fps";

std::u16string GetText(const WCHAR* section, const WCHAR* name, const std::u16string& def) {
  TStringW t = gpCfg->GetString(section, name, def.c_str());
  // An empty stored text stands for the default.
  return t.IsEmpty() ? def : std::u16string(t.c_str());
}

// The store takes signed numbers and the cast keeps the bits: 0xFFFFFFFF goes through as -1 and
// comes back as 0xFFFFFFFF.
DWORD GetDword(const WCHAR* section, const WCHAR* name, DWORD def) {
  return static_cast<DWORD>(gpCfg->GetInt(section, name, static_cast<int32_t>(def)));
}

void SetDword(const WCHAR* section, const WCHAR* name, DWORD v) {
  gpCfg->SetInt(section, name, static_cast<int32_t>(v));
}

}  // namespace

void InitRecordResources() {
  static bool done = false;
  if (done) return;
  done = true;
  // Qt does not allow this macro inside a namespace, so the function stays outside one.
  Q_INIT_RESOURCE(record);
}

std::u16string DefaultWatermark() { return gMultiLanguage.TranslateString(u"Quorvane Tools"); }

void LoadSystemOptions(ST_RecordSettings& s) {
  const ST_RecordSettings d;
  s.RecordHotkey = GetDword(kSystem, u"RecordHotkey", d.RecordHotkey);
  s.PauseHotkey = GetDword(kSystem, u"PauseHotkey", d.PauseHotkey);
  s.StopHotkey = GetDword(kSystem, u"StopHotkey", d.StopHotkey);
  s.AlwaysTop = GetDword(kSystem, u"AlwaysTop", d.AlwaysTop);
  // Computed on every start, so the default folder exists whatever is set.
  const std::u16string folder = GetDefaultSaveFolder();
  s.SaveFolder = GetText(kSystem, u"SaveFolder", folder);
  s.GIF = GetDword(kSystem, u"GIF", 0) != 0 ? 1 : 0;
}

void LoadVideoOptions(ST_RecordSettings& s) {
  s.FrameRate = GetText(kVideo, u"FrameRate", kDefaultFrameRate);
  s.Watermark = GetText(kVideo, u"Watermark", DefaultWatermark());
  // 3 puts the watermark at the bottom right.
  s.Pos = GetDword(kVideo, u"Pos", 3);
  s.WatermarkSize = GetDword(kVideo, u"WatermarkSize", 5);
}

void LoadRecorderSettings(ST_RecordSettings& s) {
  LoadSystemOptions(s);
  LoadVideoOptions(s);
  s.UseMicrophone = GetDword(kAudio, u"UseMicrophone", 0);
  s.Device = GetDword(kAudio, u"Device", 0);
}

void SaveSystemOptions(const ST_RecordSettings& s) {
  SetDword(kSystem, u"RecordHotkey", s.RecordHotkey);
  SetDword(kSystem, u"PauseHotkey", s.PauseHotkey);
  SetDword(kSystem, u"StopHotkey", s.StopHotkey);
  SetDword(kSystem, u"AlwaysTop", s.AlwaysTop);
  gpCfg->SetString(kSystem, u"SaveFolder", s.SaveFolder.c_str());
  SetDword(kSystem, u"GIF", s.GIF);
}

void SaveVideoOptions(const ST_RecordSettings& s) {
  gpCfg->SetString(kVideo, u"FrameRate", s.FrameRate.c_str());
  gpCfg->SetString(kVideo, u"Watermark", s.Watermark.c_str());
  SetDword(kVideo, u"Pos", s.Pos);
  SetDword(kVideo, u"WatermarkSize", s.WatermarkSize);
}

void SaveAudioOptions(const ST_RecordSettings& s) {
  SetDword(kAudio, u"UseMicrophone", s.UseMicrophone);
  SetDword(kAudio, u"Device", s.Device);
}

CQuorvaneRecordApp::CQuorvaneRecordApp() {
  // -1 means no skin applied yet, so the dialog's first ApplySkin does not take its skin for a
  // repeat and return early.
  m_nSkin = -1;
  SetSkinVar(&m_nSkin);
}

CQuorvaneRecordApp::~CQuorvaneRecordApp() = default;

bool CQuorvaneRecordApp::InitInstance(int argc, char** argv) {
  // A Qt application made elsewhere is used but not owned: m_pQtApp stays null and ExitInstance
  // leaves it alone.
  if (!QCoreApplication::instance()) {
    // The recorder copies and grabs the X screen: it runs on xcb only.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
      std::fprintf(stderr, "QuorvaneRecordX64: no X display (DISPLAY is not set); the recorder needs an X server.\n");
      return false;
    }
    // Tried first because QApplication aborts the process when it cannot open the display, which
    // would leave no chance to return false.
    xcb_connection_t* probe = xcb_connect(display, nullptr);
    const bool reachable = xcb_connection_has_error(probe) == 0;
    // A failed connection is an object too and has to be released the same way.
    xcb_disconnect(probe);
    if (!reachable) {
      std::fprintf(stderr, "QuorvaneRecordX64: cannot open the X display %s; the recorder needs an X server.\n", display);
      return false;
    }
    // Qt reads this while QApplication is constructed, so it must be set before.
    qputenv("QT_QPA_PLATFORM", "xcb");
    // QApplication keeps a reference to the argument count, which must therefore outlive this
    // function.
    static int qtArgc;
    qtArgc = argc;
    m_pQtApp = new QApplication(qtArgc, argv);
  }
  // The loop is ended by m_onClosed, not by a window that happens to close while the dialog is
  // hidden.
  QApplication::setQuitOnLastWindowClosed(false);
  // The caption of the program's message boxes.
  QCoreApplication::setApplicationName(QStringLiteral("Quorvane Record"));
  InitRecordResources();
  gNRCore.Init(u"Nortaven\\Quorvane\\QuorvaneRecord");
  QIcon icon(QStringLiteral(":/icon/record.png"));
  if (!icon.isNull()) QApplication::setWindowIcon(icon);
  LoadRecorderSettings(m_settings);
  m_engine.SetSettings(m_settings);
  SetRegistryKey(u"Nortaven\\Quorvane");
  SetRegistryBase(u"Settings");
  return true;
}

int CQuorvaneRecordApp::Run() {
  {
    // Shown with the application's loop rather than a modal one: Qt ends a
    // modal loop when its dialog hides, and the record hot key hides it.
    CQuorvaneRecordDlg dlg;
    SetMainWnd(&dlg);
    dlg.m_onClosed = [] { QCoreApplication::exit(0); };
    // Without a dialog nothing would end the loop, so it is not entered.
    if (dlg.Create()) QApplication::exec();
    SetMainWnd(nullptr);
  }
  // The dialog is already destroyed by the end of the block, as no widget may outlive the
  // QApplication deleted in here.
  return ExitInstance();
}

// Also called after a failed start, before the settings or gNRCore were set up.
int CQuorvaneRecordApp::ExitInstance() {
  CloseAllPopupWnd();
  // Whatever ended the dialog, the file of a recording is completed.
  m_engine.Stop();
  m_engine.WaitUntilEnded();
  m_engine.SetRegionFrame(nullptr);
  if (m_pQtApp) {
    delete m_pQtApp;
    m_pQtApp = nullptr;
  }
  gNRCore.Release();
  return 0;
}
