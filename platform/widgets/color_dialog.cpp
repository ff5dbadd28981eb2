#include "platform/widgets/color_dialog.h"

#include <QColorDialog>
#include <QVector>

#include "platform/widgets/dialog_settings.h"

namespace {

QVector<QColor> custom_colors() {
    QVector<QColor> colors;
    for (int i = 0; i < QColorDialog::customCount(); ++i) colors.push_back(QColorDialog::customColor(i));
    return colors;
}

void set_custom_colors(const QVector<QColor>& colors) {
    for (int i = 0; i < colors.size(); ++i) QColorDialog::setCustomColor(i, colors[i]);
}

}  // namespace

TColorDialog::TColorDialog(QWidget* owner) : owner_(owner) { keep_dialog_settings_off_disk(); }

bool TColorDialog::Execute() {
    // Custom colours live in Qt's store for the run; a cancelled dialog gives back its changes.
    const QVector<QColor> customs_before = custom_colors();

    QColorDialog dialog(owner_);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setCurrentColor(QColor(Color.r, Color.g, Color.b));
    const bool confirmed = dialog.exec() == QDialog::Accepted;

    if (confirmed) {
        const QColor chosen = dialog.selectedColor().toRgb();
        Color = gfx::TColor{std::uint8_t(chosen.red()), std::uint8_t(chosen.green()), std::uint8_t(chosen.blue())};
    } else {
        set_custom_colors(customs_before);
    }
    return confirmed;
}
