#include "recorder/engine/gif_output.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "kximage/quantizer.h"
#include "kximage/xfile.h"
#include "kximage/ximage.h"
#include "kximage/ximagegif.h"

int GifFrameDelay(double frameRate, int index) {
  if (frameRate <= 0 || index < 0) return 0;
  // Each frame ends at its real time in whole hundredths, so that the
  // delays add up to the recording's length (6, 7, 7, 6, ... at 15 fps).
  auto end = [frameRate](int frames) { return static_cast<long long>(std::floor(frames * 100.0 / frameRate + 1e-6)); };
  return static_cast<int>(end(index + 1) - end(index));
}

namespace {

const char kGifComment[] = "QuorvaneTools";
constexpr BYTE kDisposal = 2;  // restore to background
constexpr int kLoopForever = -1;

// Half the machine's memory: the system would rather end the program than refuse memory.
uint64_t FrameBudget() {
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 2 : 0;
}

// The frames are the picture library's 24-bit pictures, one palette is built
// over all of them as they come, and the animation is written at the end.
class CGifRecordOutput : public IGifOutput {
 public:
  ~CGifRecordOutput() override { DeleteFrames(); }

  bool Begin(const std::u16string& path, LONG width, LONG height, double frameRate) override {
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
    DeleteFrames();
    CxIOFile file;
    if (!file.Open(path.c_str(), u"wb") || !file.Close()) return false;
    m_path = path;
    m_width = width;
    m_height = height;
    m_frameRate = frameRate;
    m_periods = 0;
    m_budget = FrameBudget();
    m_stored = 0;
    m_quantizer.reset(new (std::nothrow) CQuantizer(256, 7));
    return m_quantizer != nullptr;
  }

  bool AddFrame(const BYTE* bits, DWORD stride) override {
    if (!m_quantizer) return false;
    CxImage* frame = new (std::nothrow) CxImage(0);
    if (!frame) return false;
    const uint64_t bytes = static_cast<uint64_t>(DibStride(m_width)) * m_height;
    if ((m_budget && m_stored + bytes > m_budget) || !frame->Create(m_width, m_height, 24, 0)) {
      delete frame;
      return false;
    }
    const DWORD row = static_cast<DWORD>(m_width) * 3;
    for (LONG y = 0; y < m_height; ++y)
      std::memcpy(frame->GetBits(y), bits + static_cast<size_t>(y) * stride, row);
    frame->SetFrameDelay(static_cast<DWORD>(GifFrameDelay(m_frameRate, m_periods)));
    try {
      m_frames.push_back(frame);
    } catch (const std::bad_alloc&) {
      delete frame;
      return false;
    }
    m_stored += bytes;
    ++m_periods;
    return m_quantizer->ProcessImage(frame->GetDIB());
  }

  void HoldLastFrame(int periods) override {
    if (m_frames.empty() || periods <= 0) return;
    CxImage* last = m_frames.back();
    DWORD delay = last->GetFrameDelay();
    for (int i = 0; i < periods; ++i) delay += static_cast<DWORD>(GifFrameDelay(m_frameRate, m_periods++));
    // GIF delays are 16-bit hundredths.
    last->SetFrameDelay(std::min<DWORD>(65535, delay));
  }

  int FrameCount() const override { return static_cast<int>(m_frames.size()); }

  bool Finish() override {
    if (m_frames.empty() || !m_quantizer) return false;
    RGBQUAD palette[256] = {};
    m_quantizer->SetColorTable(palette);
    m_quantizer.reset();
    bool ok = true;
    try {
      for (CxImage* frame : m_frames) ok = ok && frame->DecreaseBpp(8, false, palette, 256);
      ok = ok && WriteFrames();
    } catch (const std::bad_alloc&) {
      ok = false;  // the library's working buffers did not fit
    }
    DeleteFrames();
    return ok;
  }

 private:
  bool WriteFrames() {
    CxIOFile file;
    CxImageGIF encoder;
    encoder.SetComment(kGifComment);
    encoder.SetLoops(kLoopForever);
    encoder.SetDisposalMethod(kDisposal);
    // Encoded in memory first (far smaller than the frames), so that a failed
    // encode leaves the empty file rather than a cut-off animation.
    CxMemFile gif;
    if (!encoder.Encode(&gif, m_frames.data(), static_cast<int>(m_frames.size()), false, false)) return false;
    DeleteFrames();
    const std::vector<BYTE>& bytes = gif.GetData();
    const bool ok = file.Open(m_path.c_str(), u"wb") && file.Write(bytes.data(), 1, bytes.size()) == bytes.size();
    return file.Close() && ok;
  }
  static DWORD DibStride(LONG width) { return (static_cast<DWORD>(width) * 3 + 3) & ~3u; }
  void DeleteFrames() {
    for (CxImage* frame : m_frames) delete frame;
    m_frames.clear();
  }

  std::u16string m_path;
  LONG m_width = 0, m_height = 0;
  int m_periods = 0;  // frame periods the frames so far cover
  double m_frameRate = 0;
  uint64_t m_budget = 0, m_stored = 0;
  std::unique_ptr<CQuantizer> m_quantizer;
  std::vector<CxImage*> m_frames;
};

}  // namespace

std::unique_ptr<IGifOutput> CreateGifOutput() { return std::unique_ptr<IGifOutput>(new CGifRecordOutput); }
