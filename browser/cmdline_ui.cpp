/*
 * Sorts the browser's command line into switches and one starting place, and writes lists of
 * pictures to a file for another program to read. The parser base class calls OnParams with the
 * plain arguments, and the result is left in the public fields for the caller to read.
 */
#include "browser/cmdline_ui.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

#include "core/multilanguage.h"
#include "core/nrcore.h"
#include "core/qvfolder.h"
#include "foundation/pathfunc.h"
#include "foundation/sysfunc.h"

CQuorvaneShowsCmdUI::CQuorvaneShowsCmdUI() : CCmdLineParser(0) {
  // Ties each switch to the address of its own field; the row with the null name ends the table.
  const ST_CmdLineSwitch table[] = {
      {u"batch", CMDLINE_BOOL, &batch, 0},
      {u"import", CMDLINE_BOOL, &import, 0},
      {u"resize", CMDLINE_BOOL, &resize, 0},
      {nullptr, 0, nullptr, 0},
  };
  AddSwitches(table);
}

// Looks at the first argument only and always returns true. A folder becomes the start folder and
// leaves m_strFile empty. Anything else counts as a picture, without a check that it exists:
// "D:\Pics\a.jpg" sets the file, the start folder and m_bViewerOnly.
bool CQuorvaneShowsCmdUI::OnParams(const WCHAR* const* args, int count) {
  if (count <= 0 || !args || !args[0]) return true;
  m_bHasArgument = true;
  m_strFile = args[0];
  if (IsFolder(args[0])) {
    m_strStartFolder = args[0];
    m_strFile.Empty();
    return true;
  }
  WCHAR folder[kMaxPathChars] = {0};
  if (GetFileFolder(args[0], folder) > 0) {
    m_strStartFolder = folder;
  } else {
    // No folder could be taken from the argument, so a default one stands in and the browser still
    // has a place to start.
    m_strStartFolder = GetQVFolder(QV_FOLDER_IMPORTDES, false, false, true);
  }
  m_bViewerOnly = true;
  return true;
}

const WCHAR* CQuorvaneShowsCmdUI::TranslateText(const WCHAR* text) { return gMultiLanguage.TranslateString(text); }

TStringW WriteLaunchFileList(const TStringList& paths) {
  if (paths.IsEmpty()) return TStringW();
  TStringW temp;
  GetTempFolder(temp);
  QString folder = QString::fromUtf16(temp.c_str());
  if (folder.isEmpty()) folder = QDir::tempPath();
  // A name no other call (of any thread or process) has: each launch keeps its own list.
  QTemporaryFile name(QDir(folder).filePath(QStringLiteral("_QuorvaneFileList_XXXXXX.tmp")));
  // The temporary file only reserves the name. With automatic removal left on, its destructor
  // would delete the finished list on return.
  name.setAutoRemove(false);
  if (!name.open()) return TStringW();
  const QString path = name.fileName();
  name.close();
  QByteArray bytes("\xFF\xFE", 2);
  for (TListIter it = paths.GetFirst(); it != paths.End(); it = it->pNext) {
    QString line = QString::fromUtf16(TStringList::GetAt(it).c_str()) + QStringLiteral("\r\n");
    // Sizes count UTF-16 units, two bytes each: "C:\a.jpg" with its line end has 10 units and adds
    // 20 bytes.
    bytes.append(reinterpret_cast<const char*>(line.utf16()), line.size() * 2);
  }
  // Written beside and renamed over, so the reader never sees half a list.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    // Removes the empty file that reserved the name.
    QFile::remove(path);
    return TStringW();
  }
  return TStringW(reinterpret_cast<const WCHAR*>(path.utf16()));
}
