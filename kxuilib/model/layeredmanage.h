// CLayeredManage: the canvas's layer list. Index 0 is the bottom (the canvas
// layer when its kind is 0), the last index the top. Layers keep their
// addresses while they are in the list; ids are never reused.
#pragma once

#include <memory>
#include <vector>

#include "kxuilib/model/layerinfo.h"

class CLayeredManage {
 public:
  int GetCount() const { return int(m_layers.size()); }
  CLayerInfo* GetLayer(int i) const;
  int IndexOf(const CLayerInfo* l) const;
  int IndexOfId(uint64_t id) const;
  CLayerInfo* FindById(uint64_t id) const;

  int GetCurrentIndex() const { return m_nCurrent; }
  CLayerInfo* GetCurrentLayer() const { return GetLayer(m_nCurrent); }
  bool SetCurrentLayer(int i);
  bool SetCurrentLayer(const CLayerInfo* l) { return SetCurrentLayer(IndexOf(l)); }
  // Layer 0 when it is of the canvas kind, else null.
  CLayerInfo* GetCanvasLayer() const;
  // The canvas layer becomes current; false without one.
  bool SetCanvasLayer();
  // The current layer's picture, null without one.
  CKXImage* GetLayerCurrentImage() const;

  // A new empty layer on top, made current.
  CLayerInfo* AddLayer();
  // A new empty layer at index 0, below all others (current index follows).
  CLayerInfo* InsertTopLayer();
  // Puts a detached layer back at index (ids kept: it is the same layer).
  CLayerInfo* InsertLayer(int index, std::unique_ptr<CLayerInfo> l);
  // A copy of l above it, with a new id.
  CLayerInfo* Duplicate(const CLayerInfo* l);
  std::unique_ptr<CLayerInfo> Detach(int index);
  bool RemoveLayer(const CLayerInfo* l);
  bool PopBack();
  void Clear();
  // Moves the layer at from to index to, keeping it current when it was.
  bool MoveLayer(int from, int to);

  // Current layer is the bottom one, or none.
  bool IsBegin() const { return m_nCurrent <= 0; }
  // Current layer is just above the bottom one (it cannot go further back).
  bool IsBeginAfter() const { return m_nCurrent == 1; }
  bool IsLast() const { return m_nCurrent < 0 || m_nCurrent == GetCount() - 1; }

  // Every layer's size and position divided by (sx, sy).
  bool ResizeAllLayer(float sx, float sy);
  bool IsWatermarkLayer() const;
  bool DeleteWatermarkLayer();
  // The canvas layer takes pic; false when there is none or nothing changed.
  bool SetLayerCanvasImage(const CxImage& pic, bool bBackup);
  // Visible layers composed into out (w x h, 32 bits).
  bool MergeAllLayerToImage(CKXImage& out, int w, int h) const;
  // Hit region of l from its non-transparent pixels (client bounds of them).
  bool CreateNonTransparentRgn(CLayerInfo* l, float zoom) const;

  // Whole list exchanged with a saved one (history of structural changes).
  void SwapList(std::vector<std::unique_ptr<CLayerInfo>>& list, int& current);
  std::vector<std::unique_ptr<CLayerInfo>> CloneList() const;
  size_t ByteSize() const;

 private:
  CLayerInfo* Adopt(std::unique_ptr<CLayerInfo>& l);
  std::vector<std::unique_ptr<CLayerInfo>> m_layers;
  int m_nCurrent = -1;
  uint64_t m_nNextId = 1;
};
