// CDlgPageOpenSize: "Limit the maximum resolution" (dialog 640). Chooses the
// largest side a picture keeps when it is added. The slider writes the size
// at once, so closing without OK still hands the last slider choice (and the
// "Do not ask me again." box) to the caller; a typed size counts on OK.
#pragma once

#include "kxuilib/base/qv_dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;

class CDlgPageOpenSize : public CQVDialog {
 public:
  explicit CDlgPageOpenSize(QWidget* parent = nullptr);

  static constexpr int kSizeCount = 8;
  static const int kSizes[kSizeCount];  // 600 ("Automatic") .. 8000
  // The first slider position whose size is not below size (7 above all).
  static int PositionOfSize(int size);

  int m_nSize = 600;
  int m_bNoAsk = 0;

  // Slider position and value text for m_nSize.
  void ShowSize();
  void OnSliderMoved(int pos);
  void OnNoAskClicked();

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  void ShowValueText(int size);

  QSlider* m_wndSlider = nullptr;
  QLineEdit* m_wndEdit = nullptr;
  QLabel* m_wndValue = nullptr;
  QCheckBox* m_wndNoAsk = nullptr;
};
