// CQVLayerListView: the layers of the editor's active document, bottom (the
// canvas layer) first, each with a small picture and its name; a click makes
// a layer current and the right button opens the layer menu. The list keeps
// only thumbnails: every answer comes from the active view when asked.
#pragma once

#include <QImage>

#include <map>

#include "kxuilib/lists/pic_listview.h"
#include "kxuilib/lists/plv_toolbar.h"

class CPicEditView;

enum : UINT {
  ID_LAYER_VISIBLE = 32994,
  ID_LAYER_DUPLICATE = 33047,
  ID_LAYER_DELETE = 33026,
  ID_LAYER_FRONT = 32997,
  ID_LAYER_BACK = 32998,
  ID_LAYER_LOCKED = 33096,
  ID_LAYER_OPTIONS = 33098,
  ID_LAYER_RENAME = 33097,
  ID_LAYER_EDIT_TEXT = 33204,
  ID_LAYER_PERSPECTIVE = 33311,
  ID_LAYER_ADD_OUTLINE = 33339,
  ID_LAYER_ADD_SHADOW = 33166,
  ID_LAYER_CUT = 31008,
  ID_LAYER_COPY = 31009,
  ID_LAYER_PASTE = 31010,
  ID_LAYER_GROUP = 33361,
  ID_LAYER_UNGROUP = 33362,
};

class CQVLayerListView : public CQVPicListView, public CQVPLVToolBar {
 public:
  explicit CQVLayerListView(QWidget* parent = nullptr);
  // Its workers call the hooks below; they end before the members go.
  ~CQVLayerListView() override { StopThreads(); }

  bool GetItem(int index, QV_PIC_LIST_ITEM* item) override;
  int GetItemCount() override;
  bool SetItemState(int, DWORD, DWORD) override { return false; }
  DWORD GetItemState(int index) override;
  bool OnItemClicked(int index, UINT keyFlags) override;
  bool OnItemRightClicked(int) override { return true; }
  void OnContextMenu(const QPoint& globalPos) override;

  // The thumbnails follow the layers (after the layer list changed).
  void RefreshLayers();
  // The menu's commands: their state now, and running one.
  bool IsCommandEnabled(UINT id);
  int GetCommandCheck(UINT id);  // 1, 0, or -1 when it shows no check
  void RunLayerCommand(UINT id);
  int m_nCurIndex = -1;

 private:
  CPicEditView* View() const;
  bool ValidIndex(int i);
  struct Thumb {
    uint64_t nPixels = 0;  // the picture's pixel block it was made from
    long nWidth = 0, nHeight = 0;
    QImage img;
  };
  std::map<uint64_t, Thumb> m_thumbs;  // by layer id
  // The history as the thumbnails saw it: a step or its undo may have
  // written any layer in place.
  const void* m_pCanvas = nullptr;
  const void* m_pHistoryStep = nullptr;
  int m_nHistoryPos = -1, m_nHistoryCount = -1;
};
