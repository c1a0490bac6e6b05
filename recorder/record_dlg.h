// CQuorvaneRecordDlg: the recorder's main dialog, a row of six picture
// buttons (Screen, Record, Pause or Continue, Stop, Option) with three global
// hot keys, the region picker and the region frame.
#pragma once

#include <functional>
#include <string>

#include "kxuilib/base/qv_dialog.h"
#include "platform/win/wintypes.h"

class CQVFlatButton;
class CRegionPicker;
class CFlashingWnd;
struct ST_RecordSettings;

class CQuorvaneRecordDlg : public CQVDialog {
 public:
  enum : UINT {
    IDD = 168,
    IDC_SCREEN = 1063,
    IDC_RECORD = 1064,
    IDC_PAUSE = 1065,
    IDC_CONTINUE = 1066,
    IDC_STOP = 1067,
    IDC_OPTION = 1068,
  };
  enum : int { HOTKEY_RECORD = 4001, HOTKEY_PAUSE = 4002, HOTKEY_STOP = 4003 };

  explicit CQuorvaneRecordDlg(QWidget* parent = nullptr);
  ~CQuorvaneRecordDlg() override;

  void CreateControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  void OnBtnScreen();
  void OnBtnRecord();
  void OnBtnPause();
  void OnBtnContinue();
  void OnBtnStop();
  void OnBtnOption();

  void UpdateHotkeyTexts();
  // Skin 0…6; -1 applies the current one again.
  void ApplySkin(int skin);
  // The skin the suite's programs stored (the tool suite's, else the browser's; 1 without).
  static int StoredSuiteSkin();
  // On top of other windows when AlwaysTop is set, without moving the dialog.
  void PlaceAlwaysTop();
  void RegisterHotKeys();
  void UnregisterHotKeys();

  CRegionPicker* GetPicker() const { return m_picker; }
  CFlashingWnd* GetFrameWnd() const { return m_frame; }
  CQVFlatButton* Button(UINT id) const;
  const RECT& Region() const { return m_region; }
  // The text of the last failure shown; empty when none.
  const QString& LastMessage() const { return m_lastMessage; }

  // Shows a completed recording (the file manager with the file selected).
  std::function<void(const std::u16string& path)> m_showFile;
  // Called once the dialog has closed.
  std::function<void()> m_onClosed;

 private:
  void SetIdle(bool recordEnabled);
  void OnRecordEnded();
  void ShowFailure(const QString& text);
  QString FailureText(DWORD error) const;
  void Shutdown();

  CQVFlatButton* m_buttons[6] = {};
  CRegionPicker* m_picker = nullptr;
  CFlashingWnd* m_frame = nullptr;
  RECT m_region{};
  QString m_lastMessage;
  bool m_shutDown = false;
};
