// Opening and saving run off the interface thread: the window keeps repainting, a long one shows
// a progress window whose Cancel (or Esc, or its close box) stops it with the picture and the file
// as they were, and a quick one shows nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include "../unit/metafile_test_files.h"
#include "app/main_window.h"
#include "dialog_driver.h"
#include "form_in_folder.h"
#include "picture_files/picture_io.h"
#include "platform/graphics/errors.h"
#include "platform/widgets/application.h"
#include "platform/widgets/background_work.h"
#include "platform/widgets/progress_window.h"

namespace fs = std::filesystem;
using namespace answers;

namespace {

// The quick open-and-save test expects the saved file to equal this one byte for byte, so it has
// to be a bitmap the editor writes back unchanged.
const fs::path kDrawing = fs::path(TEST_DATA_DIR) / "commands" / "rect-normal.bmp";
const fs::path kCorpus = fs::path(TEST_DATA_DIR) / "corpus";
// Text in several faces and sizes within the drawing area.
const fs::path kTextMetafiles[] = {kCorpus / "wmf" / "libwmf" / "examples" / "formula1.wmf",
                                   kCorpus / "emf" / "libuemf" / "test_libuemf_ref.emf"};

// A file that cannot be opened reads as an empty string here; nothing is thrown.
std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so the file is closed and complete by the time this returns.
void write_all(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// An ordinary placeable metafile that takes seconds to show: red ellipses filling the whole
// drawing area, over a hundred thousand pixels each.
std::vector<std::uint8_t> many_ellipses_wmf(int count) {
    using metafile_test::meta;
    // The frame and every ellipse span 361 units each way, the size the tests pass to
    // load_picture. One ellipse covers about 361 * 361 * 3.14 / 4, some 102,000 pixels.
    metafile_test::Bytes w = metafile_test::placeable_wmf(0, 0, 361, 361, 96);
    w.append(meta(0x02FC, {0, 0x00FF, 0}));                                    // META_CREATEBRUSHINDIRECT: solid, red
    // Object 0 is the brush created just above, the first and only object of the file.
    w.append(meta(0x012D, {0}));                                               // META_SELECTOBJECT
    for (int i = 0; i < count; ++i) w.append(meta(0x0418, {361, 361, 0, 0}));  // META_ELLIPSE: b, r, t, l
    w.append(metafile_test::meta_eof());
    // The size can be filled in only after the last record is appended. It leaves out the 22 bytes
    // of the placeable header: a file of 122 bytes would give (122 - 22) / 2 = 50 words.
    w.set32(22 + 6, std::uint32_t((w.v.size() - 22) / 2));  // META_HEADER Size, in 16-bit words
    w.set16(22 + 10, 1);                                    // NumberOfObjects
    return w.v;
}

// Gives null when no progress window is visible. A window that still exists but is hidden does not
// count, so this also serves to check that one has gone away.
ProgressWindow* shown_progress_window() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<ProgressWindow*>(w); p && p->isVisible()) return p;
    return nullptr;
}

// Counts the progress windows shown while it lives.
class ProgressWindowsShown : public QObject {
public:
    // A filter on the application object sees the events of all widgets, so the progress window
    // need not exist yet, nor be known to the test.
    ProgressWindowsShown() { QCoreApplication::instance()->installEventFilter(this); }
    ~ProgressWindowsShown() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    // Counting Show events also catches a window that appears only for an instant, which a timer
    // looking every few milliseconds could miss. Returning false lets each event go on to its
    // receiver.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<ProgressWindow*>(watched)) ++count;
        return false;
    }
};

// Acts on each progress window that shows while it lives, once; the dialog driver leaves them be.
class OnProgressWindow : public QObject {
public:
    // The timer fires only while the interface thread handles events, so an action that was run at
    // all also shows that this thread was not blocked by the work.
    explicit OnProgressWindow(std::function<void(QDialog&)> act) : act_(std::move(act)) {
        connect(&poll_, &QTimer::timeout, this, [this] {
            ProgressWindow* shown = shown_progress_window();
            if (!shown || shown->property("handled").toBool()) return;
            // The mark is set before the action runs: an action that lets events through could
            // bring the next tick, which would otherwise act on the same window twice. It sits on
            // the window, so another progress window is handled and counted afresh.
            shown->setProperty("handled", true);
            ++count;
            act_(*shown);
        });
        poll_.start(5);
    }
    int count = 0;

private:
    std::function<void(QDialog&)> act_;
    QTimer poll_;
};

