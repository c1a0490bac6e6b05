/*
 * Grows the entry list block by block; after PopBack the freed slot, even the first of a block, is
 * used again without allocating.
 */
#include "recorder/engine/avi_index.h"

#include <new>

bool AVIIndexList::Add(uint64_t offset, DWORD id, DWORD sizeWord) {
  if (m_count == m_blocks.size() * kBlockEntries) {
    try {
      m_blocks.emplace_back(new AVIIndexEntry[kBlockEntries]);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  // Entry 5000 lands in block 2, slot 904.
  m_blocks[m_count / kBlockEntries][m_count % kBlockEntries] = {offset, id, sizeWord};
  ++m_count;
  return true;
}

void AVIIndexList::Clear() {
  m_blocks.clear();
  m_count = 0;
}
