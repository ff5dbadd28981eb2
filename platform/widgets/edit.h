#pragma once

#include <QLineEdit>

// A single-line edit box.
class TEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TEdit(QWidget* parent) : QLineEdit(parent) {}

    void SetText(const QString& text) { setText(text); }
    QString Text() const { return text(); }
};
