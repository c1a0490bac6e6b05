/*
 * Packs named byte arrays into a zip held in memory, unpacks such a zip into a map, and builds
 * folder packing and unpacking on those two steps. Writing gathers file contents in an entry list,
 * compresses them through a QBuffer and saves the result by replacing the target. Reading loads
 * the archive, checks names and sizes against the caller's limits, and hands the map over once the
 * whole archive has passed; unpacking writes to disk only after that. The functions share no
 * state, so what passes between them are arguments and byte arrays.
 */
#include "kxuilib/project/zip_memory.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>
#include <quazipnewinfo.h>

#include <QBuffer>
#include <algorithm>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include "kxuilib/project/layer_xml.h"

bool WriteZipToMemory(const ZipEntries& entries, QByteArray& out, const std::function<bool(const QString&)>& stored) {
  out.clear();
  qint64 total = 0;
  // A generous guess of the final size, to avoid regrowing the buffer: 1000 bytes under the name
  // "a.png" count as 1000 + 5 + 128 = 1133. The reservation is capped at 1 GiB, the archive itself
  // is not.
  for (const auto& e : entries) total += e.second.size() + e.first.size() + 128;
  out.reserve(int(std::min<qint64>(total, 1 << 30)));
  QBuffer buf(&out);
  buf.open(QIODevice::ReadWrite);
  QuaZip zip(&buf);
  if (!zip.open(QuaZip::mdCreate)) return false;
  bool ok = true;
  for (const auto& e : entries) {
    QuaZipFile f(&zip);
    const bool store = stored && stored(e.first);
    if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(e.first), nullptr, 0, store ? 0 : Z_DEFLATED,
                store ? 0 : Z_DEFAULT_COMPRESSION) ||
        f.write(e.second) != e.second.size())
      ok = false;
    // Closing finishes the entry's compressed data, so its error code is read after this and not
    // after the write.
    f.close();
    if (!ok || f.getZipError() != UNZ_OK) {
      ok = false;
      break;
    }
  }
  // The central directory is written by close, hence the last error check comes after it.
  zip.close();
  ok = ok && zip.getZipError() == UNZ_OK;
  if (!ok) out.clear();
  return ok;
}

bool ReadZipFromMemory(const QByteArray& data, const ZipReadLimits& limits, std::map<QString, QByteArray>& out) {
  out.clear();
  // QBuffer needs a non-const array; implicit sharing keeps this copy cheap.
  QByteArray copy = data;
  QBuffer buf(&copy);
  buf.open(QIODevice::ReadOnly);
  QuaZip zip(&buf);
  if (!zip.open(QuaZip::mdUnzip)) return false;
  if (zip.getEntriesCount() < 0 || zip.getEntriesCount() > limits.maxEntries) return false;
  std::map<QString, QByteArray> result;
  std::map<QString, bool> seen;
  qint64 total = 0;
  int count = 0;
  for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
    const QString name = zip.getCurrentFileName();
    const bool nameOk = limits.bSubfolders ? IsSafeRelativePath(name) : IsPlainEntryName(name.toStdU16String());
    // Names and counts are checked before the entry's limit is asked for, so an entry that will be
    // skipped can still refuse the archive. seen[name] creates a false flag for a new name.
    if (++count > limits.maxEntries || !nameOk || seen[name]) return false;
    seen[name] = true;
    // Without a maxEntry function the limit is 0: the entries are checked but none is read, and
    // the result is an empty map with true.
    const qint64 limit = limits.maxEntry ? limits.maxEntry(name) : 0;
    if (limit <= 0) continue;
    // A header that claims more than the limit is refused before reading.
    QuaZipFileInfo64 info;
    if (!zip.getCurrentFileInfo(&info) || qint64(info.uncompressedSize) > limit ||
        total + qint64(info.uncompressedSize) > limits.maxTotal)
      return false;
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes;
    char chunk[65536];
    // Bounded by what is read, not by the sizes the header gives.
    for (;;) {
      const qint64 n = f.read(chunk, sizeof chunk);
      if (n < 0) return false;
      if (n == 0) break;
      // Both limits are inclusive. With 256 MiB per entry and 2 GiB in total, eight full entries
      // fit exactly and one more byte fails.
      if (bytes.size() + n > limit || total + n > limits.maxTotal) return false;
      bytes.append(chunk, int(n));
      total += n;
    }
    f.close();
    // A bad checksum, or fewer bytes than the header said.
    if (f.getZipError() != UNZ_OK || bytes.size() != qint64(info.uncompressedSize)) return false;
    result[name] = std::move(bytes);
  }
  // The loop ends both after the last entry and on a read error; the error code tells them apart.
  if (zip.getZipError() != UNZ_OK) return false;
  out = std::move(result);
  return true;
}

