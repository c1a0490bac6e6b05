// The page tool's commands: documents, pictures, the clipboard, turns and
// flips, the background and canvas, zoom, hand-overs and the panes.
#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cmath>

#include "core/qvfolder.h"
#include "foundation/pathfunc.h"
#include "kxuilib/base/qv_toolbar.h"
#include "kxuilib/base/ribbon_bar.h"
#include "kxuilib/controls/data_file_picker.h"
#include "kxuilib/lists/qvimagefile.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "kxuilib/shell/send_mail.h"
#include "kxuilib/view/canvas_clipboard.h"
#include "platform/ui/msg_box.h"
#include "platform/ui/status_bar.h"
#include "tools/editor/dialogs/layer_dialogs.h"
#include "tools/editor/dialogs/text_sheet.h"
#include "tools/editor/editor_text.h"
#include "tools/effects/lists/src_listview.h"
#include "tools/layout/common/dlg_canvas_size.h"
#include "tools/layout/common/layer_clipboard.h"
#include "tools/layout/common/layout_window_kit.h"
#include "tools/layout/common/page_main_bar.h"
#include "tools/layout/dialogs/dlg_page_layer_rotate.h"
#include "tools/layout/dialogs/dlg_page_open_size.h"
#include "tools/layout/page/main_frame_page.h"
#include "tools/layout/page/page_method_bar.h"
#include "tools/shell/file_filters.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/tool_status_bar.h"

using editor::Q;
using editor::Tr;
using editor::W;

namespace {

// The filter is one label and one pattern split by bars, with a double bar closing the list.
TStringW PageDocumentFilter() {
  const QString t = Tr(u"Quorvane Page Document");
  return TStringW(W(t + QStringLiteral(" (*.QNpage)|*.QNpage||")));
}

// Layer kinds of the page view.
enum { KIND_CANVAS = 0, KIND_FREE = 1, KIND_TEXT = 2, KIND_SLOT = 4, KIND_OVERLAY = 5, KIND_MATERIAL = 6,
       KIND_WATERMARK = 9 };

}  // namespace

// Picks a grid whose cells are roughly square. For a 1200 x 800 canvas and 6 pages, columns is
// sqrt(9) = 3 and rows is sqrt(4) + 1 = 3; sizeMin is then 266 * 0.9 = 239 and sizeMax 400 * 0.9 =
// 360. With a size or count of zero or less the four outputs keep what the caller put in, so they
// must be set beforehand.
void CMainFramePage::FreeLayoutDefaults(int W, int H, int n, int& columns, int& rows, int& sizeMin, int& sizeMax) {
  if (W <= 0 || H <= 0 || n <= 0) return;
  columns = std::max(1, int(std::sqrt(double((W * n) / H))));
  rows = std::max(1, int(std::sqrt(double((H * n) / W)) + 1.0));
  sizeMin = int((H / rows) * 0.9);
  sizeMax = int((W / columns) * 0.9);
}

// Refuses when another tool opened this one (editor, effect or split mode), so hand-overs do not
// nest. Whether the page holds a picture is not tested here; TakeCurrentPicture does that when the
// command runs.
bool CMainFramePage::CanHandOver() {
  if (m_nOpenMode != PAGE_OPEN_START && m_nOpenMode != PAGE_OPEN_PROGRAM) return false;
  if (m_pages.GetPageCount() <= 0 || !m_pView) return false;
  const int kind = m_pView->GetCurrentKind();
  return kind != KIND_TEXT && kind != KIND_MATERIAL;
}

// The range test must come first: the current index is -1 when the last page is gone, and
// GetPageUpdate must not see that.
bool CMainFramePage::CurrentPageHasPicture() {
  const int cur = m_pages.m_nCurPage.load();
  return cur >= 0 && cur < m_pages.GetPageCount() && m_pages.GetPageUpdate(cur) != 0;
}

// ---------------------------------------------------------------- documents

bool CMainFramePage::OpenPageDocument(const WCHAR* path) {
  // A null or empty path and a missing view return false without a message; a document that cannot
  // be read is the case that shows one.
  if (!m_pView || !path || !*path) return false;
  bool ok;
  {
    // The inner block ends the wait cursor before the failure message can open.
    LayoutWaitCursor wait;
    ok = m_pages.LoadPageDocument(path, m_pView->GetCanvas());
  }
  if (!ok) {
    // Nothing was replaced: the page, its path and its mark stay.
    ShowFailToLoad(path, this);
    return false;
  }
  // From here the load has succeeded, so the mark and the path change together. The canvas, the
  // box picture, the thumbnails and the list buttons still show the previous document until the
  // four calls below have run.
  m_bModified = 0;
  m_strDocPath = path;
  m_pView->RequestRecompose();
  RefreshShotsCtrl();
  RefreshPageList();
  UpdateSourceListButtons();
  return true;
}

void CMainFramePage::OnOpen() {
  const TStringW filter = PageDocumentFilter();
  QStringList paths;
  if (!ShowOpenFileDialog(this, Tr(u"Quorvane Page Document"), filter.c_str(), Q(theToolsApp.m_strOpenDir.c_str()),
                          false, &paths) ||
      paths.isEmpty())
    return;
  // The folder is remembered before the load, so it is kept even when the document turns out to be
  // unreadable.
  theToolsApp.SetOpenDirectory(W(paths.first()));
  OpenPageDocument(W(paths.first()));
}

