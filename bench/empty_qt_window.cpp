// The yardstick for the window's start: an empty Qt window of the main
// window's size, shown as soon as Qt is up, closed by its frame.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("empty window"));
  window.resize(433, 744);
  window.show();
  return app.exec();
}
