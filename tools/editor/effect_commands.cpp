/*
 * Maps command ids to effect dialogs and runs the chosen one on the current layer of the active
 * view. Each table row holds a factory that builds a dialog with its start values, and the menus
 * take their texts from the same rows. RunEffectCommand opens a history step, shows the dialog and
 * closes the step with the answer, so the step must exist before the dialog can change anything.
 * Only an accepted dialog leads to the conversion, the image backup and the layer list request.
 */
#include "tools/editor/effect_commands.h"

#include <algorithm>

#include "kximage/kxgraphics.h"
#include "kxuilib/model/history_step.h"
#include "tools/editor/editor_ids.h"
#include "tools/editor/pic_edit_view.h"
#include "tools/effects/dialogs/all_dialogs.h"

namespace {

using Dlg = std::unique_ptr<CKXEffectDialog>;

// Type is a template argument so that each instance is a plain function with the signature the
// table rows need. The view is unused here; Feather is the one factory that reads it.
template <int Type>
Dlg OneOption(const CPicEditView&) {
  auto d = std::make_unique<CDlgEditorEffectOneOption>();
  d->StartAt(Type);
  d->m_bTypeRange = 1;
  return d;
}

template <int Type>
Dlg TwoOption(const CPicEditView&) {
  auto d = std::make_unique<CDlgEditorEffectTwoOption>();
  d->StartAt(Type);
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

// For dialogs that need no start values beyond those their constructor sets.
template <class T>
Dlg Plain(const CPicEditView&) {
  return std::make_unique<T>();
}

Dlg ColorTone(const CPicEditView&) {
  auto d = std::make_unique<CDlgEditorEffectColorTone>();
  // A COLORREF keeps red in its lowest byte while an RGBQUAD starts with blue, so the colour has
  // to be converted.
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
  // Each level maps to itself, so the dialog starts from a curve that changes nothing.
  for (int i = 0; i < 256; ++i) d->m_byLevels[i] = BYTE(i);
  d->m_nChannel = 7;
  return d;
}

Dlg ColorLevel(const CPicEditView&) {
  auto d = std::make_unique<CDlgEditorEffectColorLevel>();
  // Input and output both span 0 to 255 and gamma is 1, which leaves the levels as they are until
  // the user moves something.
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
  d->StartAt(13);
  int side = 0;
  if (CLayerInfo* l = const_cast<CPicEditView&>(v).GetCanvas().GetCurrentLayer())
    side = std::min(l->GetWidth(), l->GetHeight());
  // One percent of the shorter side, but at least 4: a 1200 x 850 layer starts at 8, a 300 x 200
  // layer at 4. Without a current layer side stays 0, which also gives 4.
  d->m_nValue = std::max(4, int(side * 0.01));
  d->m_bTypeRange = 1;
  return d;
}

// Ids must be unique, since a lookup returns the first match. The rows 33087, 33385 and 33395 can
// be run by id but stand in neither menu built below.
const EffectCommandRow kRows[] = {
    {33051, u"Brightness / Contrast", TwoOption<7>, true, true},
    {33053, u"Hue / Saturation", TwoOption<8>, true, true},
    {33277, u"Curve", Curve, false, false},
    {33276, u"Color Level", ColorLevel, false, false},
    {33273, u"Color Balance", Plain<CDlgEditorEffectColorBalance>, false, false},
    {33054, u"Color Tone", ColorTone, true, false},
    {33275, u"RGB Value", Plain<CDlgEditorEffectAdjustRGB>, false, false},
    {33055, u"Negative", Processing<1, 0>, true, false},
    {33056, u"Gray Scale", Processing<0, 0>, true, false},
    {33058, u"Threshold", Threshold, true, true},
    {33059, u"Gamma", OneOption<10>, true, true},
    {33062, u"Illusion", OneOption<2>, true, true},
    {33063, u"Motion blur", TwoOption<0>, true, true},
    {33064, u"Radial blur", OneOption<0>, true, true},
    {33065, u"Zoom blur", OneOption<1>, true, true},
    {33066, u"Ribbon", TwoOption<3>, true, true},
    {33067, u"Bulge", OneOption<9>, true, true},
    {33068, u"Twist", TwoOption<4>, true, true},
    {33069, u"Wave", TwoOption<5>, true, true},
    {33070, u"Ripple", TwoOption<6>, true, true},
    {33078, u"Shift", OneOption<8>, true, true},
    {33396, u"Detail Enhance", Processing<19, 1>, true, false},
    {33397, u"Clear Fog", Processing<18, 1>, true, false},
    {33072, u"Sunshine", Plain<CDlgEditorEffectSupernova>, true, true},
    {33073, u"Lens flare", Plain<CDlgEditorEffectLensFlare>, true, true},
    {33074, u"Blinds", Plain<CDlgEditorEffectBlinds>, true, true},
    {33075, u"Glass tile", TwoOption<2>, true, true},
    {33076, u"3D frame", OneOption<6>, true, true},
    {33077, u"3D grid", TwoOption<1>, true, true},
    {33080, u"Mosaic", OneOption<3>, true, true},
    {33081, u"Noisy", OneOption<4>, true, true},
    {33082, u"Splash", OneOption<7>, true, true},
    {33087, u"Transparent color", Plain<CDlgEditorEffectTransparentColor>, false, true},
    {33385, u"Set Transparent", OneOption<15>, true, false},
    {33395, u"Feather", Feather, true, false},
};

// Menu items of the table rows with ids from first to last (in table order).
qv::MenuTable Items(std::initializer_list<UINT> ids) {
  // Entries follow the order of ids, and an id without a row is silently left out, so a mistyped
  // id shows up only as a missing menu item.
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
  // The question comes before the history step and the dialog, so a refusal leaves nothing to
  // undo.
  if (row.full && !v->ConfirmConvertToImageLayer()) return false;
  CHistoryStep step(c, c.GetCurrentLayer(), v->IsHistoryOn());
  Dlg dlg = row.make(*v);
  if (step.End(dlg->DoModal() == qv::IDOK)) {
    CQVCanvasLock lock(c);
    // The layer is fetched again after the modal dialog, so no pointer from before it is relied
    // on. The lock covers only this block and is released before the layer list is requested.
    if (CLayerInfo* l = c.GetCurrentLayer()) {
      // A text or shape layer is converted first, so that BackupImage works on the resulting image
      // layer.
      if (row.full && (l->GetType() == LAYER_TEXT || l->GetType() == LAYER_SHAPE)) l->ConvertToImage();
      if (row.full) c.BackupImage(l);
    }
    v->RequestLayerList();
    return true;
  }
  // Cancel put the layer back as it was.
  return false;
}

// An unknown id gives false, so callers may ask about commands that have no row.
bool EffectCommandHasDots(UINT id) {
  const EffectCommandRow* r = FindEffectCommand(id);
  return r && r->dots;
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
        // Edge and Emboss are not taken from the table, so they are appended with their own ids
        // and texts after the table items.
        qv::MenuTable t = Items({33080, 33081, 33082});
        t.emplace_back(ID_FILTER_EDGE, u"Edge");
        t.emplace_back(ID_FILTER_EMBOSS, u"Emboss");
        return t;
      }()),
  };
}