// The writer is chosen by the extension alone. The path is in and out: the page document branch
// may change it, so a caller has to go on with the returned value and not with the one it passed
// in.
bool CMainFramePage::SaveByExtension(TStringW& path) {
  if (!m_pView) return false;
  CQVCanvas& c = m_pView->GetCanvas();
  LayoutWaitCursor wait;
  if (IsFileExtInList(path.c_str(), u"QNPAGE")) {
    // The document is written under its own spelling of the extension.
    const QFileInfo info(Q(path.c_str()));
    const QString written = info.dir().filePath(info.completeBaseName()) + QStringLiteral(".QNpage");
    if (!m_pages.SavePageDocument(path.c_str(), c)) return false;
    path = W(written);
    return true;
  }
  // These two extensions keep the canvas as a project; whatever is left goes to the flat picture
  // writer, which picks up unknown extensions as well.
  if (IsFileExtInList(path.c_str(), u"QVD;QNIMAGE")) return c.SaveToQVD(path.c_str(), 1, 1);
  return c.SaveToImage(path.c_str());
}

bool CMainFramePage::AskSavePath(const QString& title, TStringW& path) {
  const TStringW filter = GetSavePageFilter();
  // The dialog offers the current document's file name without its folder, or an empty name for a
  // page that has not been saved yet.
  const QString name = m_strDocPath.IsEmpty() ? QString() : QFileInfo(Q(m_strDocPath.c_str())).fileName();
  QString chosen;
  if (!ShowSaveFileDialog(this, title, filter.c_str(), Q(theToolsApp.m_strSaveDir.c_str()), name, 1, &chosen))
    return false;
  // The path is written after the dialog was accepted, so cancelling leaves the caller's string
  // alone. The save folder is remembered at this point, before it is known whether the write
  // succeeds.
  path = W(chosen);
  theToolsApp.SetSaveDirectory(path.c_str());
  return true;
}

// The path is taken by value because SaveByExtension may rewrite it; the rewritten name is the one
// stored in m_strDocPath and the one named in the failure message.
bool CMainFramePage::WriteDocument(TStringW path) {
  // The mark is cleared and the path taken only once the file is written;
  // a failure keeps the old file, the path and the mark.
  if (!SaveByExtension(path)) {
    ShowFailtoSaveFile(path.c_str(), this);
    return false;
  }
  m_bModified = 0;
  m_strDocPath = path;
  return true;
}

bool CMainFramePage::OnSave() {
  if (!m_pView) return false;
  // Works on a copy, so a cancelled dialog or a failed write leaves m_strDocPath as it was. The
  // dialog opens just for a page without a path.
  TStringW target = m_strDocPath;
  if (target.IsEmpty() && !AskSavePath(Tr(u"Save"), target)) return false;
  return WriteDocument(target);
}

// The target starts empty, so the dialog is asked even when the page has a path. The chain stops
// at the first failure, and nothing is written after a cancel.
bool CMainFramePage::OnSaveAs() {
  TStringW target;
  return m_pView && AskSavePath(Tr(u"Save as"), target) && WriteDocument(target);
}

void CMainFramePage::OnEmail() {
  // The status bar's e-mail command is enabled without a canvas test, so the empty page has to be
  // turned away here.
  if (!m_pView || m_pView->GetCanvas().LayerListCount() <= 0) return;
  // Only a file that was written goes out.
  if (!OnSave() || m_strDocPath.IsEmpty()) return;
  TStringList files;
  files.AddTail(m_strDocPath);
  SendMail(files);
}

// ---------------------------------------------------------------- pictures

bool CMainFramePage::AddPicturesToPages(const QStringList& paths) {
  if (paths.isEmpty()) return false;
  int added = 0;
  std::vector<std::u16string> failed;
  {
    // The cursor's block closes before the message about unread pictures, which would otherwise
    // open under the wait cursor.
    LayoutWaitCursor wait;
    m_bModified = 1;
    // Page workers are stopped before pages are removed and loaded, so that they do not run on a
    // collection that is changing.
    StopPageWorkers();
    RemoveEmptyPages();
    // Moves to the last page left after the empty ones are dropped. With no page left this gives
    // -1, an index the other commands test for.
    m_pages.m_nCurPage.exchange(m_pages.GetPageCount() - 1);
    std::vector<std::u16string> list;
    for (const QString& p : paths) list.push_back(p.toStdU16String());
    theToolsApp.SetOpenDirectory(W(paths.last()));
    {
      // The page list mutex is held for the load alone and released before the layout and
      // rendering steps below.
      std::lock_guard<std::recursive_mutex> lock(GetPageListMutex());
      added = m_pages.LoadPicturesIntoPages(list, &failed);
    }
    if (m_pView) {
      CQVCanvas& c = m_pView->GetCanvas();
      // The view's present values go in first because FreeLayoutDefaults leaves them untouched
      // when there are no pages. The count used is the one after the load, so the grid has room
      // for the new pictures.
      int columns = m_pView->m_nColumns, rows = m_pView->m_nRows;
      int sizeMin = m_pView->m_nRandomSizeMin, sizeMax = m_pView->m_nRandomSizeMax;
      FreeLayoutDefaults(c.GetWidth(), c.GetHeight(), m_pages.GetPageCount(), columns, rows, sizeMin, sizeMax);
      m_pView->m_nColumns = columns;
      m_pView->m_nRows = rows;
      m_pView->m_nRandomSizeMin = sizeMin;
      m_pView->m_nRandomSizeMax = sizeMax;
    }
    // Pages are matched to their slots with the new grid in place, and rendering comes after that,
    // since it draws into the matched places.
    m_pages.MatchPagesToSlots();
    RefreshShotsCtrl();
    m_pages.RenderAllPages();
  }
  UpdateSourceListButtons();
  // One message covers the whole batch: the number of failed files and the name of the first. The
  // result is still true when at least one picture was loaded.
  if (!failed.empty()) ReportUnreadPictures(int(failed.size()), TStringW(failed.front().c_str()), this);
  return added > 0;
}

