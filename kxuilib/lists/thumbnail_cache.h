// The thumbnail cache: one SQLite database (WAL, shared by the suite's
// programs) in the folder the program hands in. Rows are written in batches:
// a part batch once no new row came for a moment, and at a folder change. A row per file, by folder
// and name, with the file's size and modification time, the picture's size
// and the thumbnail (JPEG at quality 85, PNG when it has alpha; 256 pixels on
// the longer side). Failures are kept too, until the file changes. A valid
// freedesktop thumbnail (large or x-large, same Thumb::MTime) answers a first
// visit; that cache is read, never written.
//
// gThumbnailCache is the program's one cache; gThumbBKTask decodes what it
// does not hold. Every call may come from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/tstring.h"
#include "kxuilib/lists/list_items.h"

struct sqlite3;
struct sqlite3_stmt;
class CKXImage;

constexpr int kThumbnailSide = 256;
constexpr int64_t kThumbnailCacheCap = int64_t(1) << 30;  // bytes kept by the exit check

class CQVThumbnailCache {
 public:
  CQVThumbnailCache();
  ~CQVThumbnailCache();
  CQVThumbnailCache(const CQVThumbnailCache&) = delete;
  CQVThumbnailCache& operator=(const CQVThumbnailCache&) = delete;

  // Opens (creating) the database in folder; false when it cannot be used,
  // and the cache then answers every question with a miss.
  bool Init(const WCHAR* folder);
  void Release();
  bool IsOpen() const;
  TStringW GetDatabasePath() const;
  // Where the last Init put a database it could not use (another schema, not
  // a database, a link in its place) before it made a new one; empty when none.
  TStringW GetSetAsidePath() const;

  // The thumbnail of the file at path for record, as a new picture of at
  // most 256 pixels; null when the cache has none: the record's load state
  // then becomes QVLOAD_DECODE (to be decoded) or QVLOAD_FAILED (the file
  // failed before and has not changed). fromSystem lets a valid freedesktop
  // thumbnail answer a miss. Fills the record's picture size.
  CQVImageFile* LoadImageIcon(const WCHAR* path, CQVListFile* record, bool fromSystem);
  // Whether the cache holds a current answer (a thumbnail or a failure) for the file.
  bool HasThumbnail(const WCHAR* path);
  // The small preview stored in the file's EXIF block (JPEG), or null.
  static CQVImageFile* LoadExifPreviewImage(const WCHAR* path);

  // Stores a thumbnail (reduced to 256 when larger) or, with a null picture,
  // a failure, for the file as it is now (size and time from the disk).
  // Written in batches by the cache's writer.
  bool SaveThumbnail(const WCHAR* path, const CxImage* thumb, int32_t width, int32_t height);
  // Writes everything pending now.
  void Flush();

  // Forgets the file, or with recursive a folder and everything below it.
  bool RemoveCache(const WCHAR* path, bool recursive);
  // Moves the rows of a renamed file or folder.
  bool RenameCache(const WCHAR* oldPath, const WCHAR* newPath, bool isFolder);
  // Empties the cache ("Clear thumbnail cache").
  bool ClearAll();
  // Folders whose thumbnails the exit check keeps whatever their age.
  bool KeepFolder(const WCHAR* folder, bool keep);
  bool IsFolderKept(const WCHAR* folder);
  // The exit check: rows of files that are gone are removed, then the oldest
  // used rows outside kept folders until the data is within capBytes.
  int CheckOnAppExit(int64_t capBytes = kThumbnailCacheCap, int timeBudgetMs = 3000);
  // Marks the folder's rows as used now (one statement per folder visit).
  void TouchFolder(const WCHAR* folder);
  // Reads every row of the folder in one query, so a visit's lookups do not
  // each go to the database; the last few folders are kept.
  int PrefetchFolder(const WCHAR* folder);

