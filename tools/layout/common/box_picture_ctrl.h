// CKXShotsCtrl: the current page's picture fitted into the control with its
// crop outline over it. Corners resize the outline freely, edges keep its
// side ratio, the inside moves it; the release writes it into the page and
// renders the page again. A double click asks for a new picture.
#pragma once

#include <QImage>
#include <QWidget>

#include "kximage/kximage.h"
#include "kxuilib/model/hittest.h"

class CPagesManage;

class CKXShotsCtrl : public QWidget {
 public:
  explicit CKXShotsCtrl(QWidget* parent = nullptr);

  // The collection whose current page is shown; its outlines are measured
  // in this control's client area.
  void SetPages(CPagesManage* pages);
  CPagesManage* GetPages() const { return m_pPages; }

  void LayoutPicture();
  // 0..3 corners (top-left, top-right, bottom-left, bottom-right), 4..7
  // edges (top, bottom, left, right), -1 nothing.
  int HitTestOutline(POINT p) const;
  void ApplyOutline();
  // Shows page i (made current); false when there is no such page.
  bool ShowPage(int i, bool makeCurrent = true);
  // Every page's outline moved to the new client area, each by the fit of
  // its own picture; skipped while a render pass runs.
  void RemapOutlines();

  const CKXHitTest& GetOutline() const { return m_outline; }
  void SetOutline(const CKXHitTest& o) { m_outline = o; }
  CKXImage& GetPicture() { return m_picture; }
  float GetRatio() const { return m_fRatio; }
  int GetCursorIndex() const { return m_nCursor; }
  RECT GetFitRect() const { return m_rcFit; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  RECT ClientRect() const;
  void SetCursorIndex(int index);
  void UpdateEmptyPicture();

  CPagesManage* m_pPages = nullptr;
  int m_nCursor = -1;
  POINT m_ptPress{0, 0};
  int m_nDragMode = -1;
  bool m_bButtonDown = false;
  CKXHitTest m_startOutline;
  CKXImage m_picture;
  QImage m_emptyPicture;
  QImage m_emptySource;
  CKXHitTest m_outline;
  float m_fScale = 1.f;
  float m_fRatio = 1.f;
  int m_nOffsetY = 0;
  int m_nOffsetX = 0;
  RECT m_rcFit{0, 0, 0, 0};
};
