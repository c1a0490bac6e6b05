// MNG and JNG through libmng: frames as the animation shows them.
#include <cstdio>

#include <libmng.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "kximage/codecs/codec.h"

namespace kx {
namespace {

constexpr int kMaxFrames = 1000;  // looping animations never end by themselves

struct State {
  const BYTE* data = nullptr;
  size_t size = 0, pos = 0;
  long w = 0, h = 0;
  std::vector<BYTE> canvas;  // top-down BGRA
  DWORD delay = 0;
  mng_uint32 ticks = 0;
  bool badSize = false;
};

State* S(mng_handle h) { return static_cast<State*>(mng_get_userdata(h)); }
// libmng sizes its own buffers from the image headers inside the stream, which
// the canvas check does not see: no single block beyond a full canvas.
constexpr size_t kMaxBlock = size_t(16384) * 16384 * 4;
mng_ptr MNG_DECL Alloc(mng_size_t n) { return n > kMaxBlock ? nullptr : std::calloc(1, n); }
void MNG_DECL Free(mng_ptr p, mng_size_t) { std::free(p); }
mng_bool MNG_DECL OpenStream(mng_handle) { return MNG_TRUE; }
mng_bool MNG_DECL CloseStream(mng_handle) { return MNG_TRUE; }
mng_bool MNG_DECL ReadData(mng_handle h, mng_ptr buf, mng_uint32 len, mng_uint32p got) {
  State* s = S(h);
  size_t k = std::min<size_t>(len, s->size - s->pos);
  std::memcpy(buf, s->data + s->pos, k);
  s->pos += k;
  *got = static_cast<mng_uint32>(k);
  return MNG_TRUE;
}
mng_bool MNG_DECL Header(mng_handle h, mng_uint32 w, mng_uint32 ht) {
  State* s = S(h);
  if (!SizeAllowed(w, ht) || w > 16384 || ht > 16384 || !TakeDecodeRoom(uint64_t(w) * ht * 4)) {
    s->badSize = true;
    return MNG_FALSE;
  }
  s->w = w;
  s->h = ht;
  s->canvas.assign(static_cast<size_t>(w) * ht * 4, 0);
  return MNG_TRUE;
}
mng_ptr MNG_DECL Line(mng_handle h, mng_uint32 y) {
  State* s = S(h);
  if (static_cast<long>(y) >= s->h) return nullptr;
  return &s->canvas[static_cast<size_t>(y) * s->w * 4];
}
mng_bool MNG_DECL Refresh(mng_handle, mng_uint32, mng_uint32, mng_uint32, mng_uint32) { return MNG_TRUE; }
// Time runs as fast as the frames ask, so every delay passes at once.
mng_uint32 MNG_DECL Ticks(mng_handle h) { return S(h)->ticks; }
mng_bool MNG_DECL Timer(mng_handle h, mng_uint32 ms) {
  State* s = S(h);
  s->delay = (ms + 5) / 10;
  s->ticks += ms;
  return MNG_TRUE;
}

bool Probe(const BYTE* d, size_t n) {
  static const BYTE mng[8] = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  static const BYTE jng[8] = {0x8B, 'J', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return n >= 8 && (std::memcmp(d, mng, 8) == 0 || std::memcmp(d, jng, 8) == 0);
}

std::unique_ptr<CxImage> Snapshot(const State& s) {
  std::unique_ptr<CxImage> f(new CxImage());
  if (!f->Create(s.w, s.h, 32, CXIMAGE_FORMAT_MNG)) return nullptr;
  for (long y = 0; y < s.h; ++y) std::memcpy(f->GetBits(s.h - 1 - y), &s.canvas[static_cast<size_t>(y) * s.w * 4], s.w * 4);
  return f;
}

bool Load(CxImage& img, const BYTE* d, size_t n) {
  if (!Probe(d, n)) return false;
  State st;
  st.data = d;
  st.size = n;
  mng_handle h = mng_initialize(&st, Alloc, Free, MNG_NULL);
  if (!h) return false;
  std::unique_ptr<mng_handle, void (*)(mng_handle*)> guard(&h, [](mng_handle* p) { mng_cleanup(p); });
  mng_set_maxcanvassize(h, 16384, 16384);
  mng_setcb_openstream(h, OpenStream);
  mng_setcb_closestream(h, CloseStream);
  mng_setcb_readdata(h, ReadData);
  mng_setcb_processheader(h, Header);
  mng_setcb_getcanvasline(h, Line);
  mng_setcb_refresh(h, Refresh);
  mng_setcb_gettickcount(h, Ticks);
  mng_setcb_settimer(h, Timer);
  mng_set_canvasstyle(h, MNG_CANVAS_BGRA8);
  const bool all = img.GetRetreiveAllFrames();
  std::vector<std::unique_ptr<CxImage>> frames;
  mng_retcode rc = mng_readdisplay(h);
  mng_uint32 lastFrame = 0;
  while (!st.badSize && (rc == MNG_NEEDTIMERWAIT || rc == MNG_NOERROR) && st.w > 0) {
    // A looping animation starts over at a lower layer number: stop there.
    mng_uint32 cur = mng_get_currentlayer(h);
    if (!frames.empty() && cur <= lastFrame) break;
    lastFrame = cur;
    std::unique_ptr<CxImage> f = Snapshot(st);
    if (!f) return false;
    f->SetFrameDelay(st.delay);
    frames.push_back(std::move(f));
    if (rc == MNG_NOERROR || !all || frames.size() >= kMaxFrames || img.GetEscape()) break;
    rc = mng_display_resume(h);
  }
  if (frames.empty()) return false;
  img.Copy(*frames[0]);
  img.SetType(CXIMAGE_FORMAT_MNG);
  const long count = static_cast<long>(frames.size());
  if (all && count > 1)
    for (auto& f : frames) img.AddFrame(f.release());
  img.SetNumFrames(std::max<long>(count, static_cast<long>(mng_get_framecount(h))));
  return true;
}

}  // namespace

extern const Codec kCodecMng = {CXIMAGE_FORMAT_MNG, "mng;jng", Probe, Load, nullptr};

}  // namespace kx
