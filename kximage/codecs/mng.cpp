// MNG and JNG through libmng: frames as the animation shows them.
#include <cstdio>

// The shared library is built with writing and chunk access; the header
// declares them only for its users that say they link it.
#define MNG_USE_SO
#include <libmng.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "kximage/codecs/codec.h"

namespace kx {
namespace {

// Compared after each frame is stored, so a picture never gets more than 1000 frames.
constexpr int kMaxFrames = 1000;  // looping animations never end by themselves

// Shared by Load and the callbacks libmng calls during it: ReadData moves pos through data, Header
// sets w, h and canvas, libmng draws into canvas through Line, and Timer records delay and ticks.
// It borrows data.
struct State {
  const BYTE* data = nullptr;
  size_t size = 0, pos = 0;
  long w = 0, h = 0;
  std::vector<BYTE> canvas;  // top-down BGRA
  DWORD delay = 0;
  mng_uint32 ticks = 0;
  bool badSize = false;
};

// The user data is whatever pointer mng_initialize was given: a State for the handle in Load, a
// byte vector for those of MngWriter. S may therefore only be used by the reading callbacks.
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
  // pos never passes size, so the difference cannot wrap. At the end of the data k falls short of
  // len, down to 0, and the call still succeeds: got tells libmng how much came.
  size_t k = std::min<size_t>(len, s->size - s->pos);
  std::memcpy(buf, s->data + s->pos, k);
  s->pos += k;
  *got = static_cast<mng_uint32>(k);
  return MNG_TRUE;
}
mng_bool MNG_DECL Header(mng_handle h, mng_uint32 w, mng_uint32 ht) {
  State* s = S(h);
  // The order matters: room is asked for only after both sides have passed, and before the canvas
  // is allocated. badSize tells Load to take no frame from a refused stream.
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
  // Rounded to the nearest 1/100 s, so 44 ms gives 4 and 45 ms gives 5. Moving ticks on by the
  // full ms means the wait is already over when libmng next asks Ticks.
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
  // The canvas is top-down and the DIB bottom-up, so canvas row 0 goes to DIB row h - 1. At 32
  // bits a DIB row needs no padding, and w * 4 bytes are the whole of it.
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
  // Declared after st and h, so it is destroyed before them and the cleanup still finds both
  // alive, on every return below.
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
  // Runs the callbacks up to the first wait: MNG_NEEDTIMERWAIT means a finished frame is on the
  // canvas and its delay in st.delay, MNG_NOERROR that the stream has ended; anything else ends
  // the loop.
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
    // Tested after the push, so the frame in hand is kept whichever of these ends the loop: the
    // end of the stream, a caller wanting one frame, the limit, or the escape flag.
    if (rc == MNG_NOERROR || !all || frames.size() >= kMaxFrames || img.GetEscape()) break;
    rc = mng_display_resume(h);
  }
  if (frames.empty()) return false;
  img.Copy(*frames[0]);
  img.SetType(CXIMAGE_FORMAT_MNG);
  const long count = static_cast<long>(frames.size());
  if (all && count > 1)
    for (auto& f : frames) img.AddFrame(f.release());
  // When only the first frame was wanted, the picture still tells how many the file declares: with
  // 12 in the header, count is 1 and 12 is set.
  img.SetNumFrames(std::max<long>(count, static_cast<long>(mng_get_framecount(h))));
  return true;
}

// ---- writing: each frame an RGBA PNG image inside the MNG stream

mng_bool MNG_DECL WriteData(mng_handle h, mng_ptr buf, mng_uint32 len, mng_uint32p written) {
  auto* out = static_cast<std::vector<BYTE>*>(mng_get_userdata(h));
  const BYTE* b = static_cast<const BYTE*>(buf);
  out->insert(out->end(), b, b + len);
  *written = len;
  return MNG_TRUE;
}

