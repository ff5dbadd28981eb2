// What a screen reader finds in the window: walking the window's accessible tree as assistive
// technology does, every tool button is named by the command it runs, every box by its corner and
// the drawing area as such; naming them shows no tool tip.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include <QAccessible>

#include "app/main_window.h"
#include "platform/widgets/application.h"

namespace {

struct Found {
    QAccessible::Role role;
    QString name;
};

// Every object of the accessible tree under `node` that carries a name, by the widget behind it.
void collect(QAccessibleInterface* node, std::map<QObject*, Found>& found) {
    if (!node) return;
    const QString name = node->text(QAccessible::Name);
    if (!name.isEmpty()) found[node->object()] = {node->role(), name};
    for (int i = 0; i < node->childCount(); ++i) collect(node->child(i), found);
}

TEST(AccessibleNames, ButtonsBoxesAndTheDrawingAreaAreNamedInTheWindowsTree) {
    TForm1 form;
    Form1 = &form;
    form.Show();
    std::map<QObject*, Found> found;
    collect(QAccessible::queryAccessibleInterface(&form), found);

    struct Expected {
        QWidget* control;
        QAccessible::Role role;
        const char* name;
    };
    const Expected expected[] = {
        {form.ToolButton5, QAccessible::Button, "Открыть"},
        {form.ToolButton6, QAccessible::Button, "Сохранить"},
        {form.ToolButton1, QAccessible::Button, "Линия"},
        {form.ToolButton2, QAccessible::Button, "Закрашенный прямоугольник"},
        {form.ToolButton3, QAccessible::Button, "Закрашенная окружность"},
        {form.ToolButton4, QAccessible::Button, "Очистить"},
        {form.Edit1, QAccessible::EditableText, "X1"},
        {form.Edit2, QAccessible::EditableText, "Y1"},
        {form.Edit3, QAccessible::EditableText, "X2"},
        {form.Edit4, QAccessible::EditableText, "Y2"},
        {form.Image1, QAccessible::Client, "Область рисования"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        ASSERT_TRUE(found.count(e.control)) << "not in the window's accessible tree with a name";
        EXPECT_EQ(found[e.control].name.toStdString(), e.name);
        EXPECT_EQ(found[e.control].role, e.role);
        EXPECT_TRUE(e.control->toolTip().isEmpty());
    }
    Form1 = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    TApplication application;
    Application->Initialize();
    return RUN_ALL_TESTS();
}
