/*
 * Runs the window in which an animated GIF is put together: it builds the canvas view, panes and
 * toolbar, and routes commands to the frame list, the view or the options bar. The frame list
 * holds the pictures and the current index. Most edits change the list first, then drop stale
 * strip thumbnails, then call ShowCurrentFrame to rebuild the canvas; flips and quarter turns
 * change the canvas first and copy it back through ReplaceFromView. The editing commands stop
 * playback before they touch a frame. The view and panes are null until OnCreate has made them,
 * hence the pointer tests in the methods.
 */
#include "tools/layout/animation/main_frame_animation.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "foundation/pathfunc.h"
#include "kxuilib/base/docking_control_bar.h"
#include "kxuilib/base/qv_toolbar.h"
#include "kxuilib/base/timer_toolbar_button.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "kxuilib/shell/send_mail.h"
#include "kxuilib/view/canvas_clipboard.h"
#include "platform/ui/menu.h"
#include "platform/ui/msg_box.h"
#include "platform/ui/status_bar.h"
#include "tools/editor/editor_text.h"
#include "tools/effects/lists/src_listview.h"
#include "tools/layout/animation/animation_dialogs.h"
#include "tools/layout/animation/animation_ids.h"
#include "tools/layout/animation/animation_view.h"
#include "tools/layout/animation/dialog_bar_animation.h"
#include "tools/layout/animation/frame_builder.h"
#include "tools/layout/common/dock_bar_source.h"
#include "tools/layout/common/layer_clipboard.h"
#include "tools/layout/common/layout_window_kit.h"
#include "tools/layout/common/src_pic_listview.h"
#include "tools/shell/file_filters.h"
#include "tools/shell/quorvane_tools_app.h"
#include "tools/shell/start_page.h"
#include "tools/shell/tool_status_bar.h"

using editor::Q;
using editor::Tr;
using editor::W;

// The cast gives null when the main window is another tool's window or there is none, so callers
// must test the answer.
CMainFrameAnimation* GetAnimationMainFrame() { return dynamic_cast<CMainFrameAnimation*>(theToolsApp.m_pMainWnd); }

namespace {

constexpr UINT kStripUpdate = 0xC00;

// An entry with id 0 and a title carries a submenu instead of a command. The other ids run the
// handlers set up in RegisterCommands.
qv::MenuTable AnimationMenu() {
  return {{ID_ANIMATION_TO_EDITOR, u"Editor"},
          {0},
          {0, u"Window", {{ID_ANIMATION_STRIP_TOGGLE, u"Image List View"}}},
          {0},
          {ID_ANIMATION_PRINT, u"Print"},
          {0},
          {ID_ANIMATION_EXIT, u"Exit"}};
}

// Falls back from the widget's own screen to the primary one and then to a fixed 1920 x 1080, so
// OnCreate has a width to work with even when no screen is reported.
QRect WorkArea(const QWidget* w) {
  QScreen* s = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 1920, 1080);
}

// The save dialog's one row: "Animate Gif" and the translated "files".
TStringW GifFilter() { return W(QStringLiteral("Animate Gif") + Tr(u"files") + QStringLiteral(" (*.gif)|*.gif||")); }

}  // namespace

CMainFrameAnimation::CMainFrameAnimation() : m_frames(this) {
  setObjectName(QStringLiteral("CMainFrameAnimation"));
  // The commands are registered before any pane exists. Their lambdas capture this and read the
  // pane pointers only when they run, so they see what OnCreate makes later.
  RegisterCommands();
}

CMainFrameAnimation::~CMainFrameAnimation() {
  // Each global is cleared only while it still names this window; by now OnClose may have handed
  // m_pMainWnd to the start page.
  if (theToolsApp.m_pAnimationFrame == this) theToolsApp.m_pAnimationFrame = nullptr;
  if (theToolsApp.m_pMainWnd == this) theToolsApp.m_pMainWnd = nullptr;
  // The lists' thumbnail workers read the frames, which go before the lists.
  if (CQVSrcListView* l = GetStripList()) l->StopThreads();
  if (m_pSourceBar) m_pSourceBar->List().StopThreads();
  if (m_pView) m_pView->Stop();
}

bool CMainFrameAnimation::LoadFrame() {
  SetWorkspaceBase(u"Combine Settings");
  return Create(Tr(u"Animation"));
}

int CMainFrameAnimation::OptionsBarWidth(int workAreaWidth) {
  // From 2255 up the bar takes a fifth of the work area: 2255 gives 451 and 2560 gives 512. Below
  // that it is fixed at 450, so the width does not drop under 450 at the switch.
  return workAreaWidth >= 2255 ? workAreaWidth / 5 : 450;
}

