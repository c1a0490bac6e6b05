// The recorder's option sheet: System (hot keys, output format and folder,
// always on top), Video (frame rate, watermark text, place and size) and
// Audio (microphone or system sound, capture device).
#pragma once

#include <QString>

#include <vector>

#include "kxuilib/base/options_page.h"
#include "platform/win/wintypes.h"

class CQVNumEdit;
class QComboBox;
class QSlider;
namespace qv {
class CBrowseEdit;
class CHotKeyCtrl;
}  // namespace qv

class CPageOptionSystem : public COptionsPage {
 public:
  enum : UINT {
    IDD = 639,
    IDC_RECORD_LABEL = 1053, IDC_RECORD_KEY = 1054,
    IDC_PAUSE_LABEL = 1613, IDC_PAUSE_KEY = 1612,
    IDC_STOP_LABEL = 1055, IDC_STOP_KEY = 1056,
    IDC_FORMAT_LABEL = 1614, IDC_FORMAT = 1077,
    IDC_FOLDER_LABEL = 1611, IDC_FOLDER = 1425,
    IDC_ALWAYS_TOP = 1069,
    // The same id is used on all three pages, which works because each page looks up and handles
    // its own controls.
    IDC_DEFAULT = 1059,
  };
  CPageOptionSystem() : COptionsPage(IDD) {}
  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void LoadSetting(bool bDefault) override;
  void SaveSetting() override;

  // Key byte in bits 0-7 and modifier byte in bits 16-23, as KeyValue leaves them.
  DWORD m_nRecordKey = 0, m_nPauseKey = 0, m_nStopKey = 0;
  int m_bAlwaysTop = 0;
  QString m_strFolder;

 private:
  // Record, pause, stop. The controls are created with the page as Qt parent, which deletes them.
  qv::CHotKeyCtrl* m_keys[3] = {};
  qv::CBrowseEdit* m_folder = nullptr;
};

class CPageOptionVideo : public COptionsPage {
 public:
  enum : UINT {
    IDD = 640,
    IDC_RATE_LABEL = 1057, IDC_RATE = 1058,
    IDC_MARK_LABEL = 1070, IDC_MARK = 1071,
    IDC_POS = 1072,
    IDC_SIZE_LABEL = 1073, IDC_SIZE_SLIDER = 1074, IDC_SIZE = 1075, IDC_SIZE_SPIN = 1076,
    IDC_DEFAULT = 1059,
  };
  CPageOptionVideo() : COptionsPage(IDD) {}
  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void LoadSetting(bool bDefault) override;
  void SaveSetting() override;

  // The rate as displayed text, such as "15.0 fps", and not a number.
  QString m_strFrameRate;
  QString m_strWatermark;
  // Index into the position list, 0 to 3; 3 is Right-Bottom.
  int m_nPos = 3;
  // Kept within 1 to 100 by the exchange.
  int m_nSize = 5;

 private:
  QComboBox* m_rate = nullptr;
  QSlider* m_slider = nullptr;
  CQVNumEdit* m_size = nullptr;
};

class CPageOptionAudio : public COptionsPage {
 public:
  enum : UINT {
    IDD = 641,
    IDC_MICROPHONE = 1060,
    IDC_DEVICE_LABEL = 1061, IDC_DEVICE = 1062,
    IDC_DEFAULT = 1059,
  };
  CPageOptionAudio() : COptionsPage(IDD) {}
  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void LoadSetting(bool bDefault) override;
  void SaveSetting() override;

  int m_bMicrophone = 0;
  // Index into the device list: 0 is the default input device, n the nth device enumerated.
  int m_nDevice = 0;
  bool HasDevices() const { return m_bHasDevices; }

 private:
  void EnableDeviceControls();
  // Stays false until OnInitDialog has enumerated the devices.
  bool m_bHasDevices = false;
};

class CSheetOption : public qv::CPropertySheet {
 public:
  CSheetOption(const QString& captionKey, QWidget* owner);
  BOOL OnInitDialog() override;
  bool OnDrawPageHeader(QPainter* painter, int page, const QRect& rect) override;

  // The pages are members, not heap objects. C++ destroys members before the base class, so each
  // page has left any Qt parent before that parent deletes its children.
  CPageOptionSystem m_pageSystem;
  CPageOptionVideo m_pageVideo;
  CPageOptionAudio m_pageAudio;
};
