/*
 * Builds small canvases and pictures for tests, reduces a whole canvas to comparable bytes, and
 * runs external programs. A test typically starts from the three-layer canvas, takes a
 * fingerprint, edits, and compares a later fingerprint with the first. Pixels are addressed from
 * the top row here, while whole pictures are compared in their stored row order. Temporary
 * directories are held in one process-wide list that removes them at normal exit.
 */
#include "canvas_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "kxuilib/model/pixels.h"

namespace kxc {

RGBQUAD Rgb(BYTE r, BYTE g, BYTE b, BYTE a) { return RGBQUAD{b, g, r, a}; }

CKXImage Solid(int w, int h, RGBQUAD c) {
  CKXImage p;
  p.Create(DWORD(w), DWORD(h), 32);
  p.SetRectColor(0, 0, w, h, c, true);
  return p;
}

// Reads four bytes per pixel, so pic must be 32-bit; x and ytop are not range-checked.
RGBQUAD At(const CxImage& pic, int x, int ytop) {
  const BYTE* p = kxm::RowTop(pic, ytop) + x * 4;
  return RGBQUAD{p[0], p[1], p[2], p[3]};
}

bool Same(const CxImage& a, const CxImage& b) {
  if (a.IsValid() != b.IsValid()) return false;
  if (!a.IsValid()) return true;
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetBpp() != b.GetBpp()) return false;
  // Only the bytes that hold pixels are compared, since row padding may differ between equal
  // pictures.
  for (DWORD y = 0; y < a.GetHeight(); ++y)
    if (std::memcmp(a.GetBits(y), b.GetBits(y), a.GetWidth() * a.GetBpp() / 8) != 0) return false;
  return true;
}

namespace {
template <typename T>
void Put(std::vector<BYTE>& v, const T& x) {
  const BYTE* p = reinterpret_cast<const BYTE*>(&x);
  v.insert(v.end(), p, p + sizeof(T));
}
void PutPic(std::vector<BYTE>& v, const CxImage& pic) {
  Put(v, pic.GetWidth());
  Put(v, pic.GetHeight());
  Put(v, pic.GetXDPI());
  for (DWORD y = 0; y < pic.GetHeight(); ++y) {
    const BYTE* r = pic.GetBits(y);
    v.insert(v.end(), r, r + pic.GetWidth() * pic.GetBpp() / 8);
  }
}
}  // namespace

// Fields are appended one at a time, so struct padding never enters the bytes. Layer ids are
// included: a layer rebuilt with equal content but a new id gives a different result.
std::vector<BYTE> Fingerprint(CQVCanvas& c) {
  CQVCanvasLock lock(c);
  c.UpdateCanvas();  // layers edited directly leave the composed picture stale
  std::vector<BYTE> v;
  CCanvasGeometry g = c.GetGeometry();
  Put(v, g.nWidth);
  Put(v, g.nHeight);
  Put(v, g.nXDPI);
  CLayeredManage& m = c.GetLayeredManage();
  Put(v, m.GetCurrentIndex());
  for (int i = 0; i < m.GetCount(); ++i) {
    CLayerInfo* l = m.GetLayer(i);
    const CLayerAttributes& a = l->Attr();
    Put(v, l->GetId());
    Put(v, a.nType); Put(v, a.bLocked); Put(v, a.bVisible); Put(v, a.bSelected); Put(v, a.nGroup);
    v.insert(v.end(), reinterpret_cast<const BYTE*>(a.strName.data()),
             reinterpret_cast<const BYTE*>(a.strName.data() + a.strName.size()));
    Put(v, a.nAlpha); Put(v, a.fAngle); Put(v, a.ptReal.x); Put(v, a.ptReal.y);
    Put(v, a.nWidth); Put(v, a.nHeight);
    Put(v, a.shadow.bOn); Put(v, a.shadow.nX); Put(v, a.shadow.nY); Put(v, a.shadow.color);
    Put(v, a.outline.bOn); Put(v, a.outline.nThick); Put(v, a.outline.nStyle);
    PutPic(v, l->Image());
    PutPic(v, l->BackupPicture());
  }
  PutPic(v, c.GetImageCanvas());
  return v;
}

// Red covers x 1-2, y 1-2 and blue x 4-6, y 2-3, so they do not overlap and white shows between
// them.
void MakeThreeLayers(CQVCanvas& c) {
  c.CreateCanvas(Rgb(255, 255, 255), 8, 6);
  CLayerInfo* r = c.AddLayerImage(Solid(2, 2, Rgb(255, 0, 0)), u"red");
  r->SetReal(CKXPointF(1, 1));
  CLayerInfo* b = c.AddLayerImage(Solid(3, 2, Rgb(0, 0, 255)), u"blue");
  b->SetReal(CKXPointF(4, 2));
  c.UpdateAllLayersRealToLocation();
  // Drops the steps the two added layers recorded, so a test's first edit is also its first undo
  // step.
  c.GetHistory().Clear();
  c.UpdateCanvas();
}

std::string TempDir() {
  // Removed when the test program ends.
  struct Dirs {
    std::vector<std::string> list;
    ~Dirs() {
      std::error_code ec;
      for (const auto& d : list) std::filesystem::remove_all(d, ec);
    }
  };
  static Dirs dirs;
  std::string t = "/tmp/kxui_model_XXXXXX";
  if (const char* base = std::getenv("TMPDIR")) t = std::string(base) + "/kxui_model_XXXXXX";
  char* d = mkdtemp(t.data());
  if (!d) return std::string();
  // mkdtemp returns a pointer into t, so the path is copied before t goes.
  dirs.list.emplace_back(d);
  return dirs.list.back();
}

std::u16string W(const std::string& utf8) {
  std::u16string w;
  for (unsigned char ch : utf8) w += char16_t(ch);  // the tests' paths are ASCII
  return w;
}

int Run(const std::vector<std::string>& argv, std::string* out) {
  int fd[2];
  if (argv.empty() || pipe(fd) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    dup2(fd[1], 1);
    close(fd[0]);
    close(fd[1]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // _exit skips static destructors; a plain exit in the child would delete the parent's
    // temporary directories.
    _exit(127);
  }
  // While the parent held this write end, the read loop would never see end of file.
  close(fd[1]);
  char buf[4096];
  ssize_t n;
  // Output is drained before waiting, because a child blocked on a full pipe would never end.
  while ((n = read(fd[0], buf, sizeof buf)) > 0)
    if (out) out->append(buf, size_t(n));
  close(fd[0]);
  int st = 0;
  if (waitpid(pid, &st, 0) < 0) return -1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace kxc