// Builds the window's parts in order and answers -1 as soon as one of them cannot be created, 0
// when all are there.
int CMainFrameAnimation::OnCreate() {
  if (!theToolsApp.m_hIcon.isNull()) setWindowIcon(theToolsApp.m_hIcon);
  const QRect work = WorkArea(this);
  if (!CreateCaptionBar()) return -1;
  m_pView = new CAnimationView(this, this);
  // The window owns the view from here on, as Qt's main window does with its central widget;
  // m_pView is only a borrowed pointer.
  setCentralWidget(m_pView);
  SetActiveView(m_pView);

  m_pSourceBar = new CDockBarSource(this, this);
  if (!m_pSourceBar->Create(Tr(u"Source Pictures"), this, QSize(CalcThumbnailPaneWidth(128), 300),
                            ID_ANIMATION_SOURCE_PANE, Qt::LeftDockWidgetArea))
    return -1;

  m_pOptionsBar = new CDialogBarAnimation(this, this);
  if (!m_pOptionsBar->Create(OptionsBarWidth(work.width()))) return -1;

  if (!CreateToolBar()) return -1;

  // CreateLayoutStatusBar hands its parts back through this struct. The slider and the zoom pane
  // are kept because the zoom commands and UpdateZoomSlider pass them on.
  ST_ToolStatusBar made;
  if (!CreateLayoutStatusBar(this, &made)) return -1;
  m_pStatusBar = made.bar;
  m_pZoomSlider = made.slider;
  m_pZoomPane = made.zoomPane;

  // The strip gets every pane style except floating. Its height of 185 is the one showEvent asks
  // for again, so change both together.
  m_pStrip = new CSrcImageListBar(this);
  if (!m_pStrip->Create(Tr(u"Image List View"), this, QSize(260, 185), ID_ANIMATION_STRIP, Qt::BottomDockWidgetArea,
                        qv::PANE_STYLE_ALL & ~qv::PANE_STYLE_FLOAT))
    return -1;
  // The GIF maker's strip keeps "Add Picture" and "Clear all".
  for (UINT id : {ID_SRC_ADD_SHADOW, ID_SRC_ADD_OUTLINE, ID_SRC_CLEAR_FRAME, ID_SRC_RANDOM})
    m_pStrip->List().ShowButton(id, false);
  // The source pane floats over the window's middle until the user docks it.
  m_pSourceBar->FloatCenter(0.8);

  SetAccelerators({{QKeySequence(Qt::CTRL + Qt::Key_P), ID_ANIMATION_PRINT},
                   {QKeySequence(Qt::CTRL + Qt::Key_S), ID_ANIMATION_SAVE},
                   {QKeySequence(Qt::CTRL + Qt::Key_O), ID_ANIMATION_OPEN},
                   {QKeySequence(Qt::CTRL + Qt::Key_C), ID_ANIMATION_COPY},
                   {QKeySequence(Qt::CTRL + Qt::Key_X), ID_ANIMATION_CUT},
                   {QKeySequence(Qt::CTRL + Qt::Key_V), ID_ANIMATION_PASTE},
                   {QKeySequence(Qt::CTRL + Qt::Key_Y), ID_ANIMATION_REDO},
                   {QKeySequence(Qt::CTRL + Qt::Key_T), ID_ANIMATION_TEXT},
                   {QKeySequence(Qt::CTRL + Qt::Key_Z), ID_ANIMATION_UNDO},
                   {QKeySequence(Qt::CTRL + Qt::Key_Up), ID_ANIMATION_ZOOM_IN},
                   {QKeySequence(Qt::CTRL + Qt::Key_Down), ID_ANIMATION_ZOOM_OUT}});
  // These two reach the panes through the member pointers and skip the null ones, so they come
  // after everything has been created.
  TranslateMenuBar();
  ChangeSkin();
  return 0;
}

bool CMainFrameAnimation::CreateCaptionBar() {
  m_pCaptionBar = CreateToolCaptionBar(this, ID_ANIMATION_CAPTION_BAR,
                                       {{u"Menu", ID_ANIMATION_MENU_BUTTON, CAPTION_ICON_MENU, true},
                                        {u"Editor", ID_ANIMATION_TO_EDITOR, CAPTION_ICON_EDITOR},
                                        {u"Skin", ID_ANIMATION_SKIN_BUTTON, CAPTION_ICON_SKIN}});
  return m_pCaptionBar != nullptr;
}

bool CMainFrameAnimation::CreateToolBar() {
  m_pToolBar = new CQVToolbar(this);
  m_pToolBar->setObjectName(QStringLiteral("AnimationToolBar"));
  if (!m_pToolBar->CreateEx(this, ID_ANIMATION_TOOLBAR) ||
      !m_pToolBar->LoadToolBar({ID_ANIMATION_ADD_PICTURE, ID_ANIMATION_SAVE, ID_ANIMATION_SAVE_AS, 0, ID_ANIMATION_PRINT,
                                ID_ANIMATION_EMAIL, 0, ID_ANIMATION_CUT, ID_ANIMATION_COPY, ID_ANIMATION_PASTE, 0,
                                ID_ANIMATION_FLIP_H, ID_ANIMATION_FLIP_V, ID_ANIMATION_ROTATE_LEFT,
                                ID_ANIMATION_ROTATE_RIGHT, ID_ANIMATION_ROTATE, 0, ID_ANIMATION_ZOOM_IN,
                                ID_ANIMATION_ZOOM_OUT},
                               IDB_ANIMATION_TOOLBAR, IDB_ANIMATION_TOOLBAR, true, QSize(32, 32)))
    return false;
  m_pToolBar->setWindowTitle(Tr(u"Standard"));
  // Held down, the zoom buttons repeat every 80 ms (timer messages with their ids).
  m_pToolBar->ReplaceButton(ID_ANIMATION_ZOOM_IN,
                            CQVTimerToolbarButton(ID_ANIMATION_ZOOM_IN, 13, this, ID_ANIMATION_ZOOM_IN, 80));
  // 13 and 14 are the places of the zoom buttons in the list above, counted from 0 without the
  // zero entries: Add Picture is 0, Print 3, Cut 5, Flip 8, Rotate 12, Zoom in 13, Zoom out 14. A
  // button put in or taken out before them shifts both numbers.
  m_pToolBar->ReplaceButton(ID_ANIMATION_ZOOM_OUT,
                            CQVTimerToolbarButton(ID_ANIMATION_ZOOM_OUT, 14, this, ID_ANIMATION_ZOOM_OUT, 80));
  return true;
}