bool SaveFileReplacing(const QString& path, const QByteArray& bytes) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  // A write error of the last buffered bytes is only seen by flushing: the
  // commit would rename a cut-off file over the target.
  if (f.write(bytes) != bytes.size() || !f.flush() || f.error() != QFileDevice::NoError) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

bool ReadWholeFile(const QString& path, qint64 maxBytes, QByteArray& out) {
  out.clear();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() > maxBytes) return false;
  out = f.readAll();
  // A size that differs after reading, from a short read or a file that changed, gives false. out
  // can then hold partial data.
  return out.size() == f.size();
}

bool IsSafeRelativePath(const QString& path) {
  if (path.isEmpty() || path.size() > 1024) return false;
  // An absolute path such as "/a" splits into an empty first part and is refused, as are "a//b"
  // and "a/". Backslash, colon and space fail the character test.
  for (const QString& part : path.split(QLatin1Char('/'))) {
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return false;
    for (QChar c : part)
      if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('_') &&
          c != QLatin1Char('-'))
        return false;
  }
  return true;
}

bool CompressFolderToZip(const WCHAR* folder, const WCHAR* zipFile) {
  if (!folder || !zipFile) return false;
  const QDir root(QString::fromUtf16(folder));
  if (!root.exists()) return false;
  // All contents are held in memory, and the archive is saved only after the walk, so a new
  // zipFile inside folder does not pack itself. Empty folders leave no entry.
  ZipEntries entries;
  QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    entries.emplace_back(root.relativeFilePath(file), f.readAll());
  }
  QByteArray zip;
  return WriteZipToMemory(entries, zip) && SaveFileReplacing(QString::fromUtf16(zipFile), zip);
}

bool ExtractZipToFolder(const WCHAR* zipFile, const WCHAR* folder) {
  if (!zipFile || !folder) return false;
  QByteArray data;
  if (!ReadWholeFile(QString::fromUtf16(zipFile), qint64(1) << 30, data)) return false;
  ZipReadLimits lim;
  lim.maxEntries = 10000;
  // The cast comes before the shift because 2 << 30 does not fit an int.
  lim.maxTotal = qint64(2) << 30;
  lim.maxEntry = [](const QString&) { return qint64(256) << 20; };
  lim.bSubfolders = true;
  std::map<QString, QByteArray> entries;
  if (!ReadZipFromMemory(data, lim, entries)) return false;
  const QDir root(QString::fromUtf16(folder));
  if (!root.exists() && !QDir().mkpath(root.path())) return false;
  for (const auto& e : entries) {
    const QString target = root.filePath(e.first);
    // Parent folders are made from each entry's path, since the archive holds no folder entries:
    // their trailing slash fails the name check.
    if (!QDir().mkpath(QFileInfo(target).path()) || !SaveFileReplacing(target, e.second)) return false;
  }
  return true;
}

std::u16string CreateWorkFolder(const WCHAR* prefix) {
  QTemporaryDir dir(QDir::temp().filePath(QString::fromUtf16(prefix ? prefix : u"qv") + QStringLiteral("-XXXXXX")));
  if (!dir.isValid()) return {};
  // The object dies at the end of this function and would take the folder with it.
  dir.setAutoRemove(false);
  return dir.path().toStdU16String();
}
