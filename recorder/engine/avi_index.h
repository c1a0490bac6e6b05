// Index entries collected while an AVI file is written.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/win/wintypes.h"

// One chunk: offset relative to the "movi" type of the first RIFF, its id and
// its size word (bit 31 set: not a key frame).
struct AVIIndexEntry {
  uint64_t offset;
  DWORD id;
  DWORD sizeWord;
};

constexpr DWORD kIndexNotKeyFrame = 0x80000000u;

// Append-only list in blocks of 2048 entries, so adding never moves entries.
class AVIIndexList {
 public:
  static constexpr size_t kBlockEntries = 2048;

  // False when no memory is left for a new block.
  bool Add(uint64_t offset, DWORD id, DWORD sizeWord);
  // Takes back the last entry (its chunk did not make it into the file).
  void PopBack() { if (m_count) --m_count; }
  size_t Count() const { return m_count; }
  const AVIIndexEntry& At(size_t i) const { return m_blocks[i / kBlockEntries][i % kBlockEntries]; }
  void Clear();

 private:
  std::vector<std::unique_ptr<AVIIndexEntry[]>> m_blocks;
  size_t m_count = 0;
};