// Sets the visible texts again in the current language. It can run at any time after construction,
// since each pane is tested before use.
void CMainFrameAnimation::TranslateMenuBar() {
  setWindowTitle(Tr(u"Animation"));
  if (m_pStrip) {
    m_pStrip->List().TranslateToolbar();
    m_pStrip->setWindowTitle(Tr(u"Image List View"));
  }
  if (m_pSourceBar) {
    m_pSourceBar->List().TranslateToolbar();
    m_pSourceBar->setWindowTitle(Tr(u"Source Pictures"));
  }
  if (m_pOptionsBar) {
    m_pOptionsBar->setWindowTitle(Tr(u"Animation"));
    // The bar's texts are set only once its play button exists, that is, when its controls have
    // been made.
    if (m_pOptionsBar->PlayButton()) m_pOptionsBar->TranslateTexts();
  }
  if (m_pToolBar) {
    m_pToolBar->setWindowTitle(Tr(u"Toolbar"));
    const std::pair<UINT, const char16_t*> texts[] = {
        {ID_ANIMATION_ADD_PICTURE, u"Add Picture"}, {ID_ANIMATION_SAVE, u"Save"}, {ID_ANIMATION_SAVE_AS, u"Save as"}};
    // The index is looked up from the command id, so these texts stay with their buttons when the
    // toolbar order changes.
    for (const auto& t : texts) m_pToolBar->SetToolBarBtnText(m_pToolBar->CommandToIndex(t.first), Tr(t.second));
  }
}

// Passes the new skin to the view, both picture lists and the start page. The view also needs a
// recompose, since its composed picture was made under the old skin.
void CMainFrameAnimation::ChangeSkin() {
  if (m_pView) {
    m_pView->ChangeSkin();
    m_pView->RequestRecompose();
  }
  ApplyPaneListBackground(GetStripList());
  if (m_pSourceBar) ApplyPaneListBackground(&m_pSourceBar->List());
  if (theToolsApp.m_pStartPage) theToolsApp.m_pStartPage->ChangeSkin();
}

void CMainFrameAnimation::showEvent(QShowEvent* e) {
  qv::CFrameWnd::showEvent(e);
  // The docks take their extents once the window has its own.
  if (m_bDocksSized || !m_pStrip) return;
  // Set before the resize is queued, so that a later show, such as the one after a failed
  // hand-over to the editor, leaves the height the user has chosen.
  m_bDocksSized = true;
  // A zero timer runs the resize from the event loop, after this show event is done. With this as
  // its context object, Qt drops the call if the window is gone by then.
  QTimer::singleShot(0, this, [this] {
    if (m_pStrip) resizeDocks({m_pStrip}, {185}, Qt::Vertical);
  });
}

// Coming to the front makes this window the application's main window, which is what IsActiveTool
// and GetAnimationMainFrame compare against. Losing activation changes nothing here; the next
// window to be activated takes over.
void CMainFrameAnimation::OnActivate(UINT state, qv::CWnd* other, BOOL minimized) {
  qv::CFrameWnd::OnActivate(state, other, minimized);
  if (state == qv::WA_INACTIVE) return;
  theToolsApp.SetRegistryBase(u"Combine Settings");
  theToolsApp.m_pMainWnd = this;
}

BOOL CMainFrameAnimation::GetToolbarButtonToolTipText(UINT id, QString& text) {
  // Cleared first, so that an id without a tip does not leave the caller's old text in place.
  text.clear();
  return GetLayoutToolTipText(id, text);
}

CQVSrcListView* CMainFrameAnimation::GetStripList() const { return m_pStrip ? &m_pStrip->List() : nullptr; }

bool CMainFrameAnimation::HasLayer() const { return m_pView && m_pView->HasLayer(); }

// ---------------------------------------------------------------- list owner

bool CMainFrameAnimation::IsActiveTool() const { return theToolsApp.m_pMainWnd == this; }

// Answers the strip list's own mutex, so that a change to the frames shuts out the strip's
// thumbnail threads. Until the strip exists m_noStrip takes its place, and callers can lock
// without asking. It is recursive, so a thread that holds it may take it again.
std::recursive_mutex& CMainFrameAnimation::StripLock() {
  CQVSrcListView* l = GetStripList();
  return l ? l->GetListMutex() : m_noStrip;
}

