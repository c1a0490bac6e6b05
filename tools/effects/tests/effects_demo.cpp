// The test tool window with an effect dialog open over it, for looking at
// the dialogs in a skin: qv_effects_demo SKIN DIALOG [PICTURE]
// DIALOG: mosaic, motion, processing, rgb, balance, level, tone, threshold,
// blinds, sunshine, transparent, focus, lensflare, curve, rotate, cutout,
// erase, mask, eyebrow, lipgloss, list.
#include <QApplication>
#include <QDockWidget>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <map>

#include "core/nrcore.h"
#include "tools/effects/dialogs/all_dialogs.h"
#include "tools/effects/lists/effect_listview.h"
#include "tools/effects/tests/effect_test_util.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) return 2;
  gQtSkin.ChangeSkin(atoi(argv[1]));
  const std::string which = argv[2];
  CKXImage pic;
  const std::string path = argc > 3 ? argv[3] : "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
  if (!pic.Load(std::u16string(path.begin(), path.end()).c_str())) pic = fxt::Busy(640, 480);
  const bool effectTool = which == "cutout" || which == "erase" || which == "mask" || which == "eyebrow";
  CTestHostFrame host(effectTool ? EFFECT_HOST_EFFECT : EFFECT_HOST_EDITOR);
  host.resize(1200, 820);
  host.show();
  host.MakeMain();
  host.OpenPicture(pic);
  const QString bin = QString::fromLocal8Bit(qgetenv("QV_BIN_DIR"));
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
      {"eyebrow", [bin] {
         auto* d = new CDlgEditorEffectCosmetColor;
         d->m_nKind = COSMET_EYEBROW;
         d->m_nOpacity = 80;
         const QString f = bin + "/Data/Frame/Cosmet/EyeBrow";
         d->m_strFolder = TStringW(reinterpret_cast<const WCHAR*>(f.utf16()));
         return d;
       }},
      {"lipgloss", [] { auto* d = new CDlgEditorEffectLipGloss; d->m_colColor = RGBQUAD{255, 0, 255, 76}; d->m_nOpacity = 30; return d; }},
  };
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
  QTimer::singleShot(100, [dlg] { dlg->DoModal(); });
  return app.exec();
}