// The ways a user stops a long open or save.
struct StopBy {
    const char* name;
    std::function<void(QDialog&)> stop;
};
// Each way goes through a different entry of the dialog (button, key, close), and the tests that
// loop over these expect the same result from each.
const StopBy kStops[] = {
    {"Отмена", [](QDialog& d) { static_cast<ProgressWindow&>(d).cancel_button()->click(); }},
    {"Esc",
     [](QDialog& d) {
         // Sent straight to the dialog, so the key arrives whichever widget has the focus.
         QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QCoreApplication::sendEvent(&d, &esc);
     }},
    {"close box", [](QDialog& d) { d.close(); }},
};

// Work that goes on until it is asked to stop, as a long load or save does.
void until_cancelled(const gfx::CancelFlag& cancel) {
    // The loop below has no exit of its own. It ends when charge throws, and the test that uses it
    // expects gfx::WorkCancelled once the flag is set.
    gfx::WorkBudget budget(gfx::kPictureWorkLimit, &cancel);
    for (;;) {
        budget.charge(1);
        // The pause keeps the loop from spinning and spends the budget slowly, at most about a
        // thousand units a second.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Waits on the worker until `done` is set by the interface thread; bounded, so that a blocked
// interface thread fails the test instead of hanging it.
void wait_for(const std::atomic<bool>& done) {
    // Returning does not tell whether the flag was set or the minute ran out, so callers look at
    // the flag again afterwards.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done.load() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class BackgroundWork : public FormInFolder {
protected:
    // Runs the command, answering its dialogs; returns the dialogs seen.
    std::vector<SeenDialog> run(const std::function<void()>& command, std::vector<Answer> given) {
        // Returns once the command has returned. The progress window is neither recorded nor given
        // an answer, so the list holds just the file, colour and message dialogs.
        return run_answering(std::move(given), [&] { command(); });
    }
    // The full path is typed, so it does not matter which folder the dialog opens in.
    Answer type(const fs::path& file) const { return type_name(QString::fromStdString(file.string())); }

    void draw_a_line() {
        // The handlers are called directly with the corners (0, 180) and (360, 180), the full
        // width of a 361-pixel area. N5Click then asks for a colour, and the single answer is red.
        form->ImageMouseDown(form->Image1, mbLeft, TShiftState(), 0, 180);
        form->ImageMouseUp(form->Image1, mbLeft, TShiftState(), 360, 180);
        run_answering({ok(QColor(0xFF, 0, 0))}, [&] { form->N5Click(); });
    }
};

TEST_F(BackgroundWork, WorkRunsOnAThreadOfItsOwnAndWhatItThrowsComesBackAfterIt) {
    struct Case {
        const char* name;
        std::function<void()> end;
        std::string message;  // empty: ends normally
    };
    // The three ends a piece of work can have here. The two that throw are compared by the text
    // that gfx::text_of_failure makes of the exception, the normal one by an empty text.
    const Case cases[] = {
        {"ends normally", [] {}, ""},
        {"editor error", [] { throw gfx::EditorError(gfx::kMetafileNotValid); }, gfx::kMetafileNotValid},
        {"out of memory", [] { throw std::bad_alloc(); }, gfx::kOutOfMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::thread::id ran_on;
        std::exception_ptr thrown;
        ProgressWindowsShown shown;
        try {
            // The work writes to local variables by reference without a lock. That relies on the
            // call not returning before the work has ended.
            run_in_background(*form->Image1, "Открытие файла…", [&](const gfx::CancelFlag&) {
                ran_on = std::this_thread::get_id();
                c.end();
            });
        } catch (...) {
            thrown = std::current_exception();
        }
        // A default-made id belongs to no thread, so this shows that the work ran at all, and the
        // next check that it ran away from the interface thread.
        EXPECT_NE(ran_on, std::thread::id());
        EXPECT_NE(ran_on, std::this_thread::get_id());
        EXPECT_EQ(thrown ? gfx::text_of_failure(thrown) : "", c.message);
        EXPECT_EQ(shown.count, 0) << "quick work showed a progress window";
    }
}

TEST_F(BackgroundWork, LongWorkShowsAModalProgressWindowWhoseCancelStopsIt) {
    for (const StopBy& by : kStops) {
        SCOPED_TRACE(by.name);
        QString title, text, button;
        bool modal = false;
        bool cancelled = false;
        OnProgressWindow on_progress([&](QDialog& d) {
            // Everything is copied out before the stop, because the window is expected to be gone
            // by the time the values are checked.
            title = d.windowTitle();
            text = d.findChild<QLabel*>()->text();
            button = static_cast<ProgressWindow&>(d).cancel_button()->text();
            modal = QApplication::activeModalWidget() == &d && d.windowModality() == Qt::ApplicationModal;
            by.stop(d);
        });
        try {
            // until_cancelled cannot return normally, so getting past this call without the
            // exception would leave `cancelled` false and fail below.
            run_in_background(*form->Image1, "Сохранение файла…", until_cancelled);
        } catch (const gfx::WorkCancelled&) {
            cancelled = true;
        }
        ASSERT_EQ(on_progress.count, 1);
        EXPECT_EQ(title, "Графический редактор");
        EXPECT_EQ(text, "Сохранение файла…");
        EXPECT_EQ(button, "Отмена");
        EXPECT_TRUE(modal);
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(shown_progress_window(), nullptr) << "the progress window stayed";
    }
}

TEST_F(BackgroundWork, TheWindowRepaintsWhileWorkRuns) {
    // Set by the event filter on the interface thread and polled by the worker, hence atomic.
    std::atomic<bool> paints{false};
    struct PaintSeen : QObject {
        std::atomic<bool>& seen;
        explicit PaintSeen(std::atomic<bool>& flag) : seen(flag) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) seen = true;
            return false;
        }
    } counter(paints);
    form->Image1->installEventFilter(&counter);
    // Paints still pending from showing the form are let through first and then forgotten, so that
    // only a paint made during the work can set the flag.
    QApplication::processEvents();
    paints = false;
    // The timer needs an event loop to fire, and the next one to run is the one inside
    // run_in_background. If that call blocked without handling events, wait_for would give up and
    // `painted` would stay false.
    QTimer::singleShot(0, form->Image1, [this] { form->Image1->update(); });
    bool painted = false;
    run_in_background(*form->Image1, "Открытие файла…", [&](const gfx::CancelFlag&) {
        wait_for(paints);
        // Taken while the work is still running, since a paint that came only after its end would
        // set the flag too.
        painted = paints.load();
    });
    EXPECT_TRUE(painted) << "the drawing area was not repainted while the work ran";
    form->Image1->removeEventFilter(&counter);
}

TEST_F(BackgroundWork, ClosingTheWindowWaitsUntilTheWorkHasEnded) {
    std::atomic<bool> asked{false};
    bool open_when_asked = false;
    // This runs from the event loop inside run_in_background. The worker waits for `asked`, which
    // is set last, so the work is certain to be under way while the close is tried.
    QTimer::singleShot(0, form.get(), [&] {
        form->close();
        open_when_asked = form->isVisible();
        asked = true;
    });
    run_in_background(*form->Image1, "Сохранение файла…", [&](const gfx::CancelFlag&) { wait_for(asked); });
    EXPECT_TRUE(asked.load());
    EXPECT_TRUE(open_when_asked) << "the window closed while the work ran";
    // The close is put off, not dropped: the form is still visible when the work returns and goes
    // away once the event loop gets its turn.
    EXPECT_TRUE(form->isVisible());
    QApplication::processEvents();
    EXPECT_FALSE(form->isVisible()) << "the close asked for meanwhile was lost";
}

TEST_F(BackgroundWork, CancellingASlowOpenKeepsThePictureAndShowsNoError) {
    const fs::path slow = folder / "ellipses.wmf";
    // 12000 ellipses of about 102,000 pixels each come to some 1.2 billion pixels, enough to keep
    // the load going until the progress window shows.
    write_all(slow, many_ellipses_wmf(12000));
    // With a line on it the picture is not blank, so the comparison below would notice one that
    // was cleared or partly replaced.
    draw_a_line();
    const auto before = pixels_now();
    for (const StopBy& by : kStops) {
        SCOPED_TRACE(by.name);
        OnProgressWindow on_progress(by.stop);
        const auto seen = run([&] { form->N3->Action()->trigger(); }, {type(slow)});
        EXPECT_EQ(on_progress.count, 1);
        ASSERT_EQ(seen.size(), 1u) << "the open dialog, and no error box";
        EXPECT_EQ(seen[0].kind, SeenDialog::file);
        EXPECT_EQ(pixels_now(), before);
        // The name was confirmed in the dialog before loading began, so cancelling the load does
        // not take it back.
        EXPECT_EQ(form->OpenDialog1->FileName, slow.string());
    }
}

TEST_F(BackgroundWork, QuickOpensAndSavesShowNoProgressWindow) {
    const fs::path file = folder / "drawing.bmp";
    fs::copy_file(kDrawing, file);
    const fs::path saved = folder / "saved.bmp";
    ProgressWindowsShown shown;
    // Both commands go through their tool buttons here, while the slow cases trigger the menu
    // items' actions.
    auto seen = run([&] { form->ToolButton5->click(); }, {type(file)});
    EXPECT_EQ(seen.size(), 1u);
    seen = run([&] { form->ToolButton6->click(); }, {type(saved)});
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(read_all(saved), read_all(kDrawing));
    EXPECT_EQ(shown.count, 0);
}

TEST_F(BackgroundWork, MetafilesWithTextShowOffTheInterfaceThreadAsTheyDoOnIt) {
    for (const fs::path& file : kTextMetafiles) {
        SCOPED_TRACE(file.filename().string());
        // The reference is loaded directly on the test's own thread, at the drawing area's size.
        // The open command then loads the same file on the worker, and the two renderings must
        // agree pixel for pixel.
        const gfx::TPicture here = picture_files::load_picture(file.string(), {361, 361});
        run([&] { form->N3->Action()->trigger(); }, {type(file)});
        const gfx::TMetafile* there = form->Image1->Picture().metafile();
        ASSERT_NE(there, nullptr);
        ASSERT_NE(there->shown, nullptr);
        EXPECT_EQ(there->shown->width, here.metafile()->shown->width);
        EXPECT_EQ(there->shown->height, here.metafile()->shown->height);
        EXPECT_TRUE(there->shown->pixels == here.metafile()->shown->pixels);
    }
}

// A save into a named pipe goes on only while something reads it, so the test decides when it
// may end: the progress window showing proves the interface thread was free meanwhile.
class SaveIntoPipe : public BackgroundWork {
protected:
    void SetUp() override {
        BackgroundWork::SetUp();
        pipe = folder / "picture.bmp";
        // Opening a pipe for writing blocks until something opens it for reading, so a save into
        // it stands still until read_pipe is called.
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    }
    void TearDown() override {
        // A std::thread that is still joinable ends the whole program when destroyed, so a test
        // that stopped early at an ASSERT has its reader joined here.
        if (reader.joinable()) reader.join();
        BackgroundWork::TearDown();
    }
    // Starts reading the pipe to its end on a thread of its own.
    void read_pipe() {
        reader = std::thread([this] {
            const int fd = ::open(pipe.c_str(), O_RDONLY);
            if (fd < 0) return;
            char buffer[65536];
            // read gives 0 once the writer has closed its end, which ends the loop.
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, std::size_t(n));
            ::close(fd);
        });
    }

    fs::path pipe;
    std::thread reader;
    // Filled by the reader thread without a lock, so it may be looked at only after the join.
    std::string got;
};

