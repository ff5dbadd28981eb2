// Nothing is lost through the commands: an Open of any damaged or hostile file of every kind
// leaves the picture and the corners as they were, and a Save that runs out of room part way
// leaves the existing file whole and the picture as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "dialog_driver.h"
#include "form_in_folder.h"
#include "platform/graphics/errors.h"
#include "platform/widgets/application.h"

namespace fs = std::filesystem;
using namespace answers;

namespace {

const fs::path kHostile = fs::path(TEST_DATA_DIR) / "hostile";

std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_all(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// While alive, no file of this process may grow past `bytes` (a full disk, as far as a save can
// tell); a write past it fails instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

class Hardening : public FormInFolder {
protected:
    Answer type(const fs::path& file) const { return type_name(QString::fromStdString(file.string())); }

    void draw_a_line_and_mark_corners() {
        form->ImageMouseDown(form->Image1, mbLeft, TShiftState(), 0, 180);
        form->ImageMouseUp(form->Image1, mbLeft, TShiftState(), 360, 180);
        run_answering({ok(QColor(0, 0x80, 0))}, [&] { form->N5Click(); });
        form->ImageMouseDown(form->Image1, mbLeft, TShiftState(), 21, 22);
        form->ImageMouseUp(form->Image1, mbLeft, TShiftState(), 300, -4);
    }
};

TEST_F(Hardening, FailedOpensOfEveryKindLeaveThePictureAndTheCorners) {
    struct Case {
        fs::path file;
        std::string message;
    };
    // A file cut off in its header, a file of another kind, and files claiming huge pictures.
    write_all(folder / "cut.ico", std::string("\0\0\1\0\2\0", 6));
    write_all(folder / "text.wmf", "Some text that is no metafile at all.");
    write_all(folder / "cut.emf", std::string("\1\0\0\0", 4));
    write_all(folder / "cut.bmp", std::string("BM\x36\0\0\0", 6));
    const Case cases[] = {
        {folder / "cut.ico", gfx::kStreamReadError},           {folder / "text.wmf", gfx::kMetafileNotValid},
        {folder / "cut.emf", gfx::kStreamReadError},           {folder / "cut.bmp", gfx::kStreamReadError},
        {kHostile / "bmp-2g-by-2g.bmp", gfx::kBitmapNotValid}, {kHostile / "ico-png-2g.ico", gfx::kIconNotValid},
    };
    draw_a_line_and_mark_corners();
    const auto before = pixels_now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        const auto seen = run_answering({type(c.file)}, [&] { form->ToolButton5->click(); });
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].kind, SeenDialog::error_box);
        EXPECT_EQ(seen[1].text.toStdString(), c.message);
        ASSERT_TRUE(form->Image1->Picture().is_bitmap());
        EXPECT_EQ(pixels_now(), before);
        EXPECT_EQ((std::vector{X1, Y1, X2, Y2}), (std::vector{21, 22, 300, -4}));
    }
}

// Metafiles claiming pictures far too large to play whole (1.6 and 4.6 billion pixels) open: the
// drawing area plays only the part it shows, and saving keeps every byte.
TEST_F(Hardening, HugeMetafilesOpenPlayedAsFarAsTheDrawingAreaShows) {
    for (const char* name : {"emf-frame-40k.emf", "wmf-bbox-max.wmf"}) {
        SCOPED_TRACE(name);
        const auto seen = run_answering({type(kHostile / name)}, [&] { form->ToolButton5->click(); });
        ASSERT_EQ(seen.size(), 1u) << "no error box";
        const gfx::TMetafile* metafile = form->Image1->Picture().metafile();
        ASSERT_NE(metafile, nullptr);
        EXPECT_GT(std::int64_t(metafile->width) * metafile->height, std::int64_t(1) << 30);
        ASSERT_TRUE(metafile->shown);
        EXPECT_EQ(metafile->shown->width, form->Image1->width());
        EXPECT_EQ(metafile->shown->height, form->Image1->height());

        const fs::path saved = folder / (std::string("saved") + fs::path(name).extension().string());
        run_answering({type(saved)}, [&] { form->ToolButton6->click(); });
        EXPECT_EQ(read_all(saved), read_all(kHostile / name));
    }
}

TEST_F(Hardening, ASaveThatRunsOutOfRoomLeavesTheOldFileAndThePicture) {
    const fs::path file = folder / "kept.bmp";
    const std::string old(5000, 'k');
    write_all(file, old);
    draw_a_line_and_mark_corners();
    const auto before = pixels_now();
    std::vector<SeenDialog> seen;
    {
        // The initial picture's file is 132,482 bytes: it cannot be written whole.
        const FileSizeLimit limit(10000);
        seen = run_answering({type(file)}, [&] { form->N4->Action()->trigger(); });
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].kind, SeenDialog::error_box);
    EXPECT_EQ(seen[1].text.toStdString(), gfx::kStreamWriteError);
    EXPECT_EQ(read_all(file), old);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename());
    EXPECT_EQ(files, std::vector<fs::path>{"kept.bmp"}) << "no partial file is left beside it";
    EXPECT_EQ(pixels_now(), before);
    EXPECT_EQ((std::vector{X1, Y1, X2, Y2}), (std::vector{21, 22, 300, -4}));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    TApplication application;
    return RUN_ALL_TESTS();
}
