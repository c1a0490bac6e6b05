// Picture actions of the list: view, open with, open the folder, the
// picture or its names on the clipboard, file information and wallpaper.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include "browser/list/open_with.h"
#include "browser/main_frame.h"
#include "browser/picture_list.h"
#include "browser/quorvane_shows_app.h"
#include "core/qvfolder.h"
#include "core/shellthumb.h"
#include "foundation/clipboardtext.h"
#include "foundation/pathfunc.h"
#include "foundation/regpath.h"
#include "kximage/kximage.h"
#include "kxuilib/lists/file_info_bar.h"
#include "kxuilib/notices/qv_msgbox.h"
#include "platform/desktop/wallpaper.h"
#include "platform/ui/dialog.h"
#include "platform/ui/msg_box.h"
#include "platform/x11/x11screen.h"

namespace {

QString Q(const TStringW& s) { return QString::fromUtf16(s.c_str()); }
TStringW W(const QString& s) { return TStringW(reinterpret_cast<const WCHAR*>(s.utf16())); }

}  // namespace

// The item is the one GetHoverItem names. A folder is entered in this list, a file goes to
// OnFileItemClicked.
void CPictureListView::OnView(bool fullScreen) {
  const int item = GetHoverItem(true, true);
  if (item < 0) return;
  if (IsFolderItem(item)) {
    const TStringW path = GetItemFullFileName(item);
    GoToFolder(path.c_str(), 0);
    return;
  }
  // Item indexes run over the folders first and the files after them, while this call takes a file
  // index: with 3 folders, item 5 is file 2.
  OnFileItemClicked(item - GetFolderCount(), fullScreen);
}

void CPictureListView::OnOpenWith() {
  const int item = GetHoverItem(true, true);
  if (item < 0) return;
  ShowOpenWithDialog(Q(GetItemFullFileName(item)), this);
}

void CPictureListView::OnOpenFolderInExplorer() {
  const int item = GetHoverItem(false, true);
  if (item < 0) {
    // Without an item the current folder itself is opened. The path goes as one list element, so
    // spaces in it need no quoting.
    QProcess::startDetached(QStringLiteral("xdg-open"), {Q(GetCurrentFolder())});
    return;
  }
  const TStringW path = GetItemFullFileName(item);
  if (IsFolderItem(item)) QProcess::startDetached(QStringLiteral("xdg-open"), {Q(path)});
  else OpenFolderAndSelectFile(path.c_str());
}

// Starts the program on one folder: the item itself if it is a folder, the folder holding it if it
// is a file, and the current folder when there is no item.
void CPictureListView::OnOpenFolderInBrowser() {
  const int item = GetHoverItem(false, true);
  TStringW folder = GetCurrentFolder();
  if (item >= 0) {
    const TStringW path = GetItemFullFileName(item);
    if (IsFolderItem(item)) {
      folder = path;
    } else {
      WCHAR f[kMaxPathChars];
      GetFileFolder(path.c_str(), f);
      folder = f;
    }
  }
  const QString self = QCoreApplication::applicationFilePath();
  // The program name is appended without a separator, so m_strProgramFolder has to end with one.
  // If no file exists at the joined path, the running executable is started instead.
  const QString program = theShowsApp ? Q(theShowsApp->m_strProgramFolder) + QStringLiteral("QuorvaneShowsX64") : self;
  QProcess::startDetached(QFile::exists(program) ? program : self, {Q(folder)});
}

void CPictureListView::OnCopyPictureToClipboard() {
  if (GetSelectedCount() == 0 && !IsHoverItemFile(false)) return ShowSelectionNotice();
  // One picture is copied even when several are selected: the first selected item, or the hovered
  // one when nothing is selected.
  int item = GetNextSelectItem(-1);
  if (item < 0) item = GetHoverItem(false, true);
  if (item < 0) return;
  CKXImage image;
  if (!image.LoadFile(GetItemFullFileName(item).c_str())) {
    MyMessageBox(ShowsTr(u"Fail to load !"), this, QVMB_ERROR);
    return;
  }
  if (image.CopyToClipboard(this)) {
    const QRect r = GetItemRect(item);
    // The notice stands at the item's top left corner, turned into screen coordinates. An empty
    // rectangle gives no place for it, so the copy then ends without a notice.
    if (!r.isEmpty()) {
      const QPoint at = viewport()->mapToGlobal(r.topLeft());
      ShowNotice(ShowsTr(u"Copy to clipboard"), 1, &at);
    }
  } else {
    MyMessageBox(ShowsTr(u"Unable to set clipboard data"), this, QVMB_ERROR);
  }
}

void CPictureListView::OnCopyFileNames() {
  if (GetSelectedCount() == 0 && !IsHoverItemFile(true)) return ShowSelectionNotice();
  int start = GetNextSelectItem(-1);
  if (start < 0) start = GetHoverItem(false, true);
  if (start < 0) return;
  TStringW text;
  // One item gives its full path, several give bare names with a line end after each. /p/a.jpg
  // alone is copied as it is; with b.jpg selected too, the text is a.jpg and b.jpg on two lines.
  if (GetNextSelectItem(start) < 0) {
    text = GetItemFullFileName(start);
  } else {
    for (int i = start; i >= 0; i = GetNextSelectItem(i)) {
      const TStringW path = GetItemFullFileName(i);
      text += GetFileNamePtr(path.c_str());
      text += u"\r\n";
    }
  }
  // UTF-8 text: every letter of a name survives.
  SetClipboardText(text.c_str());
}

