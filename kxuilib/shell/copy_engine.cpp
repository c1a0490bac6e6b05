/*
 * Copies, moves and deletes files and folders, counting results and keeping the first failure for
 * the message. CopyItems runs an Engine on a worker thread while the window thread serves events;
 * the engine measures the sources for the progress bar, then walks them recursively. Name
 * collisions are settled by the options, by a remembered answer or by a question put on the
 * application's thread. File contents go to a hidden temporary file that is renamed into place
 * when complete, and a moved source is removed after that. Cancelling is checked between items and
 * between chunks.
 */
#include "kxuilib/shell/copy_engine.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "foundation/shellop.h"
#include "foundation/sysfunc.h"
#include "kxuilib/notices/progress.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_text.h"
#include "platform/win/text.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

using Clock = std::chrono::steady_clock;

std::string U8(const WCHAR* s) { return qv::ToUtf8(s ? s : u""); }
TStringW W(const std::string& s) { return TStringW(reinterpret_cast<const WCHAR*>(qv::FromUtf8(s).c_str())); }

// The root is the one folder that already ends in a slash.
std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string BaseName(const std::string& p) {
  std::string s = p;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  size_t slash = s.find_last_of('/');
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  // The kernel checks the target and renames in one step, so a file that appears at the last
  // moment is not overwritten. Callers read errno: EEXIST for a taken name, EXDEV for another file
  // system.
  int r = static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE));
  if (r == 0 || (errno != EINVAL && errno != ENOSYS)) return r;
  // A file system without the flag: a hard link fails when the name is taken.
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return 0;
  }
  if (errno == EEXIST) return -1;
  // Reached where hard links do not work, which includes folders: the name is looked up first,
  // then a plain rename follows.
  struct stat st;
  if (lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return rename(from.c_str(), to.c_str());
}

// Device and inode identify a file whatever path leads to it, so hard links and different
// spellings of a path compare equal.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string CollisionName(const std::string& folder, const std::string& name) {
  std::string stem = name, ext;
  size_t dot = name.find_last_of('.');
  // "photo.jpg" becomes "photo (2).jpg" and "a.tar.gz" becomes "a.tar (2).gz". A leading dot does
  // not start an extension, so ".profile" becomes ".profile (2)".
  if (dot != std::string::npos && dot > 0) {
    stem = name.substr(0, dot);
    ext = name.substr(dot);
  }
  for (int n = 2; n < 100000; ++n) {
    std::string cand = stem + " (" + std::to_string(n) + ")" + ext;
    struct stat st;
    // lstat also sees broken links, so their names count as taken. The name is free only at this
    // moment, so callers still create it with a call that fails on an existing target.
    if (lstat(Join(folder, cand).c_str(), &st) != 0) return cand;
  }
  // With every number up to 99999 taken the result is empty, which callers report as a failure.
  return std::string();
}

// Shared by all engines in the process; together with the process id it keeps temporary names
// apart when several copies run at once.
std::atomic<unsigned> gTempCounter{0};

// The state of one operation. It is used by one thread at a time: the worker while it runs, and
// the caller once the worker has been joined.
class Engine {
 public:
  explicit Engine(const CCopyOptions& o) : opt(o) {}

  CCopyOptions opt;
  CCopyResult res;
  // total comes from Measure before copying starts; done grows with copied, renamed and skipped
  // bytes. Both serve the progress display, not the result.
  int64_t total = 0;
  int64_t done = 0;
  int forAll = 0;  // a remembered answer of the collision question
  Clock::time_point lastReport = Clock::time_point();

  bool Cancelled() {
    // Once seen, a cancel stays in the result even if the caller's flag is cleared again.
    if (opt.pCancel && opt.pCancel->load()) res.bCancelled = true;
    return res.bCancelled;
  }

  // Each failure counts, but path and reason are kept for the first one only. err has to be saved
  // before any cleanup call that may change errno.
  void Fail(const std::string& path, int err, const QString& reason = QString()) {
    ++res.nFailed;
    if (res.strFirstFailed.IsEmpty()) {
      res.strFirstFailed = W(path);
      res.strReason = reason.isEmpty() ? QString::fromLocal8Bit(strerror(err)) : reason;
    }
  }

