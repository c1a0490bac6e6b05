// CRZColorCombox: a tool button whose menu offers "Automatic", 48 colours and
// "Other" (the colour dialog); it paints the chosen colour on its face.
#pragma once

#include <QColor>
#include <QIcon>
#include <QToolButton>

class QMenu;

class CRZColorCombox : public QToolButton {
  Q_OBJECT
 public:
  explicit CRZColorCombox(QWidget* parent = nullptr);

  void SetColor(const QColor& color) { m_color = color; }
  QColor GetColor() const { return m_color; }
  void setButtonIcon(const QString& imageFile, const QColor& color);
  QIcon createColorIcon(const QColor& color);
  QIcon createColorToolButtonIcon(const QString& imageFile, const QColor& color);
  // The menu's colour grid: 6 rows of 8 columns.
  static QColor GridColor(int row, int column);

 signals:
  void sigColorChanged(const QColor& color);

 public slots:
  void OnColorChanged();
  void OnShowColorBoard();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QMenu* createColorMenu(const char* changedSlot, const char* otherSlot);

  QColor m_color;
};
