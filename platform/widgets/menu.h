#pragma once

#include <QObject>
#include <QMenuBar>
#include <QPointer>
#include <QString>

#include "platform/widgets/events.h"

class QAction;
class QMenu;

// A menu entry: a command, or a drop-down of entries once entries are added to it. Captions are
// shown as written: no mnemonics, no shortcut keys.
class TMenuItem : public QObject {
    Q_OBJECT

public:
    explicit TMenuItem(QObject* owner);
    ~TMenuItem() override;

    void SetCaption(const QString& caption);
    QString Caption() const { return caption_; }
    TNotifyEvent OnClick;

    void Add(TMenuItem* item);

    // The entry as it stands in the menu above it.
    QAction* Action() const { return action_; }
    // The drop-down (null until an entry is added).
    QMenu* SubMenu() const { return submenu_; }

private:
    QString caption_;
    QAction* action_;
    QMenu* submenu_ = nullptr;
};

// The window's menu bar.
class TMainMenu : public QObject {
    Q_OBJECT

public:
    explicit TMainMenu(QObject* owner);
    ~TMainMenu() override;

    void Add(TMenuItem* item);
    QMenuBar* MenuBar() const { return bar_; }

private:
    QPointer<QMenuBar> bar_;
};
