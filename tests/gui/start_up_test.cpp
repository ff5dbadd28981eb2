// How the application makes its main form: the face edit boxes borrow while they are made, and the
// font set-up thread that runs beside.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QMenu>

#include "app/main_window.h"
#include "platform/widgets/application.h"
#include "platform/widgets/font_setup.h"
#include "platform/widgets/form_font.h"

namespace {

TEST(MakingTheForm, LeavesTheApplicationsFaceAsItWasAndTheFormsControlsInTheFormsFace) {
    const QFont application_face = QApplication::font();
    TForm1* form = nullptr;
    Application->CreateForm(form);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(QApplication::font(), application_face);
    const QString form_face = QFontInfo(form_font()).family();
    EXPECT_EQ(QFontInfo(form->Edit1->font()).family(), form_face);
    EXPECT_EQ(QFontInfo(form->Label1->font()).family(), form_face);
    // Drop-down menus are windows of their own: they take the application's face, as before.
    ASSERT_NE(form->N1->SubMenu(), nullptr);
    EXPECT_EQ(form->N1->SubMenu()->font(), QApplication::font(form->N1->SubMenu()));
}

TEST(FontSetup, EndsWithItsOwnerWhenNoApplicationIsEverMade) {
    // The thread waits for the application object after setting fontconfig up; an owner that goes
    // first must not wait for it for ever.
    for (int i = 0; i < 3; ++i) FontSetup setup;
    SUCCEED();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    TApplication application;
    Application->Initialize();
    return RUN_ALL_TESTS();
}