void CMainFramePage::OnAddPicture() {
  const TStringW filter = GetOpenPictureFilter();
  QStringList paths;
  if (!ShowOpenFileDialog(this, Tr(u"Add Picture"), filter.c_str(), Q(theToolsApp.m_strOpenDir.c_str()), true,
                          &paths) ||
      paths.isEmpty())
    return;
  if (!m_bNoSizeQuestion) {
    // The reset happens inside this branch, so once the question is switched off, the side chosen
    // last stays in force for later additions.
    m_pages.ResetMaxPictureSize();
    CDlgPageOpenSize dlg(this);
    dlg.m_nSize = m_pages.m_nMaxPictureSide;
    dlg.DoModal();
    // Size and "do not ask" are read back however the dialog was closed, and the pictures are
    // added in either case.
    m_pages.m_nMaxPictureSide = dlg.m_nSize;
    m_bNoSizeQuestion = dlg.m_bNoAsk;
  }
  AddPicturesToPages(paths);
}

void CMainFramePage::OpenPictureForCurrentSlot() {
  const TStringW filter = GetOpenPictureFilter();
  QStringList paths;
  if (!ShowOpenFileDialog(this, Tr(u"Add Picture"), filter.c_str(), Q(theToolsApp.m_strOpenDir.c_str()), false,
                          &paths) ||
      paths.isEmpty() || !m_pView)
    return;
  m_bModified = 1;
  theToolsApp.SetOpenDirectory(W(paths.first()));
  CLayerInfo* current = m_pView->GetCanvas().GetCurrentLayer();
  // The slot is found through the current layer's id, not through the current page index, which
  // may point at another page. No layer, or a layer without a page, gives -1 and ends the command.
  const int index = current ? m_pages.FindPageByLayer(current->GetId()) : -1;
  if (index < 0) return;
  // SetCurrentPageFile works on the current page, so the index has to be moved to the slot's page
  // first.
  m_pages.m_nCurPage.exchange(index);
  if (!m_pages.SetCurrentPageFile(W(paths.first()))) {
    ShowFailToLoad(W(paths.first()), this);
    return;
  }
  // The new picture is fitted to its slot before the page is rendered. Dropping the list's cached
  // entry at the end makes the thumbnail follow.
  m_pages.FitPictureToSlot(index, true);
  m_pages.RenderPage(index);
  RefreshShotsCtrl();
  ClearPageListCache(index);
}

// What is deleted depends on the current layer: a text, material or watermark layer goes alone; in
// the free layout a page goes with its layer; in a template a slot loses its picture but keeps its
// page; for other layers both the page and the layer are removed.
void CMainFramePage::DeleteCurrentPage() {
  if (!m_pView) return;
  m_bModified = 1;
  ClearBoxPicture();
  // Kind, page index and layer are read before anything is deleted, because the deletions below
  // change what is current.
  const int kind = m_pView->GetCurrentKind();
  const int cur = m_pages.m_nCurPage.load();
  CLayerInfo* layer = m_pView->GetCanvas().GetCurrentLayer();
  if (kind == KIND_TEXT || kind == KIND_MATERIAL || kind == KIND_WATERMARK) {
    m_pView->DeleteFreeLayer();
  } else if (m_pages.m_nSCT == 0) {
    // The pages are looked up by the layer's id, so they are removed while the layer still exists.
    // The canvas layer itself is not deleted.
    if (layer && !m_pView->GetCanvas().IsCanvasLayer()) {
      m_pages.RemovePagesByLayer(layer->GetId());
      m_pView->DeleteFreeLayer();
    }
    ClearPageListCache(cur);
    RefreshPageList();
  } else if (m_pView->IsCurrentLayerPage()) {
    // Nothing is refreshed when the slot had no picture to clear. Otherwise the box picture and
    // its outline are brought up to date before the slots are refitted.
    if (m_pages.ClearCurrentSlotPicture()) {
      if (m_pMainBar) {
        m_pMainBar->ShowCurrentPage();
        m_pMainBar->GetShotsCtrl().ApplyOutline();
      }
      RefreshShotsCtrl();
      m_pages.RefitSlotPictures();
      ClearPageListCache(cur);
      RefreshPageList();
    }
  } else {
    if (cur >= 0 && cur < m_pages.GetPageCount()) m_pages.RemovePage(cur);
    m_pView->DeleteFreeLayer();
    ClearPageListCache(cur);
    m_pages.RefitSlotPictures();
    // Rendering starts at the removed page's index, as the pages before it have not changed. An
    // index past the template's slots has no box to render into and is skipped.
    if (IsMainWindow() && cur >= 0 && cur < GetTemplateSlotCount()) m_pages.RenderPagesFrom(cur);
    RefreshPageList();
  }
  UpdateSourceListButtons();
}

