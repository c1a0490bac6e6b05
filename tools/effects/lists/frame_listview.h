// CQVFrameListView: the photo frames of "Data/Frame/Frame", each drawn around
// a small copy of the picture being edited; a click opens the frame dialog
// over the main window's picture.
#pragma once

#include <functional>
#include <mutex>

#include "kximage/kximage.h"
#include "kxuilib/lists/res_listview.h"

constexpr UINT kFrameButtonAdd = 7008;

class CQVFrameListView : public CQVResListView {
 public:
  explicit CQVFrameListView(QWidget* parent = nullptr);
  // Its workers call the hooks below; they end before the members go.
  ~CQVFrameListView() override { StopThreads(); }

  int OnCreate() override;
  // The frame folder of the suite's data, shown.
  bool ShowFrameFolder();
  // The background follows the main window's picture; every thumbnail again.
  void ReloadAllListItemImage();
  void UpdateThumbnailBackground();
  bool LoadImageIcon(CQVListFile* item, const WCHAR* path, int index) override;
  bool OnUserPageFileFound(const WCHAR* path) override;
  void ShowResContent(int index, bool available) override;
  bool OnToolBarItemClicked(UINT id) override;
  // "Add": chosen pictures described and copied into the user's frames.
  bool AddUserFrames();
  // Frames a thumbnail is drawn with; the layout the list shows for bits.
  static int ListKind(int bits);
  // The picture under every thumbnail (128 pixels wide).
  CKXImage GetBackground();

  // Called before the dialog runs (the effect tool keeps its picture from
  // before the first frame) and after it ended (OK true).
  std::function<bool()> onBeforeFrame;
  std::function<void(bool ok)> onFrameEnded;

 private:
  std::mutex m_mtxBackground;
  CKXImage m_imgSample;
  CKXImage m_imgBackground;
};
