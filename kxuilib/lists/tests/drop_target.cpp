// A window that takes dropped files and prints their addresses, one a line,
// then ends: qv_drop_target X Y (where its window goes). Prints "ready" first.
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

class Target : public QWidget {
 public:
  Target() { setAcceptDrops(true); }

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override { e->acceptProposedAction(); }
  void dropEvent(QDropEvent* e) override {
    for (const QUrl& u : e->mimeData()->urls()) std::printf("%s\n", u.toEncoded().constData());
    std::printf("end\n");
    std::fflush(stdout);
    e->acceptProposedAction();
    QApplication::exit(0);
  }
  // Ready once the server has mapped and exposed the window, not when Qt
  // merely decides to show it: a drag before that finds no target.
  void paintEvent(QPaintEvent*) override {
    if (ready_) return;
    ready_ = true;
    std::printf("ready\n");
    std::fflush(stdout);
  }

 private:
  bool ready_ = false;
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Target t;
  t.setGeometry(argc > 2 ? atoi(argv[1]) : 600, argc > 2 ? atoi(argv[2]) : 200, 300, 300);
  t.show();
  return app.exec();
}
