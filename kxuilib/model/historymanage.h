// CHistoryManage: the canvas's undo history. Entries refer to layers by id;
// each entry holds one snapshot that undo and redo swap with the live state.
// A snapshot shares the layer's pixels when it is taken; once the step is
// over (the next step, or its undo) a picture step keeps only the tiles its
// step changed, or the whole picture when most of it changed.
// The history does not lock: the canvas calls it under its own lock.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include "kxuilib/model/layeredmanage.h"

enum HistoryAction : int {
  HISTORY_ADD_LAYER = 1,        // layer added
  HISTORY_REMOVE_LAYER = 2,     // layer removed
  HISTORY_CHANGE_LAYER = 3,     // picture (and attributes) of one layer
  HISTORY_LAYER_OPTION = 4,     // options dialog: size, opacity, angle
  HISTORY_CROP = 5,             // every layer's geometry and the canvas size
  HISTORY_ATTRIBUTES = 6,       // attributes only (shadow, name, visibility)
  HISTORY_RESIZE = 7,           // every layer's geometry, canvas size and DPI
  HISTORY_DOCUMENT = 8,         // the whole list (inserts, merges)
  HISTORY_MULTI_ATTRIBUTES = 9, // attributes of every layer (align, hide all, groups)
  HISTORY_ORDER = 10,           // a layer moved in the stack
  HISTORY_MULTI_SHADOW = 22,    // shadow of the selected layers
  HISTORY_MULTI_OUTLINE = 23,   // outline of the selected layers (pixels too)
};

// Canvas-wide values that crop, resize and structural entries keep.
struct CCanvasGeometry {
  int nWidth = 0;
  int nHeight = 0;
  long nXDPI = 96;
  long nYDPI = 96;
  bool operator==(const CCanvasGeometry& o) const {
    return nWidth == o.nWidth && nHeight == o.nHeight && nXDPI == o.nXDPI && nYDPI == o.nYDPI;
  }
};

// One picture of a history snapshot kept as only the tiles that differ
// from the live picture after the step (rows bottom-up, as the picture's).
struct CPixelTiles {
  struct Tile {
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<BYTE> px;  // w * bytes per pixel, h rows
  };
  bool bOn = false;  // the tiles stand for the picture
  long nWidth = 0, nHeight = 0;
  int nBpp = 0;
  std::vector<Tile> tiles;
  size_t ByteSize() const;
};

// The sealed pixels of one snapshot layer.
struct CLayerPixels {
  CPixelTiles image;
  CPixelTiles backup;
  bool bBackupIsImage = false;  // the backup shares the picture's pixels, before and after
};

class CHistoryEntry {
 public:
  int GetAction() const { return m_nAction; }
  // 11 when applying the entry changes the canvas size.
  int GetSubKind() const { return m_nSubKind; }
  size_t ByteSize() const;

 private:
  friend class CHistoryManage;
  int m_nAction = 0;
  int m_nSubKind = 0;
  bool m_bPictures = true;
  uint64_t m_nLayerId = 0;  // add and remove
  uint64_t m_nCurrentId = 0;  // current layer of the other state
  int m_nIndex = -1;
  std::vector<std::unique_ptr<CLayerInfo>> m_layers;  // snapshots (ids of live layers)
  std::vector<std::unique_ptr<CLayerInfo>> m_list;    // whole-list entries
  int m_nCurrent = -1;
  CCanvasGeometry m_geom;
  bool m_bWholeList = false;
  bool m_bSealed = false;
  std::vector<CLayerPixels> m_pixels;  // beside m_layers once sealed
};

class CHistoryManage {
 public:
  CHistoryManage();