  void Report(const std::string& name, bool force) {
    if (!opt.pProgress) return;
    Clock::time_point now = Clock::now();
    // At most ten reports a second.
    if (!force && now - lastReport < std::chrono::milliseconds(100)) return;
    lastReport = now;
    if (!name.empty()) opt.pProgress->SetText(W(name).c_str());
    opt.pProgress->SetPos64(done);
  }

  int Ask(const std::string& target, bool isFolder) {
    // Files and folders share the remembered answer: Merge chosen for all folders means Replace
    // for the files that follow.
    if (forAll) return forAll;
    bool all = false;
    int answer = COPY_ANSWER_SKIP;
    QString t = QString::fromUtf8(target.c_str());
    auto fn = opt.fnAsk ? opt.fnAsk : [this](const QString& tg, bool f, bool* a) {
      return AskCopyCollision(opt.pDialogParent, tg, f, a);
    };
    QCoreApplication* app = QCoreApplication::instance();
    // A dialog has to run on the application's thread. The worker blocks until it is answered,
    // which works because RunBeside keeps an event loop going there; a blocking call from that
    // same thread would deadlock, hence the direct call.
    if (app && QThread::currentThread() != app->thread())
      QMetaObject::invokeMethod(app, [&] { answer = fn(t, isFolder, &all); }, Qt::BlockingQueuedConnection);
    else
      answer = fn(t, isFolder, &all);
    if (answer == COPY_ANSWER_CANCEL) {
      res.bCancelled = true;
      // The caller's flag is raised too, so whoever else watches it sees the cancel.
      if (opt.pCancel) opt.pCancel->store(true);
    }
    if (all && answer != COPY_ANSWER_CANCEL) forAll = answer;
    return answer;
  }

