// Inputs the fuzz targets once crashed, hung or leaked on (tests/data/fuzz-regressions/<target>/):
// each goes through the same steps again (open, show, save, open the saved file; a draw script is
// run) and must end in success or one of the program's messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "open_outcome.h"
#include "platform/graphics/drawing/show_picture.h"
#include "tools/draw_script.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRegressions = fs::path(TEST_DATA_DIR) / "fuzz-regressions";

std::vector<fs::path> regression_inputs() {
    std::vector<fs::path> inputs;
    if (!fs::is_directory(kRegressions)) return inputs;  // the test below fails on none
    for (const auto& entry : fs::recursive_directory_iterator(kRegressions))
        if (entry.is_regular_file() && entry.path().filename() != "README.md") inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

class FuzzRegression : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "fuzz_regressions_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    void open_show_save(const fs::path& input) {
        gfx::TPicture picture;
        try {
            picture = picture_files::load_picture(input.string());
        } catch (const gfx::EditorError& e) {
            EXPECT_TRUE(open_outcome::content_messages().count(e.what())) << e.what();
            return;
        }
        gfx::show_picture(picture, gfx::clWhite, std::min(gfx::shown_width(picture), 361),
                          std::min(gfx::shown_height(picture), 361));
        // Saved under its own kind's name, and a metafile also as a placeable Windows metafile.
        std::vector<std::pair<std::string, std::string>> saves{{"saved.bmp", input.extension().string()}};
        if (picture.metafile()) saves.emplace_back("saved.wmf", ".wmf");
        for (const auto& [name, reopened_extension] : saves) {
            const fs::path saved = folder_ / name;
            picture_files::save_picture(picture, saved.string());
            const fs::path reopened = folder_ / ("reopened" + reopened_extension);
            fs::copy_file(saved, reopened, fs::copy_options::overwrite_existing);
            EXPECT_EQ(open_outcome::open_file(reopened), open_outcome::kLoads) << name << " does not open again";
        }
    }

    void run_script(const fs::path& input) {
        const fs::path script = folder_ / "script.txt";
        fs::copy_file(input, script, fs::copy_options::overwrite_existing);
        try {
            tools::run_draw_script(script, folder_);
        } catch (const gfx::EditorError&) {
        }
    }

    fs::path folder_;
};

TEST_F(FuzzRegression, EveryKeptInputEndsInSuccessOrAMessage) {
    const std::vector<fs::path> inputs = regression_inputs();
    ASSERT_FALSE(inputs.empty()) << "no input under " << kRegressions;
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        if (input.extension() == ".txt") run_script(input);
        else open_show_save(input);
    }
}

}  // namespace
