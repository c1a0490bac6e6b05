/*
 * Draws a picture fitted into a rectangle or filling it, and keeps one resampled copy so that
 * repeated draws at the same size need no new resampling. That copy belongs to whoever holds the
 * in-use flag: a drawer that cannot get it draws from the full picture, while clearing waits for
 * it. Animation is split in two: ElapseTime only reports that a redraw is due, and the next draw
 * with animate set takes the step. Loading steps run out first, then the frames of the file take
 * turns.
 */
#include "kxuilib/lists/qvimagefile.h"

#include <chrono>
#include <cstdlib>
#include <thread>

CQVImageFile::CQVImageFile() { SetRetreiveAllFrames(true); }

// The reduced copy and its flag keep their defaults here, so two objects never delete the same
// m_pSmall.
CQVImageFile::CQVImageFile(const CQVImageFile& src) : CKXImage(src) { CopyFields(src); }

CQVImageFile& CQVImageFile::operator=(const CQVImageFile& src) {
  if (this == &src) return *this;
  CKXImage::operator=(src);
  // The reduced copy still shows the former picture; a later draw at the same size would match its
  // width and height and show it again.
  ClearSmallImage();
  CopyFields(src);
  return *this;
}

CQVImageFile::~CQVImageFile() { ClearSmallImage(); }

// Both copy operations go through here, so a new field has to be added by hand. m_pSmall and
// m_bSmallInUse stay out because they belong to one object.
void CQVImageFile::CopyFields(const CQVImageFile& src) {
  for (int i = 0; i < 6; ++i) m_nUserData[i] = src.m_nUserData[i];
  m_dUserValue = src.m_dUserValue;
  m_strName = src.m_strName;
  m_nUserWord = src.m_nUserWord;
  m_nLoadingSteps = src.m_nLoadingSteps;
  m_nFrameIndex = src.m_nFrameIndex;
  m_nElapsed = src.m_nElapsed;
  m_nUserValues[0] = src.m_nUserValues[0];
  m_nUserValues[1] = src.m_nUserValues[1];
  m_bAllowTransparent = src.m_bAllowTransparent;
  m_bAnimate = src.m_bAnimate;
  m_bFlag = src.m_bFlag;
}

bool CQVImageFile::Claim() {
  bool expected = false;
  // One atomic step, so a clearing thread and a drawer never both own it.
  return m_bSmallInUse.compare_exchange_strong(expected, true, std::memory_order_acquire);
}

