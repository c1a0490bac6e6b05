// CShellBrowser: a list's window on folders that are not on a fixed disk
// (removable volumes, and phones and cameras the desktop mounts through gvfs
// MTP/PTP): the connected devices, the system's pictures of files, and the
// file operations on such items (create, rename, delete for good, copy and
// move through the copy engine with progress and cancel).
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "foundation/tmap.h"
#include "foundation/tstring.h"
#include "kxuilib/shell/copy_engine.h"
#include "kxuilib/shell/shell_item.h"
#include "platform/ui/msg_wnd.h"

class CProgressCallBack;
class CQVImageFile;
class CQVPicListView;

// Device events delivered as WM_DEVICECHANGE (wParam).
constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr UINT DBT_DEVICEARRIVAL = 0x8000;
constexpr UINT DBT_DEVICEREMOVECOMPLETE = 0x8004;

struct ST_ShellDevice {
  TStringW strKey;    // what the user sees ("Phone", "USB disk (sdb1)")
  TStringW strPath;   // the folder the device's files are under
  TStringW strSource; // the mount's source (a device node, or the gvfs location)
  bool bDevice = false;  // a phone or camera (gvfs MTP/PTP): no trash
};

// The mount table read for devices; the real one unless a test names another.
void SetMountInfoPath(const WCHAR* path);
TStringW GetMountInfoPath();
// Mounts below these folders are removable volumes (udisks mounts them there);
// "/media" and "/run/media" unless a test names others (null restores them).
void SetRemovableMediaFolders(const std::vector<TStringW>* folders);
// Removable volumes and devices in the mount table now, in key order.
std::vector<ST_ShellDevice> ListShellDevices();
// The device a path lies on; false for fixed disks.
bool FindShellDevice(const WCHAR* path, ST_ShellDevice* device);
// The folder the desktop mounts phones and cameras under (gvfs), else "/media".
TStringW GetDeviceMountFolder();
// Windows told of devices arriving and going: WM_DEVICECHANGE with
// DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE, posted from a watcher of the
// mount table (and of the gvfs folder).
void RegisterDeviceListener(HWND window);
void UnregisterDeviceListener(HWND window);

class CShellBrowser {
 public:
  CShellBrowser();
  ~CShellBrowser();
  CShellBrowser(const CShellBrowser&) = delete;
  CShellBrowser& operator=(const CShellBrowser&) = delete;

  // The list whose items IsShellItem and RenameShellItem work on.
  void SetOwner(CQVPicListView* list) { owner_ = list; }
  // Progress of copies goes to cb; the copy stops when *cancel turns true.
  void SetCB(CProgressCallBack* cb) { cb_ = cb; }
  CProgressCallBack* GetCB() const { return cb_; }
  void SetCancelFlag(std::atomic<bool>* cancel) { cancel_ = cancel; }
  // The lock of the shell records (taken after the list's item lock).
  std::recursive_mutex& GetMutex() { return mutex_; }
  void Lock() { mutex_.lock(); }
  void UnLock() { mutex_.unlock(); }

  // Devices and removable volumes connected now, by key; the count.
  int EnumUSBDevice(TMap<TStringW, CShellCopyItem>& devices);
  // The shell record of a path (its device key when it lies on one).
  static CShellCopyItem ItemFromPath(const WCHAR* path);

  // The system's picture of a file: a current freedesktop thumbnail, else for
  // a video one frame made by ffmpeg (5 s at most), else the icon of the
  // file's type. A new picture at most size pixels, or null.
  static CQVImageFile* GetFileShellThumb(const WCHAR* path, int size = 256);

  // ---- items of the owner list
  bool IsShellItem(int index);
  // Renames the item's file (never over an existing one) and the record.
  bool RenameShellItem(int index, const WCHAR* newName);
  // The record of the item learns its new name.
  void SetItemName(int index, const WCHAR* newName);

  // ---- file operations on shell records
  bool CreateShellFolder(const CShellCopyItem& parent, const WCHAR* name);
  // Deletes for good (devices have no trash); false when any item stayed.
  bool DeleteShellFile(const std::vector<CShellCopyItem>& items);
  // Copies or moves the paths (and the items of the map) into target with
  // progress and cancel; renameOnCollision gives new names, otherwise the
  // collision question decides. False when anything failed or was cancelled;
  // GetLastResult tells what.
  bool CopyShellItem(const WCHAR* target, const CShellCopyItem* targetFolder, const TStringSet* paths,
                     const TMap<TStringW, CShellCopyItem>* items, bool move, bool renameOnCollision);
  // A copy of one device file into a local folder (the information bar's copy).
  bool PrepareCopy();
  bool CopyFileTo(const CShellCopyItem& folder, const CShellCopyItem& item, const WCHAR* fileName, const WCHAR* targetFolder);
  const CCopyResult& GetLastResult() const { return last_; }

 private:
  CQVPicListView* owner_ = nullptr;
  CProgressCallBack* cb_ = nullptr;
  std::atomic<bool>* cancel_ = nullptr;
  std::recursive_mutex mutex_;
  CCopyResult last_;
};
