/*
 * Finds the installed applications that accept a file's MIME type, lets the user pick one and
 * starts it detached. ShowOpenWithDialog takes the sorted result of ListOpenWithApps, shows it as
 * rows, and passes the chosen entry through ExpandExec to get the command line. The row number is
 * the only link between the dialog and the entries, so both have to keep the same order.
 */
#include "browser/list/open_with.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QListWidget>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "browser/quorvane_shows_app.h"
#include "platform/desktop/desktop_entry.h"
#include "platform/desktop/mime_apps.h"
#include "platform/desktop/xdg_paths.h"
#include "platform/ui/dialog.h"

namespace {

QString Q16(const std::u16string& s) { return QString::fromStdU16String(s); }

}  // namespace

std::vector<ST_OpenWithApp> ListOpenWithApps(const QString& path) {
  const QMimeType mime = QMimeDatabase().mimeTypeForFile(path);
  QStringList types{mime.name()};
  // Desktop entries may name the type by one of its aliases, so these count as a match too.
  types << mime.aliases();
  // The user's data folder goes in ahead of the system ones; the first file of a given name found
  // below is the one that counts.
  std::vector<std::string> folders{qv::desktop::DataHome()};
  for (const std::string& d : qv::desktop::DataDirs()) folders.push_back(d);
  std::vector<ST_OpenWithApp> apps;
  std::set<QString> seen;
  for (const std::string& f : folders) {
    QDir dir(QString::fromStdString(f) + QStringLiteral("/applications"));
    for (const QString& file : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
      if (seen.count(file)) continue;  // the more important folder's entry wins
      // Marked before the entry is read or tested, so a hidden entry in the user's folder also
      // masks the system's file of the same name.
      seen.insert(file);
      qv::desktop::DesktopEntry entry;
      if (!qv::desktop::ReadDesktopEntryFile(dir.filePath(file).toStdString(), &entry)) continue;
      if (entry.hidden || entry.exec.empty() || entry.type != u"Application") continue;
      bool match = false;
      for (const std::u16string& t : entry.mimeTypes) match = match || types.contains(Q16(t));
      if (!match) continue;
      ST_OpenWithApp app;
      app.id = file;
      app.name = entry.name.empty() ? file : Q16(entry.name);
      for (const std::u16string& a : entry.exec) app.exec << Q16(a);
      app.fieldCode = Q16(entry.execFieldCode);
      apps.push_back(app);
    }
  }
  const QString def = Q16(qv::desktop::EffectiveDefaultApplication(mime.name().toStdU16String()));
  std::stable_sort(apps.begin(), apps.end(), [&def](const ST_OpenWithApp& a, const ST_OpenWithApp& b) {
    // If exactly one of the two is the default it sorts first; otherwise the names decide, without
    // regard to case.
    if ((a.id == def) != (b.id == def)) return a.id == def;
    return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
  });
  return apps;
}

// Exec {"viewer", "%i", "--new"} with the field code "%f" and the file /a.png gives viewer, --new,
// /a.png: the unknown code is dropped and the separate one filled in at the end.
QStringList ExpandExec(const ST_OpenWithApp& app, const QString& path) {
  QStringList out;
  const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
  bool placed = false;
  auto fill = [&](const QString& code) -> QString {
    if (code == QLatin1String("%f") || code == QLatin1String("%F")) return path;
    if (code == QLatin1String("%u") || code == QLatin1String("%U")) return url;
    return QString();
  };
  for (const QString& a : app.exec) {
    if (a.size() == 2 && a.startsWith(QLatin1Char('%'))) {
      const QString v = fill(a);
      if (!v.isEmpty()) {
        out << v;
        placed = true;
      }
      continue;  // other field codes (%i, %c, %k) are dropped
    }
    out << a;
  }
  if (!app.fieldCode.isEmpty()) {
    const QString v = fill(app.fieldCode);
    if (!v.isEmpty()) {
      out << v;
      placed = true;
    }
  }
  // Neither the arguments nor the field code took the file, so it is added here.
  if (!placed) out << path;
  return out;
}

bool ShowOpenWithDialog(const QString& path, QWidget* parent) {
  const std::vector<ST_OpenWithApp> apps = ListOpenWithApps(path);
  QDialog dlg(parent);
  dlg.setObjectName(QStringLiteral("OpenWithDialog"));
  dlg.setWindowTitle(ShowsTr(u"Open With ..."));
  auto* layout = new QVBoxLayout(&dlg);
  auto* list = new QListWidget(&dlg);
  list->setObjectName(QStringLiteral("Applications"));
  for (const ST_OpenWithApp& a : apps) {
    // Rows go in in the order of apps; sorting the widget would make currentRow point at another
    // application.
    auto* item = new QListWidgetItem(a.name, list);
    item->setData(Qt::UserRole, a.id);
  }
  if (list->count()) list->setCurrentRow(0);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
  layout->addWidget(buttons);
  dlg.resize(360, 320);
  if (qv::RunModal(&dlg) != QDialog::Accepted) return false;
  const int row = list->currentRow();
  if (row < 0 || row >= static_cast<int>(apps.size())) return false;
  QStringList args = ExpandExec(apps[row], path);
  if (args.isEmpty()) return false;
  // The first element is the program. The rest go as separate arguments with no shell between, so
  // blanks in a path need no quoting.
  const QString program = args.takeFirst();
  return QProcess::startDetached(program, args);
}
