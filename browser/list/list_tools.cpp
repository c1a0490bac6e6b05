// Tool launches from the list: the tool suite started beside the browser,
// detached, with an argument list (a name may hold quotes or blanks).
#include <QProcess>
#include <QStringList>

#include "browser/cmdline_ui.h"
#include "browser/picture_list.h"
#include "browser/quorvane_shows_app.h"

namespace {

// The pointer is read up to its terminating zero, so a zero inside a path would cut it short.
QString Q(const TStringW& s) { return QString::fromUtf16(s.c_str()); }

// The child's working folder is the program's own, cut after the last slash:
// "/opt/q/QuorvaneToolsX64" gives "/opt/q/". With no slash, lastIndexOf is -1, left(0) is empty
// and the child inherits the browser's working folder.
bool StartTools(const QString& program, const QStringList& args) {
  const QString folder = program.left(program.lastIndexOf(QLatin1Char('/')) + 1);
  return QProcess::startDetached(program, args, folder);
}

}  // namespace

// The name is appended without a separator, so m_strProgramFolder has to end in one.
TStringW CPictureListView::GetToolsProgramPath() const {
  TStringW path = theShowsApp ? theShowsApp->m_strProgramFolder : TStringW();
  path += u"QuorvaneToolsX64";
  return path;
}

void CPictureListView::LaunchToolsProgramForFile(const WCHAR* toolSwitch) {
  const int e = GetHoverItem(true, false);
  if (e < 0 || !theShowsApp) return;
  if (!theShowsApp->IsToolsProgramInstalled()) return theShowsApp->OfferToolsProgram();
  // "/effect /Inpaint" is two switches.
  QStringList args = QString::fromUtf16(toolSwitch).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  args << Q(GetItemFullFileName(e));
  // CMainFrame reads this index when WM_QV_PICTURE_EDITED arrives, to renew the icon of the
  // picture the tool was given.
  theShowsApp->m_nLastToolItem = e;
  StartTools(Q(GetToolsProgramPath()), args);
}

void CPictureListView::LaunchToolsProgram(const WCHAR* toolSwitch, int limit) {
  const int e = GetHoverItem(true, false);
  if (e < 0 || !theShowsApp) return;
  if (!theShowsApp->IsToolsProgramInstalled()) return theShowsApp->OfferToolsProgram();
  QStringList args{QString::fromUtf16(toolSwitch)};
  theShowsApp->m_nLastToolItem = e;
  // No further selected item: the path goes straight into the arguments and no list file is
  // written.
  if (GetNextSelectItem(e) < 0) {
    args << Q(GetItemFullFileName(e));
    StartTools(Q(GetToolsProgramPath()), args);
    return;
  }
  TStringList paths;
  int skipped = 0;
  // Only paths that are taken use up the limit: with limit 2, a folder followed by a, b and c
  // gives a and b.
  for (int i = e; i >= 0 && limit > 0; i = GetNextSelectItem(i)) {
    if (IsFolderItem(i)) continue;
    const TStringW path = GetItemFullFileName(i);
    // The list file has one path a line: a name with a line break would read as two.
    if (Q(path).contains(QLatin1Char('\n')) || Q(path).contains(QLatin1Char('\r'))) {
      ++skipped;
      continue;
    }
    paths.AddTail(path);
    --limit;
  }
  if (skipped > 0)
    ShowNotice(QStringLiteral("%1 : %2").arg(ShowsTr(u"Names with a line break are left out")).arg(skipped), 2);
  const TStringW list = WriteLaunchFileList(paths);
  // Without a list file nothing is started, so /il never goes out with an empty name.
  if (list.IsEmpty()) return;
  args << QStringLiteral("/il") << Q(list);
  StartTools(Q(GetToolsProgramPath()), args);
}

void CPictureListView::OnOpenInEditor() {
  const int e = GetHoverItem(true, false);
  if (e < 0 || !theShowsApp) return;
  if (!theShowsApp->IsToolsProgramInstalled()) return theShowsApp->OfferToolsProgram();
  QStringList args{QStringLiteral("/editor")};
  int n = 0;
  // At most nine paths are passed, the hovered item first, and each item counts.
  for (int i = e; i >= 0 && n < 9; i = GetNextSelectItem(i), ++n) args << Q(GetItemFullFileName(i));
  theShowsApp->m_nLastToolItem = e;
  StartTools(Q(GetToolsProgramPath()), args);
}

void CPictureListView::OnResizeFromList() {
  const int e = GetHoverItem(true, false);
  if (e < 0 || !theShowsApp) return;
  if (!theShowsApp->IsToolsProgramInstalled()) return theShowsApp->OfferToolsProgram();
  // ResizePictureFile reports back directly, so the icon is renewed here and m_nLastToolItem stays
  // untouched.
  if (theShowsApp->ResizePictureFile(GetItemFullFileName(e).c_str(), this)) UpdateItemIcon(e, true);
}
