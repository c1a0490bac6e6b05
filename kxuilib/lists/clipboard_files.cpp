/*
 * Turns a set of paths into MIME data that holds the same files in several formats, and reads such
 * data back into a path list. Clipboard and drag share one builder, paste and drop one reader. The
 * reader prefers the GNOME format, whose first line tells copy from cut, and otherwise takes the
 * URL list with the KDE cut mark.
 */
#include "kxuilib/lists/clipboard_files.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

QList<QUrl> UrlsOf(const TStringSet& paths) {
  QList<QUrl> urls;
  for (TMapIter it = paths.GetFirst(); it != paths.End(); it.Next()) {
    const TStringW& p = TStringSet::Key(it);
    if (!p.IsEmpty()) urls << QUrl::fromLocalFile(QString::fromUtf16(p.c_str()));
  }
  return urls;
}

}  // namespace

QMimeData* MakeFileListMimeData(const TStringSet& paths, bool copy) {
  QList<QUrl> urls = UrlsOf(paths);
  // Null tells the callers that there was no non-empty path.
  if (urls.isEmpty()) return nullptr;
  // Has no parent: it belongs to the caller until a clipboard or drag takes it over.
  auto* data = new QMimeData;
  // setUrls writes text/uri-list with every name percent-encoded.
  data->setUrls(urls);
  QByteArray lines;
  for (const QUrl& u : urls) lines += u.toEncoded() + "\n";
  // Drops the last newline, so no blank entry ends the list.
  lines.chop(1);
  data->setData("x-special/gnome-copied-files", QByteArray(copy ? "copy\n" : "cut\n") + lines);
  data->setData("application/x-kde-cutselection", copy ? "0" : "1");
  data->setText(QString::fromLatin1(lines));
  return data;
}

bool CopyFilesToClipboard(const TStringSet& paths, bool copy) {
  if (!QGuiApplication::instance()) return false;
  QMimeData* data = MakeFileListMimeData(paths, copy);
  if (!data) return false;
  QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
  return true;
}

bool GetDroppedFiles(const QMimeData* data, TStringList& paths, bool* cut) {
  if (!data) return false;
  QList<QUrl> urls;
  bool isCut = false;
  QByteArray gnome = data->data("x-special/gnome-copied-files");
  if (!gnome.isEmpty()) {
    QList<QByteArray> lines = gnome.split('\n');
    isCut = !lines.isEmpty() && lines.first().trimmed() == "cut";
    for (int i = 1; i < lines.size(); ++i)
      if (!lines[i].trimmed().isEmpty()) urls << QUrl::fromEncoded(lines[i].trimmed());
  } else {
    urls = data->urls();
    isCut = data->data("application/x-kde-cutselection") == "1";
  }
  int n = 0;
  for (const QUrl& u : urls) {
    if (!u.isLocalFile()) continue;
    QString p = u.toLocalFile();
    // Appends to what paths already holds; n counts only this call's files.
    AppendStringToList(paths, reinterpret_cast<const WCHAR*>(p.utf16()));
    ++n;
  }
  // Set even when no local file was found, but not when data is null.
  if (cut) *cut = isCut;
  return n > 0;
}

bool GetClipboardFiles(TStringList& paths, bool* cut) {
  if (!QGuiApplication::instance()) return false;
  return GetDroppedFiles(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard), paths, cut);
}

bool DragDropFileList(const TStringSet& paths, bool move, QWidget* source) {
  QMimeData* data = MakeFileListMimeData(paths, !move);
  if (!data) return false;
  QObject* owner = source ? static_cast<QObject*>(source) : static_cast<QObject*>(qApp);
  auto* drag = new QDrag(owner);
  drag->setMimeData(data);
  Qt::DropActions actions = move ? (Qt::CopyAction | Qt::MoveAction) : Qt::CopyAction;
  Qt::DropAction done = drag->exec(actions, Qt::CopyAction);
  // True covers a copy and a move alike.
  return done != Qt::IgnoreAction;
}
