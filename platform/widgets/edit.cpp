#include "platform/widgets/edit.h"

#include <QGuiApplication>

// QGuiApplication's own setter: QApplication's would also drop the faces the desktop gives
// classes of widgets, and tell every window.
ApplicationFaceLent::ApplicationFaceLent(const QFont& face) : application_face_(QGuiApplication::font()) {
    QGuiApplication::setFont(face);
}

ApplicationFaceLent::~ApplicationFaceLent() { QGuiApplication::setFont(application_face_); }