void CMainFrameAnimation::RecalcStrip() {
  if (CQVSrcListView* l = GetStripList()) l->RecalclayoutIcon(true);
}

// Null when the list has no frame at that index; GetSourceFileName answers an empty name in the
// same case.
CQVImageFile* CMainFrameAnimation::GetSourcePicture(int index) {
  ST_AnimationFrame* f = m_frames.GetFrame(index);
  return f ? f->pImage : nullptr;
}

TStringW CMainFrameAnimation::GetSourceFileName(int index) {
  ST_AnimationFrame* f = m_frames.GetFrame(index);
  return f ? f->strFileName : TStringW();
}

int CMainFrameAnimation::GetCanvasLayerCount() { return m_pView ? m_pView->GetCanvas().LayerListCount() : 0; }
int CMainFrameAnimation::GetCanvasWidth() { return m_pView ? m_pView->GetCanvas().GetWidth() : 0; }
int CMainFrameAnimation::GetCanvasHeight() { return m_pView ? m_pView->GetCanvas().GetHeight() : 0; }

// ---------------------------------------------------------------- showing

void CMainFrameAnimation::PostStripUpdate() {
  // Posted rather than sent: the strip takes it from its queue later, and the caller can finish
  // its change first.
  if (CQVSrcListView* l = GetStripList()) l->PostMessage(kStripUpdate, 0, 0);
}

void CMainFrameAnimation::EnableClearAll(bool enable) {
  if (CQVSrcListView* l = GetStripList()) l->EnableButton(ID_SRC_CLEAR_ALL, enable);
}

// Layers, canvas and canvas cache all go before the recompose is asked for, so that it finds no
// old pixels to draw.
void CMainFrameAnimation::ClearView() {
  if (!m_pView) return;
  m_pView->ClearAllLayers();
  CQVCanvas& c = m_pView->GetCanvas();
  c.DestoryImageCanvas();
  c.DestoryImageCanvasCache();
  m_pView->RequestRecompose();
}

void CMainFrameAnimation::ClearCanvas() {
  ClearView();
  // The start page clears the canvas after every opening; frames the command
  // line brought would otherwise wait in the strip behind an empty canvas.
  if (m_frames.GetCount() > 0) {
    // Showing the frame again is not an edit, so the mark is put back whatever the redisplay did
    // to it: a fresh window with 0 stays at 0 and does not ask about saving when it closes.
    const int modified = m_bModified;
    ShowCurrentFrame();
    m_bModified = modified;
  }
}

// Brings canvas, options bar and strip in line with the current index. With no current picture, or
// one no canvas can be made from, the canvas is emptied and "Clear all" disabled. The size preset
// and the strip update follow in both cases.
void CMainFrameAnimation::ShowCurrentFrame() {
  if (!m_pView) return;
  CKXImage* pic = m_frames.GetCurrentPicture();
  if (pic && m_pView->CreateCanvasFromImage(*pic)) {
    m_pView->RequestRecompose();
    if (m_pOptionsBar) m_pOptionsBar->ShowFrameDelay();
  } else {
    ClearView();
    EnableClearAll(false);
  }
  if (m_pOptionsBar) m_pOptionsBar->ApplySizePreset();
  PostStripUpdate();
}

void CMainFrameAnimation::StopPlayback() {
  if (m_pOptionsBar) m_pOptionsBar->ShowStopped();
  if (m_pView) m_pView->Stop();
}

// Stops the view directly and not through StopPlayback, which would also switch the options bar to
// its stopped state. The play list is taken after the build because it is drawn from the frames
// the build has just worked on.
void CMainFrameAnimation::StartPlayback() {
  if (!m_pView) return;
  m_pView->Stop();  // the old output frames go with the build
  BuildAnimationFrames(m_frames);
  m_pView->Play(GetPlayList(m_frames));
}

void CMainFrameAnimation::ApplyModifiedRule() {
  m_bModified = 1;
  // Without a layer there is nothing to save, so the mark falls back to 0; Save is then disabled
  // and OnClose does not ask.
  if (!HasLayer()) m_bModified = 0;
}

// ---------------------------------------------------------------- adding

int CMainFrameAnimation::LoadPictureFile(const WCHAR* path) {
  // Declared outside the block so that the lock is released before the strip is told. The new
  // frames are not shown from here: the callers load a whole batch and show the result once.
  bool added;
  {
    std::lock_guard<std::recursive_mutex> lock(StripLock());
    added = m_frames.LoadPictureFile(path);
  }
  if (added) {
    EnableClearAll(true);
    PostStripUpdate();
  }
  return added ? 1 : 0;
}

int CMainFrameAnimation::AddPictureFiles(const std::vector<TStringW>& paths, bool rememberFolder) {
  int added = 0, unread = 0;
  TStringW first;
  {
    // The wait cursor lasts for this block only, so it is gone before the message about unread
    // files opens.
    LayoutWaitCursor wait;
    m_bModified = 1;
    EnableClearAll(true);
    for (const TStringW& p : paths) {
      if (rememberFolder) theToolsApp.SetOpenDirectory(p.c_str());
      if (LoadPictureFile(p.c_str())) {
        ++added;
      } else if (unread++ == 0) {
        // Only the first failure is kept by name. With files a, b and c, where b and c fail,
        // unread is 0 at b and 1 at c, so first stays b while unread ends at 2.
        first = p;
      }
    }
    if (m_frames.GetCount() > 0) {
      // The last frame becomes the current one. This also happens when every new file failed but
      // older frames are there.
      m_frames.m_nCurrent = m_frames.GetCount() - 1;
      ShowCurrentFrame();
    }
  }
  // One message for the lot; the frames already there stay.
  if (unread) ReportUnreadPictures(unread, first, this);
  return added;
}

