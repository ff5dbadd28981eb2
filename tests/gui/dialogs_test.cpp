// The colour, open and save dialogs as the commands use them: what each keeps for the run, what
// it opens with, what a confirmation and a cancel do, and that nothing of them reaches the disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QColorDialog>
#include <QStandardPaths>
#include <QWidget>

#include "dialog_driver.h"
#include "platform/widgets/application.h"
#include "platform/widgets/color_dialog.h"
#include "platform/widgets/file_dialog.h"

namespace fs = std::filesystem;
using namespace answers;

namespace {

// The user's home and configuration folders for this run (set up in main).
fs::path g_home;

// A settings file as Qt would have left it after an earlier run, with a custom colour and the
// last folder visited.
const QColor kPlantedCustom(0x01, 0xFE, 0x02);
// Used both to write the file and to check it afterwards, so it must give the same text each time
// and needs g_home set first. The colour is stored as one decimal number: 0xFF01FE02, opaque alpha
// first, becomes 4278320642.
std::string planted_settings() {
    return "[FileDialog]\nlastVisited=file://" + (g_home / "planted").string() +
           "\n\n[Qt]\ncustomColors\\15=" + std::to_string(kPlantedCustom.rgba()) + "\n";
}

// mkdtemp replaces the six X's in place, so the string holds the real name afterwards. A failure
// aborts, because main also calls this before any test runs that could report it.
fs::path make_temp_dir(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + ".XXXXXX")).string();
    if (!mkdtemp(pattern.data())) std::abort();
    return fs::path(pattern);
}

// The list belongs to QColorDialog as a whole and not to one dialog, so it can be read with none
// open. The order is kept, which lets two snapshots be compared slot by slot.
std::vector<QColor> custom_colors() {
    std::vector<QColor> colors;
    for (int i = 0; i < QColorDialog::customCount(); ++i) colors.push_back(QColorDialog::customColor(i));
    return colors;
}

// Compared through rgb(), which leaves out alpha, so colours that differ only in that count as
// equal.
bool has_custom(QColor color) {
    for (const QColor& c : custom_colors())
        if (c.rgb() == color.rgb()) return true;
    return false;
}

gfx::TColor tcolor(QColor c) { return {std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())}; }

class ColorDialogTest : public ::testing::Test {
protected:
    // Declared before the dialog that takes its address, so it is made first and destroyed last.
    QWidget owner;
    TColorDialog dialog{&owner};
};

TEST_F(ColorDialogTest, StartsBlackAndOpensPresetToIt) {
    EXPECT_EQ(dialog.Color, gfx::clBlack);
    // Starts as true so that the false expected below can only have come from Execute.
    bool confirmed = true;
    const auto seen = run_answering({cancel()}, [&] { confirmed = dialog.Execute(); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, SeenDialog::color);
    EXPECT_EQ(seen[0].preset, QColor(Qt::black));
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(dialog.Color, gfx::clBlack);
}

TEST_F(ColorDialogTest, OnlyAConfirmationChangesTheColour) {
    struct Step {
        const char* what;
        Answer answer;
        bool confirmed;
        QColor after;
    };
    const QColor red(0xFF, 0, 0), blue(0, 0, 0xFF), odd(0x12, 0x34, 0x56);
    // The steps share one dialog and build on each other, so their order matters: each opens with
    // the colour the one before left behind.
    const Step steps[] = {
        {"a confirmed pick takes the colour", ok(red), true, red},
        {"a pick then cancel keeps the confirmed colour", pick_then_cancel(blue), false, red},
        {"OK on the unchanged dialog keeps it", ok_unchanged(), true, red},
        {"any RGB value is taken exactly", ok(odd), true, odd},
    };
    // Through the four steps this is black, red, red and red: the cancelled blue never becomes a
    // preset.
    QColor expected_preset = Qt::black;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Starts as the opposite of what is expected, so an Execute that never returned would not
        // pass.
        bool confirmed = !step.confirmed;
        const auto seen = run_answering({step.answer}, [&] { confirmed = dialog.Execute(); });
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].preset, expected_preset);
        EXPECT_EQ(confirmed, step.confirmed);
        EXPECT_EQ(dialog.Color, tcolor(step.after));
        expected_preset = step.after;
    }
}

