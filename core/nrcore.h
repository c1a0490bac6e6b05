// NRCoreX64: the core facade gNRCore and the globals every window program
// shares: the settings store theCfg, the language service gMultiLanguage, the
// skin gQtSkin, the file-type lists and filters, and the core dialogs.
//
// A program calls NRCore_PreInit() before it creates its QApplication, then
// gNRCore.Init(<its registry sub-key>) before any other use of the core.
#pragma once

#include <QString>

#include "core/importrule.h"
#include "core/multilanguage.h"
#include "core/qtskin.h"
#include "core/qvfolder.h"
#include "foundation/cfg.h"
#include "foundation/tlist.h"
#include "foundation/tstring.h"

class QImage;
class QPixmap;
class QWidget;
class CKXImage;

class CNRCore {
 public:
  CNRCore() = default;
  CNRCore(const CNRCore&) = default;
  CNRCore& operator=(const CNRCore&) = default;
  virtual ~CNRCore();

  // Points theCfg at "HKCU\Software\" + subKey, loads the folder overrides,
  // the language list and language, and picks the program's title-bar icon.
  virtual void Init(const WCHAR* subKey);
  // Empties the language tables.
  virtual void Release();
  // The language-list dialog; true when a language was chosen (and applied).
  virtual bool ShowLangList(const WCHAR* mailLink, QWidget* owner);
  // The resize dialog over pixel values; 1 and the values written on OK, else 0.
  virtual int ShowDlgResize(int* width, int* height, int* resolution, int* keepAspect, int flag,
                            QWidget* owner);
  virtual bool ShowTest(void* p) { return false; }
  virtual bool ShowTest(CKXImage* image, void* p) { return false; }
  // The import-rule dialog on the caller's record; true when applied.
  virtual bool ShowDlgImportRule(QNR_QV_IMPORT_RULE* rule, QWidget* owner);
  // Photo printing of the listed pictures (at least one path).
  virtual void ShowDlgPrints(TStringList& paths, QWidget* owner);

  // The larger side of the primary screen exceeds 3200 pixels.
  static bool IsHighDPI();
  static bool IsHighDPISize(int width, int height) { return (width > height ? width : height) > 3200; }

  TStringW m_strFolders[6];  // by QV_FOLDER_TYPE; empty until resolved
  QString m_strIconPath;     // title-bar icon of the program
};

extern CNRCore gNRCore;
extern CMultiLanguage gMultiLanguage;
extern CCfg theCfg;
extern CCfg* gpCfg;
extern CQtSkin gQtSkin;

extern const WCHAR gszPictureSrcFileList[];
extern const WCHAR gszVideoSrcFileList[];
extern const WCHAR gszAudioSrcFileList[];
extern const WCHAR gszPictureSrcFileFilter[];
extern const WCHAR gszVideoSrcFileFilter[];
extern const WCHAR gszAudioSrcFileFilter[];
extern const WCHAR gszAudioOnlySrcFileList[];

// High-DPI set-up that must run before the QApplication exists: high-DPI
// scaling on, and QT_SCALE_FACTOR 0.8 from 192 dots per inch.
void NRCore_PreInit();
// The screen's dots per inch: QT_FONT_DPI, else Xft.dpi of the X resources, else 96.
int NRCore_GetScreenDpi();
// The scale factor text for a DPI ("0.8" from 192), or null for none.
const char* NRCore_ScaleFactorForDpi(int dpi);

// A picture by UTF-8 path with Qt's own loader.
bool NRCore_LoadQImage(QImage& image, const char* path);
bool NRCore_LoadQPixmap(QPixmap& pixmap, const char* path);

// The modal item chooser; the chosen index (selection then holds its text),
// or -1 when closed otherwise.
int ShowDlgSelectItem(TStringList& items, TStringW& selection, const QString& title, const QString& picture,
                      QWidget* owner);
