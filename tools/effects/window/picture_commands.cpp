// The effect tool's commands that change the whole picture or its geometry:
// undo and redo, flips and turns, reset, the frame's removal, trimming,
// feather, outline, the Canvas menu (background, resize, canvas size), file
// quality, text, perspective, mail and the clipboard, and folding the method
// bar away. Whatever changes the picture's size or orientation changes the
// base picture the same way, so Reset image and the "Original" brush stay in
// step with the canvas.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <algorithm>

#include "kximage/kxgraphics.h"
#include "kxuilib/base/qv_toolbar.h"
#include "kxuilib/controls/dlg_resize.h"
#include "kxuilib/model/history_step.h"
#include "platform/ui/menu.h"
#include "platform/ui/msg_box.h"
#include "tools/editor/dialogs/canvas_dialogs.h"
#include "tools/editor/dialogs/layer_dialogs.h"
#include "tools/editor/editor_text.h"
#include "tools/editor/layer_commands.h"
#include "tools/effects/dialogs/option_dialogs.h"
#include "tools/effects/view/frame_view.h"
#include "tools/effects/window/effect_ids.h"
#include "tools/effects/window/frame_method_bar.h"
#include "tools/effects/window/main_frame_effect.h"
#include "tools/shell/quorvane_tools_app.h"

using editor::Tr;