  // Statistics for tests and the options page.
  int64_t GetRowCount();
  int64_t GetDataBytes();
  // How the last LoadImageIcon was answered: 0 miss, 1 database, 2 system cache.
  static int LastAnswer();

 private:
  struct Pending {
    std::string folder, name;
    int64_t size = 0, mtime = 0;
    int32_t width = 0, height = 0;
    int state = 0;
    std::vector<unsigned char> data;
    uint64_t seq = 0;
  };
  enum class Opened { kOk, kSetAside, kFailed };
  Opened OpenSchema(const std::string& path);
  // One row of the row queries; false for a NULL or a value of another type.
  static bool ReadRow(sqlite3_stmt* q, Pending& r);
  bool Exec(const char* sql);
  int64_t QueryNumber(const char* sql);
  void WriterLoop();
  bool WriteBatch(std::vector<Pending>& batch);
  const Pending* FindPending(const std::string& folder, const std::string& name) const;

  mutable std::mutex mutex_;  // the connection and the pending rows
  sqlite3* db_ = nullptr;
  TStringW path_, setAside_;
  std::map<std::pair<std::string, std::string>, Pending> pending_;
  // Rows read ahead by folder (most recent last); they answer like pending rows.
  std::vector<std::pair<std::string, std::map<std::string, Pending>>> prefetched_;
  std::condition_variable writerCv_;
  std::thread writer_;
  bool writerStop_ = false;
  bool writeNow_ = false;  // a folder change: the part batch goes at once
  uint64_t seq_ = 0;
};

extern CQVThumbnailCache gThumbnailCache;

// The thumbnail the desktop's file managers keep for a file, when it is
// current: large (256) or x-large (512, reduced) with the file's
// Thumb::MTime. width and height receive the picture's size when recorded.
bool LoadSystemThumbnail(const std::string& pathUtf8, CKXImage& out, int32_t* width, int32_t* height);

// Thumbnail folders of favourites and the program's exit housekeeping.
class CThumbFolder {
 public:
  // A favourite's thumbnails are kept by the exit check.
  static bool CreateQuorvaneThumbFolder(const WCHAR* folder);
  static int CheckOnAppExit();
};

// Decodes files the cache does not hold, stores the result in the cache and
// hands the list its thumbnail. A pool of processors - 1 workers (at least
// one); a list on a device decodes one file at a time. Callers that outrun
// the workers wait, so the lists keep choosing what comes next.
class CQVThumbFileBKTask {
 public:
  CQVThumbFileBKTask() = default;
  ~CQVThumbFileBKTask() { Release(true); }

  // Queues record (of the list that owns it) for decoding; false when the
  // record has no list. A list in device mode decodes on the calling thread.
  // cacheOnly makes the thumbnail for the cache alone (the list keeps none).
  bool AddFiles(CQVListFile* record, const WCHAR* path, int index, bool cacheOnly = false);
  // Drops the list's queued jobs and waits for its running ones.
  void RemoveOwner(CQVPicListView* owner);
  // Stops the workers; with wait, running jobs end first.
  void Release(bool wait);
  int GetQueuedCount();
  // Files decoded since the program started.
  int64_t GetDecodedCount() const { return decoded_.load(); }
  void SetThreadCount(int n);

 private:
  struct Job {
    std::shared_ptr<CQVListFile> record;
    TStringW path;
    int index = -1;
    CQVPicListView* owner = nullptr;
    uint64_t generation = 0;
    bool cacheOnly = false;
  };
  void Run();
  void EnsureStarted();
  void Process(const Job& job);

  std::mutex mutex_;
  std::condition_variable cv_, spaceCv_;
  std::deque<Job> queue_;
  std::vector<std::thread> threads_;
  std::map<CQVPicListView*, int> running_;
  int threadCount_ = 0;
  bool stop_ = false;
  int releasing_ = 0;  // releases waiting for their workers
  std::atomic<int64_t> decoded_{0};
};

extern CQVThumbFileBKTask gThumbBKTask;
