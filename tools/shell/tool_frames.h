// The tool windows as the shell sees them. Each tool's frame (CMainFrame,
// CMainFrameEffect, …) implements its interface here; the tool's library
// registers a maker for it from its register function, which the program
// calls before start-up (see qv_add_tool in tools/shell/CMakeLists.txt). A
// tool that is not in the build has no maker: its launcher says so.
//
// Which tool a window is: dynamic_cast to its interface (IsKindOf).
#pragma once

#include <vector>

#include "foundation/tlist.h"
#include "foundation/tstring.h"
#include "platform/win/wintypes.h"

class CKXImage;
class QWidget;

namespace qv {
class CFrameWnd;
}

// Open modes the launchers write when pictures are pending.
enum : int {
  TOOL_OPEN_MODE_PLAIN = 0,  // opened from the start page
  EDITOR_OPEN_CMDLINE = 31,
  EFFECT_OPEN_CMDLINE = 32,
  PAGE_OPEN_CMDLINE = 34,
  COMBINE_OPEN_CMDLINE = 35,
  SPLIT_OPEN_CMDLINE = 36,
  ANIMATION_OPEN_CMDLINE = 37,
  SPLIT_OPEN_ALONE = 5,  // what the split tool starts with on its own
  // Opened by the editor's hand-over commands (closing gives the picture back).
  PAGE_OPEN_FROM_EDITOR = 8,
  SPLIT_OPEN_FROM_EDITOR = 9,
  EFFECT_OPEN_FROM_EDITOR = 10,
  // Opened by the effect tool's crop command (closing gives the picture back).
  SPLIT_OPEN_FROM_EFFECT = 17,
  // Opened by the split tool's hand-overs (closing only shows it again).
  PAGE_OPEN_FROM_SPLIT = 26,
  COMBINE_OPEN_FROM_SPLIT = 28,
  // Who opened the editor to have one picture edited and handed back.
  EDITOR_OPEN_FROM_EFFECT = 14,
  EDITOR_OPEN_FROM_PAGE = 18,
  EDITOR_OPEN_FROM_COMBINE = 22,
  EDITOR_OPEN_FROM_SPLIT = 25,
  EDITOR_OPEN_FROM_ANIMATION = 29,
  EDITOR_OPEN_FROM_WIZARD = 30,
};

// What every tool window offers.
class IToolFrame {
 public:
  virtual ~IToolFrame() = default;
  // The window itself; created, not yet shown, after LoadFrame.
  virtual qv::CFrameWnd* GetFrame() = 0;
  // Builds the window (frame resource, menus, bars, views). False when that
  // fails; the shell then destroys the half-made window.
  virtual bool LoadFrame() = 0;
  // Texts of panes, toolbars and menus through the language service.
  virtual void TranslateMenuBar() = 0;
  // Re-skins the window, then the start page (CMainFrameStartPage::ChangeSkin).
  // The split tool re-skins its view and requests its redraw; the shell
  // re-skins the start page after it.
  virtual void ChangeSkin() = 0;
  // Who opened the window; decides what closing it does.
  virtual int GetOpenMode() const = 0;
  virtual void SetOpenMode(int mode) = 0;
};

// The image editor, CMainFrame.
class IEditorFrame : public IToolFrame {
 public:
  // Opens a picture or project (.qvd, .QNimage) as a new document; shows
  // "Fail to load !" and answers false when it cannot.
  virtual bool OpenFileInEditor(const WCHAR* path) = 0;
  // The capture's hand-off: a new "Untitled-n" document (open mode 0, the
  // untitled counter moves on) sized to the client area whose canvas is a
  // copy of image, fully repainted, with the material pane shown.
  virtual bool NewDocumentFromImage(const CKXImage& image) = 0;
  // The split tool's hand-back (open mode 9): the current layer's picture
  // becomes a copy of picture, as one history step. False without a layer.
  virtual bool ReplaceCurrentLayerPicture(const CKXImage& picture) = 0;
  // The page tool's custom page wizard (open mode 30): 0 free scene, 1 scene, 2 template.
  virtual void ShowWizard(int type) { (void)type; }
};