void CMainFrameAnimation::OnAddPicture() {
  const TStringW filter = GetOpenPictureFilter();
  QStringList chosen;
  if (!ShowOpenFileDialog(this, Tr(u"Add Picture"), filter.c_str(), Q(theToolsApp.m_strOpenDir.c_str()), true,
                          &chosen) ||
      chosen.isEmpty())
    return;
  // Playback stops only after files have been chosen, so cancelling the file dialog leaves a
  // running animation alone. The size question comes before loading, since it sets the width limit
  // kept in the frame list.
  StopPlayback();
  AskPictureSize();
  std::vector<TStringW> paths;
  for (const QString& c : chosen) paths.emplace_back(W(c));
  AddPictureFiles(paths, true);
}

void CMainFrameAnimation::AskPictureSize() {
  if (m_bNoSizeDialog) return;
  // The dialog starts from the present limit, so a size it leaves untouched is stored back
  // unchanged. Once m_bNoSizeDialog is set, the limit is used without asking.
  int size = m_frames.m_nMaxWidth;
  bool noAsk = false;
  RunPictureSizeDialog(this, size, noAsk);
  m_frames.m_nMaxWidth = size;
  m_bNoSizeDialog = noAsk ? 1 : 0;
}

void CMainFrameAnimation::MarkSourceModified() {
  m_bModified = 1;
  EnableClearAll(true);
}

bool CMainFrameAnimation::AddSourceFile(const TStringW& path) { return LoadPictureFile(path.c_str()) != 0; }

void CMainFrameAnimation::FinishAddFiles(int added) {
  // A batch that added nothing leaves the canvas as it was.
  if (added > 0) ShowCurrentFrame();
}

// ---------------------------------------------------------------- removing

void CMainFrameAnimation::DeleteCurrentFrame() {
  StopPlayback();
  // Read before the removal, as the steps below need the index the frame had. The next frame
  // slides into that place.
  const int cur = m_frames.m_nCurrent;
  m_frames.RemoveFrame(cur);
  const int count = m_frames.GetCount();
  if (cur >= 0 && cur < count)
    if (CQVSrcListView* l = GetStripList()) l->ClearImageCache(cur);
  // Only removing the last frame moves the index. Of 5 frames, removing index 4 leaves 4, so the
  // current one becomes 3; removing index 2 keeps 2, which is now the following frame. Removing a
  // single frame gives cur 0 and count 0, and the index becomes -1.
  if (cur == count && count != 0) m_frames.m_nCurrent = cur - 1;
  if (count == 0) m_frames.m_nCurrent = -1;
  ShowCurrentFrame();
}

void CMainFrameAnimation::ClearAllFrames() {
  StopPlayback();
  EnableClearAll(false);
  m_frames.RemoveAll();
  ClearView();
}

bool CMainFrameAnimation::CopyShownFrame() {
  return CopyLayerToClipboard(m_pView);
}

void CMainFrameAnimation::OnCut() {
  StopPlayback();
  const int cur = m_frames.m_nCurrent;
  if (cur < 0 || cur >= m_frames.GetCount()) return;
  // The frame goes only once the clipboard holds it.
  if (!CopyShownFrame()) return;
  m_frames.RemoveFrame(cur);
  // Removing a frame shifts the index of every later one, so all cached thumbnails go and not just
  // one.
  if (CQVSrcListView* l = GetStripList()) l->ClearImageCache();
  PostStripUpdate();
  if (m_frames.GetCount() > 0) {
    // Unlike deletion, a cut steps back to the frame before: cutting index 3 shows 2, and cutting
    // index 0 shows the new 0.
    m_frames.m_nCurrent = std::max(0, cur - 1);
    ShowCurrentFrame();
  } else {
    m_frames.m_nCurrent = -1;
    ClearView();
    EnableClearAll(false);
  }
}

void CMainFrameAnimation::OnPaste() {
  StopPlayback();
  // When the clipboard gives no frame, list, strip and canvas stay as they are; only playback has
  // stopped.
  if (!m_frames.PasteFrame()) return;
  EnableClearAll(true);
  if (CQVSrcListView* l = GetStripList()) l->ClearImageCache();
  ShowCurrentFrame();
}

// ---------------------------------------------------------------- turning

void CMainFrameAnimation::ReplaceFromView() {
  // Copies the canvas's current layer back into the frame list after the view has changed it, so
  // that the strip, playback and the saved file get the same picture. Without a valid image the
  // frame is left alone.
  CLayerInfo* l = m_pView ? m_pView->GetCanvas().GetCurrentLayer() : nullptr;
  if (!l || !l->Image().IsValid()) return;
  {
    std::lock_guard<std::recursive_mutex> lock(StripLock());
    m_frames.ReplaceCurrentFrame(&l->Image());
  }
  // The picture changed but no index moved, so one cached thumbnail is enough.
  if (CQVSrcListView* list = GetStripList()) list->ClearImageCache(m_frames.m_nCurrent);
  PostStripUpdate();
}

