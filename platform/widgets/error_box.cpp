#include "platform/widgets/error_box.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

ErrorBox::ErrorBox(const QString& title, const QString& text, QWidget* parent)
    : QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok, parent) {
    setTextFormat(Qt::PlainText);
}

QString ErrorBox::clipboard_text() const {
    const QString rule = QStringLiteral("---------------------------\n");
    QString buttons_line;
    for (const QAbstractButton* b : buttons())
        buttons_line += b->text().remove(QLatin1Char('&')) + QStringLiteral("   ");
    return rule + windowTitle() + u'\n' + rule + text() + u'\n' + rule + buttons_line + u'\n' + rule;
}

void ErrorBox::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(clipboard_text());
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}