// ---------------------------------------------------------------- clipboard

void CMainFramePage::OnCopy() {
  if (!m_pView) return;
  CLayerInfo* layer = m_pView->GetCanvas().GetCurrentLayer();
  // In the main window a layer that belongs to a page is copied as a page by the collection; text
  // and other layers without a page take the plain layer copy.
  if (IsMainWindow() && layer && m_pages.FindPageByLayer(layer->GetId()) >= 0) {
    if (!m_pages.CopyPageToClipboard())
      qv::UiMessageBox(this, Tr(u"Unable to set clipboard data"), QString(), qv::MB_OK);
    return;
  }
  CopyLayerToClipboard(m_pView);
}

void CMainFramePage::OnCut() {
  if (!m_pView) return;
  // The layer is remembered before the copy, since the comparison at the end needs it to tell
  // whether the same layer is still current.
  CLayerInfo* layer = m_pView->GetCanvas().GetCurrentLayer();
  bool copied;
  if (IsMainWindow() && layer && m_pages.FindPageByLayer(layer->GetId()) >= 0) {
    copied = m_pages.CopyPageToClipboard();
    if (!copied) qv::UiMessageBox(this, Tr(u"Unable to set clipboard data"), QString(), qv::MB_OK);
  } else {
    copied = CopyLayerToClipboard(m_pView);
  }
  // Only what reached the clipboard is removed, and only the layer copied.
  if (copied && m_pView->GetCanvas().GetCurrentLayer() == layer) DeleteCurrentPage();
}

void CMainFramePage::OnPaste() {
  m_bModified = 1;
  if (m_pages.m_nSCT == 0) {
    // A paste in the free layout adds a page, so the slots are matched again and rendering starts
    // at the last page: with 5 pages after the paste, at index 4.
    if (m_pages.PasteAsNewPage()) {
      m_pages.MatchPagesToSlots();
      m_pages.RenderFreePagesFrom(m_pages.GetPageCount() - 1);
    }
  } else if (m_pages.PasteIntoCurrentPage()) {
    // A template paste replaces the current page's picture and leaves the page count alone, so the
    // box picture, the outline and one thumbnail are refreshed, not the whole layout.
    if (m_pMainBar) {
      m_pMainBar->ShowCurrentPage();
      m_pMainBar->GetShotsCtrl().ApplyOutline();
    }
    RefreshShotsCtrl();
    ClearPageListCache(m_pages.m_nCurPage.load());
    RefreshPageList();
  }
  UpdateSourceListButtons();
}

void CMainFramePage::OnCopyToClipboard() {
  if (m_pView) CopyMergedCanvasToClipboard(m_pView->GetCanvas(), this);
}

// ---------------------------------------------------------------- turns

void CMainFramePage::OnFlipOrTurn(UINT id) {
  if (!m_pView) return;
  // This points at the box control's own picture, so the turn below changes it in place. The page
  // gets the result through SetCurrentPagePicture; without that call the box and the page would
  // differ.
  CKXImage* box = m_pMainBar ? &m_pMainBar->GetShotsCtrl().GetPicture() : nullptr;
  if (m_pView->GetCurrentKind() == KIND_SLOT && box && box->IsValid()) {
    switch (id) {
      case ID_PAGE_FLIP_H: box->Mirror(); break;
      case ID_PAGE_FLIP_V: box->Flip(); break;
      case ID_PAGE_ROTATE_LEFT: box->RotateLeft(); break;
      // RegisterPageCommands binds four ids to this method, so the default case stands for the
      // right turn, here and in the layer switch below.
      default: box->RotateRight(); break;
    }
    m_pMainBar->GetShotsCtrl().update();
    m_pages.SetCurrentPagePicture(*box, false);
    m_pMainBar->GetShotsCtrl().ApplyOutline();
    m_bModified = 1;
    return;
  }
  CQVCanvas& c = m_pView->GetCanvas();
  {
    // The layer is changed under the canvas lock, and the block releases it before the recompose
    // is requested. Without a current layer the method leaves before the modified mark is set.
    CQVCanvasLock lock(c);
    CLayerInfo* l = c.GetCurrentLayer();
    if (!l) return;
    switch (id) {
      case ID_PAGE_FLIP_H: l->HorzFlip(); break;
      case ID_PAGE_FLIP_V: l->VertFlip(); break;
      case ID_PAGE_ROTATE_LEFT: l->RotateLeft(); break;
      default: l->RotateRight(); break;
    }
  }
  m_bModified = 1;
  m_pView->RequestRecompose();
}

