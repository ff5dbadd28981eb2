// What the event loop does with an error raised in a handler (the error box, then on as before),
// and how the program ends: Exit and the close box.
#include <gtest/gtest.h>

#include <functional>
#include <new>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

#include "app/main_window.h"
#include "platform/graphics/errors.h"
#include "platform/widgets/application.h"
#include "shown_form.h"

namespace {

// A record of what run_and_close_box found. The defaults stand for "no box came up", so a test
// asserts `seen` first; until that holds, the other fields say nothing.
struct SeenBox {
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    bool ok_button = false;
    bool modal = false;
    QString copied;  // the clipboard after Ctrl+C on the box
};

// Runs `act`; when a message box comes up meanwhile, records it and presses its OK button.
SeenBox run_and_close_box(const std::function<void()>& act) {
    // A modal box runs its own event loop, so act() may not return until the box is closed. The
    // box is therefore read and closed from a timer that fires inside that loop.
    SeenBox seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks before the box is up find no modal message box and change nothing.
        if (!box) return;
        seen.seen = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = int(box->buttons().size());
        seen.ok_button = box->button(QMessageBox::Ok) != nullptr;
        seen.modal = box->isModal();
        QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
        // The key press goes out before the click on OK, because the click closes the box that has
        // to answer Ctrl+C.
        QCoreApplication::sendEvent(box, &copy);
        seen.copied = QGuiApplication::clipboard()->text();
        box->button(QMessageBox::Ok)->click();
    });
    // Polling has to start before act(), which may block. The timer is local, so it stops on
    // return and can't write to `seen` afterwards.
    poll.start(10);
    act();
    return seen;
}

const char* kOpenError = "Cannot open file \"/tmp/none.bmp\". No such file or directory";

// ShownForm makes a new form for each test, so a handler replaced in one test doesn't reach the
// next.
class HandlerErrors : public ShownForm {};

// The handler changes Edit1 and then throws. Finding "done before" afterwards shows that the error
// ends the handler without undoing what it had already done.
TEST_F(HandlerErrors, ErrorFromAToolButtonShowsTheErrorBoxAndTheStepsBeforeItStay) {
    form->ToolButton1->OnClick = [this](TObject*) {
        form->Edit1->SetText("done before");
        throw gfx::EditorError(kOpenError);
        form->Edit1->SetText("never");
    };
    const SeenBox box = run_and_close_box([this] { form->ToolButton1->click(); });
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.title, Application->Title);
    EXPECT_EQ(box.text, QString::fromUtf8(kOpenError));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, 1);
    EXPECT_TRUE(box.ok_button);
    EXPECT_TRUE(box.modal);
    // The match is exact, including the three spaces after OK and the line break at the end.
    EXPECT_EQ(box.copied, "---------------------------\n" + Application->Title + "\n---------------------------\n" +
                              QString::fromUtf8(kOpenError) +
                              "\n---------------------------\nOK   \n---------------------------\n");
    EXPECT_EQ(form->Edit1->Text(), "done before");
    EXPECT_TRUE(form->isVisible());

    // The loop goes on: the next command runs as usual.
    bool ran = false;
    // The handler holds `ran` by reference and stays on the button after the test body ends, so
    // nothing may click this button during TearDown.
    form->ToolButton2->OnClick = [&](TObject*) { ran = true; };
    form->ToolButton2->click();
    EXPECT_TRUE(ran);
}

TEST_F(HandlerErrors, ErrorFromAMenuItemShowsTheErrorBox) {
    form->N5->OnClick = [](TObject*) { throw gfx::EditorError(gfx::kCanOnlyModifyBitmap); };
    const SeenBox box = run_and_close_box([this] { form->N5->Action()->trigger(); });
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.text, gfx::kCanOnlyModifyBitmap);
}

TEST_F(HandlerErrors, ErrorFromAMouseHandlerDoesNotCrossQtsEventDispatch) {
    form->Image1->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int) {
        throw gfx::EditorError(gfx::kStreamReadError);
    };
    const SeenBox box = run_and_close_box([this] {
        // The press is sent to the native window, not to Image1, so it takes Qt's own route down
        // to the child under the pointer. That is why (5,5) in the image is first turned into form
        // coordinates.
        const QPointF at = form->Image1->mapTo(form.get(), QPointF(5, 5));
        QMouseEvent press(QEvent::MouseButtonPress, at, at, form->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(form->windowHandle(), &press);
    });
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.text, gfx::kStreamReadError);
}

TEST_F(HandlerErrors, TextFormattingCharactersAreShownAsWritten) {
    form->ToolButton3->OnClick = [](TObject*) { throw gfx::EditorError("Cannot open file \"<b>a&b</b>.bmp\"."); };
    const SeenBox box = run_and_close_box([this] { form->ToolButton3->click(); });
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.text, "Cannot open file \"<b>a&b</b>.bmp\".");
}

// std::bad_alloc is no EditorError, and the box is expected to show a fixed text for it.
TEST_F(HandlerErrors, RunningOutOfMemoryIsReportedToo) {
    form->ToolButton4->OnClick = [](TObject*) { throw std::bad_alloc(); };
    const SeenBox box = run_and_close_box([this] { form->ToolButton4->click(); });
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.text, "Out of memory");
}

// translate() gives back the source text when it finds no translation, so a missing catalogue
// would show here as "Cancel" or "Look in:".
TEST(StandardTexts, QtsOwnDialogsSpeakRussian) {
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Отмена");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Перейти к:");
}

// Runs the event loop of the application's main form while `during` is done from inside it.
int run_loop_doing(const std::function<void()>& during) {
    // The call is queued before Run() starts and is made once the loop turns. Run() returns only
    // when something in `during` has ended the loop.
    QTimer::singleShot(0, during);
    return Application->Run();
}

TEST(ProgramEnd, ExitAndTheCloseBoxEndTheEventLoopWithCodeZeroAskingNothing) {
    // Needs a program in which no main form has been set yet, so no earlier test may have made
    // one.
    ASSERT_EQ(Application->MainForm(), nullptr);
    Application->CreateForm(Form1);
    ASSERT_EQ(Application->MainForm(), Form1);

    X1 = 5;  // a changed state is dropped without a question
    SeenBox asked;
    const int exit_code = run_loop_doing([&] {
        asked.seen = QApplication::activeModalWidget() != nullptr;
        Form1->N10->Action()->trigger();
    });
    EXPECT_EQ(exit_code, 0);
    EXPECT_FALSE(asked.seen);
    EXPECT_FALSE(Form1->isVisible());

    // The same form is run a second time after Exit ended the first loop, so this also covers
    // starting the loop again with an existing form.
    const int close_box_code = run_loop_doing([] { Form1->close(); });
    EXPECT_EQ(close_box_code, 0);
    EXPECT_FALSE(Form1->isVisible());
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    TApplication application;
    // Widgets can't be made without an application object, so it is built and initialized before
    // the tests run, and it lives in main until they have finished.
    Application->Initialize();
    return RUN_ALL_TESTS();
}
