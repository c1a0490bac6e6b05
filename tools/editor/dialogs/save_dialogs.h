// The dialogs of a picture leaving the canvas: the JPEG quality (716) and a
// shape made a page of the page tool (544), with the new name a save beside
// the file takes (the overwrite question is the effect tool's CDlgSaveChanges).
// Callers do the writing.
#pragma once

#include <QDateTime>
#include <QString>

#include "kxuilib/base/qv_dialog.h"

class QSlider;

// The name proposed for saving path anew at time: its folder, its title, "_",
// the time stamp, a dot, and PNG for a transparent canvas or its own extension.
QString NewStampedName(const QString& path, bool transparent, const QDateTime& time);

class CDlgFileQuality : public CQVDialog {
 public:
  enum : UINT {
    IDC_QUALITY_LABEL = 1472,
    IDC_QUALITY_SLIDER = 1424,
    IDC_QUALITY_SHOWN = 1446,
    IDC_QUALITY = 1070,
  };
  CDlgFileQuality() : CQVDialog(716) {}
  int m_nQuality = 90;

  // The quality table (index 0..7) and the first index whose value is not below q.
  static int QualityOfIndex(int index);
  static int IndexOfQuality(int q);
  void OnSlider(int index);

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  QSlider* m_wndSlider = nullptr;
};

class CDlgExportShapeToPage : public CQVDialog {
 public:
  enum : UINT {
    IDC_SCENE_PAGE = 1511,
    IDC_TEMPLATE_PAGE = 1537,
    IDC_SCENE_PICTURE = 1540,
    IDC_TEMPLATE_PICTURE = 1541,
    IDC_ALPHA = 1539,
    IDC_RUN_PAGE = 1538,
  };
  CDlgExportShapeToPage() : CQVDialog(544) {}
  int m_nTarget = 0;  // 0 scene page, 1 template page
  int m_bAlpha = 0;
  int m_bRun = 1;

  // The choices from and to "Editor" of the settings.
  void LoadChoices();
  void SaveChoices() const;
  void OnChoice();

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  void ShowPicture();
};
