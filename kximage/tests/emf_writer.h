// A small enhanced metafile written byte by byte: a canvas of w x h device
// units with filled rectangles, for the tests of every program that reads one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emftest {

struct Box {
  int32_t left, top, right, bottom;
  uint32_t colour;  // 0x00BBGGRR, as the metafile keeps it
};

inline std::string Emf(int32_t w, int32_t h, const std::vector<Box>& boxes) {
  std::string body;
  auto u32 = [](std::string& o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o += char((v >> (8 * i)) & 0xFF);
  };
  int records = 0;
  auto record = [&](uint32_t type, const std::vector<uint32_t>& words) {
    u32(body, type);
    u32(body, uint32_t(8 + 4 * words.size()));
    for (uint32_t v : words) u32(body, v);
    ++records;
  };
  uint32_t handle = 1;
  for (const Box& b : boxes) {
    record(39, {handle, 0 /* solid */, b.colour, 0});                // CREATEBRUSHINDIRECT
    record(37, {handle});                                             // SELECTOBJECT
    record(37, {0x80000008u});                                        // the stock null pen
    record(43, {uint32_t(b.left), uint32_t(b.top), uint32_t(b.right), uint32_t(b.bottom)});  // RECTANGLE
    ++handle;
  }
  record(14, {0, 16, 20});  // EOF
  std::string head;
  const uint32_t total = uint32_t(88 + body.size());
  u32(head, 1);   // HEADER
  u32(head, 88);
  for (int32_t v : {0, 0, w - 1, h - 1}) u32(head, uint32_t(v));  // bounds, device units
  // The frame in 0.01 mm at 96 dots per inch.
  for (int32_t v : {0, 0, w * 2540 / 96, h * 2540 / 96}) u32(head, uint32_t(v));
  u32(head, 0x464D4520);  // " EMF"
  u32(head, 0x10000);
  u32(head, total);
  u32(head, uint32_t(records + 1));
  head += char(handle & 0xFF);
  head += char(handle >> 8);
  head += std::string(2, '\0');
  u32(head, 0);  // no description
  u32(head, 0);
  u32(head, 0);  // no palette
  u32(head, 1920);  // the reference device: pixels, then millimetres
  u32(head, 1080);
  u32(head, 508);
  u32(head, 286);
  return head + body;
}

}  // namespace emftest