  void Measure(const std::string& path) {
    struct stat st;
    // Whatever cannot be read is passed over: a wrong sum only affects the progress bar, and the
    // copy itself reports the error.
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISREG(st.st_mode)) {
      total += st.st_size;
      return;
    }
    if (!S_ISDIR(st.st_mode)) return;
    DIR* d = opendir(path.c_str());
    if (!d) return;
    while (struct dirent* de = readdir(d)) {
      if (!std::strcmp(de->d_name, ".") || !std::strcmp(de->d_name, "..")) continue;
      Measure(Join(path, de->d_name));
    }
    closedir(d);
  }

  // Copies the bytes; false on a failure or a cancel (errno set for failures).
  // The kernel moves them where it can: copy_file_range on one file system
  // (which may share the blocks on file systems that clone), sendfile across
  // file systems, and a plain read and write only where neither works.
  bool CopyData(int in, int out, const std::string& name) {
    // The ways are tried in this order and never go back within a file. The errors listed below
    // mean that a way does not work for these two files; other errors end the copy.
    enum { kRange, kSend, kBuffer } way = kRange;
    const size_t chunk = size_t(8) << 20;  // a cancel is seen within one chunk
    std::unique_ptr<char, decltype(&std::free)> buf(nullptr, &std::free);
    const size_t bufSize = size_t(1) << 20;
    for (;;) {
      if (Cancelled()) return false;
      ssize_t n;
      if (way == kRange) {
        n = copy_file_range(in, nullptr, out, nullptr, chunk, 0);
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF)) {
          way = kSend;  // both files keep their offsets, so the next way goes on from here
          continue;
        }
      } else if (way == kSend) {
        n = sendfile(out, in, nullptr, chunk);
        if (n < 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
          way = kBuffer;
          continue;
        }
      } else {
        if (!buf) {
          // Allocated only when both kernel ways have failed. aligned_alloc wants a size that is a
          // multiple of the alignment, and 1 MiB is 256 * 4096.
          buf.reset(static_cast<char*>(std::aligned_alloc(4096, bufSize)));
          if (!buf) {
            errno = ENOMEM;
            return false;
          }
        }
        n = read(in, buf.get(), bufSize);
        if (n > 0) {
          ssize_t off = 0;
          while (off < n) {
            // write may take fewer bytes than asked, so the rest is offered again until the block
            // is out.
            ssize_t w = write(out, buf.get() + off, static_cast<size_t>(n - off));
            if (w < 0) {
              if (errno == EINTR) continue;
              return false;
            }
            off += w;
          }
        }
      }
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      // Zero is the end of the file for all three ways.
      if (n == 0) return true;
      done += n;
      Report(name, false);
    }
  }

  // One file into folder under name. True when it arrived or was skipped.
  bool CopyFile(const std::string& src, const struct stat& st, const std::string& folder, std::string name, bool move) {
    if (Cancelled()) return false;
    std::string dest = Join(folder, name);
    // Becomes true only after a Replace answer, and later decides between a rename that overwrites
    // and one that refuses.
    bool replace = false;
    struct stat dst;
    if (lstat(dest.c_str(), &dst) == 0) {
      int answer;
      // Tested before the options and the question, so no answer can make a file replace itself.
      if (SameFile(st, dst))
        answer = move ? COPY_ANSWER_SKIP : COPY_ANSWER_KEEP_BOTH;  // never onto itself
      else if (opt.bRenameOnCollision)
        answer = COPY_ANSWER_KEEP_BOTH;
      else if (S_ISDIR(dst.st_mode))
        answer = COPY_ANSWER_KEEP_BOTH;  // a file never replaces a folder
      else
        answer = Ask(dest, false);
      if (answer == COPY_ANSWER_CANCEL) return false;
      if (answer == COPY_ANSWER_SKIP) {
        ++res.nSkipped;
        // Skipped bytes count as done, or the bar would stop short of its end.
        done += st.st_size;
        return true;
      }
      if (answer == COPY_ANSWER_KEEP_BOTH) {
        name = CollisionName(folder, name);
        if (name.empty()) {
          Fail(src, EEXIST);
          return false;
        }
        dest = Join(folder, name);
      } else {
        replace = true;
      }
    }
    if (move) {
      // A move within one file system is just a rename, with no bytes copied. Only EXDEV goes on
      // to the copy below.
      int r = replace ? rename(src.c_str(), dest.c_str()) : RenameNoReplace(src, dest);
      if (r == 0) {
        ++res.nDone;
        res.nBytes += st.st_size;
        done += st.st_size;
        Report(name, false);
        return true;
      }
      if (errno == EEXIST) return CopyFile(src, st, folder, name, move);  // taken meanwhile: ask again
      if (errno != EXDEV) {
        Fail(src, errno);
        return false;
      }
    }
    int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      Fail(src, errno);
      return false;
    }
    posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);  // larger read-ahead from slow disks and cards
    // Hidden beside the target, so the rename in is atomic; long names keep only the tag.
    std::string tag = ".qvpart-" + std::to_string(getpid()) + "-" + std::to_string(gTempCounter.fetch_add(1));
    // File names are commonly limited to 255 bytes. A name of 200 bytes with the dot and a tag of
    // at most 26 (7 digits of process id, 10 of counter) makes 227.
    std::string temp = Join(folder, name.size() > 200 ? tag : "." + name + tag);
    // O_EXCL refuses an existing file, and 0600 keeps the contents to the owner until the source's
    // mode is set.
    int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
      Fail(src, errno);
      close(in);
      return false;
    }
    if (opt.pProgress) opt.pProgress->SetText(W(name).c_str());
    bool ok = CopyData(in, out, name);
    // Saved at once, because the close calls that follow may change errno.
    int err = errno;
    close(in);
    if (ok) {
      // Mode and times as the source's; file systems without them keep their own.
      fchmod(out, st.st_mode & 07777);
      struct timespec times[2] = {st.st_atim, st.st_mtim};
      // Set after the data is written, since writing changes the modification time.
      futimens(out, times);
    }
    // Some file systems report a failed write only at close, so a failure here counts as a failed
    // copy.
    if (close(out) != 0 && ok) {
      ok = false;
      err = errno;
    }
    if (ok) {
      int r = replace ? rename(temp.c_str(), dest.c_str()) : RenameNoReplace(temp, dest);
      if (r != 0 && errno == EEXIST) {
        // Someone made the target while we copied: the copy takes a free name.
        std::string free = CollisionName(folder, name);
        r = free.empty() ? -1 : RenameNoReplace(temp, Join(folder, free));
      }
      if (r != 0) {
        ok = false;
        err = errno;
      }
    }
    if (!ok) {
      // The target has not been touched at this point, so dropping the temporary file undoes the
      // attempt. A cancel is not counted as a failure.
      unlink(temp.c_str());
      if (!res.bCancelled) Fail(src, err);
      return false;
    }
    ++res.nDone;
    res.nBytes += st.st_size;
    // Only after the copy stands under its final name. If the original cannot be removed, the item
    // counts both as done and as failed.
    if (move && unlink(src.c_str()) != 0) {
      Fail(src, errno, qv::UiTr(QStringLiteral("The copy was made, the original could not be removed")));
      return false;
    }
    return true;
  }

  // A file or folder into folder. True when everything arrived.
  bool CopyItem(const std::string& src, const std::string& folder, const std::string& name, bool move) {
    if (Cancelled()) return false;
    struct stat st;
    if (lstat(src.c_str(), &st) != 0) {
      Fail(src, errno);
      return false;
    }
    if (S_ISLNK(st.st_mode)) {
      // Links are copied as the file they name.
      if (stat(src.c_str(), &st) != 0) {
        Fail(src, errno);
        return false;
      }
    }
    if (S_ISREG(st.st_mode)) return CopyFile(src, st, folder, name, move);
    if (!S_ISDIR(st.st_mode)) {
      Fail(src, EINVAL, qv::UiTr(QStringLiteral("Not a file or folder")));
      return false;
    }
    std::string dest = Join(folder, name);
    // A folder copied into itself or below it would never end.
    char rs[PATH_MAX], rt[PATH_MAX];
    // Resolved paths see through links and "..". The added slash keeps neighbours apart: for the
    // source /a/b the target /a/b/c is refused, but /a/bc is allowed.
    if (realpath(src.c_str(), rs) && realpath(folder.c_str(), rt)) {
      std::string s(rs), t(rt);
      if (t == s || t.compare(0, s.size() + 1, s + "/") == 0) {
        Fail(src, EINVAL, qv::UiTr(QStringLiteral("A folder cannot be copied or moved into itself")));
        return false;
      }
      if (move && Join(t, name) == s) {  // moved onto itself: nothing to do
        ++res.nSkipped;
        return true;
      }
    }
    struct stat dst;
    bool merge = false;
    if (lstat(dest.c_str(), &dst) == 0) {
      // Only a folder meeting a folder can lead to a question. A folder never replaces a file; it
      // takes a free name beside it.
      int answer = opt.bRenameOnCollision ? COPY_ANSWER_KEEP_BOTH : S_ISDIR(dst.st_mode) ? Ask(dest, true) : COPY_ANSWER_KEEP_BOTH;
      if (answer == COPY_ANSWER_CANCEL) return false;
      if (answer == COPY_ANSWER_SKIP) {
        ++res.nSkipped;
        return true;
      }
      if (answer == COPY_ANSWER_KEEP_BOTH) {
        std::string free = CollisionName(folder, name);
        if (free.empty()) {
          Fail(src, EEXIST);
          return false;
        }
        dest = Join(folder, free);
      } else {
        merge = true;  // Replace for a folder: the content joins the folder there
      }
    }
    // A rename takes the whole tree in one step and counts as one item. When merging, the contents
    // have to go over one by one instead.
    if (move && !merge && RenameNoReplace(src, dest) == 0) {
      ++res.nDone;
      return true;
    }
    // Another file system means copying the contents instead. A name taken meanwhile goes on to
    // mkdir, which reports it if it is still there.
    if (move && !merge && errno != EXDEV && errno != EEXIST) {
      Fail(src, errno);
      return false;
    }
    // Open to its owner alone and writable while it is filled; the source's mode could forbid
    // creating files in it, so that is set at the end.
    if (!merge && mkdir(dest.c_str(), 0700) != 0) {
      Fail(src, errno);
      return false;
    }
    DIR* d = opendir(src.c_str());
    if (!d) {
      Fail(src, errno);
      return false;
    }
    // The names are read completely before any item is handled, because a move removes entries
    // from the folder being listed. It also avoids holding one open folder per level of depth.
    std::vector<std::string> names;
    while (struct dirent* de = readdir(d)) {
      if (!std::strcmp(de->d_name, ".") || !std::strcmp(de->d_name, "..")) continue;
      names.push_back(de->d_name);
    }
    closedir(d);
    bool all = true;
    for (const std::string& n : names) {
      // A failed item does not stop its neighbours; only a cancel does.
      if (!CopyItem(Join(src, n), dest, n, move)) all = false;
      if (res.bCancelled) break;
    }
    // A folder that was already there keeps its mode and times. For a new one they come last, as
    // adding files changes the folder's time.
    if (!merge) {
      chmod(dest.c_str(), st.st_mode & 07777);
      struct timespec times[2] = {st.st_atim, st.st_mtim};
      utimensat(AT_FDCWD, dest.c_str(), times, 0);
    }
    if (all && !res.bCancelled) {
      ++res.nDone;
      // The source folder goes only when everything in it was moved.
      if (move && rmdir(src.c_str()) != 0) {
        Fail(src, errno);
        return false;
      }
    }
    return all && !res.bCancelled;
  }

  void RunAll(const std::vector<TStringW>& sources, const std::string& target) {
    struct stat tst;
    if (stat(target.c_str(), &tst) != 0 || !S_ISDIR(tst.st_mode)) {
      // Without a target folder each source is reported as failed, so the count in the message is
      // right.
      for (const TStringW& s : sources) Fail(U8(s.c_str()), ENOTDIR);
      return;
    }
    for (const TStringW& s : sources) Measure(U8(s.c_str()));
    if (opt.pProgress) {
      opt.pProgress->SetRange64(total);
      opt.pProgress->Show(true);
    }
    for (const TStringW& s : sources) {
      std::string src = U8(s.c_str());
      if (src.empty()) continue;
      // The return value is not needed here: failures are in the result already, and the next
      // source is tried regardless.
      CopyItem(src, target, BaseName(src), opt.bMove);
      if (Cancelled()) break;
    }
    if (opt.pProgress) {
      // Forced past the limit on reports, so the last position is shown before the display
      // finishes.
      Report(std::string(), true);
      opt.pProgress->Finish();
    }
  }
};

