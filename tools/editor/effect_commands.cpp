#include "tools/editor/effect_commands.h"

#include <algorithm>

#include "kximage/kxgraphics.h"
#include "tools/editor/editor_ids.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/effects/dialogs/all_dialogs.h"

namespace {

using Dlg = std::unique_ptr<CKXEffectDialog>;

template <int Type, int Value>
Dlg OneOption(const CPicEditView&) {
  auto d = std::make_unique<CDlgEditorEffectOneOption>();
  d->m_nType = Type;
  d->m_nValue = Value;
  d->m_bTypeRange = 1;
  return d;
}

template <int Type, int First, int Second>
Dlg TwoOption(const CPicEditView&) {
  auto d = std::make_unique<CDlgEditorEffectTwoOption>();
  d->m_nType = Type;
  d->m_nValue1 = First;
  d->m_nValue2 = Second;
  d->m_bTypeRange = 1;
  return d;
}

template <int Index, int AutoClose>
Dlg Processing(const CPicEditView&) {
  auto d = std::make_unique<CDlgEditorEffectProcessing>();
  d->m_nIndex = Index;
  d->m_bAutoClose = AutoClose;
  return d;
}

template <class T>
Dlg Plain(const CPicEditView&) {
  return std::make_unique<T>();
}

Dlg ColorTone(const CPicEditView&) {
  auto d = std::make_unique<CDlgEditorEffectColorTone>();
  d->m_rgbColor = CKXGraphicsColor::RGBtoRGBQUAD(RGB(0, 255, 0));
  d->m_nSaturation = 200;
  return d;
}

Dlg Threshold(const CPicEditView&) {
  auto d = std::make_unique<CDlgEditorThreshold>();
  d->m_nLevel = 128;
  return d;
}

Dlg Curve(const CPicEditView&) {
  auto d = std::make_unique<CDlgEditorEffectCurve>();
  for (int i = 0; i < 256; ++i) d->m_byLevels[i] = BYTE(i);
  d->m_nChannel = 7;
  return d;
}

Dlg ColorLevel(const CPicEditView&) {
  auto d = std::make_unique<CDlgEditorEffectColorLevel>();
  d->m_nInBlack = 0;
  d->m_fGamma = 1.0f;
  d->m_nInWhite = 255;
  d->m_nOutBlack = 0;
  d->m_nOutWhite = 255;
  d->m_nChannel = 7;
  return d;
}

Dlg Feather(const CPicEditView& v) {
  auto d = std::make_unique<CDlgEditorEffectOneOption>();
  d->m_nType = 13;
  int side = 0;
  if (CLayerInfo* l = const_cast<CPicEditView&>(v).GetCanvas().GetCurrentLayer())
    side = std::min(l->GetWidth(), l->GetHeight());
  d->m_nValue = std::max(4, int(side * 0.01));
  d->m_bTypeRange = 1;
  return d;
}

const EffectCommandRow kRows[] = {
    {33051, u"Brightness / Contrast", TwoOption<7, 0, 0>, true},
    {33053, u"Hue / Saturation", TwoOption<8, 0, 0>, true},
    {33277, u"Curve", Curve, false},
    {33276, u"Color Level", ColorLevel, false},
    {33273, u"Color Balance", Plain<CDlgEditorEffectColorBalance>, false},
    {33054, u"Color Tone", ColorTone, true},
    {33275, u"RGB Value", Plain<CDlgEditorEffectAdjustRGB>, false},
    {33055, u"Negative", Processing<1, 0>, true},
    {33056, u"Gray Scale", Processing<0, 0>, true},
    {33058, u"Threshold", Threshold, true},
    {33059, u"Gamma", OneOption<10, 100>, true},
    {33062, u"Illusion", OneOption<2, 3>, true},
    {33063, u"Motion blur", TwoOption<0, 20, 0>, true},
    {33064, u"Radial blur", OneOption<0, 10>, true},
    {33065, u"Zoom blur", OneOption<1, 30>, true},
    {33066, u"Ribbon", TwoOption<3, 30, 30>, true},
    {33067, u"Bulge", OneOption<9, 100>, true},
    {33068, u"Twist", TwoOption<4, 20, 200>, true},
    {33069, u"Wave", TwoOption<5, 6, 6>, true},
    {33070, u"Ripple", TwoOption<6, 38, 15>, true},
    {33078, u"Shift", OneOption<8, 10>, true},
    {33396, u"Detail Enhance", Processing<19, 1>, true},
    {33397, u"Clear Fog", Processing<18, 1>, true},
    {33072, u"Sunshine", Plain<CDlgEditorEffectSupernova>, true},
    {33073, u"Lens flare", Plain<CDlgEditorEffectLensFlare>, true},
    {33074, u"Blinds", Plain<CDlgEditorEffectBlinds>, true},
    {33075, u"Glass tile", TwoOption<2, 100, 20>, true},
    {33076, u"3D frame", OneOption<6, 10>, true},
    {33077, u"3D grid", TwoOption<1, 10, 128>, true},
    {33080, u"Mosaic", OneOption<3, 10>, true},
    {33081, u"Noisy", OneOption<4, 50>, true},
    {33082, u"Splash", OneOption<7, 3>, true},
    {33087, u"Transparent color", Plain<CDlgEditorEffectTransparentColor>, false},
    {33385, u"Set Transparent", OneOption<15, 50>, true},
    {33395, u"Feather", Feather, true},
};

// Menu items of the table rows with ids from first to last (in table order).
qv::MenuTable Items(std::initializer_list<UINT> ids) {
  qv::MenuTable out;
  for (UINT id : ids)
    if (const EffectCommandRow* r = FindEffectCommand(id)) out.emplace_back(r->id, r->text);
  return out;
}

}  // namespace