// A libmng stream being written into bytes; handle is null when it could not be made.
struct MngWriter {
  // The callbacks go in before mng_create, which checks that they are there. bytes is held by
  // address, so it has to outlive the writer.
  explicit MngWriter(std::vector<BYTE>& bytes) : handle(mng_initialize(&bytes, Alloc, Free, MNG_NULL)) {
    if (!handle) return;
    mng_setcb_openstream(handle, OpenStream);
    mng_setcb_closestream(handle, CloseStream);
    mng_setcb_writedata(handle, WriteData);
    if (mng_create(handle) != MNG_NOERROR) {
      mng_cleanup(&handle);
      handle = nullptr;
    }
  }
  ~MngWriter() {
    if (handle) mng_cleanup(&handle);
  }
  MngWriter(const MngWriter&) = delete;
  MngWriter& operator=(const MngWriter&) = delete;
  mng_handle handle;
};

// The frame's rows top-down, each after its filter byte (none), zlib-packed.
bool PackedRows(const CxImage& f, std::vector<BYTE>& packed) {
  const long w = static_cast<long>(f.GetWidth()), h = static_cast<long>(f.GetHeight());
  const bool alpha = f.AlphaIsValid();
  std::vector<BYTE> raw;
  raw.reserve(static_cast<size_t>(w * 4 + 1) * h);
  // DIB row h - 1 is the top one, so counting down gives PNG's order. A 10 x 2 picture makes 2
  // rows of 41 bytes, 82 in all.
  for (long y = h - 1; y >= 0; --y) {
    raw.push_back(0);
    for (long x = 0; x < w; ++x) {
      const RGBQUAD c = f.GetPixelColor(x, y, alpha);
      raw.insert(raw.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue, alpha ? c.rgbReserved : BYTE(255)});
    }
  }
  // compressBound gives the worst case; compress2 then sets size to the bytes really used, and the
  // second resize cuts the rest.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  packed.resize(size);
  if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return false;
  packed.resize(size);
  return true;
}

bool Save(const CxImage& img, std::vector<BYTE>& out) {
  if (!img.IsValid()) return false;
  std::vector<const CxImage*> frames;
  for (long i = 0; i < img.GetNumFrames(); ++i)
    if (const CxImage* f = img.GetFrame(i)) frames.push_back(f);
  // A picture without frames is written as its own single one.
  if (frames.empty()) frames.push_back(&img);
  const mng_uint32 w = img.GetWidth(), h = img.GetHeight();
  // Collected apart from out, which stays as it was on any failure. Declared before writer, so it
  // is still there when the handle is cleaned up.
  std::vector<BYTE> bytes;
  MngWriter writer(bytes);
  const mng_handle m = writer.handle;
  if (!m) return false;
  const mng_uint32 count = static_cast<mng_uint32>(frames.size());
  // 100 ticks a second: the frames' delays are in 1/100 s.
  bool ok = mng_putchunk_mhdr(m, w, h, 100, count, count, 0, MNG_SIMPLICITY_VALID | MNG_SIMPLICITY_SIMPLEFEATURES) ==
            MNG_NOERROR;
  for (const CxImage* f : frames) {
    std::vector<BYTE> packed;
    if (!ok || f->GetWidth() != w || f->GetHeight() != h || !PackedRows(*f, packed)) return false;
    // Goes before the frame's image, since the delay applies to what follows. At 100 ticks a
    // second a delay of 5 is 50 ms; a delay of 0 is raised to 1 tick.
    if (count > 1)
      ok = mng_putchunk_fram(m, MNG_FALSE, MNG_FRAMINGMODE_1, 0, nullptr, MNG_CHANGEDELAY_DEFAULT, MNG_CHANGETIMOUT_NO,
                             MNG_CHANGECLIPPING_NO, MNG_CHANGESYNCID_NO, std::max<DWORD>(1, f->GetFrameDelay()), 0, 0,
                             0, 0, 0, 0, 0, nullptr) == MNG_NOERROR;
    ok = ok && mng_putchunk_ihdr(m, w, h, 8, MNG_COLORTYPE_RGBA, MNG_COMPRESSION_DEFLATE, MNG_FILTER_ADAPTIVE,
                                 MNG_INTERLACE_NONE) == MNG_NOERROR;
    ok = ok && mng_putchunk_idat(m, static_cast<mng_uint32>(packed.size()), packed.data()) == MNG_NOERROR;
    ok = ok && mng_putchunk_iend(m) == MNG_NOERROR;
  }
  // The chunks have only been gathered until now; mng_write sends them all through WriteData into
  // bytes.
  ok = ok && mng_putchunk_mend(m) == MNG_NOERROR && mng_write(m) == MNG_NOERROR;
  if (!ok || bytes.empty()) return false;
  out.swap(bytes);
  return true;
}

