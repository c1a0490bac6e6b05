// The camera dialog: a live preview of a video input device, its device and
// frame-size choice, and OK that writes the current frame as a BMP (and, from
// the start page, the tool that opens it next).
#pragma once

#include <QTimer>
#include <QWidget>

#include <memory>

#include "kxuilib/base/qv_dialog.h"
#include "kxuilib/controls/rect_tracker.h"
#include "platform/camera/camera_source.h"
#include "tools/shell/tool_frames.h"

class QComboBox;
class QLineEdit;
class QLabel;

// The preview control: drives the camera source and shows its newest frame
// every 50 ms; the placeholder while no camera is open.
class CStaticCamera : public QWidget {
 public:
  explicit CStaticCamera(QWidget* parent = nullptr);
  ~CStaticCamera() override;

  // Fills devices (cleared first) with the device names and opens the first
  // at its largest size; sizes is refilled by every open. False without a device.
  bool InitDevices(QComboBox* devices, QComboBox* sizes);
  // Opens device index at width × height (0 × 0: its largest size).
  bool OpenDevice(int index, int width, int height);
  void Close();
  qv::ICameraSource* GetCamera() const { return m_camera.get(); }
  CQVMemDC& GetMemDC() { return m_memdc; }
  int GetDevice() const { return m_nDevice; }
  bool IsPreviewing() const { return m_timer.isActive(); }
  // One frame into the shown picture; false when none came.
  bool GrabToMemDC();
  // What the preview says while it shows the placeholder (empty: nothing).
  const QString& GetNotice() const { return m_strNotice; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void ShowPlaceholder();
  void FillSizes();

  std::unique_ptr<qv::ICameraSource> m_camera;
  qv::CameraSizes m_sizes;
  int m_nDevice = -1;
  CQVMemDC m_memdc;
  QImage m_placeholder;
  QString m_strNotice;
  QComboBox* m_sizeCombo = nullptr;
  QTimer m_timer;
  std::vector<BYTE> m_frame;
};

class CDlgCamera : public CQVDialog {
 public:
  enum {
    IDD = 263,
    IDC_PATH = 1425,
    IDC_SAVE_AS = 1426,
    IDC_DEVICES = 1428,
    IDC_SIZES = 1429,
    IDC_PREVIEW = 1433,
    IDC_OPEN_WITH = 1436,
    IDC_OPEN_WITH_LABEL = 1640,
  };
  explicit CDlgCamera(QWidget* parent = nullptr);

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void RetranslateTexts() override;

  BYTE m_bShowOpenWith = 0;
  TStringW m_strSnapshotPath;
  int m_nOpenWith = 0;
  CStaticCamera* GetPreview() const { return m_preview; }

 private:
  void OnSaveAs();

  CStaticCamera* m_preview = nullptr;
  QComboBox* m_devices = nullptr;
  QComboBox* m_sizes = nullptr;
  QComboBox* m_openWith = nullptr;
  QLabel* m_openWithLabel = nullptr;
};

// The shell's and the editor's way to the dialog.
class CCameraRunner : public ICameraRunner {
 public:
  int CountDevices() override;
  bool Run(QWidget* owner, bool showOpenWith, TStringW& snapshotPath, int& openWith) override;
};
