// The yardsticks for the editor's start-up: an empty main window with the editor's title, shown
// and left to the event loop; with --menu, the same window with one menu in its menu bar (the
// least that draws text, so the font set-up every window with text pays is in it too).
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include <cstring>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Графический редактор"));
    if (argc > 1 && std::strcmp(argv[1], "--menu") == 0) window.menuBar()->addMenu(QStringLiteral("Файл"));
    window.show();
    return QApplication::exec();
}
