#pragma once

#include <QFont>
#include <QLineEdit>

// Lends the application a face while it lives. Qt lays an edit box's text out once in the
// application's face before the box takes its own, and the application's default family is found
// only through fontconfig's fallbacks: a second face loaded for nothing while the window is made.
// Widgets are not told: they keep the faces they had.
class ApplicationFaceLent {
public:
    explicit ApplicationFaceLent(const QFont& face);
    ~ApplicationFaceLent();
    ApplicationFaceLent(const ApplicationFaceLent&) = delete;
    ApplicationFaceLent& operator=(const ApplicationFaceLent&) = delete;

private:
    QFont application_face_;
};

// A single-line edit box.
class TEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TEdit(QWidget* parent) : TEdit(parent, ApplicationFaceLent(parent ? parent->font() : QFont())) {}

    void SetText(const QString& text) { setText(text); }
    QString Text() const { return text(); }

private:
    // The lent face lasts until this constructor is done.
    TEdit(QWidget* parent, const ApplicationFaceLent&) : QLineEdit(parent) {}
};
