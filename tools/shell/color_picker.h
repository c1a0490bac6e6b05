// CShopToolbarColorPicker: the foreground/background colour button of the
// editor's tool palette (command 32940), with a reset and a swap icon. Every
// change of a colour is posted to the main window as WM_APP+1 (wParam 0
// foreground, 1 background; lParam the COLORREF).
#pragma once

#include <QPixmap>
#include <QWidget>

#include <memory>

#include "platform/ui/toolbar.h"
#include "platform/win/wintypes.h"

class QDataStream;

constexpr UINT WM_COLOR_CHANGED = 0x8001;  // WM_APP + 1
constexpr UINT ID_TOOL_COLOR = 32940;

// The picture strip that copies of the button share, reference-counted.
class CSharedBitmap {
 public:
  CSharedBitmap() : m_record(std::make_shared<QPixmap>()) {}
  virtual ~CSharedBitmap() = default;
  CSharedBitmap(const CSharedBitmap&) = default;
  CSharedBitmap& operator=(const CSharedBitmap&) = default;

  QPixmap& Get() const { return *m_record; }
  bool IsLoaded() const { return !m_record->isNull(); }
  long GetRefCount() const { return m_record.use_count(); }

 private:
  std::shared_ptr<QPixmap> m_record;
};

class CShopToolbarColorPicker : public QWidget {
 public:
  explicit CShopToolbarColorPicker(QWidget* parent = nullptr);

  COLORREF GetForeColor() const { return m_clrFore; }
  COLORREF GetBackColor() const { return m_clrBack; }
  // A changed colour is stored, drawn and posted; an equal one does nothing.
  void SetForeColor(COLORREF color);
  void SetBackColor(COLORREF color);
  // Exchanges the colours and posts both (also when they are equal).
  void SwapColors();
  // Black foreground, white background.
  void ResetColors();

  // The reset (x 0-10) and swap (x 11-21) icons, as the editor loads them
  // (picture 304); false when the picture is missing.
  bool LoadStrip(UINT resId = 304);
  const CSharedBitmap& GetStrip() const { return m_strip; }
  // Both colours and a share of the other's strip.
  void CopyFrom(const CShopToolbarColorPicker& other);
  // The colours after the button's own data, in either direction.
  void Serialize(QDataStream& stream, bool storing);

  // Areas of the button (relative, right and bottom exclusive).
  static QRect ForeRect() { return QRect(QPoint(3, 3), QPoint(30, 30)); }
  static QRect BackRect() { return QRect(QPoint(16, 15), QPoint(44, 43)); }
  static QRect ResetRect() { return QRect(QPoint(2, 35), QPoint(12, 45)); }
  static QRect SwapRect() { return QRect(QPoint(33, 2), QPoint(43, 12)); }
  // What a click at pt does: runs the colour dialog, resets or swaps.
  void OnClick(const QPoint& pt);

  QSize sizeHint() const override { return QSize(47, 47); }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void Post(WPARAM which, COLORREF color);
  bool ChooseColor(COLORREF& color);

  COLORREF m_clrFore = 0x000000;
  COLORREF m_clrBack = 0xFFFFFF;
  CSharedBitmap m_strip;
};

// The button as a toolbar inserts it: each copy shares the prototype's strip.
class CShopColorPickerTemplate : public qv::CToolbarButtonTemplate {
 public:
  explicit CShopColorPickerTemplate(const CShopToolbarColorPicker& prototype) : m_prototype(prototype) {}
  QWidget* CreateWidget(qv::CToolBar* bar) const override;

 private:
  const CShopToolbarColorPicker& m_prototype;
};

// COLORREF 0x00BBGGRR to and from a colour.
QColor ColorFromColorRef(COLORREF c);
COLORREF ColorRefFromColor(const QColor& c);