namespace {

// Qt stacks override cursors, so each set needs its own restore. Held as a local, the pair stays
// balanced on every return path, such as the early ones in OnResetImage.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Used where the canvas itself now holds the wanted base, as after a rotation or a trim. The whole
// picture is copied, effects included, and without a canvas layer the old base stays. The view
// must exist, as it is not tested here.
void CMainFrameEffect::TakeBaseFromCanvas() {
  CLayerInfo* l = m_pView->GetCanvas().GetCanvasLayer();
  if (!l) return;
  m_pView->m_imgBase.Copy(l->Image());
  // The base is kept fully opaque: transparency in the canvas layer is not carried over. Only a
  // 32-bit picture has an alpha channel to set.
  if (m_pView->m_imgBase.IsValid32bits()) m_pView->m_imgBase.AlphaSet32(255);
}

// Works only while this frame is the application's main window. When the view has no step to take,
// nothing below runs, so the flags and lists stay as they were.
void CMainFrameEffect::OnUndoRedo(bool undo) {
  if (GetEffectMainFrame() != this || !m_pView || !m_pView->HasPicture()) return;
  if (!(undo ? m_pView->Undo() : m_pView->Redo())) return;
  // Cleared by a step in either direction, which greys the command that removes the frame through
  // its update rule.
  m_bFrameApplied = 0;
  // A step that changed the picture's size leaves the base picture behind:
  // the picture as it is now takes its place and the "Original" brush follows.
  CLayerInfo* l = m_pView->GetCanvas().GetCanvasLayer();
  CKXImage& base = m_pView->m_imgBase;
  // Only the sizes are compared, not the pixels. If the base is 400 x 300 and undoing brings the
  // layer back to 800 x 600, the base is replaced; with equal sizes it stays.
  if (l && base.IsValid() &&
      (base.GetWidth() != l->Image().GetWidth() || base.GetHeight() != l->Image().GetHeight())) {
    TakeBaseFromCanvas();
    RunCommand(ID_EFFECT_BRUSH_ORIGINAL);
  }
  UpdateMethodLists();
}

void CMainFrameEffect::OnFlip(bool vertical) {
  if (m_pMethodBar) m_pMethodBar->HideMethodDialogs();
  if (RequirePicture()) return;
  CQVCanvas& c = m_pView->GetCanvas();
  // Noted before the flip, so the choice rests on the layer the command was given for. The first
  // test matters: with no current layer and no canvas layer, two null pointers would compare
  // equal.
  const bool canvas = c.GetCurrentLayer() && c.GetCurrentLayer() == c.GetCanvasLayer();
  // A flip that fails returns before the base is touched, otherwise base and canvas would face
  // different ways.
  if (!(vertical ? m_pView->FlipLayerVertical() : m_pView->FlipLayerHorizontal())) return;
  // Only a flipped picture turns the base; a flipped text leaves it as it is.
  if (canvas && m_pView->m_imgBase.IsValid()) vertical ? m_pView->m_imgBase.Flip() : m_pView->m_imgBase.Mirror();
  m_pView->RequestRecompose();
  UpdateMethodLists();
}

// The canvas layer and the other layers have separate dialogs. Only the canvas path renews the
// base picture, since turning a text or an inserted picture leaves the canvas picture alone. A
// locked layer is refused in both cases.
void CMainFrameEffect::OnRotate() {
  if (!m_pView) return;
  CQVCanvas& c = m_pView->GetCanvas();
  CLayerInfo* l = c.GetCurrentLayer();
  if (!l || l->GetLocked()) return;
  if (l->GetType() != LAYER_CANVAS) {
    // Adding 0.5 before the cast rounds an angle of zero or more to the nearest whole number: 44.6
    // becomes 45.1 and is passed as 45.
    RunLayerRotateDialog(m_pView, int(CQVCanvas::RadianToAngle(l->GetAngle()) + 0.5));
    return;
  }
  if (!RunCanvasRotateDialog(m_pView)) return;
  // The base is taken from the turned canvas instead of being turned separately, so both have the
  // same size. This comes after the dialog's success test; a cancelled dialog leaves the base as
  // it was.
  TakeBaseFromCanvas();
  c.BackupImage(c.GetCanvasLayer());
  UpdateMethodLists();
}

void CMainFrameEffect::OnQuarterTurn(bool right) {
  if (!m_pView) return;
  CQVCanvas& c = m_pView->GetCanvas();
  CLayerInfo* l = c.GetCurrentLayer();
  if (!l || l->GetLocked()) return;
  if (l->GetType() == LAYER_CANVAS) {
    // The picture itself turns, with the pictures kept beside it.
    if (m_pView->TurnCanvas(right)) UpdateMethodLists();
    return;
  }
  {
    // The lock covers the record, the turn and the new location together, and ends with this
    // block, before the change is announced and a repaint requested.
    CQVCanvasLock lock(c);
    // Recorded ahead of Rotate, while the layer still has its old angle; afterwards the step would
    // hold the turned state.
    if (m_pView->IsHistoryOn()) c.AddChangeLayerData(l, 3);
    // The new angle is worked out from the present one, with -1 for a turn to the right and 1 for
    // the left, so repeated turns add up.
    l->Rotate(CQVCanvas::QuarterTurn(l->GetAngle(), right ? -1 : 1));
    c.BackupImage(l);
    c.UpdateRealToLocation(l);
  }
  c.NotifyChanged();
  m_pView->RequestRecompose();
}

void CMainFrameEffect::OnCollapseMethodBar() {
  // A second command during the folding is ignored, so BeginCollapse is not started twice.
  if (!m_pMethodBar || m_pMethodBar->IsCollapsing()) return;
  // Collapse and Expand take turns on the toolbar: one is hidden as the other is shown. Both calls
  // take a first and a last id, so the same id twice means a single button. OnExpandMethodBar does
  // the reverse.
  m_pToolBar->HideButtons(ID_METHOD_COLLAPSE, ID_METHOD_COLLAPSE);
  m_pToolBar->ShowButtons(ID_METHOD_EXPAND, ID_METHOD_EXPAND, true);
  m_pMethodBar->BeginCollapse();
}

void CMainFrameEffect::OnExpandMethodBar() {
  if (!m_pMethodBar) return;
  m_pToolBar->HideButtons(ID_METHOD_EXPAND, ID_METHOD_EXPAND);
  m_pToolBar->ShowButtons(ID_METHOD_COLLAPSE, ID_METHOD_COLLAPSE, true);
  m_pMethodBar->ExpandBack();
}

// Tries two sources in order, the file and then the base picture. Only the second builds an undo
// step here; with neither a readable file nor a valid base, the picture stays as it is.
void CMainFrameEffect::OnResetImage() {
  if (RequirePicture()) return;
  if (qv::UiMessageBox(this, Tr(u"Are you want to reset image ?"), QString(), qv::MB_YESNO) != qv::IDYES) return;
  OnToolPoint();
  WaitCursor wait;
  // The file is read again; a picture handed over by another tool (or a file
  // that cannot be read any more) comes back from the base picture.
  const TStringW path = m_pView->m_strInfoPath;
  if (!path.IsEmpty() && OpenPictureOrProject(path.c_str())) {
    m_bFrameApplied = 0;
    return;
  }
  if (!m_pView->m_imgBase.IsValid()) return;
  CQVCanvas& c = m_pView->GetCanvas();
  CLayerInfo* l = c.GetCanvasLayer();
  if (!l) return;
  // Opened before UpdateCanvas, so the step starts from the picture that is about to be replaced.
  CHistoryStep step(c, l, m_pView->IsHistoryOn());
  CKXImage restored(m_pView->m_imgBase);
  // Works on a copy, so giving a 24-bit picture its alpha channel does not change the base itself.
  if (restored.GetBpp() == 24) restored.Convert24To32();
  if (!step.End(c.UpdateCanvas(restored))) return;
  // The canvas layer is asked for again, as the pointer from before UpdateCanvas need not be the
  // current one any more.
  if (CLayerInfo* nl = c.GetCanvasLayer()) nl->Backup();
  m_pView->RefreshCanvas();
  m_pView->RequestRecompose();
  m_bFrameApplied = 0;
  UpdateMethodLists();
}

// Can be done once per kept picture: the copy from before the frame is destroyed at the end and
// its flag cleared, so a second call returns at the first test. The caller must have checked for a
// picture and clears m_bFrameApplied itself.
void CMainFrameEffect::RestorePictureWithoutFrame() {
  CQVCanvas& c = m_pView->GetCanvas();
  CLayerInfo* l = c.GetCanvasLayer();
  if (!l || l->GetLocked() || !m_pView->m_bHasBeforeFrame || !m_pView->m_imgBeforeFrame.IsValid()) return;
  CHistoryStep step(c, l, m_pView->IsHistoryOn());
  if (!c.UpdateCanvas(m_pView->m_imgBeforeFrame)) {
    // Nothing was changed, so the step is discarded; otherwise undo would offer a step without
    // effect.
    step.Drop();
    return;
  }
  if (CLayerInfo* nl = c.GetCanvasLayer()) {
    nl->Backup();
    nl->DestoryImageCache();
  }
  m_pView->m_imgBeforeFrame.Destroy();
  m_pView->m_bHasBeforeFrame = 0;
  m_pView->RequestRecompose();
  UpdateMethodLists();
}

void CMainFrameEffect::OnAutoCrop() {
  if (RequirePicture()) return;
  CQVCanvas& c = m_pView->GetCanvas();
  CLayerInfo* l = c.GetCanvasLayer();
  if (!l) return;
  CHistoryStep step(c, l, m_pView->IsHistoryOn());
  // The trim runs on a copy. If it fails, or the canvas does not take the result, the layer still
  // has its full picture.
  CKXImage trimmed(l->Image());
  if (!trimmed.AutoExpand(0, 0) || !c.UpdateCanvas(trimmed)) {
    step.Drop();
    return;
  }
  TakeBaseFromCanvas();
  c.BackupImage(c.GetCanvasLayer());
  // The trimmed picture has a new size, so the view's rectangle is set before the zoom is fitted
  // to it.
  m_pView->SetViewRect();
  m_pView->ZoomFit();
  m_pView->RequestRecompose();
  OnToolPoint();
  UpdateMethodLists();
}

void CMainFrameEffect::OnFeather() {
  if (RequirePicture() || !m_pView->ConfirmConvertToImageLayer()) return;
  CQVCanvas& c = m_pView->GetCanvas();
  // The dialog changes the current layer, so that is the one recorded.
  CLayerInfo* l = c.GetCurrentLayer();
  if (!l || l->GetLocked()) return;
  // The step is opened ahead of the dialog because the dialog already alters the layer; opened
  // after OK, it would record the feathered picture as the old state.
  CHistoryStep step(c, l, m_pView->IsHistoryOn());
  CDlgEditorEffectOneOption dlg;
  dlg.m_nType = 13;
  // The starting value is 1 % of the shorter side, but at least 4. A canvas of 3000 x 2000 gives
  // 20; one of 300 x 200 would give 2 and gets 4.
  dlg.m_nValue = std::max(int(std::min(c.GetWidth(), c.GetHeight()) * 0.01), 4);
  dlg.m_bTypeRange = 1;
  if (dlg.DoModal() != qv::IDOK) {
    step.Drop();
    return;
  }
  {
    CQVCanvasLock lock(c);
    // Read again after the dialog instead of using the pointer taken before it.
    if (CLayerInfo* cur = c.GetCurrentLayer()) {
      if (cur->GetType() == LAYER_TEXT || cur->GetType() == LAYER_SHAPE) cur->ConvertToImage();
      c.BackupImage(cur);
    }
  }
  UpdateMethodLists();
}

void CMainFrameEffect::OnAddOutline() {
  if (RequirePicture()) return;
  if (!RunOutlineDialog(m_pView)) return;
  m_pView->GetCanvas().GetLayeredManage().SetCanvasLayer();
  m_pView->RequestRecompose();
}

void CMainFrameEffect::OnCanvasMenu() {
  qv::MenuTable items = {{ID_EFFECT_RESIZE, u"Resize"},
                         {ID_EFFECT_CANVAS_SIZE, u"Canvas size"},
                         {0},
                         {ID_EFFECT_BACKGROUND, u"Color"},
                         {0},
                         {ID_EFFECT_ROTATE_CANVAS, u"Rotate 90°"}};
  qv::CQVMenu* menu = qv::BuildMenu(this, items);
  for (QAction* a : menu->actions()) {
    // Separators have no text and must stay that way, or they would get the dots below.
    if (a->text().isEmpty()) continue;
    const QString key = a->text();
    // The dots go on the entries that open a dialog: "Resize" becomes "Resize...", while "Rotate
    // 90°", which acts at once, stays plain. The degree sign is looked for in the untranslated
    // key, so a translation cannot change the outcome.
    a->setText(Tr(reinterpret_cast<const char16_t*>(key.utf16())) + (key.endsWith(u'°') ? "" : "..."));
  }
  // popup returns while the menu is still open, so this function cannot delete it; the menu
  // deletes itself on closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Below the Canvas button, two pixels down.
  QPoint at = QCursor::pos();
  // Without the toolbar or its button the menu opens at the mouse pointer.
  if (QWidget* b = m_pToolBar ? m_pToolBar->GetButtonWidget(m_pToolBar->CommandToIndex(ID_EFFECT_CANVAS_MENU)) : nullptr)
    at = b->mapToGlobal(b->rect().bottomLeft()) + QPoint(0, 2);
  menu->popup(at);
}

void CMainFrameEffect::OnBackgroundColor() {
  if (RequirePicture()) return;
  CQVCanvas& c = m_pView->GetCanvas();
  CLayerInfo* l = c.GetCanvasLayer();
  if (!l) return;
  CHistoryStep step(c, l, m_pView->IsHistoryOn());
  CDlgEditorInsertNewBG dlg;
  dlg.m_clrColor = RGB(255, 255, 255);
  dlg.m_bTitle = 1;
  if (dlg.DoModal() != qv::IDOK) {
    step.Drop();
    return;
  }
  RGBQUAD fill = CKXGraphicsColor::RGBtoRGBQUAD(dlg.m_clrColor);
  // The reserved byte serves as alpha here; 255 makes the fill opaque.
  fill.rgbReserved = 255;
  {
    CQVCanvasLock lock(c);
    // The transparent parts show the colour from now on.
    l->Image().ChangeBackground(fill);
    // Dropped under the same lock as the colour change, so the layer is not drawn from a cache of
    // the old pixels.
    l->DestoryImageCache();
  }
  m_pView->RefreshCanvas();
  c.BackupImage(l);
  m_pView->RequestRecompose();
  UpdateMethodLists();
}

void CMainFrameEffect::OnResize() {
  if (RequirePicture()) return;
  CQVCanvas& c = m_pView->GetCanvas();
  c.GetLayeredManage().SetCanvasLayer();
  int w = c.GetWidth(), h = c.GetHeight(), dpi = int(c.GetGeometry().nXDPI);
  if (!ShowDlgResize(w, h, dpi, m_bResizeKeepRatio, 0, this)) return;
  // One step; the base picture keeps the canvas's size for Reset image.
  if (!c.ResizeCanvas(w, h, dpi)) return;
  // The base is scaled by itself, not copied from the canvas, so it stays free of the effects
  // applied since. After a resize from 1600 x 1200 to 800 x 600 both are 800 x 600, and Reset
  // image has a base of the right size.
  if (m_pView->m_imgBase.IsValid()) m_pView->m_imgBase.Zoom(w, h);
  m_pView->RefreshCanvas();
  m_pView->ZoomFit();
  m_pView->RequestRecompose();
  UpdateMethodLists();
}

void CMainFrameEffect::OnCanvasSize() {
  if (RequirePicture()) return;
  CQVCanvas& c = m_pView->GetCanvas();
  c.GetLayeredManage().SetCanvasLayer();
  CLayerInfo* l = c.GetCanvasLayer();
  if (!l) return;
  const int w = c.GetWidth(), h = c.GetHeight();
  CHistoryStep step(c, l, m_pView->IsHistoryOn());
  CDlgEditorExpand dlg;
  dlg.m_nWidth = dlg.m_nBaseWidth = w;
  dlg.m_nHeight = dlg.m_nBaseHeight = h;
  dlg.m_bAutoTransparent = m_pView->m_bHasTransparency;
  const bool ok = dlg.DoModal() == qv::IDOK;
  const RECT m = dlg.Margins(w, h);
  RGBQUAD fill = CKXGraphicsColor::RGBtoRGBQUAD(dlg.m_clrBackground);
  // Added margins are see-through with alpha 0 when the transparent option is on, else opaque in
  // the chosen colour.
  fill.rgbReserved = dlg.m_bAutoTransparent ? 0 : 255;
  CKXImage grown;
  // The tests run from left to right: after a cancel nothing is expanded, and the larger picture
  // is built in a separate image, so the layer keeps its own until UpdateCanvas. Any failure
  // discards the step.
  if (!ok || !l->Image().ExpandKX(m.left, m.top, m.right, m.bottom, fill, &grown) || !grown.IsValid() ||
      !c.UpdateCanvas(grown)) {
    step.Drop();
    return;
  }
  if (dlg.m_bAutoTransparent) m_pView->m_bHasTransparency = 1;
  m_pView->m_fLayerScale[0] = m_pView->m_fLayerScale[1] = 1.f;
  if (CLayerInfo* nl = c.GetCanvasLayer()) {
    nl->Outline().bOn = 0;
    nl->Backup();
  }
  // Copied directly rather than through TakeBaseFromCanvas, which would set alpha to 255 and make
  // transparent margins opaque in the base.
  m_pView->m_imgBase.Copy(grown);
  m_pView->RefreshCanvas();
  c.BackupImage(c.GetCanvasLayer());
  // The other layers' places are worked out again because the canvas they lie on has changed its
  // size.
  c.UpdateAllLayersRealToLocation();
  m_pView->ZoomFit();
  m_pView->RequestRecompose();
  UpdateMethodLists();
}

void CMainFrameEffect::OnFileQuality() { RunFileQualityDialog(m_pView); }

void CMainFrameEffect::OnText() {
  if (m_pMethodBar) m_pMethodBar->HideMethodDialogs();
  if (RequirePicture()) return;
  RunNewTextSheet(m_pView);
}

void CMainFrameEffect::OnPerspective() {
  if (RequirePicture() || !m_pView->ConfirmConvertToImageLayer()) return;
  CFrameView* v = m_pView;
  v->m_nToolType = EFFECT_TOOL_PERSPECTIVE;
  v->DeleteMyCursor();
  v->BeginPerspective();
  // Four free corners, nothing shaded, the frame drawn.
  v->m_bMultiSelection = false;
  v->m_nHandleMode = 0;
  v->m_bDimOutside = 0;
  v->m_bShowHandleFrame = 1;
  // The overlay is redrawn only if a select-all was really switched off.
  if (v->m_bSelectAll) {
    v->m_bSelectAll = false;
    v->RequestOverlay();
  }
  // Dividing by 2.f keeps half pixels: a width of 801 gives a centre of 400.5, not 400.
  v->ShowImageCenterOnScrollBar(v->GetCanvas().GetWidth() / 2.f, v->GetCanvas().GetHeight() / 2.f);
}

void CMainFrameEffect::OnEmail() {
  if (!m_pView || !m_pView->HasPicture()) return;
  // A changed picture is saved first; the mail follows in any case.
  auto savedPath = [this] { return QString::fromUtf16((m_strSavedAsPath.IsEmpty() ? m_strFilePath : m_strSavedAsPath).c_str()); };
  QString written = savedPath();
  // The path is read again after saving, as Save may have written to another file. If nothing was
  // written the path is empty, and Email is still called with it.
  if (m_pView->m_bNewDocument || m_pView->GetCanvas().GetHistory().IsSave()) written = OnFileSave() ? savedPath() : QString();
  m_pView->Email(written);
}

void CMainFrameEffect::OnCopyToClipboard() {
  CKXImage merged;
  // All layers are merged into a separate image, so the canvas keeps its layers. A failed merge
  // ends without a message; only a failed conversion to QImage shows one.
  if (!m_pView || !m_pView->HasPicture() || !m_pView->GetCanvas().MergeAllLayerToImage(merged)) return;
  const QImage picture = merged.ToQImage();
  if (picture.isNull()) {
    qv::UiMessageBox(this, Tr(u"Unable to set clipboard data"), QString(), qv::MB_OK);
    return;
  }
  auto* data = new QMimeData;
  data->setImageData(picture);
  // The clipboard takes ownership of the data object, so it must not be deleted here.
  QApplication::clipboard()->setMimeData(data);
}

// Binds each id to its handler and, where given, to a rule for its enabled state. ruleE also
// requires that the view's m_bOverlay is off; ruleL needs just a picture. Ids passed with nullptr
// get no rule from here, so their handlers do their own checks.
void CMainFrameEffect::RegisterPictureCommands() {
  auto ruleE = [this](qv::CCmdUI* ui) { ui->Enable(m_pView && m_pView->HasPicture() && !m_pView->m_bOverlay); };
  auto ruleL = [this](qv::CCmdUI* ui) { ui->Enable(m_pView && m_pView->HasPicture()); };
  auto cmd = [this](UINT id, std::function<void()> fn, std::function<void(qv::CCmdUI*)> rule) {
    OnCommand(id, std::move(fn));
    if (rule) OnUpdate(id, std::move(rule));
  };

  for (const bool undo : {true, false})
    cmd(undo ? ID_EFFECT_UNDO : ID_EFFECT_REDO, [this, undo] { OnUndoRedo(undo); }, [this, undo](qv::CCmdUI* ui) {
      const CHistoryManage* h = m_pView ? &m_pView->GetCanvas().GetHistory() : nullptr;
      // h is null without a view, so testing it first protects the use of m_pView after it. Undo
      // is greyed at the beginning of the history, Redo at its end, and both when it is empty.
      ui->Enable(h && m_pView->HasPicture() && !m_pView->m_bOverlay && h->Count() > 0 &&
                 !(undo ? h->IsBegin() : h->IsLast()));
    });
  cmd(ID_EFFECT_FLIP_H, [this] { OnFlip(false); }, ruleE);
  cmd(ID_EFFECT_FLIP_V, [this] { OnFlip(true); }, ruleE);
  cmd(ID_EFFECT_ROTATE, [this] { OnRotate(); }, ruleE);
  cmd(ID_EFFECT_ROTATE_LEFT, [this] { OnQuarterTurn(false); }, ruleE);
  cmd(ID_EFFECT_ROTATE_RIGHT, [this] { OnQuarterTurn(true); }, ruleE);
  cmd(ID_EFFECT_ROTATE_CANVAS, [this] {
    if (m_pView && m_pView->RotateCanvasRight()) UpdateMethodLists();
  }, nullptr);
  cmd(ID_METHOD_COLLAPSE, [this] { OnCollapseMethodBar(); }, nullptr);
  cmd(ID_METHOD_EXPAND, [this] { OnExpandMethodBar(); }, nullptr);

  cmd(ID_EFFECT_RESET_IMAGE, [this] { OnResetImage(); }, ruleE);
  cmd(ID_EFFECT_CLEAR_FRAME, [this] {
    if (RequirePicture()) return;
    RestorePictureWithoutFrame();
    m_bFrameApplied = 0;
  }, [this, ruleE](qv::CCmdUI* ui) {
    // The shared rule goes first and the extra test may then only disable. In the other order
    // ruleE would switch the command on again.
    ruleE(ui);
    if (!m_bFrameApplied) ui->Enable(false);
  });
  cmd(ID_EFFECT_AUTO_CROP, [this] { OnAutoCrop(); }, ruleE);
  cmd(ID_EFFECT_DELETE_SELECTION, [this] {
    if (RequirePicture()) return;
    CQVCanvas& c = m_pView->GetCanvas();
    if (!c.IsHaveSelection() || c.GetCurrentLayer() != c.GetCanvasLayer()) return;
    // The selected part of the picture becomes transparent.
    if (m_pView->DeleteSelection()) {
      // From here on the picture counts as transparent, which OnCanvasSize uses as the starting
      // choice for its margins.
      m_pView->m_bHasTransparency = 1;
      m_pView->RequestRecompose();
    }
  }, [this, ruleE](qv::CCmdUI* ui) {
    ruleE(ui);
    if (!m_pView || !m_pView->GetCanvas().IsHaveSelection()) ui->Enable(false);
  });
  cmd(ID_EFFECT_FEATHER, [this] { OnFeather(); }, ruleE);
  cmd(ID_EFFECT_OUTLINE, [this] { OnAddOutline(); }, [this, ruleE](qv::CCmdUI* ui) {
    ruleE(ui);
    // Not on the picture itself, the bottom layer.
    if (!m_pView || m_pView->GetCanvas().GetLayeredManage().IsBegin()) ui->Enable(false);
  });

  cmd(ID_EFFECT_CANVAS_MENU, [this] { OnCanvasMenu(); }, ruleE);
  cmd(ID_EFFECT_BACKGROUND, [this] { OnBackgroundColor(); }, nullptr);
  cmd(ID_EFFECT_RESIZE, [this] { OnResize(); }, nullptr);
  cmd(ID_EFFECT_CANVAS_SIZE, [this] { OnCanvasSize(); }, nullptr);
  cmd(ID_EFFECT_FILE_QUALITY, [this] { OnFileQuality(); }, ruleL);
  cmd(ID_EFFECT_TEXT, [this] { OnText(); }, ruleE);
  cmd(ID_EFFECT_PERSPECTIVE, [this] { OnPerspective(); }, ruleL);

  cmd(ID_EFFECT_EMAIL, [this] { OnEmail(); }, ruleE);
  cmd(ID_EFFECT_STATUS_EMAIL, [this] {
    // Repeats the conditions of ruleE, since this id has no update rule to hold it back.
    if (m_pView && m_pView->HasPicture() && !m_pView->m_bOverlay) OnEmail();
  }, nullptr);
  cmd(ID_EFFECT_COPY_CLIPBOARD, [this] {
    if (m_pView && m_pView->HasPicture() && !m_pView->m_bOverlay) OnCopyToClipboard();
  }, nullptr);
}