TEST_F(SaveIntoPipe, TheSaveRunsOffTheInterfaceThreadAndEndsWhenThePipeIsRead) {
    // Reading starts only when the progress window shows, so the save cannot finish before that.
    OnProgressWindow on_progress([this](QDialog&) { read_pipe(); });
    const auto seen = run([&] { form->N4->Action()->trigger(); }, {type(pipe)});
    ASSERT_EQ(on_progress.count, 1);
    EXPECT_EQ(seen.size(), 1u) << "the save dialog, and no error box";
    reader.join();
    const fs::path reference = folder / "reference.bmp";
    // The same picture saved straight to an ordinary file gives the bytes the pipe should have
    // carried.
    picture_files::save_picture(form->Image1->Picture(), reference.string());
    EXPECT_EQ(got, read_all(reference));
}

TEST_F(SaveIntoPipe, ACancelledSaveWritesNothing) {
    for (const StopBy& by : kStops) {
        SCOPED_TRACE(by.name);
        got.clear();
        // The stop comes first and the reader second: the save may still be held at the pipe, and
        // the reader lets it go on and find that it was cancelled.
        OnProgressWindow on_progress([&](QDialog& d) {
            by.stop(d);
            read_pipe();
        });
        const auto seen = run([&] { form->N4->Action()->trigger(); }, {type(pipe)});
        ASSERT_EQ(on_progress.count, 1);
        EXPECT_EQ(seen.size(), 1u) << "the save dialog, and no error box";
        // The reader ends only after the save has opened the pipe and closed it again. It must be
        // joined in every round, because assigning a new thread over a joinable one ends the
        // program.
        reader.join();
        EXPECT_EQ(got, "");
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Widgets and application-wide event filters need a live application object, so it is made
    // before any test runs.
    TApplication application;
    return RUN_ALL_TESTS();
}