TEST_F(ColorDialogTest, CustomColoursOfAConfirmedDialogStayForTheRunThoseOfACancelledOneDoNot) {
    const QColor kept(0x10, 0x80, 0x40), dropped(0x70, 0x20, 0x90);
    run_answering({add_custom(kept, true)}, [&] { dialog.Execute(); });
    EXPECT_TRUE(has_custom(kept));

    // Comparing the whole list also catches a cancelled dialog that moved or overwrote other
    // custom colours, not just one that added its own.
    const auto before = custom_colors();
    run_answering({add_custom(dropped, false)}, [&] { dialog.Execute(); });
    EXPECT_FALSE(has_custom(dropped));
    EXPECT_EQ(custom_colors(), before);

    // Another dialog of the run sees them too.
    QWidget other_owner;
    // A second dialog with another owner must neither reset nor reload the list when it opens.
    TColorDialog other(&other_owner);
    run_answering({cancel()}, [&] { other.Execute(); });
    EXPECT_TRUE(has_custom(kept));
}

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override { folder = make_temp_dir("file_dialog_test"); }
    void TearDown() override { fs::remove_all(folder); }
    QString in_folder(const char* name) const { return QString::fromStdString((folder / name).string()); }

    fs::path folder;
    QWidget owner;
};

TEST_F(FileDialogTest, OpenStartsEmptyKeepsTheConfirmedFullPathAndOpensWithItFilledIn) {
    TOpenDialog dialog(&owner);
    EXPECT_EQ(dialog.FileName, "");

    // A name that does not exist is taken: the open command reports a missing file itself.
    bool confirmed = false;
    // The answer presses Open once. Had the dialog refused the missing name, a further dialog
    // would have been recorded or Execute would not have confirmed.
    auto seen = run_answering({type_name(in_folder("missing.bmp"))}, [&] { confirmed = dialog.Execute(); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, SeenDialog::file);
    EXPECT_EQ(seen[0].typed_name, "");
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(dialog.FileName, (folder / "missing.bmp").string());

    seen = run_answering({cancel()}, [&] { confirmed = dialog.Execute(); });
    ASSERT_EQ(seen.size(), 1u);
    // When reopened, the name box holds just the last part of the path, and the folder is shown
    // separately.
    EXPECT_EQ(seen[0].typed_name, "missing.bmp");
    EXPECT_EQ(seen[0].folder.toStdString(), folder.string());
    EXPECT_FALSE(confirmed);
    // The cancel leaves the path from the earlier confirmation in place.
    EXPECT_EQ(dialog.FileName, (folder / "missing.bmp").string());

    // A bare name typed in the folder shown becomes a full path.
    run_answering({type_name("other.ico")}, [&] { confirmed = dialog.Execute(); });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(dialog.FileName, (folder / "other.ico").string());
}

TEST_F(FileDialogTest, SaveTakesAnExistingNameWithoutAQuestionAndAddsNoExtension) {
    // The temporary stream closes at the end of the statement, so the file exists before the
    // dialog looks for it.
    std::ofstream(folder / "there.bmp") << "old";
    TSaveDialog dialog(&owner);
    bool confirmed = false;
    // Any question about replacing the file would be recorded as a second dialog, which is what
    // the count below checks.
    auto seen = run_answering({type_name(in_folder("there.bmp"))}, [&] { confirmed = dialog.Execute(); });
    EXPECT_EQ(seen.size(), 1u) << "a question came up before replacing the file";
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(dialog.FileName, (folder / "there.bmp").string());

    run_answering({type_name(in_folder("no_extension"))}, [&] { confirmed = dialog.Execute(); });
    EXPECT_TRUE(confirmed);
    // The name is taken as typed, with no ending such as .bmp added.
    EXPECT_EQ(dialog.FileName, (folder / "no_extension").string());

    seen = run_answering({cancel()}, [&] { confirmed = dialog.Execute(); });
    EXPECT_EQ(seen[0].typed_name, "no_extension");
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(dialog.FileName, (folder / "no_extension").string());
}

TEST_F(FileDialogTest, OpenAndSaveKeepTheirNamesApart) {
    TOpenDialog open(&owner);
    TSaveDialog save(&owner);
    run_answering({type_name(in_folder("opened.bmp"))}, [&] { open.Execute(); });
    // The open dialog has just confirmed a name; an empty box here shows that it did not carry
    // over.
    const auto seen = run_answering({cancel()}, [&] { save.Execute(); });
    EXPECT_EQ(seen[0].typed_name, "");
    EXPECT_EQ(save.FileName, "");
}

// Qt's dialogs would store custom colours, the last folder and the side bar in the user's settings
// file (~/.config/QtProject.conf) and take them back at the next start; the program keeps no
// settings. main() plants such a file from an earlier run: it must be neither read nor written.
TEST(DialogSettings, TheUsersSettingsFileIsNeitherReadNorWritten) {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Guards the rest of the test: if the configuration folder did not lie inside the temporary
    // home, the checks below would be looking in the wrong place.
    ASSERT_TRUE(config.startsWith(QString::fromStdString(g_home.string()))) << config.toStdString();

    // Lies outside g_home, so the files named here cannot disturb the listing of the home folder.
    const fs::path folder = make_temp_dir("dialog_settings_test");
    {
        // The block ends the dialogs before the disk is examined, so anything written on their
        // destruction would be found as well.
        QWidget owner;
        // Checked before the first dialog of this test and again after it, since the stored
        // colours could be taken in at either moment.
        EXPECT_FALSE(has_custom(kPlantedCustom));
        TColorDialog colors(&owner);
        run_answering({add_custom(QColor(0x22, 0x44, 0x66), true)}, [&] { colors.Execute(); });
        EXPECT_FALSE(has_custom(kPlantedCustom));
        TOpenDialog open(&owner);
        const auto seen =
            run_answering({type_name(QString::fromStdString((folder / "a.bmp").string()))}, [&] { open.Execute(); });
        // The planted file names this folder as the last one visited; opening there would mean the
        // file had been read.
        EXPECT_NE(seen[0].folder.toStdString(), (g_home / "planted").string());
        TSaveDialog save(&owner);
        run_answering({type_name(QString::fromStdString((folder / "b.bmp").string()))}, [&] { save.Execute(); });
    }
    fs::remove_all(folder);

    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(g_home))
        found.push_back(fs::relative(entry.path(), g_home).string());
    // Directory iteration has no fixed order, so the names are sorted before being compared with
    // the exact list. An extra file or folder anywhere in the home makes this fail.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{".config", ".config/QtProject.conf", "planted"}));
    std::ifstream planted(g_home / ".config/QtProject.conf");
    // The listing would not show a rewritten file, so the contents are compared too.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(planted), {}), planted_settings());
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    g_home = make_temp_dir("dialogs_test_home");
    // These are set before the application object exists, so that Qt finds the temporary folders
    // from the start and the real user's settings stay out of the run.
    setenv("HOME", g_home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_home / ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (g_home / ".cache").c_str(), 1);
    // The folder really exists, so a dialog that read the planted entry could open there and be
    // noticed.
    fs::create_directories(g_home / "planted");
    fs::create_directories(g_home / ".config");
    std::ofstream(g_home / ".config/QtProject.conf") << planted_settings();
    // Kept outside the block so that the application is gone before the home folder is removed,
    // and the result can still be returned after that.
    int result = 0;
    {
        TApplication application;
        result = RUN_ALL_TESTS();
    }
    fs::remove_all(g_home);
    return result;
}