// The alpha channel as 8-bit grey PNG rows, top-down, zlib-packed.
bool PackedAlpha(const CxImage& f, std::vector<BYTE>& packed) {
  const long w = static_cast<long>(f.GetWidth()), h = static_cast<long>(f.GetHeight());
  std::vector<BYTE> raw;
  raw.reserve(static_cast<size_t>(w + 1) * h);
  for (long y = h - 1; y >= 0; --y) {
    raw.push_back(0);
    for (long x = 0; x < w; ++x) raw.push_back(f.AlphaGet(x, y));
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  packed.resize(size);
  if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return false;
  packed.resize(size);
  return true;
}

}  // namespace

// A JNG holds one picture: the first frame's colour as baseline JPEG (the
// picture's JPEG quality), its alpha, when it has one, as deflated rows.
bool EncodeJng(const CxImage& img, std::vector<BYTE>& out) {
  if (!img.IsValid()) return false;
  const CxImage* first = img.GetNumFrames() > 0 && img.GetFrame(0) ? img.GetFrame(0) : &img;
  const bool alpha = first->AlphaIsValid();
  // A copy, because the JPEG must lose its alpha and may change depth, while first still supplies
  // the alpha rows further down.
  CxImage colour(*first);
  colour.AlphaDelete();
  if (colour.GetBpp() < 24 && !colour.IncreaseBpp(24)) return false;
  colour.SetJpegQuality(img.GetJpegQuality());
  std::vector<BYTE> jpeg, packedAlpha;
  if (!colour.Encode(jpeg, CXIMAGE_FORMAT_JPG) || jpeg.empty()) return false;
  if (alpha && !PackedAlpha(*first, packedAlpha)) return false;
  std::vector<BYTE> bytes;
  MngWriter writer(bytes);
  const mng_handle m = writer.handle;
  if (!m) return false;
  // An alpha depth of 0 says there is no alpha; with 8 the alpha is deflated PNG rows in IDAT, the
  // colour being the JPEG stream in JDAT.
  bool ok = mng_putchunk_jhdr(m, first->GetWidth(), first->GetHeight(),
                              alpha ? MNG_COLORTYPE_JPEGCOLORA : MNG_COLORTYPE_JPEGCOLOR, MNG_BITDEPTH_JPEG8,
                              MNG_COMPRESSION_BASELINEJPEG, MNG_INTERLACE_SEQUENTIAL, alpha ? 8 : 0,
                              MNG_COMPRESSION_DEFLATE, MNG_FILTER_ADAPTIVE, MNG_INTERLACE_NONE) == MNG_NOERROR;
  if (alpha)
    ok = ok && mng_putchunk_idat(m, static_cast<mng_uint32>(packedAlpha.size()), packedAlpha.data()) == MNG_NOERROR;
  ok = ok && mng_putchunk_jdat(m, static_cast<mng_uint32>(jpeg.size()), jpeg.data()) == MNG_NOERROR;
  ok = ok && mng_putchunk_iend(m) == MNG_NOERROR && mng_write(m) == MNG_NOERROR;
  if (!ok || bytes.empty()) return false;
  out.swap(bytes);
  return true;
}

extern const Codec kCodecMng = {CXIMAGE_FORMAT_MNG, "mng;jng", Probe, Load, Save};

}  // namespace kx