// The effect tool, CMainFrameEffect.
class IEffectFrame : public IToolFrame {
 public:
  // Method-bar pages the launchers choose.
  enum { PAGE_TOOLS = 0, PAGE_COSMETOLOGY = 1, PAGE_LIGHT_SHADOW = 2, PAGE_FILTER = 3 };
  // Makes page the active page of the method bar's tabs (CFrameMethodBar).
  virtual void SetActiveMethodPage(int page) = 0;
  // A .qvd/.QNimage project or a picture; resets history and view.
  virtual bool OpenPictureOrProject(const WCHAR* path) = 0;
  // CFrameMethodBar::ShowCutoutDialog / ShowInPaintDialog.
  virtual void ShowCutoutDialog() = 0;
  virtual void ShowInPaintDialog() = 0;
  // An "Open" dialog, the picture loaded, then the cut-out or in-paint dialog.
  virtual void OpenPictureForCutout() = 0;
  virtual void OpenPictureForInPaint() = 0;
  // The editor's hand-back (open mode 14): the view's canvas becomes a copy
  // of picture, the history and view reset.
  virtual bool CreateCanvasFromImage(const CKXImage& picture) = 0;
};

// The page-design tool, CMainFramePage: it takes the pending pictures itself
// when it fills its first scene.
class IPageFrame : public IToolFrame {
 public:
  // The editor's hand-back (open mode 18): the current page's picture
  // becomes picture, fitted into its slot; the page's outline is applied
  // again and the box picture control refreshed.
  virtual void SetCurrentPagePicture(const CKXImage& picture) = 0;
  // The editor's hand-over (open mode 8): picture added as a new page.
  virtual bool AddImage(const CKXImage& picture) = 0;
  // A page template or scene file the editor's wizard made, opened as a page.
  virtual void OpenTemplate(const WCHAR* path) { (void)path; }

  // What the scene lists of its method bar (CQVSceneListView) ask, in the
  // order an opening asks it. Whether list is the page its method bar shows.
  virtual bool IsMethodPageShown(const QWidget* list) const { return (void)list, false; }
  // The page collection reset for a new layout: render workers stopped and
  // joined, busy flag cleared, slots, outlines (under the parser lock) and
  // tasks emptied, its scene kind set (0 free scene, 1 scene, 2 template).
  virtual void ResetPagesForScene(int sceneKind) { (void)sceneKind; }
  virtual int GetPagesSceneKind() const { return 0; }
  // The page view's loading display: state 2 and the animation shown at
  // percent; progress updates its text and percent; hiding returns state 0.
  virtual void ShowSceneLoading(int percent) { (void)percent; }
  virtual void SetSceneLoadingProgress(const WCHAR* text, int percent) { (void)text, (void)percent; }
  virtual void HideSceneLoading() {}
  // Modified mark set, document path emptied, the page view's picture file
  // set, its background picture and kept canvas-layer copy dropped.
  virtual void BeginSceneOpen(const WCHAR* path) { (void)path; }
  // CPageView::OpenTemplate, then every page rendered again.
  virtual void OpenSceneTemplate(const WCHAR* path) { (void)path; }
  // A later free scene: the canvas fitted to picture, repaint requested.
  virtual void FitCanvasToScene(const CKXImage& picture) { (void)picture; }
  // The frames pane shown (free scenes) or hidden, then laid out.
  virtual void ShowFramesPane(bool show) { (void)show; }
  // The pictures named on the command line, as pages.
  virtual void AddPictureFiles(const TStringList& paths) { (void)paths; }
  // The editor opened with its step wizard for a new layout of kind.
  virtual void ShowEditorWizard(int kind) { (void)kind; }
  // A material picture as a new layer of the page view (modified mark,
  // source list and its buttons updated); false without a picture there.
  virtual bool AddMaterialPicture(const WCHAR* path) { return (void)path, false; }
  // The split tool's pieces (open modes 17, 26, 28): pages without file
  // names, matched to slots in order and rendered.
  virtual bool AddImagePages(const std::vector<CKXImage>& pieces) = 0;
};