void CMainFrameAnimation::OnFlip(bool vertical) {
  StopPlayback();
  if (!HasLayer()) return;
  vertical ? m_pView->FlipLayerVertical() : m_pView->FlipLayerHorizontal();
  ReplaceFromView();
}

void CMainFrameAnimation::OnQuarterTurn(bool right) {
  StopPlayback();
  CLayerInfo* l = m_pView ? m_pView->GetCanvas().GetCanvasLayer() : nullptr;
  if (!l) return;
  right ? l->RotateRight() : l->RotateLeft();
  // A quarter turn swaps the sides, 300 x 200 becoming 200 x 300, so the canvas is refreshed
  // before it is composed again. The turned picture then goes into the list.
  m_pView->RefreshCanvas();
  m_pView->RequestRecompose();
  ReplaceFromView();
}

void CMainFrameAnimation::OnRotate() {
  StopPlayback();
  // Use this pointer only up to the replacement below. The picture shown at the end is fetched
  // from the list again, because the frame may hold another one by then.
  CKXImage* pic = m_frames.GetCurrentPicture();
  if (!HasLayer() || !pic) return;
  // The dialog writes its result here and not into the frame, so a cancelled or invalid turn
  // leaves the list untouched.
  CKXImage turned;
  if (RunFrameRotateDialog(this, m_pView, *pic, turned) && turned.IsValid()) {
    {
      std::lock_guard<std::recursive_mutex> lock(StripLock());
      m_frames.ReplaceCurrentFrame(&turned);
    }
    if (CQVSrcListView* list = GetStripList()) list->ClearImageCache(m_frames.m_nCurrent);
  }
  // OK shows the turned frame, Cancel the frame as it was.
  if (m_pView->CreateCanvasFromImage(*m_frames.GetCurrentPicture())) m_pView->RequestRecompose();
  PostStripUpdate();
}

void CMainFrameAnimation::ReplaceCurrentFrame(const CKXImage& picture) {
  // An invalid picture, or a list that refuses the replacement, leaves frame and canvas as they
  // were. The lock ends with its block, before the canvas is rebuilt.
  if (!picture.IsValid()) return;
  {
    std::lock_guard<std::recursive_mutex> lock(StripLock());
    if (!m_frames.ReplaceCurrentFrame(&picture)) return;
  }
  if (CQVSrcListView* list = GetStripList()) list->ClearImageCache(m_frames.m_nCurrent);
  ShowCurrentFrame();
}

// ---------------------------------------------------------------- saving

TStringW CMainFrameAnimation::GifPath(const TStringW& chosen) {
  // A name with the GIF extension stays, "clip" becomes "clip.gif" and "clip.png" becomes
  // "clip.png.gif". An empty name stays empty, so it does not turn into a bare ".gif".
  if (chosen.IsEmpty() || IsFileExtInList(chosen.c_str(), u"GIF")) return chosen;
  return chosen + u".gif";
}

bool CMainFrameAnimation::SaveTo(const TStringW& chosen) {
  const TStringW path = GifPath(chosen);
  bool ok;
  {
    LayoutWaitCursor wait;
    ok = SaveAnimatedGif(m_frames, path.c_str());
  }
  if (!ok) {
    // The old file stays, and so does the mark.
    ShowFailtoSaveFile(path.c_str(), this);
    return false;
  }
  // Reached only after a successful write. The stored path is the completed one, and it lets the
  // next Save write straight to the same file without a dialog.
  m_bModified = 0;
  m_strSavePath = path;
  return true;
}

// Asks for a name only until a save has succeeded. The modified mark is not looked at here; the
// Save button's own rule does that.
bool CMainFrameAnimation::OnFileSave() {
  StopPlayback();
  if (m_strSavePath.IsEmpty()) return OnFileSaveAs(Tr(u"Save"));
  return SaveTo(m_strSavePath);
}

bool CMainFrameAnimation::OnFileSaveAs(const QString& title) {
  StopPlayback();
  const TStringW filter = GifFilter();
  QString chosen;
  if (!ShowSaveFileDialog(this, title, filter.c_str(), Q(theToolsApp.m_strSaveDir.c_str()), QString(), 1, &chosen) ||
      chosen.isEmpty())
    return false;
  // The folder is remembered before the write, so it is kept even when saving fails.
  theToolsApp.SetSaveDirectory(W(chosen));
  return SaveTo(W(chosen));
}

void CMainFrameAnimation::OnEmail() {
  if (!HasLayer()) return;
  // Only a file this save wrote goes out.
  if (!OnFileSave()) return;
  TStringList files;
  // SaveTo has set this path by now, since a true answer from OnFileSave means that a file was
  // written.
  files.AddTail(m_strSavePath);
  SendMail(files);
}

// ---------------------------------------------------------------- editor

