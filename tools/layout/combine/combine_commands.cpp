// The combine window's commands: adding pictures, cells, the clipboard, the
// box picture, backgrounds, saving, e-mail and the editor hand-over.
#include <QApplication>

#include <cmath>

#include "foundation/pathfunc.h"
#include "kxuilib/base/qv_toolbar.h"
#include "kxuilib/controls/data_file_picker.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "kxuilib/shell/send_mail.h"
#include "kxuilib/view/canvas_clipboard.h"
#include "platform/ui/msg_box.h"
#include "platform/ui/status_bar.h"
#include "tools/editor/dialogs/layer_dialogs.h"
#include "tools/editor/editor_text.h"
#include "tools/effects/lists/src_listview.h"
#include "tools/layout/combine/main_frame_combine.h"
#include "tools/layout/common/layer_clipboard.h"
#include "tools/layout/common/layout_window_kit.h"
#include "tools/layout/dialogs/dlg_page_layer_rotate.h"
#include "tools/layout/common/page_main_bar.h"
#include "tools/shell/file_filters.h"
#include "tools/shell/quorvane_tools_app.h"

using editor::Q;
using editor::Tr;
using editor::W;

namespace {

// A null or empty path counts as no project. WriteCollage uses the answer to choose between the
// project writer and the picture writer, so the extension alone decides the format.
bool IsProjectPath(const WCHAR* path) { return path && *path && IsFileExtInList(path, u"QVD;QNIMAGE"); }

// What BoxPictureCommand is asked to do; these are its own values, not command ids.
enum BoxCommand { BOX_MIRROR, BOX_FLIP, BOX_LEFT, BOX_RIGHT };

}  // namespace

// False without a view, so code that has tested this may use m_pView without a check of its own,
// as print, the zoom rule and the save handlers do.
bool CMainFrameCombine::HasLayers() const { return m_pView && m_pView->GetCanvas().LayerListCount() > 0; }
// Rule of the Save button only. OnSave itself asks just for layers, so OnEmail can write a collage
// that has no changes.
bool CMainFrameCombine::CanSave() const { return m_bModified && HasLayers(); }

