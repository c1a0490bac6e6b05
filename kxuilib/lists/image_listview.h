// CQVImageListView: a thumbnail list of pictures held in memory. It owns its
// items (picture, state, text) and answers the list base's item questions;
// the base draws, scrolls, hit-tests and selects. Subclasses (the effect
// list) fill m_lstItems under the list lock, usually from a worker, and post
// 0xC00 when done.
#pragma once

#include "foundation/tlist.h"
#include "kximage/kximage.h"
#include "kxuilib/lists/pic_listview.h"
#include "kxuilib/lists/plv_toolbar.h"

struct ST_ImageListItem {
  CQVImageFile* pImage = nullptr;  // owned by the item
  DWORD nState = 0;                // the base's state bits; bit 0 selected
  TStringW strText;
};

// Removing an item deletes its picture.
struct ST_ImageListItemRelease {
  static void Release(ST_ImageListItem& item) {
    delete item.pImage;
    item.pImage = nullptr;
  }
};

class CQVImageListView : public CQVPicListView, public CQVPLVToolBar {
  Q_OBJECT
 public:
  explicit CQVImageListView(QWidget* parent = nullptr);
  ~CQVImageListView() override;

  bool GetItem(int index, QV_PIC_LIST_ITEM* item) override;
  int GetItemCount() override;
  bool SetItemState(int index, DWORD setBits, DWORD clearBits) override;
  DWORD GetItemState(int index) override;
  // The thumbnail size follows the work area (140 x 90 at 1920 pixels, more on wider screens).
  int OnCreate() override;

  void OnSkinChanged(int skin) override;
  // Appends an item (the list takes the picture); call under the list lock from workers.
  void AddImageItem(CQVImageFile* image, LPCWSTR text, DWORD state = 0);
  // Removes every item and its picture.
  void RemoveAllImageItems();

  // The picture previews fall back to: each list copies the program's sample
  // (the tool suite sets it at start) when its window is made.
  static void SetDefaultSample(const CKXImage& sample);
  static const CKXImage& GetDefaultSample();

  int m_nThumbWidth = 0;
  int m_nThumbHeight = 0;
  CKXImage m_imgSample;
  TList<ST_ImageListItem, ST_ImageListItemRelease> m_lstItems;
};
