#pragma once

#include <QMessageBox>

// The modal error box: error icon, one OK button. Ctrl+C puts the box's title, text and button
// onto the clipboard in the layout Windows users know from its message boxes, so that an error
// can be pasted into a report.
class ErrorBox : public QMessageBox {
public:
    ErrorBox(const QString& title, const QString& text, QWidget* parent);

    QString clipboard_text() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