// Ties each command id to its handler and, where there is one, to the rule that enables or checks
// its button. The lambdas read the window's state when they run, not when they are registered, so
// a view or bar that is null now is tested again at each call.
void CMainFrameCombine::RegisterCommands() {
  auto always = [](qv::CCmdUI* ui) { ui->Enable(TRUE); };
  auto layers = [this](qv::CCmdUI* ui) { ui->Enable(HasLayers()); };
  auto moreLayers = [this](qv::CCmdUI* ui) { ui->Enable(m_pView && m_pView->GetCanvas().LayerListCount() > 1); };
  auto validPage = [this](qv::CCmdUI* ui) { ui->Enable(GetCurrentCell() >= 0); };
  auto notCanvas = [this](qv::CCmdUI* ui) { ui->Enable(m_pView && !m_pView->GetCanvas().IsCanvasLayer()); };

  OnCommand(ID_LAYOUT_MENU_BUTTON, [this] { ShowCaptionButtonMenu(this, m_pCaptionBar, ID_LAYOUT_MENU_BUTTON); });
  OnCommand(ID_LAYOUT_SKIN_BUTTON, [this] { ShowCaptionButtonMenu(this, m_pCaptionBar, ID_LAYOUT_SKIN_BUTTON); });
  OnUpdate(ID_LAYOUT_MENU_BUTTON, always);
  OnUpdate(ID_LAYOUT_SKIN_BUTTON, always);
  OnCommand(ID_COMBINE_EXIT, [this] { close(); });

  OnCommand(ID_COMBINE_ADD, [this] { OnAddPicture(); });
  OnUpdate(ID_COMBINE_ADD, always);
  OnCommand(ID_COMBINE_SAVE, [this] { OnSave(); });
  OnUpdate(ID_COMBINE_SAVE, [this](qv::CCmdUI* ui) { ui->Enable(CanSave()); });
  OnCommand(ID_COMBINE_SAVE_AS, [this] { OnSaveAs(); });
  OnUpdate(ID_COMBINE_SAVE_AS, layers);
  OnCommand(ID_COMBINE_CANVAS, [this] { PopupBackgroundMenu(); });
  OnUpdate(ID_COMBINE_CANVAS, layers);
  // Shared by the toolbar and the status bar. The status bar's id gets no enabling rule here, so
  // the layer test has to be inside the handler.
  auto print = [this] {
    if (HasLayers()) m_pView->PrintPage();
  };
  OnCommand(ID_COMBINE_PRINT, print);
  OnUpdate(ID_COMBINE_PRINT, layers);
  OnCommand(ID_LAYOUT_STATUS_PRINT, print);
  OnCommand(ID_COMBINE_EMAIL, [this] { OnEmail(); });
  OnUpdate(ID_COMBINE_EMAIL, layers);
  OnCommand(ID_LAYOUT_STATUS_EMAIL, [this] { OnEmail(); });
  OnCommand(ID_LAYOUT_STATUS_COPY, [this] {
    if (m_pView) CopyMergedCanvasToClipboard(m_pView->GetCanvas(), this);
  });

  OnCommand(ID_COMBINE_CUT, [this] { OnCut(); });
  OnUpdate(ID_COMBINE_CUT, validPage);
  OnCommand(ID_COMBINE_COPY, [this] { OnCopy(); });
  OnUpdate(ID_COMBINE_COPY, validPage);
  OnCommand(ID_COMBINE_PASTE, [this] { OnPaste(); });
  OnUpdate(ID_COMBINE_PASTE, [](qv::CCmdUI* ui) { ui->Enable(IsClipboardPictureThere()); });

  OnCommand(ID_COMBINE_FLIP_H, [this] { BoxPictureCommand(BOX_MIRROR); });
  OnCommand(ID_COMBINE_FLIP_V, [this] { BoxPictureCommand(BOX_FLIP); });
  OnCommand(ID_COMBINE_ROTATE_LEFT, [this] { BoxPictureCommand(BOX_LEFT); });
  OnCommand(ID_COMBINE_ROTATE_RIGHT, [this] { BoxPictureCommand(BOX_RIGHT); });
  for (UINT id : {ID_COMBINE_FLIP_H, ID_COMBINE_FLIP_V, ID_COMBINE_ROTATE_LEFT, ID_COMBINE_ROTATE_RIGHT})
    OnUpdate(id, moreLayers);
  OnCommand(ID_COMBINE_ROTATE, [this] { OnRotate(); });
  OnUpdate(ID_COMBINE_ROTATE, moreLayers);

  OnCommand(ID_TOOL_ZOOM_IN, [] {});
  OnCommand(ID_TOOL_ZOOM_OUT, [] {});
  // Builds the rule for one end of the zoom range. The zoom is rounded to two decimals before the
  // comparison, so a value just off the limit still disables the button: 15.998 gives 1599.8, then
  // 1600, then 16, which equals the limit for zooming in.
  auto zoomRule = [this](float limit) {
    return [this, limit](qv::CCmdUI* ui) {
      ui->Enable(HasLayers() && std::round(m_pView->GetZoom() * 100) / 100 != limit);
    };
  };
  OnUpdate(ID_TOOL_ZOOM_IN, zoomRule(16.f));
  OnUpdate(ID_TOOL_ZOOM_OUT, zoomRule(0.05f));
  OnCommand(ID_TOOL_STATUS_ZOOM_SLIDER, [this] { ApplyToolZoomSlider(m_pView, m_pZoomSlider, m_pZoomPane); });
  OnCommand(ID_TOOL_STATUS_ZOOM_PANE, [this] { PopupToolZoomMenu(this, m_pZoomPane); });
  AddToolZoomPresetCommands(
      this, [this]() -> CLayeredViewWnd* { return m_pView; },
      [this](UINT id) { ApplyToolZoomPreset(id, m_pView, m_pZoomSlider, m_pZoomPane); },
      [](CLayeredViewWnd* v) {
        // The automatic entry is checked by comparing the present zoom with the one the canvas
        // would choose for the view's clip rectangle, so the answer can change when the view is
        // resized.
        const QRect r = v->GetClipRect();
        return ToolAutoZoomChecked(v->GetZoom(), v->GetCanvas().GetAutoZoom(r.width(), r.height()));
      });

  OnCommand(ID_COMBINE_EDITOR, [this] { OnEditor(); });
  // The hand-over needs one of two open modes, a picture in the current page and an available
  // editor; a window opened in another mode keeps the button disabled.
  OnUpdate(ID_COMBINE_EDITOR, [this](qv::CCmdUI* ui) {
    ui->Enable((m_nOpenMode == COMBINE_OPEN_DEFAULT || m_nOpenMode == COMBINE_OPEN_CMDLINE) &&
               m_pages.CurrentPageHasPicture() && theToolsApp.IsToolAvailable(ToolKind::Editor));
  });
  OnCommand(ID_COMBINE_IMAGE_LIST, [this] {
    if (m_pListBar) ShowControlBar(m_pListBar, !m_pListBar->isVisible());
  });
  OnUpdate(ID_COMBINE_IMAGE_LIST, [this](qv::CCmdUI* ui) { ui->SetCheck(m_pListBar && m_pListBar->isVisible()); });
  OnCommand(ID_COMBINE_IMAGE_BAR, [this] {
    if (m_pMainBar) ShowControlBar(m_pMainBar, !m_pMainBar->isVisible());
  });
  OnUpdate(ID_COMBINE_IMAGE_BAR, [this](qv::CCmdUI* ui) { ui->SetCheck(m_pMainBar && m_pMainBar->isVisible()); });

  OnCommand(ID_COMBINE_BG_PICTURE, [this] { OnPictureBackground(); });
  OnCommand(ID_COMBINE_BG_INSIDE, [this] { OnPictureBackgroundInside(); });
  OnCommand(ID_COMBINE_BG_COLOR, [this] { OnColorBackground(); });
  OnCommand(ID_COMBINE_BG_TRANSPARENT, [this] { OnTransparentBackground(); });
  for (UINT id : {ID_COMBINE_BG_PICTURE, ID_COMBINE_BG_INSIDE, ID_COMBINE_BG_COLOR, ID_COMBINE_BG_TRANSPARENT})
    OnUpdate(id, layers);
  OnCommand(ID_COMBINE_ROTATE90, [this] {
    if (CCombineBasicForm* f = GetBasicForm()) f->OnRotate90();
  });
  OnCommand(ID_COMBINE_CUSTOM_CANVAS, [this] {
    if (CCombineBasicForm* f = GetBasicForm()) f->OnCustomCanvasSize();
  });

  // The view's layer commands; Front and Back have nothing to do in a collage.
  OnCommand(ID_COMBINE_LAYER_VISIBLE, [] {});
  OnCommand(ID_COMBINE_LAYER_DUPLICATE, [this] {
    if (m_pView) m_pView->DuplicateLayer();
  });
  OnUpdate(ID_COMBINE_LAYER_DUPLICATE, notCanvas);
  OnCommand(ID_COMBINE_LAYER_DELETE, [this] {
    if (m_pView) m_pView->OnDeleteCmd();
  });
  OnUpdate(ID_COMBINE_LAYER_DELETE, notCanvas);
  OnCommand(ID_COMBINE_LAYER_FRONT, [] {});
  OnUpdate(ID_COMBINE_LAYER_FRONT, [this](qv::CCmdUI* ui) {
    ui->Enable(m_pView && !m_pView->GetCanvas().IsCanvasLayer() &&
               !m_pView->GetCanvas().GetLayeredManage().IsLast());
  });
  OnCommand(ID_COMBINE_LAYER_BACK, [] {});
  OnUpdate(ID_COMBINE_LAYER_BACK, [this](qv::CCmdUI* ui) {
    if (!m_pView) return ui->Enable(FALSE);
    const CLayeredManage& lm = m_pView->GetCanvas().GetLayeredManage();
    ui->Enable(!lm.IsBegin() && !lm.IsBeginAfter());
  });
  OnCommand(ID_COMBINE_LAYER_LOCKED, [this] {
    if (m_pView) m_pView->ToggleLock();
  });
  // notCanvas is captured by value because this rule runs long after RegisterCommands has returned
  // and its locals are gone.
  OnUpdate(ID_COMBINE_LAYER_LOCKED, [this, notCanvas](qv::CCmdUI* ui) {
    notCanvas(ui);
    ui->SetCheck(m_pView && m_pView->GetCanvas().GetLocked());
  });
}