void CMainFrameAnimation::HandToEditor() {
  StopPlayback();
  CKXImage* pic = m_frames.GetCurrentPicture();
  if (!pic) return;
  // Copied before the editor opens, so the editor's document does not depend on what later happens
  // to the frame.
  const CKXImage copy(*pic);
  theToolsApp.OpenEditor();
  IEditorFrame* editor = theToolsApp.m_pEditorFrame;
  if (!editor) return;
  // The window is only hidden, so its frames are still there on return. It shows itself again at
  // once if the editor cannot take the picture.
  hide();
  if (!editor->NewDocumentFromImage(copy)) {
    show();
    return;
  }
  editor->SetOpenMode(EDITOR_OPEN_FROM_ANIMATION);
  HideCaptionBar(editor);
  ShowCloseToReturnNotice();
}

// ---------------------------------------------------------------- closing

void CMainFrameAnimation::OnClose() {
  // Set just before DestroyWindow, so a second close request arriving during the teardown does
  // nothing.
  if (m_bClosing) return;
  if (m_bModified) {
    const int answer = qv::UiMessageBox(this, Tr(u"Save changes before continuing ?"), QString(), qv::MB_YESNOCANCEL);
    if (answer == qv::IDCANCEL) return;
    // A save that was cancelled or failed keeps the window and its frames.
    if (answer == qv::IDYES && !OnFileSave()) return;
  }
  hide();
  // A window opened from the command line ends the whole application. Otherwise the start page
  // becomes the main window and comes back to the front.
  if (m_nOpenMode == ANIMATION_OPEN_CMDLINE) {
    theToolsApp.PostQuit();
    if (theToolsApp.m_pStartPage && !theToolsApp.m_pStartPage->IsDestroyed()) theToolsApp.m_pStartPage->close();
  } else if (theToolsApp.m_pStartPage) {
    theToolsApp.m_pMainWnd = theToolsApp.m_pStartPage;
    theToolsApp.m_pStartPage->ShowPage(SW_SHOW);
    theToolsApp.m_pStartPage->raise();
    theToolsApp.m_pStartPage->activateWindow();
  }
  // Playback ends before the frames go, so the view does not play from an emptied list.
  StopPlayback();
  m_frames.RemoveAll();
  m_bClosing = true;
  theToolsApp.m_pAnimationFrame = nullptr;
  // After a hand-over the main window is already the start page and is kept; only a pointer still
  // naming this window is cleared.
  if (theToolsApp.m_pMainWnd == this) theToolsApp.m_pMainWnd = nullptr;
  DestroyWindow();
}

// ---------------------------------------------------------------- zoom

void CMainFrameAnimation::UpdateZoomSlider() {
  if (HasLayer()) UpdateToolZoomSlider(m_pView, m_pZoomSlider, m_pZoomPane);
}

LRESULT CMainFrameAnimation::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The held-down zoom buttons arrive here as timers that carry the zoom command ids. The message
  // still goes on to the base class, which may have timers of its own.
  if (msg == WM_TIMER && m_pView) HandleToolZoomTimer(wParam, m_pView);
  return qv::CFrameWnd::WindowProc(msg, wParam, lParam);
}

void CMainFrameAnimation::ShowCaptionMenu(UINT buttonId) {
  if (buttonId == ID_ANIMATION_SKIN_BUTTON) {
    ShowCaptionButtonMenu(this, m_pCaptionBar, buttonId);
    return;
  }
  CQVCaptionButton* b = m_pCaptionBar ? m_pCaptionBar->FindCaptionButton(buttonId) : nullptr;
  // Without a button to hang from, the menu opens at a 1 x 1 rectangle under the mouse.
  const QRect at = b ? b->GetScreenRect() : QRect(QCursor::pos(), QSize(1, 1));
  qv::CQVMenu* menu = PopupLayoutMenu(this, AnimationMenu(), at);
  (void)menu;
  if (m_pCaptionBar) m_pCaptionBar->update();
}

// ---------------------------------------------------------------- commands

