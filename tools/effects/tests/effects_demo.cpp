// The test tool window with an effect dialog open over it, for looking at
// the dialogs in a skin: qv_effects_demo SKIN DIALOG [PICTURE]
// DIALOG: mosaic, motion, processing, rgb, balance, level, tone, threshold,
// blinds, sunshine, transparent, focus, lensflare, curve, rotate, cutout,
// erase, mask, eyebrow, eyelash, eyeshadow, blush, lipgloss, list.
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <map>

#include "core/nrcore.h"
#include "tools/effects/dialogs/all_dialogs.h"
#include "tools/effects/lists/effect_listview.h"
#include "tools/effects/tests/effect_test_util.h"

namespace {

// Opens one effect dialog, or the preset list, over a test host window so that its look can be
// judged by eye. The main function picks the skin, the picture and the kind of host, and makes
// that host the main window before anything is built on it. A table then maps each dialog name to
// a function that creates the dialog and sets its starting values, with the four makeup entries
// sharing one helper. The chosen dialog runs from a timer once the event loop has started, while
// the list is docked in the host and filled directly.
CKXEffectDialog* Makeup(const QString& bin, int kind, const char* folder, RGBQUAD colour, BYTE opacity) {
  auto* d = new CDlgEditorEffectCosmetColor;
  d->m_nKind = kind;
  d->m_colColor = colour;
  d->m_nOpacity = opacity;
  const QString f = bin + "/Data/Frame/Cosmet/" + folder;
  // The path is kept in a named local because utf16() gives a pointer into it, which must stay
  // valid while the string is built.
  d->m_strFolder = TStringW(reinterpret_cast<const WCHAR*>(f.utf16()));
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) return 2;
  gQtSkin.ChangeSkin(atoi(argv[1]));
  const std::string which = argv[2];
  CKXImage pic;
  const std::string path = argc > 3 ? argv[3] : "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
  // When the picture can't be loaded, a generated one of 640 by 480 takes its place, so the demo
  // runs without any file.
  if (!pic.Load(std::u16string(path.begin(), path.end()).c_str())) pic = fxt::Busy(640, 480);
  // These names get the effect tool as their host. Every other name, lipgloss and list included,
  // gets the editor host.
  const bool effectTool = which == "cutout" || which == "erase" || which == "mask" || which == "eyebrow" ||
                          which == "eyelash" || which == "eyeshadow" || which == "blush";
  CTestHostFrame host(effectTool ? EFFECT_HOST_EFFECT : EFFECT_HOST_EDITOR);
  host.resize(1200, 820);
  host.show();
  host.MakeMain();
  host.OpenPicture(pic);
  const QString bin = QString::fromLocal8Bit(qgetenv("QV_BIN_DIR"));
  // The user's data folder holds the program's Data, as after the shell's first start.
  QTemporaryDir home;
  // The conditions run in order: the parent folder must exist before the link can be made in it,
  // and the variable is set only once the link is there.
  if (!bin.isEmpty() && home.isValid() && QDir().mkpath(home.path() + "/Quorvane") &&
      QFile::link(bin + "/Data", home.path() + "/Quorvane/Data"))
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
  // Filling the table creates no dialog, since each entry is a function that runs only when
  // chosen. RGBQUAD lists blue, green, red and then the reserved byte, so the blush's {0, 0, 255,
  // 76} is red, and 76 is 30 percent of 255 rounded down, matching its opacity of 30.
  std::map<std::string, std::function<CKXEffectDialog*()>> make = {
      {"mosaic", [] { auto* d = new CDlgEditorEffectOneOption; d->m_nType = 3; d->m_nValue = 10; return d; }},
      {"motion", [] { auto* d = new CDlgEditorEffectTwoOption; d->m_nType = 0; d->m_nValue1 = 20; return d; }},
      {"processing", [] { auto* d = new CDlgEditorEffectProcessing; d->m_nIndex = 0; return d; }},
      {"rgb", [] { return new CDlgEditorEffectAdjustRGB; }},
      {"balance", [] { return new CDlgEditorEffectColorBalance; }},
      {"level", [] { return new CDlgEditorEffectColorLevel; }},
      {"tone", [] { return new CDlgEditorEffectColorTone; }},
      {"threshold", [] { return new CDlgEditorThreshold; }},
      {"blinds", [] { auto* d = new CDlgEditorEffectBlinds; d->m_nWidth = 30; return d; }},
      {"sunshine", [] { auto* d = new CDlgEditorEffectSupernova; d->m_ptCenter = POINT{380, 380}; d->m_nRadius = 40; return d; }},
      {"transparent", [] { return new CDlgEditorEffectTransparentColor; }},
      {"focus", [] { auto* d = new CDlgEditorEffectSelectiveFocus; d->m_nMode = 1; d->m_nValue1 = 30; return d; }},
      {"lensflare", [] { auto* d = new CDlgEditorEffectLensFlare; d->m_ptCenter = POINT{400, 400}; return d; }},
      {"curve", [] { return new CDlgEditorEffectCurve; }},
      {"rotate", [] { auto* d = new CDlgEditorRotate; d->m_nAngle = 30; return d; }},
      {"cutout", [] { return new CDlgEditorEffectCutout; }},
      {"erase", [] { return new CDlgEditorEffectInPaint; }},
      {"mask", [] { return new CDlgEditorEffectMaskCutout; }},
      {"eyebrow", [bin] { return Makeup(bin, COSMET_EYEBROW, "EyeBrow", RGBQUAD{0, 0, 0, 255}, 80); }},
      {"eyelash", [bin] { return Makeup(bin, COSMET_EYELASH, "EyeLash", RGBQUAD{0, 0, 0, 255}, 100); }},
      {"eyeshadow", [bin] { return Makeup(bin, COSMET_EYESHADOW, "EyeShadow", RGBQUAD{128, 0, 68, 204}, 80); }},
      {"blush", [bin] { return Makeup(bin, COSMET_BLUSH, "Blush", RGBQUAD{0, 0, 255, 76}, 30); }},
      {"lipgloss", [] { auto* d = new CDlgEditorEffectLipGloss; d->m_colColor = RGBQUAD{255, 0, 255, 76}; d->m_nOpacity = 30; return d; }},
  };
  // The list is a dock pane and not a dialog, so it is handled before the lookup, which would
  // reject its name.
  if (which == "list") {
    auto* dock = new QDockWidget("Effects", &host);
    auto* list = new CQVEffectListView(dock);
    list->Create(dock);
    dock->setWidget(list);
    dock->setMinimumWidth(360);
    host.addDockWidget(Qt::LeftDockWidgetArea, dock);
    const QString presets = bin + "/Data/Editor/Filter/Basic.xml";
    list->LoadEffectPresets(reinterpret_cast<const WCHAR*>(presets.utf16()));
    list->UpdateSampleImage();
    return app.exec();
  }
  auto it = make.find(which);
  if (it == make.end()) return 2;
  CKXEffectDialog* dlg = it->second();
  // The delay makes the modal dialog open from inside the event loop, after the host window has
  // had time to appear.
  QTimer::singleShot(100, [dlg] { dlg->DoModal(); });
  return app.exec();
}
