// The folder pane on the left (CPaneView, gpPaneView): an outlook bar with
// the pages "Batch" (the batch tiles) and "Folder", the folder bar
// CBrowserMainBar (gpFolderBar) with the folder tree, the favourite buttons,
// "Import" and the place of the picture detail panel. The pane hides with a
// short slide.
#pragma once

#include "foundation/tstring.h"
#include "platform/ui/dialog.h"
#include "platform/ui/outlook_bar.h"

class CDockBarBatch;
class CQVShellTree;
class CQVFlatButton;
class QTreeWidgetItem;

class CBrowserMainBar : public qv::CDialog {
 public:
  enum : UINT {
    IDD = 196,
    IDC_TREE = 1053,
    IDC_DETAIL = 1055,
    IDC_ADD_FAVORITE = 1056,
    IDC_EDIT_FAVORITE = 1058,
    IDC_IMPORT = 1059,
  };
  explicit CBrowserMainBar(QWidget* parent = nullptr);
  ~CBrowserMainBar() override;

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void TranslateUI();
  void OnTreeSelChanged(QTreeWidgetItem* item);
  void OnAddFavorite();
  void OnEditFavorite();
  void SetReady(bool ready) { m_bReady = ready; }
  bool IsReady() const { return m_bReady; }
  void SetSelectionLock(bool on) { m_bSelectionLock = on; }
  bool IsSelectionLocked() const { return m_bSelectionLock; }
  CQVShellTree* GetTree() const { return m_pTree; }
  // The place the picture detail panel takes (the thumbnail-list side fills it).
  QWidget* GetDetailHost() const { return m_pDetail; }

 private:
  bool m_bSelectionLock = false;
  bool m_bReady = false;
  CQVShellTree* m_pTree = nullptr;
  QWidget* m_pDetail = nullptr;
};

class CPaneView : public qv::COutlookBar {
 public:
  explicit CPaneView(QWidget* parent = nullptr);
  ~CPaneView() override;

  // Creates the pages; false when the folder bar fails.
  bool CreatePages(bool batchFirst);
  void ShowPaneAnimated(bool show);
  void TranslateUI();
  void SetSavedWidth(int width) { m_nSavedWidth = width; }
  int GetSavedWidth() const { return m_nSavedWidth; }
  bool IsSliding() const { return m_nStepsLeft > 0; }
  bool IsFolderPageVisible() const;
  CBrowserMainBar* GetFolderBar() const { return m_pFolderBar; }
  // The "Batch" page: the batch tiles.
  CDockBarBatch* GetBatchPage() const { return m_pBatchPage; }

 protected:
  void timerEvent(QTimerEvent* e) override;

 private:
  int m_nStepsLeft = 0;
  CBrowserMainBar* m_pFolderBar = nullptr;
  CDockBarBatch* m_pBatchPage = nullptr;
  int m_nSavedWidth = 0;
  int m_nSlideStep = 0;
  int m_nTimer = 0;
};

extern CPaneView* gpPaneView;
extern CBrowserMainBar* gpFolderBar;
