// The yardstick for the editor's start-up: an empty main window with the editor's title, shown
// and left to the event loop.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Графический редактор"));
    window.show();
    return QApplication::exec();
}