void CMainFrameCombine::PopupBackgroundMenu() {
  if (!m_pToolBar) return;
  // The button's rectangle is in toolbar coordinates; only its corner is mapped to the screen, the
  // size stays as it is.
  const QRect r = m_pToolBar->GetButtonRect(m_pToolBar->CommandToIndex(ID_COMBINE_CANVAS));
  PopupLayoutMenu(this, LayoutBackgroundMenu(), QRect(m_pToolBar->mapToGlobal(r.topLeft()), r.size()));
}

// ---------------------------------------------------------------- adding

void CMainFrameCombine::OnAddPicture() {
  // Cancel or an empty choice returns before anything in the collage has changed.
  QStringList chosen;
  if (!ShowOpenFileDialog(this, Tr(u"Add Picture"), GetOpenPictureFilter().c_str(), Q(theToolsApp.m_strOpenDir.c_str()),
                          true, &chosen) ||
      chosen.isEmpty())
    return;
  AskPictureSize();
  MarkSourceModified();
  std::vector<std::u16string> files, failed;
  {
    LayoutWaitCursor wait;
    // The empty cells go first: the new pictures follow the ones there.
    RemovePlaceholders();
    for (const QString& path : chosen) {
      theToolsApp.SetOpenDirectory(W(path));
      files.push_back(path.toStdU16String());
    }
    m_pages.LoadPicturesIntoPages(files, &failed);
    // The number of pictures that did load: with 5 chosen and 2 in failed, 3 is passed on.
    FinishAddFiles(int(files.size() - failed.size()));
  }
  // Called after the block, so the wait cursor object is already destroyed when the user is told
  // about the failures.
  ReportUnreadFiles(failed);
}

