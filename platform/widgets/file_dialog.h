#pragma once

#include <QPointer>
#include <string>

class QWidget;

// The open and save dialogs: every file listed, no default extension, no title of their own, no
// initial folder, no overwrite question and no check that a typed name exists. Each keeps the
// name last confirmed in it (empty at start) and opens with it filled in.
class TOpenDialog {
public:
    explicit TOpenDialog(QWidget* owner);

    // The kept name; the full path once the user has confirmed one.
    std::string FileName;

    // Shows the dialog and returns whether the user confirmed a name.
    bool Execute();

private:
    QPointer<QWidget> owner_;
};

class TSaveDialog {
public:
    explicit TSaveDialog(QWidget* owner);

    std::string FileName;

    bool Execute();

private:
    QPointer<QWidget> owner_;
};
