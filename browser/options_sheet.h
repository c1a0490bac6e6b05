// The options sheet: "Browse" (slideshow and viewer), "System" (default
// viewer, file-manager menu, update check, folders, thumbnail cache) and
// "Control" (what the mouse wheel does in the viewer).
#pragma once

#include "kxuilib/base/options_page.h"
#include "kxuilib/controls/edit_list_box.h"

// Declares the option pages and the sheet that holds them. The pages share one contract from
// COptionsPage: controls are created, then given captions, and settings pass through LoadSetting
// and SaveSetting. Public members hold the values between the controls and the application's
// record, so they match the screen only after a data exchange.
class QSlider;
class QLabel;
namespace qv {
class CColorButton;
class CBrowseEdit;
}  // namespace qv

// The music list: "New" asks for music files.
class CMusicListBox : public CCustomEditListBox {
 public:
  using CCustomEditListBox::CCustomEditListBox;
  // Handles kNew itself and hands the other buttons to the base class.
  void OnClickButton(int index) override;
  // Optional: it is tested before the call, so a box without a listener works too.
  std::function<void()> onChanged;
};

class CPageBrowse : public COptionsPage {
 public:
  // Ids need to be unique within one page only. 1070 is the speed field here and the wallpaper
  // field in CPageSystem, and the three pages share 1059 for the Default button.
  enum : UINT {
    IDD = 226,
    IDC_LOOP = 1102,
    IDC_SWITCH_ANI = 1103,
    IDC_FOLDER_THUMB = 1602,
    IDC_BK_GROUP = 1197,
    IDC_BK_COLOR = 1196,
    IDC_SPEED_LABEL = 1201,
    IDC_SPEED = 1070,
    IDC_SPEED_DOWN = 1071,
    IDC_SPEED_UP = 1072,
    IDC_SPEED_UNIT = 1202,
    IDC_VOLUME_LABEL = 1610,
    IDC_VOLUME = 1609,
    IDC_VOLUME_VALUE = 1611,
    IDC_PLAY_MUSIC = 1101,
    IDC_MUSIC_LIST = 1200,
    IDC_MUSIC_ADD = 1411,
    IDC_MUSIC_CLEAR = 1412,
    IDC_DEFAULT = 1059,
  };
  CPageBrowse();
  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void LoadSetting(bool bDefault) override;
  void SaveSetting() override;
  // The colour that stands for "automatic" on the button and when saved.
  static DWORD AutomaticColor();

  // Integers and not bool because the check box exchange works on them; SaveSetting converts with
  // != 0.
  int m_bLoop = 1, m_bSwitchAni = 1, m_bFolderThumb = 1, m_bPlayMusic = 0;
  // In seconds, from 1 to 1000.
  int m_nSpeed = 5;
  // In percent, from 0 to 100.
  int m_nVolume = 50;
  // m_bFolderThumbClicked makes SaveSetting refresh the picture list.
  bool m_bMusicClicked = false, m_bColorClicked = false, m_bFolderThumbClicked = false;

 private:
  void ShowVolume();
  // The control pointers are null until CreateControls has run.
  qv::CColorButton* m_color = nullptr;
  QSlider* m_volume = nullptr;
  CMusicListBox* m_music = nullptr;
};

class CPageSystem : public COptionsPage {
 public:
  enum : UINT {
    IDD = 227,
    IDC_CHECK_DEFAULT = 1415,
    IDC_MAKE_DEFAULT = 1413,
    IDC_CONTEXT_MENU = 1416,
    IDC_CHECK_UPDATE = 1613,
    IDC_CHECK_NOW = 1458,
    IDC_FOLDER_GROUP = 1450,
    IDC_THUMB_LABEL = 1614,
    IDC_THUMB = 1615,
    IDC_WALLPAPER_LABEL = 1608,
    IDC_WALLPAPER = 1070,
    IDC_CLEAR_CACHE = 1428,
    IDC_DEFAULT = 1059,
  };
  CPageSystem();
  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void LoadSetting(bool bDefault) override;
  void SaveSetting() override;
  static bool ContextMenuInstalled();
  void OnClearThumbnailCache();

  int m_bCheckDefault = 1, m_bCheckUpdate = 1;
  // The second value is the state LoadSetting found, kept so that saving can tell a change from an
  // untouched box.
  int m_bContextMenu = 0, m_bContextMenuOld = 0;
  // Paths as typed; SaveSetting trims them.
  QString m_strThumb, m_strWallpaper;

};

class CPageControl : public COptionsPage {
 public:
  enum : UINT {
    IDD = 228,
    IDC_WHEEL_GROUP = 1624,
    IDC_WHEEL_NEXT = 1622,
    IDC_WHEEL_ZOOM = 1623,
    IDC_DEFAULT = 1059,
  };
  CPageControl();
  void CreateControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void LoadSetting(bool bDefault) override;
  void SaveSetting() override;
  int m_nWheel = 0;  // 0 next/previous, 1 zoom

};

// The pages are members and AddPage receives their addresses, so they live exactly as long as the
// sheet and must not be deleted separately.
class CSheetOption : public qv::CPropertySheet {
 public:
  CSheetOption(const QString& title, QWidget* parent);
  BOOL OnInitDialog() override;
  CPageBrowse m_pageBrowse;
  CPageSystem m_pageSystem;
  CPageControl m_pageControl;
};
