/*
 * Finds removable volumes, phones and cameras from the mount table, watches them for changes, and
 * runs pictures and file operations for items on them. ReadMountInfo parses the table,
 * ListShellDevices filters it into devices, and path lookup, enumeration and the watcher build on
 * that list, which is read anew on each call. gMountMutex guards the table path and the media
 * folders, which can be changed while the watcher thread runs. CShellBrowser works on its owner
 * list by index and keeps the outcome of deletes and copies in last_.
 */
#include "kxuilib/shell/shell_browser.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPixmap>
#include <QProcess>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "foundation/pathfunc.h"
#include "kximage/kximage.h"
#include "kxuilib/lists/pic_listview.h"
#include "kxuilib/lists/qvimagefile.h"
#include "kxuilib/lists/thumbnail_cache.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "platform/ui/ui_text.h"
#include "platform/win/text.h"

namespace {

// Not recursive, and ListShellDevices takes it more than once on its way, so that function must
// not be called with it held.
std::mutex gMountMutex;
TStringW gMountInfoPath;
std::vector<std::string> gMediaFolders = {"/media", "/run/media"};

TStringW W(const std::string& s) { return TStringW(reinterpret_cast<const WCHAR*>(qv::FromUtf8(s).c_str())); }

// Mount table fields are escaped as \ooo (octal).
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // The size check makes sure three characters follow the backslash: "My\040Disk" becomes "My
    // Disk" and the loop skips the digits, while a shorter tail is copied as it is.
    if (s[i] == '\\' && i + 3 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

struct Mount {
  std::string point, type, source;
};

// A line has a varying number of optional fields before a lone "-", so the mount point is taken by
// position and the type and source by their place after the dash. In "36 25 8:17 / /media/u/USB rw
// shared:1 - vfat /dev/sdb1 rw" f[4] is /media/u/USB, the type vfat and the source /dev/sdb1.
std::vector<Mount> ReadMountInfo() {
  std::string path;
  {
    std::lock_guard<std::mutex> lk(gMountMutex);
    path = gMountInfoPath.IsEmpty() ? std::string("/proc/self/mountinfo") : qv::ToUtf8(gMountInfoPath.c_str());
  }
  std::vector<Mount> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ss(line);
    std::vector<std::string> f;
    std::string w;
    while (ss >> w) f.push_back(w);
    auto dash = std::find(f.begin(), f.end(), "-");
    if (f.size() < 5 || dash == f.end() || dash + 2 >= f.end()) continue;
    Mount m;
    m.point = Unescape(f[4]);
    m.type = *(dash + 1);
    m.source = Unescape(*(dash + 2));
    out.push_back(m);
  }
  return out;
}

// The disk of a partition node is removable (sysfs says so).
bool IsRemovableNode(const std::string& source) {
  if (source.compare(0, 5, "/dev/") != 0) return false;
  std::string dev = source.substr(5);
  // sdb1 -> sdb, mmcblk0p1 -> mmcblk0
  std::string disk = dev;
  if (disk.compare(0, 6, "mmcblk") == 0) {
    size_t p = disk.find('p', 6);
    if (p != std::string::npos) disk = disk.substr(0, p);
  } else {
    while (!disk.empty() && std::isdigit(static_cast<unsigned char>(disk.back()))) disk.pop_back();
  }
  std::ifstream f("/sys/block/" + disk + "/removable");
  int v = 0;
  // A missing sysfs entry makes the extraction fail, so an unknown disk counts as fixed.
  return (f >> v) && v == 1;
}

bool UnderFolder(const std::string& p, const std::string& folder) {
  size_t n = folder.size();
  // The check on p[n] keeps /media2/x from matching /media, and a folder is not under itself. The
  // folder must come without a trailing slash, since the character after it has to be "/".
  return p.size() > n && p.compare(0, n, folder) == 0 && p[n] == '/';
}

bool UnderMediaFolder(const std::string& p) {
  std::lock_guard<std::mutex> lk(gMountMutex);
  for (const std::string& f : gMediaFolders)
    if (UnderFolder(p, f)) return true;
  return false;
}

// "mtp:host=Google_Pixel_7_ABC" -> "Google Pixel 7 ABC"
std::string GvfsName(const std::string& entry) {
  std::string s = entry;
  // Cuts after host= and before the first comma, so "mtp:host=A_B,x=1" gives "A B". A name that
  // ends up empty falls back to the whole entry.
  size_t h = s.find("host=");
  if (h != std::string::npos) s = s.substr(h + 5);
  size_t comma = s.find(',');
  if (comma != std::string::npos) s = s.substr(0, comma);
  std::replace(s.begin(), s.end(), '_', ' ');
  return s.empty() ? entry : s;
}

std::string GvfsFolder(const std::vector<Mount>& mounts) {
  for (const Mount& m : mounts)
    if (m.type == "fuse.gvfsd-fuse") return m.point;
  return std::string();
}

}  // namespace

