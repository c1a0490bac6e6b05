// Pictures read from files into pages: one file on the interface thread, or
// several decoded on the worker pool and added in the callers' order.
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <condition_variable>

#include "foundation/pathfunc.h"
#include "kxuilib/project/qvd_file.h"
#include "tools/layout/model/pages_manage.h"

namespace {

bool IsProjectFile(const WCHAR* path) {
  const WCHAR* name = GetFileNamePtr(path);
  const WCHAR* dot = nullptr;
  for (const WCHAR* p = name; *p; ++p)
    if (*p == u'.') dot = p;
  return dot && (MatchWildcard(u"QVD", dot + 1) || MatchWildcard(u"QNIMAGE", dot + 1));
}

// The depth every page picture has: 32 bits, no transparent colour.
void MakePagePicture(CKXImage& pic) {
  pic.SetNumFrames(0);
  if (pic.GetBpp() <= 8) pic.IncreaseBpp(24);
  pic.ClearTransColor();
  if (!pic.IsValid32bits()) pic.Convert24To32();
}

// A JPEG decoded at the most reduced DCT scale whose width still reaches
// maxWidth, so the exact reduction that follows starts from enough pixels.
// full receives the upright size of the whole picture.
bool LoadReducedJpeg(const WCHAR* path, int maxWidth, CKXImage& out, SIZE& full) {
  QImageReader reader(QString::fromUtf16(path), "jpeg");
  QSize s = reader.size();
  if (!s.isValid()) return false;
  if (reader.transformation() & QImageIOHandler::TransformationRotate90) s.transpose();
  long side = std::max(s.width(), s.height());
  for (int k : {8, 4, 2}) {
    if ((s.width() + k - 1) / k >= maxWidth) {
      side = (side + k - 1) / k;
      break;
    }
  }
  return out.LoadThumbnail(path, side, &full);
}

}  // namespace

void CPagesManage::LimitWidth(CKXImage& pic) const {
  const int w = int(pic.GetWidth());
  if (w > m_nMaxPictureSide)
    pic.Zoom(m_nMaxPictureSide, long(float(m_nMaxPictureSide) / float(w) * float(pic.GetHeight())));
}

bool CPagesManage::ReadPictureFile(const WCHAR* path, bool allFrames, std::vector<CKXImage>& out) const {
  out.clear();
  if (!path || !*path) return false;
  CKXImage pic;
  if (IsProjectFile(path)) {
    if (!LoadQVDPreview(pic, path)) return false;
    MakePagePicture(pic);
    LimitWidth(pic);
    out.push_back(pic);
    return true;
  }
  const DWORD type = CxImage::GetTypeFromFile(path);
  if (allFrames && (type == CXIMAGE_FORMAT_GIF || type == CXIMAGE_FORMAT_TIF)) {
    pic.SetRetreiveAllFrames(true);
    if (!pic.LoadFile(path, type)) return false;
    const long n = pic.GetNumFrames();
    for (long i = 0; n > 1 && i < n; ++i) {
      const CxImage* f = pic.GetFrame(i);
      if (!f || !f->IsValid()) continue;
      CKXImage frame;
      frame.Copy(*f);
      MakePagePicture(frame);
      LimitWidth(frame);
      out.push_back(frame);
    }
    if (!out.empty()) return true;
    MakePagePicture(pic);
    LimitWidth(pic);
    out.push_back(pic);
    return true;
  }
  SIZE full{0, 0};
  if (type == CXIMAGE_FORMAT_JPG && LoadReducedJpeg(path, m_nMaxPictureSide, pic, full)) {
    MakePagePicture(pic);
    // The reduction the full picture would get, from its own size.
    if (full.cx > m_nMaxPictureSide)
      pic.Zoom(m_nMaxPictureSide, long(float(m_nMaxPictureSide) / float(full.cx) * float(full.cy)));
    out.push_back(pic);
    return true;
  }
  if (!pic.LoadFile(path)) return false;
  pic.RotateExif(0);
  MakePagePicture(pic);
  LimitWidth(pic);
  out.push_back(pic);
  return true;
}

bool CPagesManage::AddLoaded(std::vector<CKXImage>& frames, const WCHAR* path) {
  bool added = false;
  auto list = m_pOwner ? std::unique_lock<std::recursive_mutex>(m_pOwner->GetPageListMutex())
                       : std::unique_lock<std::recursive_mutex>();
  for (CKXImage& f : frames) added |= AddImagePage(f, false, 0, path);
  return added;
}

bool CPagesManage::LoadPictureIntoPage(const WCHAR* path) {
  std::vector<CKXImage> frames;
  return ReadPictureFile(path, true, frames) && AddLoaded(frames, path);
}

int CPagesManage::LoadPicturesIntoPages(const std::vector<std::u16string>& paths, std::vector<std::u16string>* failed) {
  if (failed) failed->clear();
  const size_t n = paths.size();
  if (n == 0) return 0;
  struct Slot {
    std::vector<CKXImage> frames;
    bool done = false;
    bool ok = false;
  };
  std::vector<Slot> decoded(n);
  std::mutex m;
  std::condition_variable cv;
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < n; i = next++) {
      std::vector<CKXImage> frames;
      const bool ok = ReadPictureFile(paths[i].c_str(), true, frames);
      std::lock_guard<std::mutex> g(m);
      decoded[i].frames = std::move(frames);
      decoded[i].ok = ok;
      decoded[i].done = true;
      cv.notify_all();
    }
  };
  qvwork::CComputeThreads pool;
  // The calling thread only waits and appends, so the decoders take its
  // processor too: one more than the render workers.
  pool.Start(std::min<int>(m_nWorkerCount + 1, int(n)), [&](int) { work(); });
  int added = 0;
  // Pages go in as soon as each one's turn comes, while later files decode.
  for (size_t i = 0; i < n; ++i) {
    std::vector<CKXImage> frames;
    bool ok = false;
    {
      std::unique_lock<std::mutex> lk(m);
      cv.wait(lk, [&] { return decoded[i].done; });
      frames = std::move(decoded[i].frames);
      ok = decoded[i].ok;
    }
    const int before = GetPageCount();
    if (ok && AddLoaded(frames, paths[i].c_str())) {
      added += GetPageCount() - before;
    } else if (failed) {
      failed->push_back(paths[i]);
    }
  }
  pool.Join();
  return added;
}

bool CPagesManage::SetCurrentPageFile(const WCHAR* path) {
  std::vector<CKXImage> frames;
  if (!ReadPictureFile(path, false, frames) || frames.empty() || !frames[0].IsValid()) return false;
  return SetCurrentPagePicture(frames[0], false);
}
