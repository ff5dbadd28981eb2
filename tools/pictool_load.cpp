#include "tools/pictool_load.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

#include "picture_files/picture_kind.h"

namespace tools {

namespace {

// stderr carries only the editor's error text: Qt's own notes (such as a missing runtime folder on
// the offscreen platform) are dropped; its critical and fatal messages still show.
void quiet_qt_messages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// Metafile playback may draw text, which needs a running GUI application; without a display it
// runs on the offscreen platform. Made once, only for metafiles, and kept until the process ends.
void prepare_for(const std::string& name) {
    using picture_files::PictureKind;
    if (picture_files::kind_of_extension(picture_files::file_extension(name)) != PictureKind::metafile) return;
    if (QGuiApplication::instance()) return;
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(quiet_qt_messages);
    static int argc = 1;
    static char name_arg[] = "pictool";
    static char* argv[] = {name_arg, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

}  // namespace

gfx::TPicture load(const std::string& name, picture_files::ShownPart part) {
    prepare_for(name);
    return picture_files::load_picture(name, part);
}

int report(const gfx::EditorError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
}

}  // namespace tools
