#include "platform/metafile_playback/qt_application.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace playback {

namespace {

// Only the editor's error texts belong on stderr: Qt's own notes (such as a missing runtime folder
// on the offscreen platform) are dropped; its critical and fatal messages still show.
void quiet_qt_messages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

}  // namespace

void ensure_qt_application() {
    static std::once_flag made;
    std::call_once(made, [] {
        if (QGuiApplication::instance()) return;
        if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        qInstallMessageHandler(quiet_qt_messages);
        static int argc = 1;
        static char name[] = "grapheditor";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
    });
}

}  // namespace playback
