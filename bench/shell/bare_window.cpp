// The least a Qt program does to show a window: the bench's baseline.
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

class Window : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(30, 30, 40));
    g.setColorAt(1, QColor(60, 90, 160));
    p.fillRect(rect(), g);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Bare window"));
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Window w;
  w.resize(1006, 718);
  w.show();
  return app.exec();
}
