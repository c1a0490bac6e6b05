// The user's own frames: pictures chosen in a file dialog are described in
// CDlgAddFrame (which layouts they allow, a name, an author) and copied with
// their description into the user's frame folder by AddUserFrames.
#pragma once

#include <vector>

#include "foundation/tstring.h"
#include "kximage/kximage.h"
#include "kxuilib/base/qv_dialog.h"

class CKXPreviewWnd;
class QDateTime;
class QStringList;
class QCheckBox;
class QComboBox;
class QLineEdit;

struct ST_AddFrameItem {
  TStringW path;
  int hasDescription = 0;  // title.xml beside the picture
  int zoom = 0, fourCorners = 0, surround = 0;
  TStringW name;    // the base of the saved file's name
  TStringW author;
};

enum : UINT {
  IDD_ADD_FRAME = 731,
  IDC_ADD_ZOOM = 1558,
  IDC_ADD_CORNERS = 1658,
  IDC_ADD_SURROUND = 1659,
  IDC_ADD_NAME = 1428,
  IDC_ADD_AUTHOR = 1425,
  IDC_ADD_PREVIEW = 1195,
  IDC_ADD_PREVIOUS = 1013,
  IDC_ADD_NEXT = 1009,
};

class CDlgAddFrame : public CQVDialog {
 public:
  explicit CDlgAddFrame(std::vector<ST_AddFrameItem>* items);

  void CreateControls() override;
  BOOL OnInitDialog() override;

  void ShowItem(int index);
  int GetIndex() const { return m_nIndex; }
  void OnPrevious();
  void OnNext();
  void OnCheck(int layout, bool on);
  void OnAuthorChanged(const QString& text);
  void OnNameEdited(const QString& text);
  void OnNamePicked(int index);
  // The author typed last (the "Frame"/"Author" setting).
  const TStringW& GetRememberedAuthor() const { return m_strAuthor; }
  const CKXImage& GetPreview() const { return m_imgPreview; }

 private:
  void UpdatePreview(int layout, bool ticked);
  void Show();

  std::vector<ST_AddFrameItem>* m_pItems;
  int m_nIndex = 0;
  TStringW m_strAuthor;
  CKXImage m_imgBackground, m_imgPreview;
  QCheckBox* m_chk[3] = {nullptr, nullptr, nullptr};
  QComboBox* m_wndName = nullptr;
  QLineEdit* m_wndAuthor = nullptr;
  CKXPreviewWnd* m_wndPreview = nullptr;
  bool m_bFilling = false;
};

// The items of paths (file title as name, whether a description is beside).
std::vector<ST_AddFrameItem> MakeAddFrameItems(const QStringList& paths);
// Copies every item with a layout into folder as "<name>_<n>__<time>.<ext>"
// with its description; n counts the saved ones from 1. Items whose picture
// cannot be copied are listed in failed. The number saved.
int SaveUserFrames(const std::vector<ST_AddFrameItem>& items, const WCHAR* folder, QStringList* failed,
                   const QDateTime& now);