void CMainFramePage::OnRotate() {
  if (!m_pView || m_pView->GetCurrentKind() == KIND_CANVAS) return;
  CDlgPageLayerRotate dlg;
  const float angle = m_pView->GetCanvas().GetAngle();
  // The canvas holds the angle in radians and the dialog takes whole degrees; adding 0.5 before
  // the cut rounds, so 29.7 becomes 30.
  if (angle != 0) dlg.m_nAngle = int(CQVCanvas::RadianToAngle(angle) + 0.5);
  // Decided once before the dialog and used again after it, so the picture the dialog turned is
  // the one written to the page.
  const bool box = m_pView->GetCurrentKind() == KIND_SLOT && m_pMainBar &&
                   m_pMainBar->GetShotsCtrl().GetPicture().IsValid();
  if (box) {
    dlg.m_pBoxPicture = &m_pMainBar->GetShotsCtrl().GetPicture();
    dlg.m_pBoxCtrl = &m_pMainBar->GetShotsCtrl();
  } else {
    CPageView* view = m_pView;
    // Without a box picture the dialog has no image to turn and rotates the current layer through
    // this callback.
    dlg.m_fnRotateLayer = [view](int degrees) { view->RotateCurrentLayer(degrees); };
  }
  if (dlg.DoModal() != qv::IDOK) return;
  m_bModified = 1;
  // The dialog worked on the box picture, so the page takes the turned picture here, after OK; a
  // cancel returns before this line.
  if (box) m_pages.SetCurrentPagePicture(m_pMainBar->GetShotsCtrl().GetPicture(), false);
  ApplyShotsOutline();
}

void CMainFramePage::OnAddText() {
  if (!m_pView) return;
  // Layer 0 becomes current first, so a text layer that was selected before is not the one
  // m_fnApplyText would change.
  m_pView->GetCanvas().GetLayeredManage().SetCurrentLayer(0);
  CTextPropSheet sheet;
  CPageView* view = m_pView;
  sheet.m_fnApplyText = [view](const CWordArtInfo& art) {
    // Returns false while the current layer is not a text layer, so the sheet can tell that there
    // was nothing to apply to.
    return view->GetCanvas().IsTextLayer() && view->ApplyWordArt(art);
  };
  sheet.m_fnAddText = [view](const CWordArtInfo& art) { return view->AddTextLayer(art); };
  if (sheet.DoModal() == qv::IDOK) m_bModified = 1;
}

// ---------------------------------------------------------------- background and canvas

void CMainFramePage::OnBackground() {
  const int index = m_pToolBar ? m_pToolBar->CommandToIndex(ID_PAGE_BACKGROUND) : -1;
  QRect r = index >= 0 ? m_pToolBar->GetButtonRect(index) : QRect();
  // The button rectangle is relative to the toolbar, while the menu is placed on the screen: a
  // button at (200, 4) on a toolbar at (100, 50) gives (300, 54). If the button is not found, the
  // menu gets an empty rectangle.
  if (r.isValid()) r.moveTopLeft(m_pToolBar->mapToGlobal(r.topLeft()));
  PopupLayoutMenu(this, LayoutBackgroundMenu(), r);
}

void CMainFramePage::OnTransparentBackground() {
  if (!m_pView) return;
  CQVCanvas& c = m_pView->GetCanvas();
  // The fourth value is the alpha: white with alpha 0 is fully transparent, where
  // OnColorBackground passes 255 for an opaque colour.
  m_pView->SetBackgroundColor(RGBQUAD{255, 255, 255, 0}, c.GetWidth(), c.GetHeight());
  m_pView->ApplyBackgroundImage();
  m_bModified = 1;
}

void CMainFramePage::OnColorBackground() {
  if (!m_pView) return;
  CDlgEditorInsertNewBG dlg;
  dlg.m_clrColor = RGB(255, 255, 255);
  if (dlg.DoModal() != qv::IDOK) return;
  CQVCanvas& c = m_pView->GetCanvas();
  // RGBQUAD stores blue first, so the channels of the COLORREF are taken in reverse: RGB(255, 128,
  // 0) becomes {0, 128, 255, 255}.
  const RGBQUAD q{GetBValue(dlg.m_clrColor), GetGValue(dlg.m_clrColor), GetRValue(dlg.m_clrColor), 255};
  m_pView->SetBackgroundColor(q, c.GetWidth(), c.GetHeight());
  m_pView->ApplyBackgroundImage();
  m_bModified = 1;
}

bool CMainFramePage::SetBackgroundPicture(const WCHAR* path) {
  if (!m_pView) return false;
  CKXImage pic;
  // A picture that does not load leaves the page as it was.
  if (!pic.LoadFile(path) || !pic.IsValid()) {
    ShowFailToLoad(path, this);
    return false;
  }
  CQVCanvas& c = m_pView->GetCanvas();
  // A picture that already has the canvas size is used as it is; others are brought to that size
  // first, so the background covers the canvas.
  if (pic.GetWidth() != DWORD(c.GetWidth()) || pic.GetHeight() != DWORD(c.GetHeight()))
    pic.CropZoomIncFrame(c.GetWidth(), c.GetHeight());
  // m_background must hold the new picture before ApplyBackgroundImage puts it on the canvas.
  m_pView->m_background.Transfer(pic);
  m_pView->ApplyBackgroundImage();
  m_bModified = 1;
  return true;
}

void CMainFramePage::OnPictureBackground(bool fromData) {
  TStringW path;
  if (fromData) {
    // A picture picked from the program's data folder does not change the remembered open folder;
    // one from the user's own files does.
    path = SelectQVDataFile(u"Data/Page/FreeScene", this);
  } else {
    const TStringW filter = GetOpenPictureFilter();
    QStringList paths;
    if (!ShowOpenFileDialog(this, Tr(u"Add Picture"), filter.c_str(), Q(theToolsApp.m_strOpenDir.c_str()), false,
                            &paths) ||
        paths.isEmpty())
      return;
    path = W(paths.first());
    theToolsApp.SetOpenDirectory(path.c_str());
  }
  if (!path.IsEmpty()) SetBackgroundPicture(path.c_str());
}

