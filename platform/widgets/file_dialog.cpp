#include "platform/widgets/file_dialog.h"

#include <QFile>
#include <QFileDialog>

#include "platform/widgets/dialog_settings.h"

namespace {

// Runs one modal file dialog preset to the kept name and replaces the name only on a confirmation.
bool run_file_dialog(QWidget* owner, QFileDialog::AcceptMode mode, std::string& file_name) {
    QFileDialog dialog(owner);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(mode);
    // Any name may be typed, an existing file or not; the command that follows reports a missing one.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setSizeGripEnabled(true);
    if (!file_name.empty()) dialog.selectFile(QFile::decodeName(file_name.c_str()));

    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return false;
    file_name = QFile::encodeName(chosen.constFirst()).toStdString();
    return true;
}

}  // namespace

TOpenDialog::TOpenDialog(QWidget* owner) : owner_(owner) { keep_dialog_settings_off_disk(); }

bool TOpenDialog::Execute() { return run_file_dialog(owner_, QFileDialog::AcceptOpen, FileName); }

TSaveDialog::TSaveDialog(QWidget* owner) : owner_(owner) { keep_dialog_settings_off_disk(); }

bool TSaveDialog::Execute() { return run_file_dialog(owner_, QFileDialog::AcceptSave, FileName); }
