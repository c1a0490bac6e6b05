// What a page collection needs of the tool window that owns it: the page
// thumbnail list's lock, the windows its render passes notify, the window's
// flags and the view's canvas. The window hands it over at creation; tests
// use a fake one. The end of a render pass runs on a worker: IsMainWindow,
// TakeNewLayoutFlag, SetViewChanged and the post targets must bear that.
#pragma once

#include <mutex>

#include "platform/ui/msg_wnd.h"

class CQVCanvas;

class IPagesOwner {
 public:
  virtual ~IPagesOwner() = default;
  // The page thumbnail list's lock (CQVPicListView::GetListMutex): the
  // outermost lock of the layout tools.
  virtual std::recursive_mutex& GetPageListMutex() = 0;
  // Posting targets of the end of a pass: 0xC00 to the page list and the
  // main bar, 0x8007 to the view. Null when the window has none.
  virtual qv::CMsgWnd* GetPageListWnd() = 0;
  virtual qv::CMsgWnd* GetMainBarWnd() = 0;
  virtual qv::CMsgWnd* GetViewWnd() = 0;
  // The page list lays its icons out again (RecalclayoutIcon(false)).
  virtual void RelayoutPageList() = 0;
  // The view's repaint flag (atomic; set from a worker).
  virtual void SetViewChanged() = 0;
  // The window's unsaved-changes mark.
  virtual void SetModified() = 0;
  // Whether the owner is the application's main window now.
  virtual bool IsMainWindow() const = 0;
  // The combine window's new-layout flag, read and cleared (false elsewhere).
  virtual bool TakeNewLayoutFlag() { return false; }
  // The view's canvas whose slot layers the pages show; null before one.
  virtual CQVCanvas* GetCanvas() = 0;
  // The box picture control's requests: a new picture for the current slot
  // (double click), and the refresh after a render pass; false when the
  // window leaves the refresh to the control (it shows the current page).
  virtual void OpenPictureForCurrentSlot() {}
  virtual bool RefreshShotsCtrl() { return false; }
};