// Puts one chosen file into the page of the selected layer. The page is looked up from the layer's
// id and made current first, because SetCurrentPageFile takes no page number. The list's cached
// entry is dropped before the page is rendered again.
void CMainFrameCombine::OpenPictureForCurrentSlot() {
  QStringList chosen;
  if (!ShowOpenFileDialog(this, Tr(u"Add Picture"), GetOpenPictureFilter().c_str(), Q(theToolsApp.m_strOpenDir.c_str()),
                          false, &chosen) ||
      chosen.isEmpty())
    return;
  MarkSourceModified();
  const QString path = chosen.first();
  theToolsApp.SetOpenDirectory(W(path));
  int page = -1;
  if (m_pView)
    if (CLayerInfo* l = m_pView->GetCanvas().GetCurrentLayer()) page = m_pages.FindPageByLayer(l->GetId());
  m_pages.m_nCurPage.exchange(page);
  if (!m_pages.SetCurrentPageFile(W(path))) {
    ShowFailToLoad(W(path), this);
    return;
  }
  {
    // The lock covers only the fitting; the braces release it before the refresh and render calls
    // below.
    std::lock_guard<std::mutex> g(m_pages.m_PageMutex);
    m_pages.FitPictureToSlot(page, true);
  }
  RefreshShots();
  DropPageListCache(page);
  m_pages.RenderPage(page);
}

// ---------------------------------------------------------------- removing

void CMainFrameCombine::DeleteCurrentPage() {
  // Three cases: a free layer is deleted by the view, a cell loses its picture but stays, and with
  // any other layer the current page itself is removed. Only the last one lays the collage out
  // again.
  if (!m_pView) return;
  const int kind = m_pView->GetCanvas().GetCurrentLayerKind();
  if (kind == LAYER_TEXT || kind == LAYER_MATERIAL || kind == LAYER_WATERMARK) {
    m_pView->DeleteFreeLayer();
    return;
  }
  if (m_pView->IsCurrentLayerPage()) {
    // The cell stays and shows the placeholder again.
    if (CLayerInfo* l = m_pView->GetCanvas().GetCurrentLayer())
      m_pages.m_nCurPage.exchange(m_pages.FindPageByLayer(l->GetId()));
    // Nothing was cleared, so the collage is neither redrawn nor marked as modified.
    if (!m_pages.ClearCurrentSlotPicture()) return;
    if (m_pMainBar) {
      m_pMainBar->ShowCurrentPage();
      m_pMainBar->GetShotsCtrl().ApplyOutline();
    }
    RefreshShots();
    m_pages.RefitSlotPictures();
    DropPageListCache(m_pages.m_nCurPage);
    m_pages.RenderPage(m_pages.m_nCurPage);
    m_bModified = 1;
  } else {
    // One read of the shared page number, so the range test and the removal work on the same
    // value. It can be -1 when no page is current.
    const int cur = m_pages.m_nCurPage;
    if (cur < 0 || cur >= m_pages.GetPageCount()) return;
    // A page without a cell layer: removed, and the collage laid out again so
    // that no cell shows a page that is gone.
    m_pages.RemovePage(cur);
    m_bModified = 1;
    RebuildLayout();
  }
  // Reached after a cleared cell or a removed page; free layers and the early returns skip it, as
  // the pages did not change.
  PostPageListRefresh();
}

