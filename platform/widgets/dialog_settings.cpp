#include "platform/widgets/dialog_settings.h"

#include <QSettings>

void keep_dialog_settings_off_disk() {
    // A path below a character device: no folder can ever be made there, so every read finds
    // nothing and every write fails quietly.
    static const bool done = [] {
        const QString nowhere = QStringLiteral("/dev/null/no-settings");
        for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
            for (auto scope : {QSettings::UserScope, QSettings::SystemScope})
                QSettings::setPath(format, scope, nowhere);
        return true;
    }();
    (void)done;
}
