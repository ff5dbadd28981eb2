// The Open, Save and Reload background commands as the user runs them from the menu and the tool
// bar: the dialog each shows, which name it loads or writes, what a cancel does, the error box of
// a failed load, and that a failed load leaves the picture and the corners as they were.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QAction>

#include "app/main_window.h"
#include "dialog_driver.h"
#include "form_in_folder.h"
#include "picture_files/picture_io.h"
#include "platform/graphics/errors.h"
#include "platform/widgets/application.h"

namespace fs = std::filesystem;
using namespace answers;

namespace {

// Both drawings were saved as BMP files, so a test can copy one into place and later compare the
// picture with it by pixel.
const fs::path kDrawing = fs::path(TEST_DATA_DIR) / "commands" / "rect-normal.bmp";
const fs::path kOtherDrawing = fs::path(TEST_DATA_DIR) / "commands" / "ellipse-10-10-110-60.bmp";
// Agrees with an 8-bit picture of 361 x 361: 14 + 40 bytes of headers and 256 colours of 4 bytes
// make 1078, then 361 rows padded from 361 to 364 bytes add 131404.
constexpr std::uintmax_t kInitialPictureFileSize = 132482;
constexpr std::uint32_t kInitialPicturePixelOffset = 1078;

// Binary mode keeps each byte as stored. A file that cannot be opened reads as an empty string,
// not as an error.
std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so the file is flushed and closed before the next statement reads it
// or runs a command on it. An existing file is truncated first.
void write_all(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Compares colours rather than stored bytes, so two bitmaps with different colour tables can still
// match. Anything that is not a bitmap on either side counts as different.
bool same_pixels(const gfx::TPicture& got, const fs::path& file) {
    const gfx::TPicture want = picture_files::load_picture(file.string());
    const gfx::TBitmap* a = got.bitmap();
    const gfx::TBitmap* b = want.bitmap();
    // Sizes are compared before the loop because it walks the wanted picture's bounds on both
    // bitmaps.
    if (!a || !b || a->width() != b->width() || a->height() != b->height() ||
        a->bits_per_pixel() != b->bits_per_pixel())
        return false;
    for (int y = 0; y < b->height(); ++y)
        for (int x = 0; x < b->width(); ++x)
            if (a->pixel_color(x, y) != b->pixel_color(x, y)) return false;
    return true;
}

struct Command {
    const char* name;
    std::function<void(TForm1&)> run;
};

const Command kOpenMenu{"N3", [](TForm1& f) { f.N3->Action()->trigger(); }};
const Command kOpenButton{"ToolButton5", [](TForm1& f) { f.ToolButton5->click(); }};
const Command kSaveMenu{"N4", [](TForm1& f) { f.N4->Action()->trigger(); }};
const Command kSaveButton{"ToolButton6", [](TForm1& f) { f.ToolButton6->click(); }};
const Command kClearMenu{"N8", [](TForm1& f) { f.N8->Action()->trigger(); }};
const Command kEraserButton{"ToolButton4", [](TForm1& f) { f.ToolButton4->click(); }};

class FileCommands : public FormInFolder {
protected:
    // Returns the dialogs in the order they appeared, error boxes included, so the size of the
    // result also shows whether an unexpected one came up.
    std::vector<SeenDialog> run(const Command& command, std::vector<Answer> given) {
        return run_answering(std::move(given), [&] { command.run(*form); });
    }
    Answer type(const fs::path& file) const { return type_name(QString::fromStdString(file.string())); }

    // A red line across the picture, drawn with the line command, so that a later change shows.
    void draw_a_line() {
        // This moves the shared corners to 0,180 and 360,180, so a test that checks corners must
        // mark its own after calling it.
        form->ImageMouseDown(form->Image1, mbLeft, TShiftState(), 0, 180);
        form->ImageMouseUp(form->Image1, mbLeft, TShiftState(), 360, 180);
        run_answering({ok(QColor(0xFF, 0, 0))}, [&] { form->N5Click(); });
    }
};

TEST_F(FileCommands, SavingTheInitialPictureWrites132482BytesOverAnExistingFileWithoutAQuestion) {
    for (const Command* save : {&kSaveMenu, &kSaveButton}) {
        SCOPED_TRACE(save->name);
        const fs::path file = folder / (std::string(save->name) + ".bmp");
        // These 13 bytes give the save something to overwrite: a question about replacing the file
        // would appear as a second dialog, and leftover text would spoil the size.
        write_all(file, "an older file");
        const auto seen = run(*save, {type(file)});
        ASSERT_EQ(seen.size(), 1u) << "only the save dialog, no question";
        EXPECT_EQ(seen[0].kind, SeenDialog::file);
        // Stops the test on a wrong size, since the checks below index bytes 10 to 13.
        ASSERT_EQ(fs::file_size(file), kInitialPictureFileSize);
        const std::string bytes = read_all(file);
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        // The offset is little-endian: 0x36, 0x04, 0, 0 gives 54 + 4 * 256 = 1078. Going through
        // uint8_t keeps bytes above 127 from turning negative.
        EXPECT_EQ(std::uint32_t(std::uint8_t(bytes[10]) | std::uint8_t(bytes[11]) << 8 | std::uint8_t(bytes[12]) << 16 |
                                std::uint32_t(std::uint8_t(bytes[13])) << 24),
                  kInitialPicturePixelOffset);
    }
}

TEST_F(FileCommands, ACancelledSaveWritesNothing) {
    const fs::path cwd = fs::current_path();
    // With the empty folder as working directory, a file saved under a relative name would land
    // where the next check looks.
    fs::current_path(folder);
    run(kSaveMenu, {cancel()});
    EXPECT_TRUE(fs::is_empty(folder)) << "a cancel before any confirmed name wrote a file";

    const fs::path file = folder / "kept.bmp";
    run(kSaveMenu, {type(file)});
    // Changed after the confirmed save, so that a cancel which wrote the picture again under the
    // remembered name would show.
    write_all(file, "changed since");
    const auto seen = run(kSaveButton, {cancel()});
    EXPECT_EQ(seen[0].typed_name, "kept.bmp");
    EXPECT_EQ(read_all(file), "changed since");
    fs::current_path(cwd);
}

TEST_F(FileCommands, OpenLoadsTheConfirmedFileWhateverItsLettersAndLeavesTheCorners) {
    // The upper-case extension and the Cyrillic name check that neither stops the file from being
    // recognised and found.
    const fs::path file = folder / "рисунок.BMP";
    fs::copy_file(kDrawing, file);
    // Four different values, so a reset or a swap of any two corners would be noticed.
    form->ImageMouseDown(form->Image1, mbLeft, TShiftState(), 5, 6);
    form->ImageMouseUp(form->Image1, mbLeft, TShiftState(), 7, 8);

    const auto seen = run(kOpenMenu, {type(file)});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, SeenDialog::file);
    EXPECT_TRUE(same_pixels(form->Image1->Picture(), kDrawing));
    EXPECT_EQ(form->OpenDialog1->FileName, file.string());
    EXPECT_EQ((std::vector{X1, Y1, X2, Y2}), (std::vector{5, 6, 7, 8}));
    EXPECT_EQ((QStringList{form->Edit1->Text(), form->Edit2->Text(), form->Edit3->Text(), form->Edit4->Text()}),
              (QStringList{"5", "6", "7", "8"}));
}

TEST_F(FileCommands, CancellingTheFirstOpenFailsWithAnEmptyExtensionAndKeepsTheDrawing) {
    draw_a_line();
    const auto before = pixels_now();
    const auto seen = run(kOpenButton, {cancel()});
    // A cancel does not stop the load: it goes on with no name confirmed so far, hence an error
    // box after the file dialog.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, SeenDialog::file);
    EXPECT_EQ(seen[1].kind, SeenDialog::error_box);
    EXPECT_EQ(seen[1].text, "Unknown picture file extension (.)");
    EXPECT_EQ(pixels_now(), before);
}

TEST_F(FileCommands, CancellingALaterOpenReloadsTheFileOpenedBeforeDroppingTheDrawing) {
    const fs::path file = folder / "earlier.bmp";
    fs::copy_file(kDrawing, file);
    run(kOpenMenu, {type(file)});
    draw_a_line();
    // Proves that the line changed the picture; otherwise the final comparison would pass even
    // without a reload.
    ASSERT_FALSE(same_pixels(form->Image1->Picture(), kDrawing));

    const auto seen = run(kOpenButton, {cancel()});
    ASSERT_EQ(seen.size(), 1u) << "no error";
    EXPECT_EQ(seen[0].typed_name, "earlier.bmp");
    EXPECT_TRUE(same_pixels(form->Image1->Picture(), kDrawing));
}

TEST_F(FileCommands, AFailedOpenShowsTheErrorAndLeavesThePictureTheCornersAndTheEditsAsTheyWere) {
    write_all(folder / "junk.bmp", "this is not a bitmap at all, only some text");
    write_all(folder / "notes.txt", "text");
    struct Case {
        const char* name;
        std::string message;
    };
    // One failure from each stage: contents that are no bitmap, an extension with no known format,
    // and a file that does not exist.
    const Case cases[] = {
        {"junk.bmp", gfx::kBitmapNotValid},
        {"notes.txt", "Unknown picture file extension (.txt)"},
        {"missing.bmp", "Cannot open file \"" + (folder / "missing.bmp").string() + "\". No such file or directory"},
    };
    draw_a_line();
    form->ImageMouseDown(form->Image1, mbLeft, TShiftState(), 11, 12);
    // The release lies outside the picture, and the corners are expected to keep -13 and 400
    // unclipped.
    form->ImageMouseUp(form->Image1, mbLeft, TShiftState(), -13, 400);
    const auto before = pixels_now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto seen = run(kOpenMenu, {type(folder / c.name)});
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].kind, SeenDialog::error_box);
        EXPECT_EQ(seen[1].text.toStdString(), c.message);
        EXPECT_EQ(pixels_now(), before);
        EXPECT_EQ((std::vector{X1, Y1, X2, Y2}), (std::vector{11, 12, -13, 400}));
        EXPECT_EQ(form->Edit3->Text(), "-13");
        EXPECT_EQ(form->OpenDialog1->FileName, (folder / c.name).string()) << "the confirmed name is kept";
    }
}

