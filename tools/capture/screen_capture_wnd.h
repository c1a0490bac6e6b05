// CScreenCaptureWnd: the view of the screen capture. It freezes the primary
// screen when a capture starts and shows only that picture: the user picks a
// region (a drag, or a click on the highlighted window), a magnifier follows
// the mouse, and the annotation tools draw into the drawing picture, each
// finished stroke recorded for Undo.
#pragma once

#include <QCursor>
#include <QImage>
#include <QPainterPath>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kxuilib/controls/rect_tracker.h"
#include "kxuilib/wordart/wordartinfo.h"
#include "platform/ui/wnd.h"
#include "tools/capture/annotation_tools.h"
#include "tools/capture/sc_history.h"

class CSCToolbar;

// What a capture freezes: the primary screen and the top-level windows on it
// (screen coordinates, topmost first, the capture's own window left out).
struct SCScreenShot {
  QImage picture;
  std::vector<QRect> windows;
  int dpiY = 96;
};
// Where the frozen screen comes from; tests give their own picture.
typedef std::function<bool(SCScreenShot* shot)> SCScreenSource;
void SetCaptureScreenSource(SCScreenSource source);
// The X server's primary screen and its windows (the default source).
bool GrabX11Screen(SCScreenShot* shot);
// Sets up what the first capture needs from X (the connection, its
// shared-memory segment, a first native window) ahead of it.
void PrepareScreenCapture();

// The mosaic cursor's picture: a circle for sizes above 15, else a 16 × 16 cross.
QImage CreateMosaicCursorBitmap(int size);

constexpr UINT WM_SC_REDRAW = 0x0C00;

class CScreenCaptureWnd : public qv::CView {
 public:
  explicit CScreenCaptureWnd(QWidget* parent = nullptr);
  ~CScreenCaptureWnd() override;

  // Freezes the screen again and starts over (no selection, history or text).
  void ResetCapture();
  // The selection (the whole screen without one) of the drawing; on the
  // clipboard too when asked.
  QImage GetSelectionBitmap(bool clipboard);
  // A clamped copy of r from the drawing; null for an empty rectangle.
  QImage CopyRectToBitmap(const RECT& r, bool clipboard);
  void PlaceToolbar();
  void SetToolbar(CSCToolbar* bar) { m_pToolbar = bar; }

  void RecordStroke();
  void CommitText();
  void Undo();
  void Reload();
  void SetMosaicCursor(int size);
  void MosaicBlock(int size, int bx, int by);
  static QRgb GetBlockAverageColor(const QImage& image, int x, int y);
  void OnRedraw();

  bool HasSelection() const { return m_tracker.HasSelection(); }
  RECT GetSelection() const { return m_tracker.m_rect; }
  void ClearSelection();
  void SetDirty() { m_bDirty.exchange(1); }
  // The text height of a font size in points at the screen's dpi.
  static LONG FontHeightForSize(int dpiY, double points) { return static_cast<LONG>(dpiY * points / -72.0); }
  int GetScreenDpiY() const { return m_nDpiY; }

  // Fields the frame reads and writes.
  int m_nTool = SC_TOOL_SELECT;
  // The tool of m_nTool, made again when the number changed.
  CCaptureTool& GetTool() const;
  int m_nPenWidth = 2;
  RGBQUAD m_color{0, 0, 255, 0};
  CWordArtInfo m_textInfo;
  CSCHistoryManage m_history;
  std::unique_ptr<QCursor> m_mosaicCursor;
  std::atomic<int> m_bDirty{0};
  std::atomic<int> m_bCaretOn{1};

  // State the tests look at.
  CQVRectTracker m_tracker;
  CQVMemDC m_dcComposite, m_dcDrawing, m_dcSnapshot;
  RECT m_rcDetected{0, 0, 0, 0};
  int m_nScreenWidth = 0, m_nScreenHeight = 0;
  POINT m_ptStart{0, 0}, m_ptCurrent{0, 0};
  int m_bShowReadout = 1;
  int m_bCaretActive = 0;
  POINT m_ptText{0, 0};
  std::u16string m_strLine, m_strText;
  SIZE m_lineSize{0, 0};
  SIZE m_textSize{0, 0};  // the rendered pending text
  RECT m_rcTextBox{0, 0, 0, 0};
  int m_nSpaceWidth = 0, m_nTrailingSpaces = 0;
  int m_nHitHandle = -1;
  std::vector<POINT> m_points;
  static POINT s_ptImeComposition;
  // Where the caret's two lines stand (x of the first, top and bottom).
  int CaretX() const;
  QRect CaretRect() const;
  // How to choose a region, shown until one is chosen, and where.
  static QString HintText();
  QRect HintRect() const;
  // A character as the view takes it (13 Enter, 8 Backspace).
  void OnChar(char16_t ch);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 public:
  // The mouse as the handlers take it (tests drive these directly too).
  void OnLButtonDown(POINT pt);
  void OnMouseMove(POINT pt, bool leftHeld);
  void OnLButtonUp(POINT pt);

  // For the tools.
  void RestoreFromSnapshot();
  void CopyPicture(CQVMemDC& to, const CQVMemDC& from);
  QColor CurrentColor() const { return QColor(m_color.rgbRed, m_color.rgbGreen, m_color.rgbBlue); }
  CSCToolbar* GetToolbar() const { return m_pToolbar; }
  QImage RenderText(const CWordArtInfo& info) const;

 private:
  void DrawMagnifier(QPainter& p);
  void DetectWindow(QPainter& p);
  void ShadeOutside(QPainter& p, const RECT& r) const;
  void DrawHint(QPainter& p);
  void UpdateTextStyleColor();

  CSCToolbar* m_pToolbar = nullptr;
  std::vector<QRect> m_windows;
  int m_nDpiY = 96;
  bool m_bLeftDown = false;
  mutable std::unique_ptr<CCaptureTool> m_pTool;
  // The pending text as last rendered, kept while its style is unchanged.
  CWordArtInfo m_renderedInfo;
  QImage m_renderedText;
};