const EffectCommandRow* EffectCommands(int* count) {
  if (count) *count = int(sizeof(kRows) / sizeof(kRows[0]));
  return kRows;
}

const EffectCommandRow* FindEffectCommand(UINT id) {
  for (const EffectCommandRow& r : kRows)
    if (r.id == id) return &r;
  return nullptr;
}

bool RunEffectCommand(const EffectCommandRow& row) {
  CPicEditView* v = GetActiveEditView();
  if (!v) return false;
  CQVCanvas& c = v->GetCanvas();
  if (row.full && !v->ConfirmConvertToImageLayer()) return false;
  bool recorded = false;
  if (v->IsHistoryOn()) recorded = c.AddChangeLayerData(c.GetCurrentLayer(), 3);
  Dlg dlg = row.make(*v);
  if (dlg->DoModal() == qv::IDOK) {
    CQVCanvasLock lock(c);
    if (CLayerInfo* l = c.GetCurrentLayer()) {
      if (row.full && (l->GetType() == LAYER_TEXT || l->GetType() == LAYER_SHAPE)) l->ConvertToImage();
      if (row.full) c.BackupImage(l);
    }
    v->RequestLayerList();
    return true;
  }
  // Cancel put the layer back as it was.
  if (recorded) c.GetHistory().WithdrawLast();
  return false;
}

bool EffectCommandHasDots(UINT id) {
  switch (id) {
    case 33051: case 33053: case 33058: case 33059: case 33062: case 33063: case 33064: case 33065: case 33066:
    case 33067: case 33068: case 33069: case 33070: case 33078: case 33072: case 33073: case 33074: case 33075:
    case 33076: case 33077: case 33080: case 33081: case 33082: case 33087:
      return true;
    default:
      return false;
  }
}

qv::MenuTable EditorAdjustMenu() {
  return Items({33051, 33053, 33277, 33276, 33273, 33054, 33275, 33055, 33056, 33058, 33059});
}

qv::MenuTable EditorFiltersMenu() {
  return {
      qv::MenuItem(0, u"Distort",
                   Items({33062, 33063, 33064, 33065, 33066, 33067, 33068, 33069, 33070, 33078})),
      qv::MenuItem(0, u"Light", Items({33396, 33397, 33072, 33073, 33074, 33075, 33076, 33077})),
      qv::MenuItem(0, u"Other", [] {
        qv::MenuTable t = Items({33080, 33081, 33082});
        t.emplace_back(ID_FILTER_EDGE, u"Edge");
        t.emplace_back(ID_FILTER_EMBOSS, u"Emboss");
        return t;
      }()),
  };
}
