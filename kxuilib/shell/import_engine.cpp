/*
 * Imports pictures and videos from a source tree into a destination folder, following a rule kept
 * in the configuration. RunImport works in two passes: it first walks the source and collects the
 * files that pass the filters, then sorts them and copies them one by one, so the total is known
 * before the first progress call. The target folder of each file comes from its date, its place in
 * the source tree, or neither. Cancelling takes effect between files, never inside one copy.
 */
#include "kxuilib/shell/import_engine.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "foundation/cfg.h"
#include "foundation/pathfunc.h"
#include "kxuilib/lists/exif_info.h"
#include "kxuilib/lists/pic_listview.h"
#include "kxuilib/shell/copy_engine.h"

namespace {

const WCHAR kSection[] = u"ImportRule";
QString Q(const TStringW& s) { return QString::fromStdU16String(s.c_str()); }
TStringW W(const QString& s) { return TStringW(reinterpret_cast<const WCHAR*>(s.utf16())); }

bool MatchList(const TStringW& list, const QString& name) {
  return MatchWildcardList(list.c_str(), reinterpret_cast<const WCHAR*>(name.utf16()));
}

}  // namespace

// A type is an index into this table, so reordering it changes what a given number means. The null
// ends the count in GetFNTypeCount.
const WCHAR* const szFNTypeList[] = {u"YYYY-MM-DD", u"YYYY/MM/DD", u"YYYY/MM", u"YYYY-MM", u"YYYY", nullptr};

int GetFNTypeCount() {
  int n = 0;
  while (szFNTypeList[n]) ++n;
  return n;
}

// Uses local time, so the day is the one on the user's clock. Type 1 for 5 March 2024 gives
// "2024/03/05", three nested folders; a type outside the table gives an empty string.
TStringW FormatFNType(int type, int64_t time) {
  if (type < 0 || type >= GetFNTypeCount()) return TStringW();
  const QDateTime t = QDateTime::fromSecsSinceEpoch(time);
  QString s = QString::fromStdU16String(szFNTypeList[type]);
  s.replace(QLatin1String("YYYY"), t.toString(QStringLiteral("yyyy")));
  s.replace(QLatin1String("MM"), t.toString(QStringLiteral("MM")));
  s.replace(QLatin1String("DD"), t.toString(QStringLiteral("dd")));
  return W(s);
}

// The values are matched to the base's fields by position, so they must follow its declaration
// order.
ST_QV_IMPORT_RULE::ST_QV_IMPORT_RULE() : QNR_QV_IMPORT_RULE{false, true, false, true, true, 200,
                                                            u"*.3gp;*.3g2;*.avi;*.mts;*.m2ts;*.mp4;*.mov;",
                                                            u"DCIM;*Picture*;*Video*"} {}

// Each current value is passed as the fallback, so a missing entry leaves that field as it was.
void ST_QV_IMPORT_RULE::Load(CCfg& cfg) {
  keepFolderTree = cfg.GetInt(kSection, u"KeepFolderTree", keepFolderTree) != 0;
  skipExistFiles = cfg.GetInt(kSection, u"SkipExistFiles", skipExistFiles) != 0;
  skipSmallFiles = cfg.GetInt(kSection, u"SkipSmallFiles", skipSmallFiles) != 0;
  importFolderFilter = cfg.GetInt(kSection, u"ImportFolderFilter", importFolderFilter) != 0;
  includeVideo = cfg.GetInt(kSection, u"IncludeVideo", includeVideo) != 0;
  smallFileSizeKB = std::max(0, cfg.GetInt(kSection, u"SmallFileSize", smallFileSizeKB));
  videoFiles = cfg.GetString(kSection, u"VideoFiles", videoFiles.c_str());
  importFolders = cfg.GetString(kSection, u"ImportFolders", importFolders.c_str());
}

bool ST_QV_IMPORT_RULE::Save(CCfg& cfg) const {
  bool ok = cfg.SetInt(kSection, u"KeepFolderTree", keepFolderTree ? 1 : 0);
  ok = cfg.SetInt(kSection, u"SkipExistFiles", skipExistFiles ? 1 : 0) && ok;
  ok = cfg.SetInt(kSection, u"SkipSmallFiles", skipSmallFiles ? 1 : 0) && ok;
  ok = cfg.SetInt(kSection, u"ImportFolderFilter", importFolderFilter ? 1 : 0) && ok;
  ok = cfg.SetInt(kSection, u"IncludeVideo", includeVideo ? 1 : 0) && ok;
  ok = cfg.SetInt(kSection, u"SmallFileSize", smallFileSizeKB) && ok;
  ok = cfg.SetString(kSection, u"VideoFiles", videoFiles.c_str()) && ok;
  ok = cfg.SetString(kSection, u"ImportFolders", importFolders.c_str()) && ok;
  return ok;
}

