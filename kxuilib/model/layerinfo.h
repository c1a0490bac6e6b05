// CLayerInfo: one layer of a canvas: its picture, geometry and attributes.
// Layer methods do not lock; callers hold the canvas lock (CQVCanvas).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kximage/kximage.h"
#include "kxuilib/model/hittest.h"
#include "kxuilib/model/kxgeom.h"

enum LayerKind : int {
  LAYER_CANVAS = 0,
  LAYER_IMAGE = 1,
  LAYER_TEXT = 2,
  LAYER_SHAPE = 3,
  LAYER_SLOT = 4,
  LAYER_FRAME_OVERLAY = 5,  // never hit, never selected by the object pointer
  LAYER_MATERIAL = 6,
  LAYER_SWAP_GHOST = 7,
  LAYER_WATERMARK = 9,
};

// The text-style or shape record behind a text, shape or watermark layer.
// Its owner module derives from this; the layer keeps a private copy.
class CLayerRecord {
 public:
  virtual ~CLayerRecord() = default;
  virtual std::unique_ptr<CLayerRecord> Clone() const = 0;
  // Draws the record into pic (made by the record, any size); false on failure.
  virtual bool Render(CKXImage& pic) const = 0;
};

struct CLayerShadow {
  int bOn = 0;
  int nAngle = 0;      // degrees
  int nDistance = 5;
  int nX = 0;          // offset in canvas pixels, right positive
  int nY = 5;          // down positive
  RGBQUAD color{0, 0, 0, 128};
};

struct CLayerOutline {
  int bOn = 0;
  int nIndex = 0;      // shape index
  int nStyle = 0;      // 0 solid, 1 dashed, 2 dotted
  RGBQUAD color{0, 0, 0, 255};
  int nRound = 0;      // corner radius, pixels
  int nThick = 0;      // pixels
};

// Layer fields that change without the pixels (history keeps them apart).
struct CLayerAttributes {
  int nType = LAYER_IMAGE;
  int bLocked = 0;
  int bVisible = 1;
  int bSelectable = 1;
  int bSelected = 0;
  int bKeepRatio = 0;
  int nGroup = -1;
  std::u16string strName;
  BYTE nAlpha = 255;
  float fAngle = 0.f;            // radians, counter-clockwise, display only
  CKXPointF ptReal;              // top-left on the canvas, before rotation
  int nWidth = 0;                // displayed size in canvas pixels
  int nHeight = 0;
  CLayerShadow shadow;
  CLayerOutline outline;
};

class CLayerInfo {
 public:
  CLayerInfo() = default;
  // Deep copy (pictures, record); the id is the manager's business.
  CLayerInfo(const CLayerInfo& o);
  CLayerInfo& operator=(const CLayerInfo& o);
  ~CLayerInfo() = default;

  uint64_t GetId() const { return m_nId; }

  // ---- attributes ----
  CLayerAttributes& Attr() { return m_attr; }
  const CLayerAttributes& Attr() const { return m_attr; }
  int GetType() const { return m_attr.nType; }
  void SetType(int t) { m_attr.nType = t; }
  bool GetLocked() const { return m_attr.bLocked != 0; }
  void SetLocked(bool b) { m_attr.bLocked = b; }
  bool GetVisible() const { return m_attr.bVisible != 0; }
  void SetVisible(bool b) { m_attr.bVisible = b; DestoryImageCache(); }
  const std::u16string& GetName() const { return m_attr.strName; }
  void SetName(const std::u16string& s) { m_attr.strName = s; }
  BYTE GetAlpha() const { return m_attr.nAlpha; }
  void SetAlpha(BYTE a) { m_attr.nAlpha = a; }
  float GetAngle() const { return m_attr.fAngle; }
  CKXPointF GetReal() const { return m_attr.ptReal; }
  void SetReal(CKXPointF p) { m_attr.ptReal = p; }
  int GetWidth() const { return m_attr.nWidth; }
  int GetHeight() const { return m_attr.nHeight; }
  CLayerShadow& Shadow() { return m_attr.shadow; }
  CLayerOutline& Outline() { return m_attr.outline; }
  // Centre on the canvas (rotation pivot).
  CKXPointF GetRealCenter() const;
  // Canvas-space corners after rotation: top-left, top-right, bottom-right, bottom-left.
  void GetRealCorners(CKXPointF out[4]) const;
  CKXRectF GetRealBounds() const;

