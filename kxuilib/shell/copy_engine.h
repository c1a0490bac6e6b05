// The copy engine of the lists and the browser: copies or moves files and
// folders into a folder. A move within one file system is a rename; across
// file systems it is a copy, and each source goes only once its copy is
// complete. Every file is written to a hidden temporary file in the target
// and renamed in (never over an existing file unless Replace was chosen), with
// its times and mode kept; a cancel or a failure leaves no partial file.
// Collisions get "name (2).ext" names or are asked (Replace, Skip, Keep both,
// for all) through the dialog hook. Progress is by bytes, at most ten times a
// second; the copy stops when the cancel flag turns true.
#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <vector>

#include "foundation/tstring.h"

class CProgressCallBack;
class QWidget;

// What a copy, move or delete did.
struct CCopyResult {
  int nDone = 0;     // files (and folders) that arrived or went
  int nSkipped = 0;  // left alone by the user's choice
  int nFailed = 0;
  int64_t nBytes = 0;
  bool bCancelled = false;
  TStringW strFirstFailed;  // the first path that failed
  QString strReason;        // why it failed
  bool Succeeded() const { return nFailed == 0 && !bCancelled; }
  // "<count> file(s) failed: "<name>": <reason>", translated; empty on success.
  QString Describe(const QString& verb) const;
};

// Answers of the collision question.
enum : int { COPY_ANSWER_REPLACE = 1, COPY_ANSWER_SKIP = 2, COPY_ANSWER_KEEP_BOTH = 3, COPY_ANSWER_CANCEL = 4 };

struct CCopyOptions {
  bool bMove = false;
  bool bRenameOnCollision = false;  // "name (2).ext" without asking
  CProgressCallBack* pProgress = nullptr;
  std::atomic<bool>* pCancel = nullptr;
  QWidget* pDialogParent = nullptr;
  // Asks what to do with an existing target (runs on the window thread);
  // the default shows the collision dialog.
  std::function<int(const QString& target, bool isFolder, bool* forAll)> fnAsk;
};

// Runs the copy on a worker while the calling window thread keeps serving
// its events; true when everything arrived (skips included).
bool CopyItems(const std::vector<TStringW>& sources, const WCHAR* targetFolder, const CCopyOptions& options,
               CCopyResult* result);
// One file copied to exactly target (through a temporary file renamed in);
// replace allows an existing target to be replaced.
bool CopyFileAs(const WCHAR* source, const WCHAR* target, bool replace, CCopyResult* result);
// Deletes paths to the freedesktop trash, or for good; true when all went.
bool DeleteItems(const std::vector<TStringW>& paths, bool toTrash, CCopyResult* result);
// The name "stem (n).ext" for the first n from 2 that is free in folder.
TStringW MakeCollisionName(const WCHAR* folder, const WCHAR* name);
// The collision dialog: Replace, Skip, Keep both, with "Do this for all".
int AskCopyCollision(QWidget* parent, const QString& target, bool isFolder, bool* forAll);