bool RunImport(const ST_ImportJob& job, ST_ImportResult* out) {
  ST_ImportResult res;
  const ST_QV_IMPORT_RULE& rule = job.rule;
  const QString source = QDir::cleanPath(Q(job.strSource));
  const QString dest = QDir::cleanPath(Q(job.strDestination));
  const TStringW pictures(CQVPicListView::GetPictureFilter());
  auto cancelled = [&] { return job.pCancel && job.pCancel->load(); };

  // The files to take, in a steady order; never the destination's own.
  struct File {
    QString path, relDir;
    int64_t size;
  };
  std::vector<File> files;
  QDirIterator it(source, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext() && !cancelled()) {
    const QString path = it.next();
    const QFileInfo fi = it.fileInfo();
    // Keeps a destination inside the source from being imported into itself. The added slash
    // matters: "/s/new" must not shut out "/s/newer/1.jpg".
    if (path.startsWith(dest + QLatin1Char('/'))) continue;
    const QString name = fi.fileName();
    const bool picture = MatchList(pictures, name);
    const bool video = rule.includeVideo && MatchList(rule.videoFiles, name);
    if (!picture && !video) continue;
    // With a limit of 200 KB, files below 204800 bytes are left out and one of exactly that size
    // is taken.
    if (rule.skipSmallFiles && fi.size() < int64_t(rule.smallFileSizeKB) * 1024) continue;
    const QString relDir = QDir(source).relativeFilePath(fi.absolutePath());
    // One matching part at any depth is enough, so "DCIM/100" passes through "DCIM". Files lying
    // directly in the source have no such part and are left out.
    if (job.bDevice && rule.importFolderFilter) {
      // Only below a folder the rule names (a camera's "DCIM" …).
      bool inside = false;
      for (const QString& part : relDir.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part != QLatin1String(".") && MatchList(rule.importFolders, part)) inside = true;
      if (!inside) continue;
    }
    files.push_back({path, relDir == QLatin1String(".") ? QString() : relDir, fi.size()});
  }
  // The order decides which of two files with the same name and target folder gets the plain name,
  // so it must not depend on how the directory is listed.
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.path < b.path; });

  const int total = static_cast<int>(files.size());
  int done = 0;
  for (const File& f : files) {
    if (cancelled()) break;
    if (job.fnProgress) job.fnProgress(done, total, QFileInfo(f.path).fileName());
    QString folder = dest;
    // A date type of 0 or more wins over keepFolderTree; a negative one turns date folders off.
    if (job.nFileNameType >= 0) {
      int64_t when = 0;
      if (!GetPhotoDateEx(W(f.path).c_str(), when)) when = QFileInfo(f.path).lastModified().toSecsSinceEpoch();
      folder += QLatin1Char('/') + Q(FormatFNType(job.nFileNameType, when));
    } else if (rule.keepFolderTree && !f.relDir.isEmpty()) {
      folder += QLatin1Char('/') + f.relDir;
    }
    const QString name = QFileInfo(f.path).fileName();
    QString target = folder + QLatin1Char('/') + name;
    const QFileInfo existing(target);
    // Counted before the outcome is known, so skipped and failed files also move the progress on.
    ++done;
    if (existing.exists()) {
      // Same name and size counts as already imported; the contents are not compared. Such a file
      // stays in the source even with bDeleteAfter.
      if (rule.skipExistFiles && existing.size() == f.size) {
        ++res.nSkipped;
        continue;
      }
      target = folder + QLatin1Char('/') + Q(MakeCollisionName(W(folder).c_str(), W(name).c_str()));
    }
    CCopyResult copy;
    // The folder has to exist before the copy. If mkpath fails, CopyFileAs isn't called and
    // strReason stays empty, hence the general text below.
    if (!QDir().mkpath(folder) || !CopyFileAs(W(f.path).c_str(), W(target).c_str(), false, &copy)) {
      if (res.nFailed++ == 0) {
        res.strFirstFailed = f.path;
        res.strReason = copy.strReason.isEmpty() ? QStringLiteral("not copied") : copy.strReason;
      }
      continue;
    }
    ++res.nImported;
    res.nBytes += f.size;
    // Reached only after a successful copy. A source that can't be removed is not a failure; it
    // just isn't counted in nDeleted.
    if (job.bDeleteAfter && QFile::remove(f.path)) ++res.nDeleted;
  }
  if (job.fnProgress) job.fnProgress(done, total, QString());
  // The flag is read again here, so a cancel raised during the last copy still makes the result
  // false.
  res.bCancelled = cancelled();
  if (out) *out = res;
  return res.nFailed == 0 && !res.bCancelled;
}
