// CFrameMethodBar: the effect tool's method bar, an outlook bar on the left
// with its pages: Tools and Cosmetology (tiles that open the method and
// make-up dialogs), the Light Shadow and Filter effect lists, and the photo
// frame list, with the material browser between them.
#pragma once

#include <memory>

#include "kxuilib/controls/tile_ui.h"
#include "platform/ui/outlook_bar.h"

class CMainFrameEffect;
class CQVEffectListView;
class CQVFrameListView;
class CDlgEditorEffectCutout;
class QTimer;

class CEffectToolsTile : public CQVTileUI {
 public:
  explicit CEffectToolsTile(QWidget* parent = nullptr);
  std::vector<CQVWinTile*> m_tiles;
};

class CEffectCosmetTile : public CQVTileUI {
 public:
  explicit CEffectCosmetTile(QWidget* parent = nullptr);
  std::vector<CQVWinTile*> m_tiles;
};

class CFrameMethodBar : public qv::COutlookBar {
 public:
  // Page numbers as the launchers and the tab strip know them.
  enum { PAGE_TOOLS = 0, PAGE_COSMETOLOGY = 1, PAGE_LIGHT_SHADOW = 2, PAGE_FILTER = 3, PAGE_MATERIAL = 4,
         PAGE_FRAME = 5 };

  explicit CFrameMethodBar(CMainFrameEffect* frame);
  ~CFrameMethodBar() override;

  int OnCreate() override;
  // The tab of a page number; -1 when the page is not in the bar.
  int TabOfPage(int page) const;
  bool ShowPage(int page);
  int GetActivePage() const;
  // The material browser as page 4 (the bar owns it).
  void AddMaterialPage(QWidget* page);
  QWidget* GetMaterialPage() const { return m_pMaterial; }

  void ShowCutoutDialog() { ShowMethodDialog(0); }
  void ShowInPaintDialog() { ShowMethodDialog(1); }
  void ShowMaskCutoutDialog() { ShowMethodDialog(2); }
  // Stops and closes the method dialogs that are open.
  void CloseMethodDialogs();
  // Hides them (a command that needs the whole window).
  void HideMethodDialogs();
  CDlgEditorEffectCutout* GetMethodDialog(int kind) const { return m_pDialogs[kind]; }

  // A cosmetology tile (its index) was clicked.
  void OnCosmetTile(int index);
  void OnToolsTile(int index);

  void TranslateTabs();
  void ChangeSkin();
  // Both effect lists and the frame list follow the picture.
  void UpdateLists();

  CEffectToolsTile* GetToolsTile() const { return m_pTools; }
  CEffectCosmetTile* GetCosmetTile() const { return m_pCosmet; }
  CQVEffectListView* GetLightList() const { return m_pLight; }
  CQVEffectListView* GetFilterList() const { return m_pFilter; }
  CQVFrameListView* GetFrameList() const { return m_pFrames; }

  bool OnBeforeTabActivate(int index) override;
  int m_nAnimationPage = 0;

  // Folding away (the outlook bar's slide-out, then hidden); ExpandBack
  // shows it again at the width it had.
  void BeginCollapse() { BeginSlideOut(); }
  void ExpandBack() { SlideBack(); }
  bool IsCollapsing() const { return IsSlidingOut(); }

 private:
  void ShowMethodDialog(int kind);

  CMainFrameEffect* m_pFrame;
  CEffectToolsTile* m_pTools = nullptr;
  CEffectCosmetTile* m_pCosmet = nullptr;
  CQVEffectListView* m_pLight = nullptr;
  CQVEffectListView* m_pFilter = nullptr;
  QWidget* m_pMaterial = nullptr;
  CQVFrameListView* m_pFrames = nullptr;
  int m_nTabOfPage[6] = {-1, -1, -1, -1, -1, -1};
  CDlgEditorEffectCutout* m_pDialogs[3] = {nullptr, nullptr, nullptr};
};
