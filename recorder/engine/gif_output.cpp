#include "recorder/engine/gif_output.h"

#include <gif_lib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "platform/win/text.h"
#include "recorder/engine/color_quantizer.h"

int GifFrameDelay(double frameRate) {
  if (frameRate <= 0) return 0;
  return static_cast<int>(std::lround(100.0 / frameRate));
}

namespace {

const char kGifComment[] = "QuorvaneTools";
constexpr int kDisposal = 2;  // restore to background

class CGifRecordOutput : public IGifOutput {
 public:
  bool Begin(const std::u16string& path, LONG width, LONG height, double frameRate) override {
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return false;
    m_path = qv::ToUtf8(path);
    FILE* f = std::fopen(m_path.c_str(), "wb");
    if (!f) return false;
    std::fclose(f);
    m_width = width;
    m_height = height;
    m_delay = GifFrameDelay(frameRate);
    m_stride = static_cast<DWORD>(width) * 3;
    // The frames wait in memory until the end; half the machine's memory at
    // most, since the system would rather end the program than refuse memory.
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    m_budget = pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 2 : 0;
    m_stored = 0;
    return true;
  }

  bool AddFrame(const BYTE* bits, DWORD stride) override {
    const uint64_t bytes = static_cast<uint64_t>(m_stride) * m_height;
    if (m_budget && m_stored + bytes > m_budget) return false;
    std::vector<BYTE> frame;
    try {
      frame.resize(static_cast<size_t>(m_stride) * m_height);
      for (LONG y = 0; y < m_height; ++y)
        std::copy(bits + static_cast<size_t>(y) * stride, bits + static_cast<size_t>(y) * stride + m_stride,
                  frame.begin() + static_cast<size_t>(y) * m_stride);
      if (!m_quantizer.ProcessImage(frame.data(), m_width, m_height, m_stride)) return false;
      m_frames.push_back(std::move(frame));
      m_stored += bytes;
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  int FrameCount() const override { return static_cast<int>(m_frames.size()); }

  bool Finish() override {
    if (m_frames.empty()) return false;
    RGBQUAD table[256] = {};
    m_quantizer.SetColorTable(table);
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue};
    CPaletteMapper mapper(table, std::max<UINT>(1, m_quantizer.GetColorCount()));

    int error = 0;
    GifFileType* gif = EGifOpenFileName(m_path.c_str(), false, &error);
    if (!gif) return false;
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = GifMakeMapObject(256, colours);
    bool ok = map && EGifPutScreenDesc(gif, m_width, m_height, 8, 0, map) == GIF_OK &&
              EGifPutComment(gif, kGifComment) == GIF_OK;
    // No loop extension: the animation plays once.
    std::vector<GifPixelType> line(static_cast<size_t>(m_width));
    for (size_t f = 0; ok && f < m_frames.size(); ++f) {
      GraphicsControlBlock gcb;
      gcb.DisposalMode = kDisposal;
      gcb.UserInputFlag = false;
      gcb.DelayTime = m_delay;
      gcb.TransparentColor = NO_TRANSPARENT_COLOR;
      GifByteType ext[4];
      EGifGCBToExtension(&gcb, ext);
      ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK &&
           EGifPutImageDesc(gif, 0, 0, m_width, m_height, false, nullptr) == GIF_OK;
      // The frames are bottom-up; GIF rows run top-down.
      for (LONG y = m_height - 1; ok && y >= 0; --y) {
        const BYTE* p = m_frames[f].data() + static_cast<size_t>(y) * m_stride;
        for (LONG x = 0; x < m_width; ++x, p += 3) line[x] = mapper.Map(p[2], p[1], p[0]);
        ok = EGifPutLine(gif, line.data(), m_width) == GIF_OK;
      }
      std::vector<BYTE>().swap(m_frames[f]);
    }
    if (map) GifFreeMapObject(map);
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    m_frames.clear();
    return ok;
  }

 private:
  std::string m_path;
  LONG m_width = 0, m_height = 0;
  DWORD m_stride = 0;
  int m_delay = 0;
  uint64_t m_budget = 0, m_stored = 0;
  CQuantizer m_quantizer{256, 7};
  std::vector<std::vector<BYTE>> m_frames;
};

}  // namespace

std::unique_ptr<IGifOutput> CreateGifOutput() { return std::unique_ptr<IGifOutput>(new CGifRecordOutput); }