TEST_F(FileCommands, ReloadBackgroundLoadsFonBmpFromTheWorkingDirectoryWithoutADialog) {
    const fs::path cwd = fs::current_path();
    // The reload looks for fon.bmp in the working directory, and this new folder has none yet, so
    // the first loop sees the load fail.
    fs::current_path(folder);
    draw_a_line();
    const auto drawn = pixels_now();
    for (const Command* reload : {&kClearMenu, &kEraserButton}) {
        SCOPED_TRACE(reload->name);
        const auto seen = run(*reload, {});
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].kind, SeenDialog::error_box);
        // The command uses a bare name, but the message is expected to give the full path.
        EXPECT_EQ(seen[0].text.toStdString(),
                  "Cannot open file \"" + (folder / "fon.bmp").string() + "\". No such file or directory");
        EXPECT_EQ(pixels_now(), drawn);
    }

    // Whatever fon.bmp holds at the moment of the command.
    for (const auto& [reload, background] :
         {std::pair{&kClearMenu, kDrawing}, std::pair{&kEraserButton, kOtherDrawing}}) {
        SCOPED_TRACE(reload->name);
        // The second pass finds the first one's fon.bmp, so the copy must be allowed to overwrite.
        // Two different drawings show that the file is read anew each time.
        fs::copy_file(background, folder / "fon.bmp", fs::copy_options::overwrite_existing);
        EXPECT_TRUE(run(*reload, {}).empty());
        EXPECT_TRUE(same_pixels(form->Image1->Picture(), background));
    }
    // The working directory belongs to the whole process, so it is put back before TearDown
    // removes the folder.
    fs::current_path(cwd);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Qt needs its application object before any widget exists, so this is built before the tests
    // create their windows and outlives them all.
    TApplication application;
    return RUN_ALL_TESTS();
}