// Runs fn on a worker while this (window) thread keeps serving its events.
void RunBeside(const std::function<void()>& fn) {
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application, or on another thread, there are no window events to serve, so fn runs
  // right here.
  if (!app || QThread::currentThread() != app->thread()) {
    fn();
    return;
  }
  QEventLoop loop;
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    fn();
    finished = true;
    // Queued, so the quit is not lost when it is sent just before the loop starts; the loop
    // handles it once it runs.
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });
  while (!finished) loop.exec();
  // The worker uses loop and finished by reference, so it must have ended before they go out of
  // scope.
  worker.join();
}

}  // namespace

QString CCopyResult::Describe(const QString& verb) const {
  // No failures give an empty text. Otherwise the count and verb come first, then the first failed
  // path with its reason on a second line.
  if (nFailed == 0) return QString();
  QString name = QString::fromUtf16(strFirstFailed.c_str());
  return QString("%1 %2 %3\n\"%4\": %5")
      .arg(nFailed)
      .arg(qv::UiTr(QStringLiteral("file(s) could not be")))
      .arg(verb)
      .arg(name)
      .arg(strReason);
}

TStringW MakeCollisionName(const WCHAR* folder, const WCHAR* name) {
  return W(CollisionName(U8(folder), U8(name)));
}

bool CopyItems(const std::vector<TStringW>& sources, const WCHAR* targetFolder, const CCopyOptions& options,
               CCopyResult* result) {
  Engine engine(options);
  std::string target = U8(targetFolder);
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  // Returns only when the work is done, which makes the captured references valid and lets the
  // result be read without a lock. Keeping the system awake starts and ends on the thread that
  // does the work.
  RunBeside([&] {
    KeepSystemAwake(false);
    engine.RunAll(sources, target);
    EndKeepSystemAwake();
  });
  if (result) *result = engine.res;
  return engine.res.Succeeded();
}

