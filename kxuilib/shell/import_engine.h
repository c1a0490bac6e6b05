// Importing pictures from a device or a folder into a destination: the
// import rules (which files, skips, the folder tree), date folders named by
// the patterns of szFNTypeList, and deleting the sources once copied.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

#include "foundation/tstring.h"
#include "kxuilib/shell/import_rule.h"

class CCfg;

// The import rules the list holds and the rule dialog edits, kept in the
// settings section "ImportRule".
struct ST_QV_IMPORT_RULE : public QNR_QV_IMPORT_RULE {
  ST_QV_IMPORT_RULE();
  // Missing values keep the defaults.
  void Load(CCfg& cfg);
  bool Save(CCfg& cfg) const;
};

// The date-folder patterns, ended by a null pointer ("YYYY-MM-DD" …); "/"
// makes a folder for each part.
extern const WCHAR* const szFNTypeList[];
int GetFNTypeCount();
// The folder path (relative, "/"-separated) of a pattern for a time in
// seconds since 1970 (local time).
TStringW FormatFNType(int type, int64_t time);

struct ST_ImportResult {
  int nImported = 0;
  int nSkipped = 0;  // already in the destination
  int nFailed = 0;
  int nDeleted = 0;
  int64_t nBytes = 0;
  bool bCancelled = false;
  QString strFirstFailed;
  QString strReason;
};

struct ST_ImportJob {
  TStringW strSource;
  bool bDevice = false;  // a camera or phone: the folder filter applies
  TStringW strDestination;
  ST_QV_IMPORT_RULE rule;
  bool bDeleteAfter = false;
  int nFileNameType = -1;  // into date folders by this pattern; -1 none
  std::atomic<bool>* pCancel = nullptr;
  // (files done, files in all, the file now); on the importing thread.
  std::function<void(int, int, const QString&)> fnProgress;
};

// Runs the whole import on the calling thread; true when nothing failed and
// it was not cancelled.
bool RunImport(const ST_ImportJob& job, ST_ImportResult* result);
