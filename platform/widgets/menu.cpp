#include "platform/widgets/menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

TMenuItem::TMenuItem(QObject* owner) : QObject(owner), action_(new QAction(this)) {
    connect(action_, &QAction::triggered, this, [this] { fire(OnClick, this); });
}

TMenuItem::~TMenuItem() { delete submenu_; }

void TMenuItem::SetCaption(const QString& caption) {
    caption_ = caption;
    // An ampersand would mark a mnemonic; doubled, it shows as itself.
    QString shown = caption;
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    action_->setText(shown);
    if (submenu_) submenu_->setTitle(shown);
}

void TMenuItem::Add(TMenuItem* item) {
    if (!submenu_) {
        submenu_ = new QMenu;
        submenu_->setTitle(action_->text());
        action_->setMenu(submenu_);
    }
    submenu_->addAction(item->Action());
}

TMainMenu::TMainMenu(QObject* owner) : QObject(owner), bar_(new QMenuBar) {}

TMainMenu::~TMainMenu() {
    // Once a form shows the bar, the form owns it.
    if (bar_ && !bar_->parent()) delete bar_;
}

void TMainMenu::Add(TMenuItem* item) { bar_->addAction(item->Action()); }
