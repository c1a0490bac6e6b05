// WebP through libwebp: still and animated files, lossy saves at the JPEG
// quality (100 saves lossless).
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "kximage/codecs/codec.h"

namespace kx {
namespace {

// Decodes and encodes WebP in memory, with BGRA as the one pixel layout between libwebp and
// CxImage. Probe checks the RIFF container mark and the WEBP form type, and both loaders call it
// first. Load decodes a still picture in one call and plays an animation frame by frame, while
// WebpLoadScaled decodes stills straight to a smaller size. Both fill the picture through
// FromBgra, which flips the rows; Save uses ToBgra for the opposite trip.
bool Probe(const BYTE* d, size_t n) { return n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0; }

// Top-down BGRA rows into a bottom-up 32-bit picture (24 bits without alpha).
bool FromBgra(CxImage& img, const uint8_t* bgra, long w, long h, bool alpha) {
  if (!img.Create(w, h, alpha ? 32 : 24, CXIMAGE_FORMAT_WEBP)) return false;
  for (long y = 0; y < h; ++y) {
    const uint8_t* s = bgra + static_cast<size_t>(y) * w * 4;
    BYTE* d = img.GetBits(h - 1 - y);
    if (alpha) {
      std::memcpy(d, s, static_cast<size_t>(w) * 4);
    } else {
      for (long x = 0; x < w; ++x) std::memcpy(d + x * 3, s + x * 4, 3);
    }
  }
  return true;
}

bool Load(CxImage& img, const BYTE* d, size_t n) {
  if (!Probe(d, n)) return false;
  WebPBitstreamFeatures feat;
  if (WebPGetFeatures(d, n, &feat) != VP8_STATUS_OK) return false;
  if (!feat.has_animation) {
    int w = 0, h = 0;
    uint8_t* px = WebPDecodeBGRA(d, n, &w, &h);
    if (!px) return false;
    bool ok = FromBgra(img, px, w, h, feat.has_alpha);
    // The pixels were allocated by libwebp, so its own function frees them, whether or not
    // FromBgra succeeded.
    WebPFree(px);
    return ok;
  }
  // Only points at the caller's bytes, which must stay in place until the decoder is deleted.
  WebPData data{d, n};
  WebPAnimDecoderOptions opt;
  WebPAnimDecoderOptionsInit(&opt);
  opt.color_mode = MODE_BGRA;
  opt.use_threads = 1;
  WebPAnimDecoder* dec = WebPAnimDecoderNew(&data, &opt);
  if (!dec) return false;
  WebPAnimInfo ai;
  if (!WebPAnimDecoderGetInfo(dec, &ai) || ai.frame_count < 1) {
    WebPAnimDecoderDelete(dec);
    return false;
  }
  const bool all = img.GetRetreiveAllFrames();
  const long wanted = std::max(0L, std::min<long>(img.GetFrame(), static_cast<long>(ai.frame_count) - 1));
  int prevTs = 0;
  long index = 0;
  bool ok = true;
  std::vector<std::unique_ptr<CxImage>> frames;
  // Each frame is drawn over the canvas left by the earlier ones, so frames before the wanted one
  // are decoded too and merely not kept.
  while (WebPAnimDecoderHasMoreFrames(dec)) {
    uint8_t* buf = nullptr;
    int ts = 0;
    if (img.GetEscape() || !WebPAnimDecoderGetNext(dec, &buf, &ts)) {
      ok = false;
      break;
    }
    if (all || index == wanted) {
      std::unique_ptr<CxImage> fr(new CxImage());
      // buf belongs to the decoder and is reused by the next call, so the pixels are copied out
      // now.
      if (!FromBgra(*fr, buf, ai.canvas_width, ai.canvas_height, true)) {
        ok = false;
        break;
      }
      // Timestamps are in milliseconds and mark the end of a frame; the delay is kept in
      // hundredths of a second, rounded. From 40 to 110 ms gives (70 + 5) / 10 = 7.
      fr->SetFrameDelay(static_cast<DWORD>((ts - prevTs + 5) / 10));
      frames.push_back(std::move(fr));
    }
    // Updated for skipped frames as well, or the wanted frame's delay would include the time of
    // those before it.
    prevTs = ts;
    ++index;
    if (!all && index > wanted) break;
  }
  WebPAnimDecoderDelete(dec);
  if (!ok || frames.empty()) return false;
  img.Copy(*frames[0]);
  img.SetType(CXIMAGE_FORMAT_WEBP);
  if (all && frames.size() > 1)
    for (auto& f : frames) img.AddFrame(f.release());
  img.SetNumFrames(static_cast<long>(ai.frame_count));
  return true;
}

// The picture as top-down BGRA.
std::vector<uint8_t> ToBgra(const CxImage& img) {
  const long w = img.GetWidth(), h = img.GetHeight();
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      RGBQUAD c = img.GetPixelColor(x, h - 1 - y, true);
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = c.rgbBlue;
      p[1] = c.rgbGreen;
      p[2] = c.rgbRed;
      // Pictures without valid alpha are written as opaque, whatever rgbReserved holds.
      p[3] = img.AlphaIsValid() ? c.rgbReserved : 255;
    }
  return px;
}

bool Save(const CxImage& img, std::vector<BYTE>& out) {
  if (!img.IsValid()) return false;
  const long w = img.GetWidth(), h = img.GetHeight();
  // Checked before ToBgra takes 4 bytes per pixel for a picture the format cannot hold.
  if (w > WEBP_MAX_DIMENSION || h > WEBP_MAX_DIMENSION) return false;
  std::vector<uint8_t> px = ToBgra(img);
  uint8_t* enc = nullptr;
  size_t size;
  if (img.GetJpegQuality() >= 100)
    size = WebPEncodeLosslessBGRA(px.data(), static_cast<int>(w), static_cast<int>(h), static_cast<int>(w * 4), &enc);
  else
    size = WebPEncodeBGRA(px.data(), static_cast<int>(w), static_cast<int>(h), static_cast<int>(w * 4),
                          static_cast<float>(img.GetJpegQuality()), &enc);
  if (!size || !enc) return false;
  // out is assigned only here, so a failed save leaves its old bytes.
  out.assign(enc, enc + size);
  WebPFree(enc);
  return true;
}

}  // namespace

