// CSrcPicListView: the thumbnail list of a "Source Pictures" pane. It shows
// the pictures of the folder chosen in the pane's tree; its toolbar selects
// and adds them to its tool, an item's own "add" button fills the tool's
// current or first empty cell (else appends), and a drag carries the files.
#pragma once

#include "foundation/tmap.h"
#include "kxuilib/lists/pic_listview.h"
#include "kxuilib/lists/plv_toolbar.h"

class ISourcePictureTarget;
class QWidget;

// The files of one add that gave no picture, in one message: the count and
// the first name.
void ShowUnreadPictures(int count, const TStringW& first, QWidget* parent);

enum : UINT {
  ID_SRCPIC_SELECT_ALL = 7020,
  ID_SRCPIC_DESELECT = 7021,
  ID_SRCPIC_ADD = 7022,
};

class CSrcPicListView : public CQVPicListView, public CQVPLVToolBar {
  Q_OBJECT
 public:
  // target: the tool this list adds to (not owned; null adds nowhere).
  explicit CSrcPicListView(ISourcePictureTarget* target = nullptr, QWidget* parent = nullptr);
  ~CSrcPicListView() override;

  void SetTarget(ISourcePictureTarget* target) { m_pTarget = target; }
  ISourcePictureTarget* GetTarget() const { return m_pTarget; }

  void TranslateToolbar();
  // The item's file into the tool, under the tool's lock; false when it did not load.
  bool AddItemFile(int item);

  int OnCreate() override;
  bool OnFileSearched(const WCHAR* path, DWORD& flags) override;
  bool ItemAddBTClicked(int item) override;
  bool OnToolBarItemClicked(UINT id) override;
  bool BeginDrag() override;

  // The drag set of the last drag (rebuilt for each), and its making.
  const TStringSet& GetDragSet() const { return m_setDrag; }
  bool CollectDragSet();

 private:
  void AddSelected();

  ISourcePictureTarget* m_pTarget;
  TStringSet m_setDrag;
};