// The combine tool, CMainFrameCombine.
class ICombineFrame : public IToolFrame {
 public:
  // Each path a page, in list order, then laid out again; nothing when empty.
  virtual void AddPictureFiles(const TStringList& paths) = 0;
  // Lays the pages out again by the canvas-preset selection.
  virtual void RebuildLayout() = 0;
  // The editor's hand-back (open mode 22), as the page tool's.
  virtual void SetCurrentPagePicture(const CKXImage& picture) = 0;
  // The split tool's hand-over: the pages emptied under the page lock, each
  // piece a page, the combine flag set, the cell size and grid written into
  // the basic bar and shown, the layout rebuilt. False with no pieces.
  virtual bool TakeSplitPieces(const std::vector<CKXImage>& pieces, int cellWidth, int cellHeight, int rows,
                               int columns) = 0;
};

// The split and crop tool, CMainFrameSplit.
class ISplitFrame : public IToolFrame {
 public:
  // 1 split, 0 crop.
  virtual int GetSplitFlag() const = 0;
  virtual void SetSplitFlag(int flag) = 0;
  // Loads the picture and re-applies the overlay when the split flag is set.
  virtual bool OpenPicture(const WCHAR* path, bool notify) = 0;
  // A copy of image into the view (the capture's hand-off); its file name is
  // cleared. Answers whether the view took the picture.
  virtual bool OpenImage(const CKXImage& image) = 0;
  // The split bar's radio buttons (CDialogBarSplit::OnSplit / OnCrop).
  virtual void OnSplit() = 0;
  virtual void OnCrop() = 0;
  // The editor's hand-back (open mode 25): the view takes picture
  // (CSplitView::SetImage), its file name kept.
  virtual bool SetViewImage(const CKXImage& picture) = 0;
};

// The animated-GIF tool, CMainFrameAnimation.
class IAnimationFrame : public IToolFrame {
 public:
  virtual void SetModified(int modified) = 0;
  // CAnimationFrameList::LoadPictureFile: the frames of a picture or project.
  virtual int LoadPictureFile(const WCHAR* path) = 0;
  // Removes all layers and the canvas of the view.
  virtual void ClearCanvas() = 0;
  // The editor's hand-back (open mode 29): the current frame becomes
  // picture, the view shows it and its thumbnail is drawn again.
  virtual void ReplaceCurrentFrame(const CKXImage& picture) = 0;
};

// The screen capture, CScreenCaptureFrame: made on the first capture, then
// hidden between captures.
class ICaptureFrame : public IToolFrame {
 public:
  // The frame over the frozen screen; false (after its own message) on failure.
  virtual bool CreateCaptureFrame() = 0;
  // The floating annotation toolbar.
  virtual void CreateToolbar() = 0;
  // A fresh picture of the screen for a later capture.
  virtual void ResetCapture() = 0;
  // 1: Complete saves instead of copying (hot key 4002).
  virtual void SetSaveMode(int saveMode) = 0;
};

// The camera dialog (CDlgCamera) as the shell and the editor run it.
class ICameraRunner {
 public:
  virtual ~ICameraRunner() = default;
  // CCameraDS::CountDevices.
  virtual int CountDevices() = 0;
  // Runs the dialog modally; with showOpenWith its Open With choice is offered.
  // True on OK, with the snapshot's path and the choice (0 editor, 1 effect,
  // 2 page, 3 split, 4 combine, 5 save only).
  virtual bool Run(QWidget* owner, bool showOpenWith, TStringW& snapshotPath, int& openWith) = 0;
};

// Makers the tools register before start-up; each answers a new, not yet
// loaded window object (or null).
enum class ToolKind { Editor, Effect, Page, Combine, Split, Animation, Capture };
// Hides the tool window's caption bar: a tool working for another tool
// offers no caption buttons.
void HideCaptionBar(IToolFrame* tool);

typedef IToolFrame* (*ToolFrameMaker)();
void RegisterToolFrame(ToolKind kind, ToolFrameMaker make);
ToolFrameMaker GetToolFrameMaker(ToolKind kind);
void RegisterCameraRunner(ICameraRunner* runner);  // not owned
ICameraRunner* GetCameraRunner();
