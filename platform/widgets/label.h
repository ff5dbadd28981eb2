#pragma once

#include <QLabel>

// A static text.
class TLabel : public QLabel {
    Q_OBJECT

public:
    explicit TLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

    void SetCaption(const QString& caption) { setText(caption); }
    QString Caption() const { return text(); }
};