void SetMountInfoPath(const WCHAR* path) {
  std::lock_guard<std::mutex> lk(gMountMutex);
  gMountInfoPath = path;
}

void SetRemovableMediaFolders(const std::vector<TStringW>* folders) {
  std::lock_guard<std::mutex> lk(gMountMutex);
  // A list that is given but empty leaves no media folders, so a volume then counts only when
  // sysfs calls its disk removable.
  gMediaFolders.clear();
  if (!folders) {
    gMediaFolders = {"/media", "/run/media"};
    return;
  }
  for (const TStringW& f : *folders) gMediaFolders.push_back(qv::ToUtf8(f.c_str()));
}

TStringW GetMountInfoPath() {
  std::lock_guard<std::mutex> lk(gMountMutex);
  return gMountInfoPath.IsEmpty() ? TStringW(u"/proc/self/mountinfo") : gMountInfoPath;
}

std::vector<ST_ShellDevice> ListShellDevices() {
  std::vector<Mount> mounts = ReadMountInfo();
  std::vector<ST_ShellDevice> out;
  std::set<std::string> seen;
  for (const Mount& m : mounts) {
    // Either sign is enough: a mount below a media folder counts even when its disk is not marked
    // removable, and a removable disk counts wherever it is mounted.
    if (!UnderMediaFolder(m.point) && !IsRemovableNode(m.source)) continue;
    // Stacked mounts repeat a mount point; the first accepted line wins, so each path is listed
    // once.
    if (!seen.insert(m.point).second) continue;
    ST_ShellDevice d;
    std::string name = m.point.substr(m.point.find_last_of('/') + 1);
    // The key is the last path component, so /media/u/USB gives USB; a mount at / has none and
    // uses the whole path.
    d.strKey = W(name.empty() ? m.point : name);
    d.strPath = W(m.point);
    d.strSource = W(m.source);
    out.push_back(d);
  }
  // Phones and cameras: the gvfs folder's mtp: and gphoto2: entries.
  std::string gvfs = GvfsFolder(mounts);
  if (!gvfs.empty()) {
    if (DIR* dir = opendir(gvfs.c_str())) {
      while (struct dirent* de = readdir(dir)) {
        std::string e = de->d_name;
        if (e.compare(0, 4, "mtp:") != 0 && e.compare(0, 8, "gphoto2:") != 0) continue;
        ST_ShellDevice d;
        d.strKey = W(GvfsName(e));
        d.strPath = W(gvfs + "/" + e);
        d.strSource = W(e);
        d.bDevice = true;
        out.push_back(d);
      }
      closedir(dir);
    }
  }
  std::sort(out.begin(), out.end(), [](const ST_ShellDevice& a, const ST_ShellDevice& b) {
    return StrCmpW(a.strKey.c_str(), b.strKey.c_str()) < 0;
  });
  return out;
}

bool FindShellDevice(const WCHAR* path, ST_ShellDevice* device) {
  if (!path || !*path) return false;
  std::string p = qv::ToUtf8(path);
  size_t best = 0;
  bool found = false;
  for (const ST_ShellDevice& d : ListShellDevices()) {
    std::string dp = qv::ToUtf8(d.strPath.c_str());
    // Matches the device folder itself or a path below it; the slash check keeps /media/ab off
    // /media/a. The longest match wins, so with devices at /media/a and /media/a/b the path
    // /media/a/b/c belongs to the second.
    if ((p == dp || (p.size() > dp.size() && p.compare(0, dp.size(), dp) == 0 && p[dp.size()] == '/')) && dp.size() > best) {
      best = dp.size();
      if (device) *device = d;
      found = true;
    }
  }
  return found;
}

TStringW GetDeviceMountFolder() {
  std::string g = GvfsFolder(ReadMountInfo());
  return W(g.empty() ? std::string("/media") : g);
}