// Callers must have checked m_pView and released the parser, as this method takes the parser lock
// itself.
void CMainFramePage::MoveSlotLayersToBoxes() {
  CQVCanvas& c = m_pView->GetCanvas();
  CPageParser& parser = m_pages.GetParser();
  const int pages = m_pages.GetPageCount();
  parser.Lock();
  // Pages and boxes may differ in number, so the loop stops at the smaller count: 5 pages and 3
  // boxes move pages 0 to 2. Pages whose layer is not found are passed over.
  const int n = std::min(pages, parser.GetBoxCount());
  for (int i = 0; i < n; ++i)
    if (CLayerInfo* l = c.GetLayeredManage().FindById(m_pages.GetPageLayer(i)))
      m_pView->MoveLayerToSlot(l, parser.m_arrRect[i].x, parser.m_arrRect[i].y);
  parser.UnLock();
}

void CMainFramePage::OnCanvasSize() {
  if (!m_pView) return;
  CQVCanvas& c = m_pView->GetCanvas();
  CLayerInfo* canvasLayer = c.GetCanvasLayer();
  if (!canvasLayer) return;
  // The old size is kept because the template boxes are scaled by new over old after the canvas
  // has changed.
  const int oldW = c.GetWidth(), oldH = c.GetHeight();
  CDlgCanvasSize dlg(this);
  dlg.m_dWidth = oldW;
  dlg.m_dHeight = oldH;
  dlg.m_fRefWidth = float(oldW);
  dlg.m_fRefHeight = float(oldH);
  dlg.m_fRatio = float(oldW) / float(oldH);
  // A picture without a resolution would start the dialog at 0, so the value is held at 1 or more.
  dlg.m_dResolution = std::max(1, int(canvasLayer->Image().GetXDPI()));
  dlg.m_bClipboardStart = 0;
  dlg.m_bKeepRatio = m_bKeepRatio;
  if (dlg.DoModal() != qv::IDOK) return;
  // The ratio choice is remembered after OK; a cancelled dialog leaves the earlier choice.
  m_bKeepRatio = dlg.m_bKeepRatio;
  const QSize size = dlg.GetPixelSize();
  const int newW = size.width(), newH = size.height();
  if (newW <= 0 || newH <= 0) return;
  canvasLayer->Image().SetXDPI(long(dlg.m_dResolution));
  canvasLayer->Image().SetYDPI(long(dlg.m_dResolution));
  // When the canvas cannot be resized the method stops before the boxes are scaled, so they still
  // fit the old canvas.
  if (!m_pView->ResizeCanvas(newW, newH)) return;
  m_bModified = 1;
  CPageParser& parser = m_pages.GetParser();
  parser.Lock();
  // The cast makes this a float division: 800 to 1200 gives 1.5, where whole numbers would give 1
  // and leave the boxes unscaled.
  parser.Zoom(float(newW) / oldW, float(newH) / oldH);
  parser.UnLock();
  MoveSlotLayersToBoxes();
  c.UpdateAllLayersRealToLocation();
  // In a template the boxes now have other sizes, so the pages are matched and rendered again. In
  // the free layout (m_nSCT 0) recomposing the layers is enough.
  if (m_pages.m_nSCT != 0) {
    m_pages.MatchPagesToSlots();
    m_pages.RenderAllPages();
  } else {
    m_pView->RequestRecompose();
  }
}

void CMainFramePage::OnRotateCanvas() {
  if (!m_pView || !m_pView->RotateCanvas90()) return;
  m_bModified = 1;
  CQVCanvas& c = m_pView->GetCanvas();
  CPageParser& parser = m_pages.GetParser();
  parser.Lock();
  // The canvas has been turned already, so these are the new sides: a 1200 x 800 page passes 800
  // and 1200.
  parser.Rotate90(c.GetWidth(), c.GetHeight());
  parser.UnLock();
  MoveSlotLayersToBoxes();
  if (m_pages.m_nSCT != 0) {
    m_pages.MatchPagesToSlots();
    m_pages.RenderAllPages();
    return;
  }
  {
    CQVCanvasLock lock(c);
    // Starts at 1 to leave out the canvas layer; the others need fresh hit data after the turn.
    // The lock ends with the block, before the recompose.
    for (int i = 1; i < c.LayerListCount(); ++i) c.UpdateHitDataAndRotateAfter(c.GetLayeredManage().GetLayer(i));
  }
  m_pView->RequestRecompose();
}

// ---------------------------------------------------------------- hand-overs

bool CMainFramePage::TakeCurrentPicture(CKXImage& out, bool cropped) {
  if (!CurrentPageHasPicture()) return false;
  // The caller receives its own picture either way, cropped or copied, so the other tool's work
  // does not reach into the page.
  if (cropped) return m_pages.CropCurrentPagePicture(out) && out.IsValid();
  CKXImage* picture = m_pages.GetCurrentPagePicture();
  return picture && picture->IsValid() && out.Copy(*picture);
}