void CMainFrameAnimation::RegisterCommands() {
  // The two rules differ: this one asks whether the canvas shows something, hasCurrent whether the
  // list has a frame at the current index. A picture no canvas could be made from passes only the
  // second.
  auto hasLayer = [this](qv::CCmdUI* ui) { ui->Enable(HasLayer()); };
  auto hasCurrent = [this](qv::CCmdUI* ui) {
    const int cur = m_frames.m_nCurrent;
    ui->Enable(cur >= 0 && cur < m_frames.GetCount());
  };

  OnCommand(ID_ANIMATION_ADD_PICTURE, [this] { OnAddPicture(); });
  OnCommand(ID_ANIMATION_SAVE, [this] { OnFileSave(); });
  // Save also needs unsaved changes, whereas Save as needs just a layer, so an unchanged animation
  // can still be written under a new name.
  OnUpdate(ID_ANIMATION_SAVE, [this](qv::CCmdUI* ui) { ui->Enable(m_bModified && HasLayer()); });
  OnCommand(ID_ANIMATION_SAVE_AS, [this] { OnFileSaveAs(Tr(u"Save as")); });
  OnUpdate(ID_ANIMATION_SAVE_AS, hasLayer);
  auto print = [this] {
    if (HasLayer()) m_pView->PrintPage();
  };
  OnCommand(ID_ANIMATION_PRINT, print);
  OnUpdate(ID_ANIMATION_PRINT, hasLayer);
  OnCommand(ID_LAYOUT_STATUS_PRINT, print);
  OnCommand(ID_ANIMATION_EMAIL, [this] { OnEmail(); });
  OnUpdate(ID_ANIMATION_EMAIL, hasLayer);
  OnCommand(ID_LAYOUT_STATUS_EMAIL, [this] { OnEmail(); });
  OnCommand(ID_LAYOUT_STATUS_COPY, [this] {
    if (m_pView) CopyMergedCanvasToClipboard(m_pView->GetCanvas(), this);
  });

  OnCommand(ID_ANIMATION_CUT, [this] { OnCut(); });
  OnUpdate(ID_ANIMATION_CUT, hasCurrent);
  OnCommand(ID_ANIMATION_COPY, [this] {
    if (m_pView) m_pView->CopySelection();
  });
  OnUpdate(ID_ANIMATION_COPY, hasCurrent);
  OnCommand(ID_ANIMATION_PASTE, [this] { OnPaste(); });
  OnUpdate(ID_ANIMATION_PASTE, [](qv::CCmdUI* ui) { ui->Enable(IsClipboardPictureThere()); });

  OnCommand(ID_ANIMATION_FLIP_H, [this] { OnFlip(false); });
  OnCommand(ID_ANIMATION_FLIP_V, [this] { OnFlip(true); });
  OnCommand(ID_ANIMATION_ROTATE_LEFT, [this] { OnQuarterTurn(false); });
  OnCommand(ID_ANIMATION_ROTATE_RIGHT, [this] { OnQuarterTurn(true); });
  OnCommand(ID_ANIMATION_ROTATE, [this] { OnRotate(); });
  for (UINT id : {ID_ANIMATION_FLIP_H, ID_ANIMATION_FLIP_V, ID_ANIMATION_ROTATE_LEFT, ID_ANIMATION_ROTATE_RIGHT,
                  ID_ANIMATION_ROTATE})
    OnUpdate(id, hasLayer);

  // Zoom: the auto-repeat buttons step through timer messages.
  OnCommand(ID_ANIMATION_ZOOM_IN, [] {});
  OnCommand(ID_ANIMATION_ZOOM_OUT, [] {});
  // The zoom is rounded to two decimals before it is compared, because repeated steps may land
  // just beside the limit: 15.998 becomes 1599.8, then 1600, then 16, and Zoom in is disabled.
  auto zoomRule = [this](float limit) {
    return [this, limit](qv::CCmdUI* ui) {
      ui->Enable(HasLayer() && std::round(m_pView->GetZoom() * 100) / 100 != limit);
    };
  };
  OnUpdate(ID_ANIMATION_ZOOM_IN, zoomRule(16.f));
  OnUpdate(ID_ANIMATION_ZOOM_OUT, zoomRule(0.05f));
  OnCommand(ID_TOOL_STATUS_ZOOM_SLIDER, [this] { ApplyToolZoomSlider(m_pView, m_pZoomSlider, m_pZoomPane); });
  OnCommand(ID_TOOL_STATUS_ZOOM_PANE, [this] { PopupToolZoomMenu(this, m_pZoomPane, true); });
  // The view is handed over as a lambda and not as a pointer, since m_pView is still null when the
  // constructor registers these commands.
  AddToolZoomPresetCommands(
      this, [this]() -> CLayeredViewWnd* { return m_pView; },
      [this](UINT id) { ApplyToolZoomPreset(id, m_pView, m_pZoomSlider, m_pZoomPane); },
      [this](CLayeredViewWnd* v) {
        return ToolAutoZoomChecked(v->GetZoom(), v->GetCanvas().GetAutoZoom(v->width(), v->height()));
      });

  OnCommand(ID_ANIMATION_TO_EDITOR, [this] { HandToEditor(); });
  // The hand-over is offered only in the plain and command-line open modes, with at least one
  // frame and the editor available.
  OnUpdate(ID_ANIMATION_TO_EDITOR, [this](qv::CCmdUI* ui) {
    ui->Enable((m_nOpenMode == TOOL_OPEN_MODE_PLAIN || m_nOpenMode == ANIMATION_OPEN_CMDLINE) &&
               m_frames.GetCount() > 0 && theToolsApp.IsToolAvailable(ToolKind::Editor));
  });
  OnCommand(ID_ANIMATION_MENU_BUTTON, [this] { ShowCaptionMenu(ID_ANIMATION_MENU_BUTTON); });
  OnCommand(ID_ANIMATION_SKIN_BUTTON, [this] { ShowCaptionMenu(ID_ANIMATION_SKIN_BUTTON); });
  OnCommand(ID_ANIMATION_STRIP_TOGGLE, [this] {
    if (m_pStrip) m_pStrip->setVisible(!m_pStrip->isVisible());
  });
  // The check is read from the strip itself, so it is also right when the pane was closed by other
  // means than this menu.
  OnUpdate(ID_ANIMATION_STRIP_TOGGLE, [this](qv::CCmdUI* ui) { ui->SetCheck(m_pStrip && m_pStrip->isVisible()); });
  OnCommand(ID_ANIMATION_EXIT, [this] { close(); });
}
