// CQVImageFile: the picture the lists, the viewer and the layout tools draw:
// fitted into a rectangle or filling it, with a reduced copy kept at the last
// display size, an 8-step loading animation and the clock of animated files.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/tstring.h"
#include "kximage/kximage.h"

class CQVImageFile : public CKXImage {
 public:
  CQVImageFile();
  // The copy has no reduced copy of its own; it builds one at its next draw.
  CQVImageFile(const CQVImageFile& src);
  CQVImageFile& operator=(const CQVImageFile& src);
  ~CQVImageFile() override;

  // Fitted and centred, never enlarged unless asked; out receives the target.
  // With a null painter only the reduced copy is prepared.
  bool DrawAutoFit(QPainter* dc, const RECT& rect, RECT* out = nullptr, bool animate = false,
                   bool enlarge = false);
  // Filling the rectangle: a larger picture is cropped to its proportions.
  bool DrawFullSupport(QPainter* dc, const RECT& rect, bool animate = false);
  // Advances the animation clock; true when a redraw is due.
  bool ElapseTime(int ms);
  void EnableLoadingAnimate();
  bool IsAnimateFile() const { return GetNumFrames() > 1; }
  bool IsNeedAnimate() const { return m_bAnimate && (m_nLoadingSteps > 0 || GetNumFrames() >= 2); }
  bool IsTransparent() const { return m_bAllowTransparent && IsValid32bits(); }
  // Waits while another thread uses the reduced copy, then frees it.
  void ClearSmallImage();
  const CKXImage* GetSmallImage() const { return m_pSmall; }

  uint64_t m_nUserData[6] = {0, 0, 0, 0, 0, 0};
  double m_dUserValue = 0;
  TStringW m_strName;
  uint64_t m_nUserWord = 0;
  int32_t m_nLoadingSteps = 0;
  int32_t m_nFrameIndex = 0;
  int32_t m_nElapsed = 0;
  int32_t m_nUserValues[2] = {0, 0};
  bool m_bAllowTransparent = true;
  bool m_bAnimate = false;
  bool m_bFlag = true;

 private:
  void CopyFields(const CQVImageFile& src);
  // Claims the reduced copy for this thread; false when it is in use.
  bool Claim();
  void Unclaim() { m_bSmallInUse.store(false, std::memory_order_release); }
  const CxImage* AdvanceFrame();

  CKXImage* m_pSmall = nullptr;
  std::atomic<bool> m_bSmallInUse{false};
};
