/*
 * Saves and opens icon files on disk through picture_files, checking the bytes written and the
 * error messages given. Each test works in its own temporary directory, made by SetUp and removed
 * by TearDown. Most start from the bytes of tiny_icon, written to a file and then opened or
 * damaged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "picture_files/picture_io.h"
#include "platform/graphics/errors.h"
#include "tests/unit/ico_test_files.h"

namespace {

namespace fs = std::filesystem;

class IconFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name in the path keeps tests of this fixture from sharing files.
        dir_ = fs::temp_directory_path() /
               ("ico_picture_files_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const char* name) const { return (dir_ / name).string(); }
    static std::vector<std::uint8_t> read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        // A file that cannot be opened gives an empty vector, not an error, so callers compare
        // size or content.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void write(const std::string& p, const std::vector<std::uint8_t>& bytes) {
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // a test opens the file.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    fs::path dir_;
};

// A 1 x 1 icon: one opaque 24-bit pixel.
std::vector<std::uint8_t> tiny_icon() {
    ico_test::Bytes image = ico_test::dib_header(1, 1, 24);
    image.u8(0x10).u8(0x20).u8(0x30).u8(0);  // colour row: B, G, R, padding
    image.u32(0);                            // mask row: opaque
    return ico_test::icon_file({ico_test::Image{1, 1, 24, image.v}});
}

TEST_F(IconFiles, InitialPictureSavedAsIcoIsBmpDataThatDoesNotOpenAsAnIcon) {
    const std::string name = path("initial.ico");
    picture_files::save_picture(gfx::TPicture(), name);
    const auto bytes = read(name);
    // ASSERT leaves the test here on a wrong size, so the two bytes indexed below exist.
    ASSERT_EQ(bytes.size(), 132482u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    try {
        picture_files::load_picture(name);
        // Reached only if nothing was thrown; FAIL then ends the test.
        FAIL() << "BMP data opened as an icon";
    } catch (const gfx::EditorError& e) {
        EXPECT_STREQ(e.what(), gfx::kIconNotValid);
    }
}

TEST_F(IconFiles, OpenedIconIsSavedByteForByteUnderAnyName) {
    const std::string source = path("tiny.ico");
    write(source, tiny_icon());
    const gfx::TPicture picture = picture_files::load_picture(source);
    ASSERT_TRUE(picture.is_icon());
    // The .bmp name shows that the extension does not make an opened icon change format.
    for (const char* name : {"again.ico", "as_bitmap.bmp"}) {
        picture_files::save_picture(picture, path(name));
        EXPECT_EQ(read(path(name)), tiny_icon()) << name;
    }
}

TEST_F(IconFiles, OpenedIconCannotBeDrawnOn) {
    const std::string source = path("tiny.ico");
    write(source, tiny_icon());
    gfx::TPicture picture = picture_files::load_picture(source);
    try {
        picture.bitmap_to_modify();
        FAIL() << "an icon gave a bitmap to draw on";
    } catch (const gfx::EditorError& e) {
        EXPECT_STREQ(e.what(), gfx::kCanOnlyModifyBitmap);
    }
}

TEST_F(IconFiles, CutShortDirectoryIsAStreamReadError) {
    const std::string name = path("short.ico");
    auto bytes = tiny_icon();
    // The 6-byte header stays whole, but only 4 of the 16 bytes of the single directory entry
    // remain.
    bytes.resize(10);
    write(name, bytes);
    try {
        picture_files::load_picture(name);
        FAIL() << "a cut-short icon opened";
    } catch (const gfx::EditorError& e) {
        EXPECT_STREQ(e.what(), gfx::kStreamReadError);
    }
}

}  // namespace