bool CopyFileAs(const WCHAR* source, const WCHAR* target, bool replace, CCopyResult* result) {
  CCopyOptions opt;
  // The replace argument stands in for the question, so no dialog appears. The copy runs on the
  // calling thread, without progress or cancel.
  opt.fnAsk = [replace](const QString&, bool, bool*) { return replace ? COPY_ANSWER_REPLACE : COPY_ANSWER_SKIP; };
  Engine engine(opt);
  std::string src = U8(source), dst = U8(target);
  struct stat st;
  if (stat(src.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    engine.Fail(src, errno ? errno : EINVAL);
  } else {
    std::string folder = dst.substr(0, dst.find_last_of('/'));
    // A target such as "/x.txt" leaves nothing before its slash, which means the root folder.
    if (folder.empty()) folder = "/";
    engine.CopyFile(src, st, folder, BaseName(dst), false);
  }
  if (result) *result = engine.res;
  // A target that exists and may not be replaced is skipped, and here that counts as not copied.
  return engine.res.Succeeded() && engine.res.nSkipped == 0;
}

bool DeleteItems(const std::vector<TStringW>& paths, bool toTrash, CCopyResult* result) {
  CCopyResult res;
  for (const TStringW& p : paths) {
    if (p.IsEmpty()) continue;
    std::string u = U8(p.c_str());
    struct stat st;
    // lstat looks at the link itself, so a broken link can still be deleted. A path that does not
    // exist counts as a failure.
    if (lstat(u.c_str(), &st) != 0) {
      ++res.nFailed;
      if (res.strFirstFailed.IsEmpty()) {
        res.strFirstFailed = p;
        res.strReason = QString::fromLocal8Bit(strerror(errno));
      }
      continue;
    }
    bool ok;
    SHFILEOPSTRUCTW op;
    InitFileOperation(&op);
    // Cleared so that an older error is not given as the reason when the delete sets none.
    errno = 0;
    ok = ShellDeleteFile(&op, p.c_str(), toTrash);
    int err = errno;
    // The reported success is checked against the disk: an item that is still there was not
    // deleted.
    if (ok && lstat(u.c_str(), &st) == 0) ok = false;
    if (ok) {
      ++res.nDone;
    } else {
      ++res.nFailed;
      if (res.strFirstFailed.IsEmpty()) {
        res.strFirstFailed = p;
        res.strReason = err ? QString::fromLocal8Bit(strerror(err)) : qv::UiTr(QStringLiteral("It could not be deleted"));
      }
    }
  }
  if (result) *result = res;
  return res.nFailed == 0;
}

// Builds and runs a dialog, so it belongs on the application's thread; Ask sees to that for the
// worker.
int AskCopyCollision(QWidget* parent, const QString& target, bool isFolder, bool* forAll) {
  QDialog dlg(parent);
  dlg.setWindowTitle(qv::UiTr(QStringLiteral("The target exists")));
  auto* box = new QVBoxLayout(&dlg);
  QString what = isFolder ? qv::UiTr(QStringLiteral("A folder of this name is already there:"))
                          : qv::UiTr(QStringLiteral("A file of this name is already there:"));
  auto* text = new QLabel(what + "\n" + target, &dlg);
  text->setWordWrap(true);
  box->addWidget(text);
  auto* all = new QCheckBox(qv::UiTr(QStringLiteral("Do this for all")), &dlg);
  all->setObjectName("ForAll");
  box->addWidget(all);
  auto* row = new QHBoxLayout;
  row->addStretch();
  // The starting value covers a dialog closed without a button, which then counts as Cancel.
  int answer = COPY_ANSWER_CANCEL;
  auto add = [&](const QString& key, int id) {
    auto* b = new QPushButton(qv::UiTr(key), &dlg);
    // The answer's number serves as the object name, so a button can be found without its
    // translated text.
    b->setObjectName(QString::number(id));
    QObject::connect(b, &QPushButton::clicked, &dlg, [&, id] {
      answer = id;
      dlg.done(id);
    });
    row->addWidget(b);
  };
  add(isFolder ? QStringLiteral("Merge") : QStringLiteral("Replace"), COPY_ANSWER_REPLACE);
  add(QStringLiteral("Skip"), COPY_ANSWER_SKIP);
  add(QStringLiteral("Keep both"), COPY_ANSWER_KEEP_BOTH);
  add(QStringLiteral("Cancel"), COPY_ANSWER_CANCEL);
  box->addLayout(row);
  int r = qv::RunModal(&dlg);
  // A dialog ended by its result code, without a click, still gives that answer; codes outside the
  // answers leave Cancel.
  if (answer == COPY_ANSWER_CANCEL && r >= COPY_ANSWER_REPLACE && r <= COPY_ANSWER_CANCEL) answer = r;
  if (forAll) *forAll = all->isChecked();
  return answer;
}