void CMainFramePage::OnEditor() {
  CKXImage copy;
  // The picture is taken before the editor is opened, so a page without one leaves this window as
  // it is.
  if (!TakeCurrentPicture(copy, false)) return;
  theToolsApp.OpenEditor();
  IEditorFrame* editor = theToolsApp.m_pEditorFrame;
  if (!editor) return;
  hide();
  if (!editor->NewDocumentFromImage(copy)) return;
  // The new document reset the mode; the hand-back comes with mode 18.
  editor->SetOpenMode(EDITOR_OPEN_FROM_PAGE);
  HideCaptionBar(editor);
  ShowCloseToReturnNotice();
}

void CMainFramePage::HandToEffectTool(bool cutout) {
  // Frame works on the cropped page, Cutout on the whole picture.
  CKXImage copy;
  // The flag is reversed: cutout true asks for the uncropped picture.
  if (!TakeCurrentPicture(copy, !cutout)) return;
  theToolsApp.OpenEffectTool();
  IEffectFrame* effect = theToolsApp.m_pEffectFrame;
  if (!effect) return;
  hide();
  // The mode is set before the canvas is made here, unlike in OnEditor, where making the new
  // document would reset it.
  effect->SetOpenMode(20);
  HideCaptionBar(effect);
  effect->CreateCanvasFromImage(copy);
  // Comes after the canvas is created, so the dialog has the picture to work on.
  if (cutout) effect->ShowCutoutDialog();
  ShowCloseToReturnNotice();
}

// ---------------------------------------------------------------- the layout bar

void CMainFramePage::OnHideMethodBar() {
  // A second hide while the bar is still sliding out is ignored, so the slide is not started
  // again.
  if (!m_pMethodBar || m_pMethodBar->IsSlidingOut()) return;
  m_pToolBar->HideButtons(ID_PAGE_HIDE_BAR, ID_PAGE_HIDE_BAR);
  m_pToolBar->ShowButtons(ID_PAGE_SHOW_BAR, ID_PAGE_SHOW_BAR, true);
  m_pMethodBar->BeginSlideOutLocked();
}

void CMainFramePage::OnShowMethodBar() {
  if (!m_pMethodBar) return;
  // Reverses the button swap of OnHideMethodBar, so the toolbar offers either Hide or Show, not
  // both.
  m_pToolBar->HideButtons(ID_PAGE_SHOW_BAR, ID_PAGE_SHOW_BAR);
  m_pToolBar->ShowButtons(ID_PAGE_HIDE_BAR, ID_PAGE_HIDE_BAR, true);
  m_pMethodBar->ShowBack();
}

// ---------------------------------------------------------------- the command table

