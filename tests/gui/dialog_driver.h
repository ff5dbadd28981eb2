#pragma once

// Answers the modal dialogs that come up while a command runs, the way a user would: each dialog
// is recorded as it opened and then given the next answer in order. A dialog beyond the answers
// is cancelled, and an error box is recorded and closed with its OK button without using up an
// answer. The progress window of a long open or save is left alone: it is waited out, as a user
// would on a slow machine.

#include <functional>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/widgets/progress_window.h"

struct SeenDialog {
    enum Kind { color, file, error_box, other } kind = other;
    QColor preset;       // colour dialog: the colour it opened with
    QString typed_name;  // file dialog: the name in its name box when it opened
    QString folder;      // file dialog: the folder it opened in
    QString text;        // error box: its text
};

using Answer = std::function<void(QDialog&)>;

namespace answers {

inline QAbstractButton* box_button(QDialog& dialog, QDialogButtonBox::ButtonRole role) {
    for (auto* box : dialog.findChildren<QDialogButtonBox*>())
        for (auto* button : box->buttons())
            if (box->buttonRole(button) == role) return button;
    return nullptr;
}

inline void press_ok(QDialog& dialog) { box_button(dialog, QDialogButtonBox::AcceptRole)->click(); }
inline void press_cancel(QDialog& dialog) { box_button(dialog, QDialogButtonBox::RejectRole)->click(); }

// Colour dialog: pick a colour, then OK.
inline Answer ok(QColor color) {
    return [color](QDialog& dialog) {
        qobject_cast<QColorDialog*>(&dialog)->setCurrentColor(color);
        press_ok(dialog);
    };
}
// OK on the dialog as it opened.
inline Answer ok_unchanged() { return press_ok; }
inline Answer cancel() { return press_cancel; }
// Colour dialog: pick a colour, then Cancel.
inline Answer pick_then_cancel(QColor color) {
    return [color](QDialog& dialog) {
        qobject_cast<QColorDialog*>(&dialog)->setCurrentColor(color);
        press_cancel(dialog);
    };
}
// Colour dialog: pick a colour and add it to the custom colours, then OK or Cancel.
inline Answer add_custom(QColor color, bool confirm) {
    return [color, confirm](QDialog& dialog) {
        qobject_cast<QColorDialog*>(&dialog)->setCurrentColor(color);
        for (auto* button : dialog.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("&Add to Custom Colors")) button->click();
        confirm ? press_ok(dialog) : press_cancel(dialog);
    };
}
// File dialog: type a name into the name box, then the Open or Save button.
inline Answer type_name(QString name) {
    return [name](QDialog& dialog) {
        // Typed as a user types: into the focused name box, which also drops the list's selection.
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QApplication::setActiveWindow(&dialog);
        edit->setFocus();
        edit->setText(name);
        press_ok(dialog);
    };
}

}  // namespace answers

// Runs `act` while answering the dialogs it opens; returns every dialog seen, in order.
inline std::vector<SeenDialog> run_answering(std::vector<Answer> given, const std::function<void()>& act) {
    std::vector<SeenDialog> seen;
    std::size_t next = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool()) return;
        if (qobject_cast<ProgressWindow*>(dialog)) return;
        dialog->setProperty("answered", true);
        SeenDialog d;
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            d.kind = SeenDialog::error_box;
            d.text = box->text();
            seen.push_back(d);
            box->button(QMessageBox::Ok)->click();
            return;
        }
        if (auto* colors = qobject_cast<QColorDialog*>(dialog)) {
            d.kind = SeenDialog::color;
            d.preset = colors->currentColor();
        } else if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
            d.kind = SeenDialog::file;
            d.typed_name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            d.folder = files->directory().absolutePath();
        }
        seen.push_back(d);
        if (next < given.size()) given[next++](*dialog);
        else dialog->reject();
    });
    poll.start(5);
    act();
    return seen;
}

inline int count_of(const std::vector<SeenDialog>& seen, SeenDialog::Kind kind) {
    int n = 0;
    for (const auto& d : seen) n += d.kind == kind;
    return n;
}