// Polls every 20 ms until the copy is free. A thread that already holds the claim must not call
// this, as it would wait for itself forever.
void CQVImageFile::ClearSmallImage() {
  while (!Claim()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  delete m_pSmall;
  m_pSmall = nullptr;
  Unclaim();
}

void CQVImageFile::EnableLoadingAnimate() {
  m_bAnimate = true;
  m_nLoadingSteps = 8;
}

// The index moves before it is tested: with 3 frames and index 0 the calls give 1, 2, 0. An index
// left too high by a longer picture also wraps to 0.
const CxImage* CQVImageFile::AdvanceFrame() {
  long n = GetNumFrames();
  if (++m_nFrameIndex >= n) m_nFrameIndex = 0;
  return GetFrame(m_nFrameIndex);
}

bool CQVImageFile::DrawAutoFit(QPainter* dc, const RECT& rect, RECT* out, bool animate, bool enlarge) {
  if (!IsValid()) return false;
  long pw = GetWidth(), ph = GetHeight();
  long W = rect.right - rect.left, H = rect.bottom - rect.top;
  float a = static_cast<float>(pw) / static_cast<float>(ph);
  long w, h;
  // A 400 x 300 picture in 200 x 200 has a = 1.33 against 1, so w = 200 and h = 150, placed 25
  // below the top. A height of 0 skips the division.
  if (H > 0 && a > static_cast<float>(W) / static_cast<float>(H)) {
    w = W;
    h = static_cast<long>(W / a);
  } else {
    h = H;
    w = static_cast<long>(H * a);
  }
  if (!enlarge && w >= pw && h >= ph) {
    w = pw;
    h = ph;
  }
  RECT target{static_cast<LONG>(rect.left + (W - w) / 2), static_cast<LONG>(rect.top + (H - h) / 2), 0, 0};
  target.right = target.left + w;
  target.bottom = target.top + h;
  bool drawn = false;
  if (animate && m_nLoadingSteps > 0) {
    // The first of 8 steps has n = 7: a width of 160 loses 7 * 20 / 2 = 70 on both sides, leaving
    // 20. The last step has n = 0 and the full target.
    int n = --m_nLoadingSteps;
    long dx = n * (std::labs(w) / 8) / 2, dy = n * (std::labs(h) / 8) / 2;
    target.left += dx;
    target.right -= dx;
    target.top += dy;
    target.bottom -= dy;
    drawn = Draw(dc, target);
  } else if (animate && GetNumFrames() >= 2) {
    const CxImage* frame = AdvanceFrame();
    drawn = frame && frame->Draw(dc, target);
  } else if (!Claim()) {
    drawn = Draw(dc, target);  // another thread holds the reduced copy
  } else {
    if (m_pSmall && static_cast<long>(m_pSmall->GetWidth()) == w && static_cast<long>(m_pSmall->GetHeight()) == h) {
      drawn = dc ? m_pSmall->Draw(dc, target) : true;
    } else if ((w >= pw && h >= ph) ||
               (m_pSmall && static_cast<long>(m_pSmall->GetWidth()) >= w &&
                static_cast<long>(m_pSmall->GetHeight()) >= h)) {
      // A kept copy at least as large as the target is not replaced, so a shrinking view draws the
      // full picture instead of resampling at each size.
      drawn = dc ? Draw(dc, target) : true;
    } else if (w > 0 && h > 0) {
      delete m_pSmall;
      m_pSmall = new CKXImage;
      m_pSmall->Copy(*this, true, true, true, true);
      m_pSmall->Zoom(w, h);
      drawn = dc ? m_pSmall->Draw(dc, target) : true;
    }
    // Each branch under the claim must come through here; returning earlier would leave
    // ClearSmallImage, and with it the destructor, waiting.
    Unclaim();
  }
  if (out) *out = target;
  return drawn;
}

bool CQVImageFile::DrawFullSupport(QPainter* dc, const RECT& rect, bool animate) {
  if (!IsValid()) return false;
  long pw = GetWidth(), ph = GetHeight();
  long W = rect.right - rect.left, H = rect.bottom - rect.top;
  if (animate && m_nLoadingSteps > 0) {
    int n = --m_nLoadingSteps;
    RECT r = rect;
    long dx = n * (std::labs(W) / 8) / 2, dy = n * (std::labs(H) / 8) / 2;
    r.left += dx;
    r.right -= dx;
    r.top += dy;
    r.bottom -= dy;
    // A loading step takes the reduced copy at whatever size it has and never builds one.
    if (Claim()) {
      bool drawn = m_pSmall ? m_pSmall->Draw(dc, r) : Draw(dc, r);
      Unclaim();
      return drawn;
    }
    return Draw(dc, r);
  }
  if (animate && GetNumFrames() > 1) {
    const CxImage* frame = AdvanceFrame();
    return frame && frame->Draw(dc, rect);
  }
  if (!Claim()) return Draw(dc, rect);
  if (!m_pSmall || static_cast<long>(m_pSmall->GetWidth()) != W || static_cast<long>(m_pSmall->GetHeight()) != H) {
    if (W >= pw && H >= ph) {
      // A larger rectangle: the picture fitted without enlarging, clipped.
      float r = static_cast<float>(ph) / static_cast<float>(pw);
      long w, h;
      if (W > 0 && r > static_cast<float>(H) / static_cast<float>(W)) {
        h = H;
        w = static_cast<long>(H / r);
      } else {
        w = W;
        h = static_cast<long>(W * r);
      }
      RECT t{static_cast<LONG>(rect.left + (W - w) / 2), static_cast<LONG>(rect.top + (H - h) / 2), 0, 0};
      t.right = t.left + w;
      t.bottom = t.top + h;
      bool drawn = dc ? Draw(dc, t, &rect) : true;
      Unclaim();
      return drawn;
    }
    delete m_pSmall;
    m_pSmall = new CKXImage;
    CKXImage temp;
    temp.Copy(*this, true, true, true, true);
    temp.ResampleIncFrame(W, H, true);
    // The excess is cut evenly: a temp of 200 x 300 for 200 x 200 gives top = 50 and bottom = 50,
    // so rows 50 to 250 stay.
    long left = (static_cast<long>(temp.GetWidth()) - W) / 2;
    long top = (static_cast<long>(temp.GetHeight()) - H) / 2;
    // Rows count from the bottom in the picture library.
    long bottom = static_cast<long>(temp.GetHeight()) - top - H;
    temp.Crop(left, bottom + H, left + W, bottom, m_pSmall);
    if (!dc) {
      Unclaim();
      return true;
    }
  }
  bool drawn = dc ? m_pSmall->Draw(dc, rect) : true;
  Unclaim();
  return drawn;
}

// At most one step is reported per call, and the time left over is carried on: 50 ms leaves 10
// after a loading step.
bool CQVImageFile::ElapseTime(int ms) {
  if (!m_bAnimate) return false;
  m_nElapsed += ms;
  if (m_nLoadingSteps > 0 && m_nElapsed > 40) {
    m_nElapsed -= 40;
    return true;
  }
  if (GetNumFrames() <= 1) return false;
  const CxImage* frame = GetFrame(m_nFrameIndex);
  long d = static_cast<long>(frame ? frame->GetFrameDelay() : GetFrameDelay());
  // Delays count in hundredths of a second, so a file asking for 5 is held at 10, which makes 100
  // ms.
  if (d < 10) d = 10;
  int interval = static_cast<int>(10 * d);
  if (m_nElapsed > interval) {
    m_nElapsed -= interval;
    return true;
  }
  return false;
}
