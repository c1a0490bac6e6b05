/*
 * Defines the globals the programs share and the start-up steps that tie them together.
 * NRCore_PreInit() runs before the application object exists, so it takes the screen's DPI from
 * the environment or the X resources and passes the scale to Qt through an environment variable.
 * CNRCore::Init() then selects the settings sub-key, loads the folders and the language, and picks
 * the icon from the sub-key. Later lookups go through gMultiLanguage, including those of the UI
 * kit when it is built in.
 */
#include "core/nrcore.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>
#include <cstring>

#include "platform/x11/x11screen.h"
#ifdef QV_HAVE_UI_KIT
#include "platform/ui/ui_text.h"
#endif

// Constructed in this order when the library loads, destroyed in reverse.
CNRCore gNRCore;
CMultiLanguage gMultiLanguage;
CCfg theCfg;
CQtSkin gQtSkin;
QNR_QV_IMPORT_RULE DefaultImportRuleOption = {false, true,  false, true, true, 200,
                                              u"*.3gp;*.3g2;*.avi;*.mts;*.m2ts;*.mp4;*.mov;",
                                              u"DCIM;*Picture*;*Video*"};
CCfg* gpCfg = &theCfg;

namespace {

// A-Z folded search, as the program names are matched inside the sub-key.
bool ContainsNoCase(const WCHAR* text, const char* word) {
  // A null sub-key matches no program name, so Init() falls back to the last icon.
  if (!text) return false;
  int n = static_cast<int>(std::strlen(word));
  for (int i = 0; text[i]; ++i) {
    int k = 0;
    // Stopping at the end of text keeps text[i + k] inside the string when only part of the word
    // is left.
    for (; k < n && text[i + k]; ++k) {
      WCHAR a = text[i + k], b = static_cast<WCHAR>(word[k]);
      if (a >= 'A' && a <= 'Z') a += 32;
      if (b >= 'A' && b <= 'Z') b += 32;
      if (a != b) break;
    }
    if (k == n) return true;
  }
  return false;
}

#ifdef QV_HAVE_UI_KIT
QString TranslateForKit(const QString& key) {
  const WCHAR* k = reinterpret_cast<const WCHAR*>(key.utf16());
  const WCHAR* t = gMultiLanguage.TranslateString(k);
  // The same pointer back means there is no translation, and the key is returned as it is instead
  // of being converted again.
  return t == k ? key : QString::fromUtf16(t);
}
#endif

}  // namespace

// gMultiLanguage, made after gNRCore, is gone by now and empties its own tables.
CNRCore::~CNRCore() = default;

void CNRCore::Init(const WCHAR* subKey) {
  // The sub-key must be set first, because gMultiLanguage.Init() reads the "Language" setting from
  // theCfg.
  theCfg.SetSubKey(subKey);
  // The folders chosen in the options hold from the next start on.
  LoadQVFolder();
  gMultiLanguage.Init();
  if (ContainsNoCase(subKey, "Kalvimark"))
    m_strIconPath = ":/res/Icon/Kalvimark32.png";
  else if (ContainsNoCase(subKey, "QuorvaneShows"))
    m_strIconPath = ":/res/Icon/QuorvaneShows32.png";
  else
    m_strIconPath = ":/res/Icon/QuorvaneTools32.png";
#ifdef QV_HAVE_UI_KIT
  qv::SetUiTranslator(&TranslateForKit);
#endif
}

void CNRCore::Release() { gMultiLanguage.Release(); }

bool CNRCore::IsHighDPI() {
  if (QGuiApplication::instance() && QGuiApplication::primaryScreen()) {
    QScreen* s = QGuiApplication::primaryScreen();
    // size() is in device-independent pixels; 1920 wide at a ratio of 2 is 3840 real pixels, which
    // is above the limit.
    QSize px = s->size() * s->devicePixelRatio();
    return IsHighDPISize(px.width(), px.height());
  }
  // Before the application exists the X server is asked instead, and a failed query counts as not
  // high-DPI.
  int w = 0, h = 0;
  return qv::X11ScreenSize(&w, &h) && IsHighDPISize(w, h);
}

const char* NRCore_ScaleFactorForDpi(int dpi) {
  return dpi / 96.0f >= 2.0f ? "0.8" : nullptr;
}

int NRCore_GetScreenDpi() {
  if (const char* env = std::getenv("QT_FONT_DPI")) {
    // atoi() gives 0 for text that is no number, so such a value falls through to the X resources.
    int v = std::atoi(env);
    if (v > 0) return v;
  }
  int dpi = qv::X11ResourceDpi();
  return dpi > 0 ? dpi : 96;
}

void NRCore_PreInit() {
  QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
  if (const char* factor = NRCore_ScaleFactorForDpi(NRCore_GetScreenDpi())) qputenv("QT_SCALE_FACTOR", factor);
}

bool NRCore_LoadQImage(QImage& image, const char* path) {
  return path && image.load(QString::fromUtf8(path));
}

bool NRCore_LoadQPixmap(QPixmap& pixmap, const char* path) {
  return path && pixmap.load(QString::fromUtf8(path));
}