// Unlike DeleteCurrentPage, this removes the cell as well as its picture. A layer that belongs to
// no page, or no layer at all, gives -1 and goes to DeleteFreeLayer.
void CMainFrameCombine::DeleteCurrentCell() {
  if (!m_pView) return;
  CLayerInfo* l = m_pView->GetCanvas().GetCurrentLayer();
  const int page = l ? m_pages.FindPageByLayer(l->GetId()) : -1;
  if (page < 0) {
    m_pView->DeleteFreeLayer();
    return;
  }
  // The page goes with its cell: the collage is laid out again, so no cell
  // is left showing a page that is gone.
  m_pages.RemovePage(page);
  m_bModified = 1;
  RebuildLayout();
}

void CMainFrameCombine::ClearAllPages() {
  if (m_pListBar) m_pListBar->List().EnableButton(ID_SRC_CLEAR_ALL, false);
  // The workers stop before the pages are cleared, so none is still busy with a page while it goes
  // away. The layout is rebuilt last, from the empty list.
  m_pages.StopWorkers();
  m_pages.ClearPages();
  RebuildLayout();
}

// ---------------------------------------------------------------- clipboard

void CMainFrameCombine::OnCut() {
  // For a cell, cutting is a copy followed by DeleteCurrentPage, so the cell stays with its
  // placeholder. The page of the selected layer is made current first, since the copy takes the
  // current page.
  if (!IsMainWindow() || !m_pView) return;
  if (m_pView->IsCurrentLayerPage()) {
    if (CLayerInfo* l = m_pView->GetCanvas().GetCurrentLayer())
      m_pages.m_nCurPage.exchange(m_pages.FindPageByLayer(l->GetId()));
    // Only what was copied is removed.
    if (!m_pages.CopyPageToClipboard()) {
      MyMessageBox(Tr(u"Unable to set clipboard data"), this, QVMB_ERROR);
      return;
    }
    DeleteCurrentPage();
    return;
  }
  // The canvas layer itself cannot be cut.
  if (m_pView->GetCanvas().IsCanvasLayer()) return;
  // Only what was copied is removed, once.
  if (CopyLayerToClipboard(m_pView)) m_pView->DeleteFreeLayer();
}

// A cell is copied as its page's picture, and the main bar then follows to that page; every other
// layer goes through the layer clipboard. A failed page copy returns before the bar is touched.
void CMainFrameCombine::OnCopy() {
  if (!m_pView) return;
  if (m_pView->IsCurrentLayerPage()) {
    if (CLayerInfo* l = m_pView->GetCanvas().GetCurrentLayer())
      m_pages.m_nCurPage.exchange(m_pages.FindPageByLayer(l->GetId()));
    if (!m_pages.CopyPageToClipboard()) return;
    if (m_pMainBar) {
      m_pMainBar->ShowCurrentPage();
      m_pMainBar->GetShotsCtrl().ApplyOutline();
    }
    RefreshShots();
    return;
  }
  CopyLayerToClipboard(m_pView);
}

// The window is updated only when a picture was really pasted.
void CMainFrameCombine::OnPaste() {
  if (m_pages.PasteIntoCurrentPage()) CurrentPagePictureChanged();
}

// ---------------------------------------------------------------- box picture

void CMainFrameCombine::BoxPictureCommand(int what) {
  // Works on the box's own picture through a reference, then hands the result to the current page.
  // The box therefore changes first, and the page only when the operation succeeded.
  if (!m_pMainBar || !m_pView) return;
  CKXShotsCtrl& box = m_pMainBar->GetShotsCtrl();
  CKXImage& pic = box.GetPicture();
  if (!pic.IsValid()) return;
  // Quarter turns need a cell as the current layer; mirror and flip go on without this test.
  if ((what == BOX_LEFT || what == BOX_RIGHT) && m_pView->GetCanvas().GetCurrentLayerKind() != LAYER_SLOT) return;
  bool ok = false;
  switch (what) {
    case BOX_MIRROR: ok = pic.Mirror(false, true); break;
    case BOX_FLIP: ok = pic.Flip(false, true); break;
    case BOX_LEFT: ok = pic.RotateLeft(); break;
    case BOX_RIGHT: ok = pic.RotateRight(); break;
    default: break;
  }
  // A failed operation leaves the page and the modified mark as they were.
  if (!ok) return;
  box.update();
  m_pages.SetCurrentPagePicture(pic, false);
  box.ApplyOutline();
  m_bModified = 1;
}