  // ---- derived view positions (recomputed by the canvas) ----
  CKXPointF GetLocation() const { return m_ptLocation; }
  const CKXHitTest& GetHit() const { return m_hit; }
  CKXHitTest& Hit() { return m_hit; }
  // Client top-left of the turned layer's bounds.
  CKXPointF GetLeftTopFromHit() const;

  // ---- pictures ----
  CKXImage& Image() { return m_image; }
  const CKXImage& Image() const { return m_image; }
  CKXImage& BackupPicture() { return m_backup; }
  // Takes pic as the layer picture (made 32-bit BGRA); size follows it.
  bool SetImage(const CxImage& pic);
  // As SetImage, taking pic's pixels over (no copy); pic is left empty.
  bool TakeImage(CxImage& pic);
  // 32-bit BGRA in place; false for an invalid picture.
  static bool MakeBGRA(CxImage& pic);
  void Backup();
  bool Restore();
  void DeleteBackup() { m_backup.Destroy(); }
  // Rebuilds the picture from the backup (or itself) at the layer size, then
  // draws the outline; drops the caches.
  bool Process();
  // New displayed size; bKeep fits (w, h) keeping the proportions;
  // nType 0 filtered, 1 fast.
  bool Resize(int w, int h, int nType = 0, bool bKeep = false);
  // Display rotation only (radians).
  void Rotate(float angle);
  // Quarter turns of the pixels (picture and backup), about the layer centre.
  bool RotateLeft() { return TurnPixels(true); }
  bool RotateRight() { return TurnPixels(false); }
  bool VertFlip() { return FlipPixels(true); }
  bool HorzFlip() { return FlipPixels(false); }
  // Opacity and size in one call (as the options dialog applies them).
  bool LayerOption(int alpha, int w, int h, int nType = 0);
  // Alpha becomes a gradient from nStart to nEnd: kind 0 left to right,
  // 1 top to bottom, 2 centre outwards, 4 top-left to bottom-right,
  // 5 top-right to bottom-left; kept transparency multiplies in.
  bool MakeAlpha(BYTE nStart, BYTE nEnd, int kind);
  bool DeleteAlpha();
  // The record-backed picture is drawn anew (text, shape, watermark).
  bool DrawWordArt();
  void SetRecord(std::unique_ptr<CLayerRecord> rec) { m_record = std::move(rec); }
  const CLayerRecord* GetRecord() const { return m_record.get(); }
  // A text or shape layer becomes a picture layer (the record is dropped).
  void ConvertToImage();

  // ---- caches ----
  const CKXImage& ShadowPicture();  // built on demand
  void DestoryImageCache() { m_cache.Destroy(); }
  void DestoryImageShadow() { m_shadowCache.Destroy(); }

  // Attributes and pictures exchanged with o (history redo by swap).
  void SwapState(CLayerInfo& o, bool withPictures);
  size_t ByteSize() const;

 private:
  friend class CLayeredManage;
  friend class CQVCanvas;
  friend class CHistoryManage;
  bool DrawOutline();
  bool TurnPixels(bool left);
  bool FlipPixels(bool vertical);
  void DropCaches() { DestoryImageCache(); DestoryImageShadow(); }

  uint64_t m_nId = 0;
  CLayerAttributes m_attr;
  CKXPointF m_ptLocation;
  CKXHitTest m_hit;
  CKXImage m_image;
  CKXImage m_backup;
  CKXImage m_cache;
  CKXImage m_shadowCache;
  std::unique_ptr<CLayerRecord> m_record;
};