  // ---- recording (before the change is made) ----
  // One layer: 3 and 4 keep its pictures, 6 only its attributes.
  bool AddChangeLayerData(const CLayeredManage& mgr, const CLayerInfo* layer, int action);
  // 1: the layer was just added (it is in the list); 2: it is about to be
  // removed (a copy is kept). prevCurrent: the layer current before the
  // add, which undo makes current again (0: the layer below it).
  bool AddLayerInfoData(const CLayeredManage& mgr, const CLayerInfo* layer, int action, uint64_t prevCurrent = 0);
  // A layer already taken out of the list at index (no copy).
  bool AddRemovedLayer(std::unique_ptr<CLayerInfo> layer, int index);
  // 22, 23: the selected layers; 9: every layer (attributes only).
  bool AddMultipleNoImageData(const CLayeredManage& mgr, int action);
  // Whole list with the canvas geometry: crop, resize and structural changes.
  bool AddCropData(const CLayeredManage& mgr, const CCanvasGeometry& geom);
  bool AddResizeData(const CLayeredManage& mgr, const CCanvasGeometry& geom);
  bool AddDocumentData(const CLayeredManage& mgr, const CCanvasGeometry& geom);
  // The layer at from is about to move to index to.
  bool AddOrderData(const CLayeredManage& mgr, int from, int to);

  // Tile side of the pixels a picture step keeps.
  static constexpr int kTile = 128;

  // ---- stepping ----
  // Restores the last applied entry and moves back; false at the beginning.
  bool Undo(CLayeredManage& mgr, CCanvasGeometry& geom);
  // Moves forward and replays; false at the end.
  bool Redo(CLayeredManage& mgr, CCanvasGeometry& geom);
  // The last applied entry, dropped without restoring (a cancelled dialog).
  bool RemoveLast();
  // Takes the last step away with its change undone (a cancelled dialog or a
  // failed change put the layer back): the state before it, and whether it
  // was saved, hold again.
  bool WithdrawLast();
  void Clear();
  // The current entry (the last applied one), null at the beginning.
  const CHistoryEntry* GetCurrent() const;

  int Count() const { return int(m_entries.size()); }
  int GetPosition() const { return m_nPos; }
  bool IsBegin() const { return m_nPos == 0; }
  bool IsLast() const { return m_nPos == Count(); }

  // Marks the present state as saved; IsSave is nonzero while it differs.
  void Save() { m_nSaved = m_nPos; }
  int IsSave() const { return m_nSaved != m_nPos; }

  // Steps that fit the memory budget for w x h pictures (at least 1); also
  // becomes the step limit.
  int GetHistorySizeFromImageSize(int w, int h);
  void SetMaxSteps(int n);
  int GetMaxSteps() const { return m_nMaxSteps; }
  void SetMemoryBudget(size_t bytes);
  size_t GetMemoryBudget() const { return m_nBudget; }
  size_t ByteSize() const;
  // A share of the machine's memory.
  static size_t MachineBudget();

 private:
  bool Push(std::unique_ptr<CHistoryEntry> e);
  // The last applied entry's pictures cut down to what its step changed,
  // compared with the live layers (which show the state after it).
  void SealLast(const CLayeredManage& mgr);
  static void Seal(CHistoryEntry& e, const CLayeredManage& mgr);
  static bool ApplySealed(CHistoryEntry& e, size_t i, CLayerInfo& live);
  void Trim();
  bool Apply(CHistoryEntry& e, CLayeredManage& mgr, CCanvasGeometry& geom);
  bool ApplyContent(CHistoryEntry& e, CLayeredManage& mgr, CCanvasGeometry& geom);
  static std::unique_ptr<CLayerInfo> Snapshot(const CLayerInfo& l, bool pictures);
  static std::unique_ptr<CHistoryEntry> WholeList(const CLayeredManage& mgr, const CCanvasGeometry& g, int action);

  std::deque<std::unique_ptr<CHistoryEntry>> m_entries;
  int m_nPos = 0;    // entries applied
  int m_nSaved = 0;  // position of the saved state, -1 when it is gone
  int m_nMaxSteps = 0;
  size_t m_nBudget = 0;
};