// The dialog gets one of two targets: the box's picture and control when a cell with a valid
// picture is selected, otherwise the view. Only in the first case is the result written back to
// the page here; Cancel writes nothing back.
void CMainFrameCombine::OnRotate() {
  if (!m_pMainBar || !m_pView) return;
  CKXShotsCtrl& box = m_pMainBar->GetShotsCtrl();
  CDlgPageLayerRotate dlg;
  dlg.m_nAngle = 0;
  const bool cell = m_pView->GetCanvas().GetCurrentLayerKind() == LAYER_SLOT && box.GetPicture().IsValid();
  if (cell) {
    dlg.m_pBoxPicture = &box.GetPicture();
    dlg.m_pBoxCtrl = &box;
  } else {
    dlg.m_pView = m_pView;
  }
  if (dlg.DoModal() != qv::IDOK) return;
  if (cell) {
    m_pages.SetCurrentPagePicture(box.GetPicture(), false);
    m_bModified = 1;
  }
  box.ApplyOutline();
}

// ---------------------------------------------------------------- backgrounds

bool CMainFrameCombine::SetBackgroundPicture(const TStringW& path) {
  // Loads the picture, turns it upright, brings it to the canvas size and only then replaces the
  // view's background. True means the new background is in place and the collage is marked as
  // modified.
  if (!m_pView) return false;
  CKXImage pic;
  if (path.IsEmpty() || !pic.LoadFile(path.c_str()) || !pic.IsValid()) {
    // The old background stays.
    ShowFailToLoad(path.c_str(), this);
    return false;
  }
  // Has to come before the size comparison, as a quarter turn swaps the sides: 4000 x 3000 becomes
  // 3000 x 4000.
  pic.RotateExif(0);
  const int w = m_pView->GetCanvas().GetWidth(), h = m_pView->GetCanvas().GetHeight();
  // The picture takes the canvas's width and height whatever its own proportions: 4000 x 3000 on a
  // 1000 x 1000 canvas becomes 1000 x 1000. A canvas without a size skips the scaling.
  if (w > 0 && h > 0 && (long(pic.GetWidth()) != w || long(pic.GetHeight()) != h)) pic.ZoomFast(w, h);
  // The colour and transparent backgrounds empty this path, so it names a file only while the
  // background comes from one.
  m_pView->m_strPicture = path;
  m_pView->m_background.Transfer(pic);
  m_pView->ApplyBackgroundImage();
  m_bModified = 1;
  return true;
}

void CMainFrameCombine::OnPictureBackground() {
  QStringList chosen;
  if (!ShowOpenFileDialog(this, Tr(u"Add Picture"), GetOpenPictureFilter().c_str(), Q(theToolsApp.m_strOpenDir.c_str()),
                          false, &chosen) ||
      chosen.isEmpty())
    return;
  theToolsApp.SetOpenDirectory(W(chosen.first()));
  SetBackgroundPicture(TStringW(W(chosen.first())));
}

void CMainFrameCombine::OnPictureBackgroundInside() {
  const TStringW path = SelectQVDataFile(u"Page/FreeScene", this);
  // An empty path means nothing was picked. It is caught here because SetBackgroundPicture would
  // report it as a file that failed to load.
  if (!path.IsEmpty()) SetBackgroundPicture(path);
}

void CMainFrameCombine::OnColorBackground() {
  if (!m_pView) return;
  CDlgEditorInsertNewBG dlg;
  dlg.m_clrColor = RGB(255, 255, 255);
  if (dlg.DoModal() != qv::IDOK) return;
  const COLORREF c = dlg.m_clrColor;
  m_pView->m_strPicture.Empty();
  // COLORREF holds red in its lowest byte while RGBQUAD starts with blue, so the bytes are taken
  // from the top down. RGB(255, 128, 0) is 0x0080FF and becomes blue 0, green 128, red 255; the
  // last 255 makes it opaque.
  m_pView->SetBackgroundColor(RGBQUAD{BYTE((c >> 16) & 0xFF), BYTE((c >> 8) & 0xFF), BYTE(c & 0xFF), 255},
                              m_pView->GetCanvas().GetWidth(), m_pView->GetCanvas().GetHeight());
  m_pView->ApplyBackgroundImage();
  m_bModified = 1;
}

