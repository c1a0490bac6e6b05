/*
 * Supplies the list base with pictures held in memory, every access to the items going through the
 * list lock. Items enter at the tail and are found by position, so an index holds only until the
 * list is emptied. The thumbnail size is fixed once, at creation, from the primary screen.
 * Teardown has to end the base's threads before the items go.
 */
#include "kxuilib/lists/image_listview.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

#include "platform/ui/skin.h"

namespace {
// Built on first use, so the sample can be set or read whatever order static objects start in.
CKXImage& SampleStore() {
  static CKXImage sample;
  return sample;
}
}  // namespace

void CQVImageListView::SetDefaultSample(const CKXImage& sample) { SampleStore().Copy(sample); }
const CKXImage& CQVImageListView::GetDefaultSample() { return SampleStore(); }

CQVImageListView::CQVImageListView(QWidget* parent) : CQVPicListView(parent) {
  // Names under the pictures, no sizes, tool tips and the hover frame.
  m_bShowText = true;
  m_bShowFileSize = false;
  m_bShowToolTip = true;
  m_bShowHoverFrame = true;
  // Applies the face colour once by hand, as no skin change has happened yet.
  OnSkinChanged(qv::GetUiSkin());
}

void CQVImageListView::OnSkinChanged(int) {
  SetFaceColor(GetPaneListFaceColor());
}

// The threads must end here: when the base destructor runs, this class's overrides and items are
// already gone. The lock is taken only after they are joined, since a worker waiting for it could
// never finish.
CQVImageListView::~CQVImageListView() {
  // The workers call this class's item hooks.
  StopThreads();
  std::lock_guard<ListMutex> lk(GetListMutex());
  m_lstItems.RemoveAll();
}

int CQVImageListView::OnCreate() {
  if (CQVPicListView::OnCreate() == -1) return -1;
  QScreen* screen = QGuiApplication::primaryScreen();
  const float work = screen ? static_cast<float>(screen->availableGeometry().width()) : 1920.0f;
  float s = work / 1920.0f;
  // Narrow screens keep the full size: 1366 pixels gives s = 1 and 140 x 90, while 2560 gives 1.33
  // and 187 x 120.
  if (s < 1.0f) s = 1.0f;
  m_nThumbWidth = static_cast<int>(std::lround(s * 140));
  m_nThumbHeight = static_cast<int>(std::lround(s * 90));
  ChangeIconSize(m_nThumbWidth, m_nThumbHeight, true);
  m_imgSample.Copy(GetDefaultSample());
  return 0;
}

bool CQVImageListView::GetItem(int index, QV_PIC_LIST_ITEM* item) {
  if (!item) return false;
  std::lock_guard<ListMutex> lk(GetListMutex());
  if (index < 0 || index >= m_lstItems.GetCount()) return false;
  const ST_ImageListItem& it = m_lstItems.GetAt(m_lstItems.FindIndex(index));
  // The picture is lent, not copied, so the pointer is good only while the item stays in the list.
  item->pImage = it.pImage ? it.pImage : GetPlaceholderImage();
  item->strText = it.strText;
  item->nState = it.nState;
  item->nSize = -1;
  item->nTime = 0;
  return true;
}

int CQVImageListView::GetItemCount() {
  std::lock_guard<ListMutex> lk(GetListMutex());
  return m_lstItems.GetCount();
}

// Clearing comes after setting, so a bit in both masks ends up clear. The selection hook runs
// after the lock is released, and its answer is returned only when the selected bit really
// flipped.
bool CQVImageListView::SetItemState(int index, DWORD setBits, DWORD clearBits) {
  bool changed;
  bool selected;
  {
    std::lock_guard<ListMutex> lk(GetListMutex());
    if (index < 0 || index >= m_lstItems.GetCount()) return false;
    ST_ImageListItem& it = m_lstItems.GetAt(m_lstItems.FindIndex(index));
    DWORD before = it.nState;
    it.nState |= setBits;
    it.nState &= ~clearBits;
    changed = ((before ^ it.nState) & QVLS_SELECTED) != 0;
    selected = (it.nState & QVLS_SELECTED) != 0;
  }
  return changed ? OnItemSelStateChanged(index, selected) : true;
}

DWORD CQVImageListView::GetItemState(int index) {
  std::lock_guard<ListMutex> lk(GetListMutex());
  if (index < 0 || index >= m_lstItems.GetCount()) return 0;
  return m_lstItems.GetAt(m_lstItems.FindIndex(index)).nState;
}

// A null image is accepted; GetItem then shows the placeholder.
void CQVImageListView::AddImageItem(CQVImageFile* image, LPCWSTR text, DWORD state) {
  ST_ImageListItem it;
  it.pImage = image;
  it.nState = state;
  it.strText = text;
  std::lock_guard<ListMutex> lk(GetListMutex());
  m_lstItems.AddTail(it);
}

void CQVImageListView::RemoveAllImageItems() {
  {
    std::lock_guard<ListMutex> lk(GetListMutex());
    m_lstItems.RemoveAll();
  }
  RecalclayoutIcon(true);
}
