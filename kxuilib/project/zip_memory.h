// Zip archives held in memory: written whole, read entry by entry with
// every name checked and every size bounded. Nothing is extracted to disk.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "platform/win/wintypes.h"

using ZipEntries = std::vector<std::pair<QString, QByteArray>>;

// The archive of entries into out: deflated, except the entries for which
// stored says so (pictures that are compressed already go in as they are).
bool WriteZipToMemory(const ZipEntries& entries, QByteArray& out,
                      const std::function<bool(const QString&)>& stored = {});

struct ZipReadLimits {
  int maxEntries = 0;
  qint64 maxTotal = 0;                         // bytes read over all entries
  std::function<qint64(const QString&)> maxEntry;  // per entry; 0 skips it unread
  bool bSubfolders = false;  // relative paths of plain parts allowed ("a/b.png")
};

// Reads the wanted entries of data into out. False (out empty) for a broken
// archive, a name that is not plain (folders, "..", absolute, odd
// characters), a name twice, too many entries, an entry whose header claims
// more than its limit, or one that reads longer or shorter than it claims.
bool ReadZipFromMemory(const QByteArray& data, const ZipReadLimits& limits, std::map<QString, QByteArray>& out);

// A relative path inside a folder: parts separated by '/', none empty, "."
// or "..", each of letters, digits, '.', '_', '-'.
bool IsSafeRelativePath(const QString& path);

// Every file under folder (sub-folders and hidden files too) into a new zip
// file, with paths relative to folder.
bool CompressFolderToZip(const WCHAR* folder, const WCHAR* zipFile);
// The archive's entries written under folder, keeping their relative paths.
// The whole archive is checked first: an entry whose path would leave the
// folder, or any other fault, writes nothing and gives false.
bool ExtractZipToFolder(const WCHAR* zipFile, const WCHAR* folder);
// A new, uniquely named work folder under the temporary folder, made for
// this process only (0700); empty on failure. The caller removes it.
std::u16string CreateWorkFolder(const WCHAR* prefix);

// bytes written to a temporary file beside path and renamed over it.
bool SaveFileReplacing(const QString& path, const QByteArray& bytes);
// The whole file, when it is at most maxBytes.
bool ReadWholeFile(const QString& path, qint64 maxBytes, QByteArray& out);