void CMainFramePage::RegisterPageCommands() {
  auto always = [](qv::CCmdUI* ui) { ui->Enable(TRUE); };
  // The rules below copy this lambda by value, because they are called long after this method has
  // returned.
  auto layers = [this] { return m_pView && m_pView->GetCanvas().LayerListCount() > 0; };
  // Binds a command to its action and its enabling rule in one call; an empty rule leaves the
  // command without one.
  auto cmd = [this](UINT id, std::function<void()> run, std::function<void(qv::CCmdUI*)> rule) {
    OnCommand(id, std::move(run));
    if (rule) OnUpdate(id, std::move(rule));
  };
  auto onLayers = [layers](qv::CCmdUI* ui) { ui->Enable(layers()); };
  auto handOver = [this](qv::CCmdUI* ui) { ui->Enable(CanHandOver()); };
  auto pageValid = [this](qv::CCmdUI* ui) {
    const int cur = m_pages.m_nCurPage.load();
    ui->Enable(cur >= 0 && cur < m_pages.GetPageCount());
  };
  auto rotateRule = [this](qv::CCmdUI* ui) {
    const int kind = m_pView ? m_pView->GetCurrentKind() : 0;
    // Two layers mean one besides the canvas. A slot has to hold a picture to be turned, and a
    // missing view is caught before its canvas is asked.
    ui->Enable(m_pView && m_pView->GetCanvas().LayerListCount() >= 2 && kind != KIND_CANVAS &&
               kind != KIND_OVERLAY && (kind != KIND_SLOT || m_pages.CurrentPageHasPicture()));
  };

  cmd(ID_LAYOUT_MENU_BUTTON, [this] { ShowCaptionButtonMenu(this, m_pCaptionBar, ID_LAYOUT_MENU_BUTTON); }, always);
  cmd(ID_LAYOUT_SKIN_BUTTON, [this] { ShowCaptionButtonMenu(this, m_pCaptionBar, ID_LAYOUT_SKIN_BUTTON); }, always);
  cmd(ID_PAGE_EDITOR, [this] { OnEditor(); }, handOver);
  cmd(ID_PAGE_UNUSED_HANDOVER, [] {}, handOver);
  cmd(ID_PAGE_FRAME, [this] { HandToEffectTool(false); }, handOver);
  cmd(ID_PAGE_CUTOUT, [this] { HandToEffectTool(true); }, handOver);
  cmd(ID_PAGE_ADD_PICTURE, [this] { OnAddPicture(); }, always);
  cmd(ID_PAGE_OPEN, [this] { OnOpen(); }, always);
  // Save needs unsaved changes as well as a canvas; Save as below needs just the canvas, so an
  // unchanged page can still be written under another name.
  cmd(ID_PAGE_SAVE, [this] { OnSave(); }, [this, layers](qv::CCmdUI* ui) { ui->Enable(m_bModified && layers()); });
  cmd(ID_PAGE_SAVE_AS, [this] { OnSaveAs(); }, onLayers);
  cmd(ID_PAGE_TEXT, [this] { OnAddText(); }, onLayers);
  cmd(ID_PAGE_BACKGROUND, [this] { OnBackground(); }, onLayers);
  cmd(ID_PAGE_BG_PICTURE, [this] { OnPictureBackground(false); }, onLayers);
  cmd(ID_PAGE_BG_PICTURE_DATA, [this] { OnPictureBackground(true); }, onLayers);
  cmd(ID_PAGE_BG_COLOR, [this] { OnColorBackground(); }, onLayers);
  cmd(ID_PAGE_BG_TRANSPARENT, [this] { OnTransparentBackground(); }, onLayers);
  cmd(ID_PAGE_CANVAS_SIZE, [this] { OnCanvasSize(); }, onLayers);
  cmd(ID_PAGE_ROTATE_CANVAS, [this] { OnRotateCanvas(); },
      [this, layers](qv::CCmdUI* ui) { ui->Enable(layers() && m_pages.m_nSCT != 1); });
  auto print = [this] {
    if (m_pView) m_pView->PrintPage();
  };
  cmd(ID_PAGE_PRINT, print, onLayers);
  // The status bar commands are enabled at all times, so their actions check the view themselves.
  cmd(ID_LAYOUT_STATUS_PRINT, print, always);
  cmd(ID_PAGE_EMAIL, [this] { OnEmail(); }, onLayers);
  cmd(ID_LAYOUT_STATUS_EMAIL, [this] { OnEmail(); }, always);
  cmd(ID_LAYOUT_STATUS_COPY, [this] { OnCopyToClipboard(); }, always);
  cmd(ID_PAGE_CUT, [this] { OnCut(); }, pageValid);
  cmd(ID_PAGE_COPY, [this] { OnCopy(); }, pageValid);
  cmd(ID_PAGE_PASTE, [this] { OnPaste(); }, [](qv::CCmdUI* ui) { ui->Enable(IsClipboardPictureThere()); });
  auto flipRule = [this, layers](qv::CCmdUI* ui) {
    // layers() is tested first because it also proves that the view exists before its kind is
    // read.
    ui->Enable(layers() && m_pView->GetCurrentKind() != KIND_OVERLAY);
  };
  for (UINT id : {ID_PAGE_FLIP_H, ID_PAGE_FLIP_V}) cmd(id, [this, id] { OnFlipOrTurn(id); }, flipRule);
  for (UINT id : {ID_PAGE_ROTATE_LEFT, ID_PAGE_ROTATE_RIGHT}) cmd(id, [this, id] { OnFlipOrTurn(id); }, rotateRule);
  cmd(ID_PAGE_ROTATE, [this] { OnRotate(); }, rotateRule);
  auto zoomRule = [this, layers](float limit) {
    return [this, layers, limit](qv::CCmdUI* ui) {
      // The zoom is rounded to two decimals before the comparison, so 15.998 counts as 16 and
      // disables zooming in, though the stored factor is not exactly the limit.
      ui->Enable(layers() && std::round(m_pView->GetZoom() * 100) / 100 != limit);
    };
  };
  cmd(ID_PAGE_ZOOM_IN, [] {}, zoomRule(16.f));
  cmd(ID_PAGE_ZOOM_OUT, [] {}, zoomRule(0.05f));
  cmd(ID_PAGE_ZOOM_PANE, [this] { PopupToolZoomMenu(this, m_pZoomPane); }, always);
  cmd(ID_PAGE_ZOOM_SLIDER, [this] { OnZoomSlider(); }, always);
  AddToolZoomPresetCommands(
      this, [this]() -> CLayeredViewWnd* { return m_pView; },
      [this](UINT id) { ApplyToolZoomPreset(id, m_pView, m_pZoomSlider, m_pZoomPane); },
      [](CLayeredViewWnd* v) {
        return ToolAutoZoomChecked(v->GetZoom(), v->GetCanvas().GetAutoZoom(v->width(), v->height()));
      });
  auto paneToggle = [this](UINT id) {
    return [this, id] {
      // The two panes have different classes, so one is cast to QWidget to give the conditional a
      // common type.
      QWidget* pane = id == ID_PAGE_WINDOW_LIST ? static_cast<QWidget*>(m_pListBar) : m_pMainBar;
      if (pane) ShowControlBar(pane, pane->isVisible() ? FALSE : TRUE, FALSE, TRUE);
    };
  };
  auto paneCheck = [this](UINT id) {
    return [this, id](qv::CCmdUI* ui) {
      QWidget* pane = id == ID_PAGE_WINDOW_LIST ? static_cast<QWidget*>(m_pListBar) : m_pMainBar;
      // The check mark reads the pane's real visibility, so it stays right when the pane was shown
      // or hidden some other way.
      ui->SetCheck(pane && pane->isVisible());
    };
  };
  for (UINT id : {ID_PAGE_WINDOW_LIST, ID_PAGE_WINDOW_IMAGE}) cmd(id, paneToggle(id), paneCheck(id));
  cmd(ID_PAGE_HIDE_BAR, [this] { OnHideMethodBar(); }, always);
  cmd(ID_PAGE_SHOW_BAR, [this] { OnShowMethodBar(); }, always);
  cmd(ID_PAGE_EXIT, [this] { close(); }, always);
}