// ---- the device watcher

namespace {

// One background thread compares the set of device paths between passes and posts arrivals and
// removals to the registered windows. It starts with the first Add and runs until the destructor
// joins it; removing the last window does not stop it. mutex_ guards the listeners and the stop
// flag.
class DeviceWatcher {
 public:
  static DeviceWatcher& Get() {
    static DeviceWatcher w;
    return w;
  }
  void Add(HWND h) {
    std::lock_guard<std::mutex> lk(mutex_);
    listeners_.insert(h);
    if (!thread_.joinable()) {
      stop_ = false;
      thread_ = std::thread(&DeviceWatcher::Run, this);
    }
  }
  void Remove(HWND h) {
    std::lock_guard<std::mutex> lk(mutex_);
    listeners_.erase(h);
  }
  ~DeviceWatcher() {
    {
      std::lock_guard<std::mutex> lk(mutex_);
      stop_ = true;
    }
    // Wakes the timed wait; a thread inside poll sees stop_ only after poll returns, up to 500 ms
    // later, so the join can take that long.
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  static std::set<std::string> Keys() {
    std::set<std::string> keys;
    // Compared by path and not by display key, as two volumes in different folders can share a
    // name.
    for (const ST_ShellDevice& d : ListShellDevices()) keys.insert(qv::ToUtf8(d.strPath.c_str()));
    return keys;
  }
  void Post(UINT event) {
    // Posting under the lock means no new event goes to a window once Remove has returned for it.
    std::lock_guard<std::mutex> lk(mutex_);
    for (HWND h : listeners_) qv::PostMessage(h, WM_DEVICECHANGE, event, 0);
  }
  void Run() {
    // Devices already present when the thread starts are the baseline and cause no arrival event.
    std::set<std::string> before = Keys();
    std::string watched = qv::ToUtf8(GetMountInfoPath().c_str());
    int fd = open(watched.c_str(), O_RDONLY | O_CLOEXEC);
    for (;;) {
      // The kernel's mount table wakes a poll when it changes; gvfs devices
      // and test tables are looked at twice a second.
      if (fd >= 0 && watched.compare(0, 6, "/proc/") == 0) {
        pollfd p = {fd, POLLPRI | POLLERR, 0};
        // The timeout also serves gvfs entries, which appear inside a mounted folder without a
        // mount change, and the stop flag.
        poll(&p, 1, 500);
      } else {
        std::unique_lock<std::mutex> lk(mutex_);
        cv_.wait_for(lk, std::chrono::milliseconds(500), [this] { return stop_; });
      }
      {
        std::lock_guard<std::mutex> lk(mutex_);
        if (stop_) break;
      }
      std::string now = qv::ToUtf8(GetMountInfoPath().c_str());
      if (now != watched) {  // a test pointed the watcher at another table
        if (fd >= 0) close(fd);
        watched = now;
        fd = open(watched.c_str(), O_RDONLY | O_CLOEXEC);
      }
      std::set<std::string> after = Keys();
      bool arrived = false, gone = false;
      for (const std::string& k : after) arrived = arrived || !before.count(k);
      for (const std::string& k : before) gone = gone || !after.count(k);
      // Going from {A, B} to {B, C} posts both events, arrival first. Several changes in one pass
      // give at most one event of each kind, so a listener has to list the devices again to learn
      // which changed.
      before.swap(after);
      if (arrived) Post(DBT_DEVICEARRIVAL);
      if (gone) Post(DBT_DEVICEREMOVECOMPLETE);
    }
    if (fd >= 0) close(fd);
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::set<HWND> listeners_;
  std::thread thread_;
  bool stop_ = false;
};

}  // namespace

void RegisterDeviceListener(HWND window) {
  if (window) DeviceWatcher::Get().Add(window);
}

void UnregisterDeviceListener(HWND window) {
  if (window) DeviceWatcher::Get().Remove(window);
}

// ---- CShellBrowser

CShellBrowser::CShellBrowser() = default;
CShellBrowser::~CShellBrowser() = default;

int CShellBrowser::EnumUSBDevice(TMap<TStringW, CShellCopyItem>& devices) {
  devices.RemoveAll();
  for (const ST_ShellDevice& d : ListShellDevices()) {
    CShellCopyItem item(d.strPath.c_str(), d.strKey.c_str());
    item.m_bDevice = d.bDevice;
    item.m_strName = d.strKey;
    devices.Insert(d.strKey, item);
  }
  return devices.GetCount();
}

CShellCopyItem CShellBrowser::ItemFromPath(const WCHAR* path) {
  CShellCopyItem item(path, u"");
  ST_ShellDevice d;
  if (FindShellDevice(path, &d)) {
    item.m_strDevice = d.strKey;
    item.m_strName = d.strKey;
    item.m_bDevice = d.bDevice;
  }
  return item;
}

// The first source that yields a picture wins. The result is made with new and passes to the
// caller, and the call blocks while ffmpeg runs.
CQVImageFile* CShellBrowser::GetFileShellThumb(const WCHAR* path, int size) {
  if (!path || !*path || size < 8) return nullptr;
  std::string p = qv::ToUtf8(path);
  CKXImage sys;
  int32_t w = 0, h = 0;
  if (LoadSystemThumbnail(p, sys, &w, &h)) {
    auto* img = new CQVImageFile;
    img->Transfer(sys);
    if (static_cast<int>(std::max(img->GetWidth(), img->GetHeight())) > size) img->ResampleInFrame(size, size, true);
    return img;
  }
  QString qpath = QString::fromUtf8(p.c_str());
  QMimeType type = QMimeDatabase().mimeTypeForFile(qpath);
  if (type.name().startsWith("video/")) {
    // One frame a second in (or the first, for very short files), never longer than 5 s.
    for (const char* at : {"1", "0"}) {
      QProcess ff;
      ff.start("ffmpeg", {"-nostdin", "-v", "error", "-ss", at, "-i", qpath, "-frames:v", "1", "-vf",
                          QString("scale=%1:%1:force_original_aspect_ratio=decrease").arg(size), "-f", "image2pipe",
                          "-vcodec", "png", "-"});
      // A failed start or a timeout leaves the loop for the icon; the try at 0 follows only a run
      // that ended without a usable frame, as when the clip is shorter than a second.
      if (!ff.waitForStarted(2000)) break;
      if (!ff.waitForFinished(5000)) {
        ff.kill();
        ff.waitForFinished(1000);
        break;
      }
      QImage frame;
      if (ff.exitStatus() == QProcess::NormalExit && frame.loadFromData(ff.readAllStandardOutput(), "PNG")) {
        auto* img = new CQVImageFile;
        if (img->CreateFromQImage(frame)) return img;
        delete img;
      }
    }
  }
  QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
  QImage pic = icon.isNull() ? QImage() : icon.pixmap(size, size).toImage();
  if (pic.isNull()) pic.load(":/kxuilib/png/File.png");
  if (pic.isNull()) return nullptr;
  auto* img = new CQVImageFile;
  if (!img->CreateFromQImage(pic)) {
    delete img;
    return nullptr;
  }
  if (static_cast<int>(std::max(img->GetWidth(), img->GetHeight())) > size) img->ResampleInFrame(size, size, true);
  return img;
}

bool CShellBrowser::IsShellItem(int index) {
  if (!owner_) return false;
  std::lock_guard<CQVPicListView::ListMutex> lk(owner_->GetListMutex());
  if (CQVListFile* f = owner_->GetListFile(index)) return f->IsShellItem();
  if (CQVListFolder* f = owner_->GetListFolderItem(index)) return !f->m_shell.IsEmpty();
  return false;
}

void CShellBrowser::SetItemName(int index, const WCHAR* newName) {
  if (!owner_ || !newName || !*newName) return;
  std::lock_guard<CQVPicListView::ListMutex> lk(owner_->GetListMutex());
  // Taken second, after the list lock; the reverse order could deadlock against a thread that
  // holds the list lock and waits for this one.
  std::lock_guard<std::recursive_mutex> lk2(mutex_);
  TStringW folder = owner_->GetCurrentFolder();
  TStringW path = folder + u"/" + newName;
  if (CQVListFile* f = owner_->GetListFile(index)) {
    f->m_strName = newName;
    // A plain item keeps its empty record: giving a folder a path here would make IsShellItem
    // report it as a shell item.
    if (!f->m_shell.IsEmpty()) f->m_shell.m_strPath = path;
  } else if (CQVListFolder* d = owner_->GetListFolderItem(index)) {
    d->m_strName = newName;
    if (!d->m_shell.IsEmpty()) d->m_shell.m_strPath = path;
  }
}

bool CShellBrowser::RenameShellItem(int index, const WCHAR* newName) {
  if (!owner_ || !newName || !*newName) return false;
  for (const WCHAR* p = newName; *p; ++p)
    if (*p == u'/') return false;
  TStringW oldPath = owner_->GetItemFullFileName(index);
  if (oldPath.IsEmpty()) return false;
  WCHAR folder[kMaxPathChars];
  if (GetFileFolder(oldPath.c_str(), folder) == 0) return false;
  TStringW newPath = TStringW(folder) + u"/" + newName;
  // The file moves first and the record follows only on success, so a failed move leaves the list
  // with the old name.
  if (!FileMove(oldPath.c_str(), newPath.c_str())) return false;
  SetItemName(index, newName);
  return true;
}

bool CShellBrowser::CreateShellFolder(const CShellCopyItem& parent, const WCHAR* name) {
  if (parent.IsEmpty() || !name || !*name) return false;
  for (const WCHAR* p = name; *p; ++p)
    if (*p == u'/') return false;
  if (StrCmpW(name, u".") == 0 || StrCmpW(name, u"..") == 0) return false;
  TStringW path = parent.m_strPath + u"/" + name;
  return CreateFolder(path.c_str());
}

bool CShellBrowser::DeleteShellFile(const std::vector<CShellCopyItem>& items) {
  std::vector<TStringW> paths;
  for (const CShellCopyItem& i : items)
    if (!i.IsEmpty()) paths.push_back(i.m_strPath);
  bool ok = DeleteItems(paths, false, &last_);
  if (!ok) MyMessageBox(last_.Describe(qv::UiTr(QStringLiteral("deleted"))), owner_, QVMB_ERROR);
  return ok;
}

bool CShellBrowser::CopyShellItem(const WCHAR* target, const CShellCopyItem* targetFolder, const TStringSet* paths,
                                  const TMap<TStringW, CShellCopyItem>* items, bool move, bool renameOnCollision) {
  // target wins over targetFolder when both are given; with neither, dest is empty and the call
  // returns false before copying.
  TStringW dest = target && *target ? TStringW(target) : (targetFolder ? targetFolder->m_strPath : TStringW());
  std::vector<TStringW> sources;
  if (paths)
    for (TMapIter it = paths->GetFirst(); it != paths->End(); it.Next()) sources.push_back(TStringSet::Key(it));
  if (items)
    for (TMapIter it = items->GetFirst(); it != items->End(); it.Next()) {
      const CShellCopyItem& i = TMap<TStringW, CShellCopyItem>::Value(it);
      // An item with an empty record is copied by its map key, which must then be a path.
      sources.push_back(i.IsEmpty() ? TMap<TStringW, CShellCopyItem>::Key(it) : i.m_strPath);
    }
  last_ = CCopyResult();
  if (sources.empty() || dest.IsEmpty()) return false;
  // Clears a cancel left from an earlier copy, which would otherwise still be set when this one
  // starts.
  if (cancel_) cancel_->store(false);
  CCopyOptions opt;
  opt.bMove = move;
  opt.bRenameOnCollision = renameOnCollision;
  opt.pProgress = cb_;
  opt.pCancel = cancel_;
  opt.pDialogParent = owner_;
  bool ok = CopyItems(sources, dest.c_str(), opt, &last_);
  // A cancelled copy gets no error box, even when some files failed before the cancel.
  if (!ok && !last_.bCancelled && last_.nFailed > 0)
    MyMessageBox(last_.Describe(move ? qv::UiTr(QStringLiteral("moved")) : qv::UiTr(QStringLiteral("copied"))), owner_,
                 QVMB_ERROR);
  return ok;
}

// Call this before a run of CopyFileTo calls: CopyFileTo hands last_ on without clearing it, so an
// earlier result would still be there.
bool CShellBrowser::PrepareCopy() {
  last_ = CCopyResult();
  return true;
}

bool CShellBrowser::CopyFileTo(const CShellCopyItem& folder, const CShellCopyItem& item, const WCHAR* fileName,
                               const WCHAR* targetFolder) {
  if (item.IsEmpty() || !fileName || !*fileName || !targetFolder || !*targetFolder) return false;
  (void)folder;
  TStringW target = TStringW(targetFolder) + u"/" + fileName;
  return CopyFileAs(item.m_strPath.c_str(), target.c_str(), true, &last_);
}