void CPictureListView::OnFileInformation() {
  const int item = GetHoverItem(true, true);
  if (item < 0 || !gpMainFrame) return;
  CPicFileInfoBar* bar = gpMainFrame->GetFileInfoBar();
  if (!bar) return;
  bar->show();
  if (IsFolderItem(item) || GetSelectedCount() > 1) {
    if (IsDeviceMode()) return;
    TStringList paths;
    // The list begins with the item found above and goes on with the selected items after it, so a
    // single hovered folder makes a list of one.
    for (int i = item; i >= 0; i = GetNextSelectItem(i)) {
      const TStringW p = GetItemFullFileName(i);
      if (!p.IsEmpty()) paths.AddTail(p);
    }
    bar->ShowMultiItemInfo(paths);
    return;
  }
  // Device files are plain files at their mount path: read in place.
  bar->ShowFileInfoBar(GetItemFullFileName(item).c_str());
}

void CPictureListView::SetWallpaperFromList(int style) {
  // GetHoverItem is asked first and the selection only if it has no answer, the reverse of the
  // clipboard commands above.
  int item = GetHoverItem(false, false);
  if (item < 0) item = GetNextSelectItem(-1);
  if (item < 0 || IsFolderItem(item)) return ShowSelectionNotice();
  SetWallpaperFromFile(GetItemFullFileName(item).c_str(), style, this);
}

// Works on a copy in the user data folder, because ApplyWallpaperFile may overwrite the file it is
// given. The source picture stays as it was.
void CPictureListView::SetWallpaperFromFile(const WCHAR* source, int style, QWidget* owner) {
  if (!source || !*source) return;
  if (qv::UiMessageBox(owner, ShowsTr(u"Are you sure to change the wallpaper ?"), QString(),
                       qv::MB_YESNO | qv::MB_ICONWARNING) != qv::IDYES)
    return;
  const TStringW folder = GetQVFolder(QV_FOLDER_USERDATA, false, false, true);
  const TStringW target = folder + u"/QVWallpaper.jpg";
  // The length is tested first, so a target path that does not fit kMaxPathChars is refused before
  // anything is written.
  if (target.GetLength() >= kMaxPathChars || !FileCopy(source, target.c_str())) {
    MyMessageBox(QStringLiteral("Fail to set wallpaper"), owner, QVMB_ERROR);
    return;
  }
  ApplyWallpaperFile(target.c_str(), style);
}

bool CPictureListView::ApplyWallpaperFile(const WCHAR* path, int style) {
  if (!path) return false;
  // This style saves the resampled picture over path, so a caller must pass a file that may be
  // changed, like the copy made by SetWallpaperFromFile.
  if (style == 3) {
    // Keep Aspect: fitted to the work area here, the desktop shows it centred.
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen a frame of 1920 by 1080 is used.
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    CKXImage image;
    if (!image.LoadFile(path)) {
      const TStringW text = W(ShowsTr(u"Fail to open this file !"));
      ShowMsgOK(text.c_str());
      return false;
    }
    bool saved = image.ResampleInFrame(work.width(), work.height(), false);
    if (saved) {
      // Written beside the file and put in its place: never half a picture.
      saved = image.SaveFile(TStringW(path).c_str());
    }
    // A failed resample or save is reported but does not end the call: the file at path is still
    // handed to the desktop.
    if (!saved) {
      const TStringW text = W(ShowsTr(u"Fail to resample wallpaper file !"));
      ShowMsgOK(text.c_str());
    }
    // Style 3 is handled here alone; the desktop call below gets 0 for it.
    style = 0;
  }
  if (!qv::desktop::SetWallpaper(std::u16string(path), static_cast<qv::desktop::WallpaperStyle>(style))) return false;
  qv::X11ShowDesktop();
  return true;
}

void CPictureListView::CopyToWallpaperFolder() {
  const TStringW folder = GetQVFolder(QV_FOLDER_WALLPAPER, false, false, true);
  AddWallpaperFolder(folder.c_str());
  std::vector<int> items;
  // The selection is gathered into a list first; the hovered item counts only when that list stays
  // empty.
  for (int i = GetNextSelectItem(-1); i >= 0; i = GetNextSelectItem(i)) items.push_back(i);
  if (items.empty()) {
    const int hover = GetHoverItem(true, false);
    if (hover >= 0) items.push_back(hover);
  }
  for (int i : items) {
    CQVListFile* record = GetListFile(i);
    // Items without a file record are passed over, and so, without a message, are targets too long
    // for a path.
    if (!record) continue;
    const TStringW source = GetItemFullFileName(i);
    const TStringW target = folder + u"/" + GetFileNamePtr(record->m_strName.c_str());
    if (target.GetLength() < kMaxPathChars) FileCopy(source.c_str(), target.c_str());
  }
}