bool WebpLoadScaled(CxImage& img, const BYTE* d, size_t n, long maxSide, SIZE* original) {
  if (!Probe(d, n) || maxSide < 1) return false;
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config) || WebPGetFeatures(d, n, &config.input) != VP8_STATUS_OK) return false;
  if (config.input.has_animation) return false;
  const long w = config.input.width, h = config.input.height;
  if (w < 1 || h < 1) return false;
  // Filled in before decoding, so the caller gets the full size even if the decode then fails.
  if (original) *original = SIZE{static_cast<LONG>(w), static_cast<LONG>(h)};
  long sw = w, sh = h;
  // Smaller pictures are not enlarged but decoded at their own size.
  if (std::max(w, h) > maxSide) {
    // The decoder scales while it reconstructs, so the full picture never exists.
    if (w >= h) {
      sw = maxSide;
      // Keeps the proportions with rounding: 4000 x 3000 with maxSide 1000 gives (3000000 + 2000)
      // / 4000 = 750. A very flat picture would round to 0, hence the floor of 1.
      sh = std::max(1L, (h * maxSide + w / 2) / w);
    } else {
      sh = maxSide;
      sw = std::max(1L, (w * maxSide + h / 2) / h);
    }
    config.options.use_scaling = 1;
    config.options.scaled_width = static_cast<int>(sw);
    config.options.scaled_height = static_cast<int>(sh);
  }
  config.output.colorspace = MODE_BGRA;
  if (WebPDecode(d, n, &config) != VP8_STATUS_OK) return false;
  // The output sizes are those after scaling. FromBgra expects rows of exactly width * 4 bytes,
  // which is how libwebp lays out a buffer it allocates itself.
  bool ok = FromBgra(img, config.output.u.RGBA.rgba, config.output.width, config.output.height, config.input.has_alpha);
  WebPFreeDecBuffer(&config.output);
  return ok;
}

extern const Codec kCodecWebp = {CXIMAGE_FORMAT_WEBP, "webp", Probe, Load, Save};

}  // namespace kx
