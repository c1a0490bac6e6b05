// CBatchEngine: runs one operation over the list's selected pictures (and
// every picture inside selected folders) on one worker thread, either an
// in-process step per file or the batch processor QVBatchX64 per file. The
// worker never touches a widget: item updates and the end are posted back.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "kxuilib/lists/work_runner.h"

class CPictureListView;
class QEventLoop;
class CBatchEngine;

// Options and totals of convert.
struct ST_BatchConvertParam {
  int nFileType = 0;    // 0 JPG, 1 WebP, 2 PNG, 3 BMP, 4 GIF
  int nOutputType = 0;  // 0 into the output folder, 1 next to the input
  int nMaxWidth = 1920;
  int nMaxHeight = 1920;
  int nQuality = 80;  // 0 automatic, else 40..100
  bool bLimit = true;
  bool bRemoveMetadata = false;
  bool bTest = false;  // optimise only: measure, keep no output
  int nCount = 0;
  int64_t nSizeBefore = 0;
  int64_t nSizeAfter = 0;
};

// One size of multi-size output; 0 in a field means automatic.
struct ST_MultiSizeEntry {
  int nWidth = 0;
  int nHeight = 0;
  int nQuality = 0;
};
// Keyed by width * 2^32 + height: width first, then height, ascending.
using MultiSizeList = std::map<uint64_t, ST_MultiSizeEntry>;
inline uint64_t MultiSizeKey(int w, int h) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(w)) << 32) | static_cast<uint32_t>(h);
}

// One file: (index of the list item or -1 inside a folder, path) -> success.
// The closing call after the last file has index -1 and an empty path. A
// failing step sets m_strReason.
using BatchFileCallback = bool (CBatchEngine::*)(int index, const QString& path);

// What the last run did, read by the end report.
struct ST_BatchResult {
  int nTotal = 0;
  int nProcessed = 0;
  int nSucceeded = 0;
  int nFailed = 0;
  int nSkipped = 0;  // left alone on purpose (rename inside selected folders)
  QString strFirstFailed;
  QString strFirstReason;
  bool bStopped = false;
};

class CBatchEngine {
 public:
  explicit CBatchEngine(CPictureListView* list);
  ~CBatchEngine();

  // A batch-processor run: command word and its values (blank-separated).
  void StartBatchTask(const QString& command, const QString& extra);
  void StartBatchWithCallback(BatchFileCallback callback);
  // Stops a running worker after its current file and waits for it.
  void Stop();
  bool IsRunning() const { return !m_bDone.load(); }
  // Waits until the worker has ended, running the event loop; false on timeout.
  bool WaitFinished(int timeoutMs);

  // One run of the batch processor; false with the reason when it did not
  // start or ended with a non-zero exit code.
  bool RunBatchProcessor(const QString& command, const QString& input, const QString& output, const QString& extra);
  // Loads, fits, sets the quality and writes input as output; false with the
  // reason when nothing was written.
  bool SaveConvertedPicture(const QString& input, const QString& output, ST_BatchConvertParam& param);

  bool OnBatchConvertFile(int index, const QString& path);
  bool OnBatchRenameFile(int index, const QString& path);
  bool OnBatchOrganizeFile(int index, const QString& path);
  bool OnBatchOptimizeFile(int index, const QString& path);
  bool OnBatchMultiSizeFile(int index, const QString& path);
  bool OnBatchSaveAsFile(int index, const QString& path);
  bool OnBatchColorFile(int index, const QString& path);
  bool OnBatchWatermarkFile(int index, const QString& path);
  bool OnBatchCosmetFile(int index, const QString& path);

  ST_BatchResult GetResult() const;
  // The failure lines the end report adds; empty when nothing failed.
  QString FailureSummary() const;

  // Options the commands fill in before a start.
  QString m_strOutputFolder;
  ST_BatchConvertParam m_convert;
  int m_nOrganizeKind = 0;      // 0 by shooting date, 1 by resolution
  int m_nOrganizeTransfer = 0;  // 0 copy, 1 move
  MultiSizeList m_multiSize;
  int m_nMultiSizeFileType = 0;
  int m_nBrightness = 0, m_nContrast = 0, m_nSaturation = 0, m_nHue = 0;  // -100..100
  bool m_bFaceLift = true, m_bEyeEnlarge = true, m_bSkinSanding = true, m_bAdjustLight = true;
  QString m_strWatermark;          // the watermark editor's definition
  QString m_strSaveAsExt = QStringLiteral("JPG");
  // Shows the optimisation report on the list's thread (the totals of the
  // run); the closing call waits until it is closed.
  std::function<void(const ST_BatchConvertParam&)> m_fnOptimizeReport;
  // The batch processor; empty for the one beside this program.
  QString m_strBatchProgram;
  // Why the current file failed.
  QString m_strReason;
  // Set by a step that leaves the current file alone on purpose.
  bool m_bSkipped = false;

 private:
  struct Item {
    int index;
    QString path;
    bool folder;
  };
  void StartWorker();
  void WorkerProc();
  int CountFiles();
  void CollectFolder(const QString& folder, QStringList& files);
  void ProcessItem(const Item& item);
  bool ProcessFile(int index, const QString& path);
  bool IsPicture(const QString& path) const;
  QString SubPath(const QString& inputFolder) const;
  QString ConvertOutputPath(const QString& path, int fileType);
  void RefreshOutputFolder(bool showNew);
  void PostListRefresh();

  CPictureListView* m_pList;
  std::atomic<bool> m_bStop{false};
  std::atomic<bool> m_bDone{true};
  QEventLoop* m_pWaitLoop = nullptr;  // WaitFinished's
  BatchFileCallback m_callback = nullptr;
  QString m_strCommand;
  QString m_strExtra;
  QString m_strCurFolder;
  QString m_strFilter;
  std::vector<Item> m_items;
  bool m_bUpdateIcon = true;
  bool m_bDeselect = true;
  mutable std::mutex m_mutex;
  ST_BatchResult m_result;
  qvwork::CWorkRunner m_runner;  // last: joined before the rest goes
};