void CMainFrameCombine::OnTransparentBackground() {
  if (!m_pView) return;
  m_pView->m_strPicture.Empty();
  // White with alpha 0: the colour is there, but nothing of it shows.
  m_pView->SetBackgroundColor(RGBQUAD{255, 255, 255, 0}, m_pView->GetCanvas().GetWidth(),
                              m_pView->GetCanvas().GetHeight());
  m_pView->ApplyBackgroundImage();
  m_bModified = 1;
}

// ---------------------------------------------------------------- saving

bool CMainFrameCombine::WriteCollage(const TStringW& path) {
  // Needs a view; OnSave and OnSaveAs make sure of it through HasLayers. All saving ends here, and
  // the modified mark and the document path change only after a successful write.
  CQVCanvas& c = m_pView->GetCanvas();
  bool ok;
  {
    LayoutWaitCursor wait;
    ok = IsProjectPath(path.c_str()) ? c.SaveToQVD(path.c_str(), 1, 0) : c.SaveToImage(path.c_str());
  }
  if (!ok) {
    // The old file and the mark stay.
    ShowFailtoSaveFile(path.c_str(), this);
    return false;
  }
  m_bModified = 0;
  // After Save as, the next plain Save therefore goes to the new file.
  m_strDocPath = path;
  return true;
}

// False stands for Cancel as well as for a failed write, so a caller such as OnEmail stops in both
// cases.
bool CMainFrameCombine::SaveWithDialog(const QString& title) {
  QString chosen;
  if (!ShowSaveFileDialog(this, title, GetSavePictureFilter().c_str(), Q(theToolsApp.m_strSaveDir.c_str()), QString(), 2,
                          &chosen) ||
      chosen.isEmpty())
    return false;
  theToolsApp.SetSaveDirectory(W(chosen));
  return WriteCollage(TStringW(W(chosen)));
}

// Writes straight to the known file. A collage that has no path yet, or whose file cannot be
// written, goes through the dialog instead.
bool CMainFrameCombine::OnSave() {
  if (!HasLayers()) return false;
  if (!m_strDocPath.IsEmpty() && IsFileWritable(m_strDocPath.c_str())) return WriteCollage(m_strDocPath);
  return SaveWithDialog(Tr(u"Save"));
}

bool CMainFrameCombine::OnSaveAs() {
  if (!HasLayers()) return false;
  return SaveWithDialog(Tr(u"Save as"));
}

// Attaches the saved document itself, not a temporary copy. A collage without a file therefore
// asks for a name first, and Cancel there ends the e-mail too.
void CMainFrameCombine::OnEmail() {
  if (!HasLayers()) return;
  // Only a collage that was written goes out.
  if (!OnSave() || m_strDocPath.IsEmpty()) return;
  TStringList files;
  files.AddTail(m_strDocPath);
  SendMail(files);
}

// ---------------------------------------------------------------- editor

void CMainFrameCombine::OnEditor() {
  // The editor receives a copy of the current page's picture, not the collage. The copy is made
  // under the page lock, which is released before the editor opens, so the pages are not blocked
  // meanwhile.
  CKXImage picture;
  {
    std::lock_guard<std::mutex> g(m_pages.m_PageMutex);
    ST_PageInfo* p = m_pages.PageAt(m_pages.m_nCurPage);
    if (!p || !p->nUpdate || !p->pImage || !picture.Copy(*p->pImage)) return;
  }
  theToolsApp.OpenEditor();
  // OpenEditor's outcome is read from this pointer; when it is null the combine window simply
  // stays visible.
  IEditorFrame* editor = theToolsApp.m_pEditorFrame;
  if (!editor) return;
  // Hidden, not closed, so the collage is kept while the editor works. If the editor does not take
  // the picture, the window is shown again.
  hide();
  if (!editor->NewDocumentFromImage(picture)) {
    show();
    return;
  }
  // After the new document, which starts the editor in its own mode.
  editor->SetOpenMode(EDITOR_OPEN_FROM_COMBINE);
  HideCaptionBar(editor);
  ShowCloseToReturnNotice();
}
