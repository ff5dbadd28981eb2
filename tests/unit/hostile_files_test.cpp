// Small files that claim huge pictures, tables or counts (tests/data/hostile, made by
// make_hostile.py there) fail with the program's message or open without taking the memory or time
// their claims would need; metafiles of a million records open in bounded time; and metafiles made
// to ask for as much drawing as they can show or stop within the work budget of one picture.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "open_outcome.h"
#include "picture_files/picture_io.h"
#include "platform/graphics/errors.h"
#include "platform/graphics/work_budget.h"
#include "platform/graphics/drawing/show_picture.h"
#include "tools/address_sanitizer.h"

namespace fs = std::filesystem;

namespace {

const fs::path kHostile = fs::path(TEST_DATA_DIR) / "hostile";

struct Case {
    const char* file;
    const char* outcome;
};

// The test's name: the file's, with what a name cannot hold as '_'.
std::string case_name(const testing::TestParamInfo<Case>& info) {
    std::string name = info.param.file;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class HostileFile : public testing::TestWithParam<Case> {};

TEST_P(HostileFile, FailsWithItsMessageOrOpens) {
    EXPECT_EQ(open_outcome::open_file(kHostile / GetParam().file), GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Claims, HostileFile,
    testing::Values(Case{"bmp-2g-by-2g.bmp", gfx::kBitmapNotValid},
                    Case{"bmp-height-int-min.bmp", gfx::kBitmapNotValid},
                    Case{"bmp-rle8-1m-by-1m.bmp", gfx::kBitmapNotValid}, Case{"bmp-colors-used-max.bmp", "loads"},
                    Case{"bmp-pixel-offset-max.bmp", gfx::kStreamReadError},
                    Case{"ico-65535-entries.ico", gfx::kStreamReadError}, Case{"ico-entry-4g.ico", gfx::kIconNotValid},
                    Case{"ico-dib-2g.ico", gfx::kIconNotValid}, Case{"ico-png-2g.ico", gfx::kIconNotValid},
                    // A metafile is played onto an image of its shown size: one too large for
                    // memory fails as the allocation would, before memory is taken.
                    Case{"emf-frame-2g.emf", gfx::kOutOfMemory}, Case{"emf-frame-40k.emf", gfx::kOutOfMemory},
                    Case{"wmf-bbox-max.wmf", gfx::kOutOfMemory}, Case{"emf-object-table.emf", "loads"},
                    Case{"emf-stretchdibits-huge.emf", "loads"}, Case{"emf-pen-huge.emf", "loads"},
                    Case{"wmf-object-table.wmf", "loads"}, Case{"wmf-stretchdib-huge.wmf", "loads"},
                    // A damaged real-world EMF whose clip rectangles, under a nearly flat mapping,
                    // span millions of pixel rows.
                    Case{"emf-clip-grows-without-bound.emf", "loads"}),
    case_name);

// Small metafiles that ask for as much drawing as their size allows, opened as the editor opens
// them (played as far as its drawing area shows): each shows or stops with the message, its work
// counted, not timed, so that the outcome is the same on every machine.
class CostlyFile : public testing::TestWithParam<Case> {};

TEST_P(CostlyFile, ShowsOrStopsWithItsMessage) {
    std::string outcome = open_outcome::kLoads;
    try {
        picture_files::load_picture((kHostile / GetParam().file).string(), picture_files::ShownPart{361, 361});
    } catch (const gfx::EditorError& e) {
        outcome = e.what();
    }
    EXPECT_EQ(outcome, GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(Work, CostlyFile,
                         testing::Values(
                             // Each fill of the 8192 x 8192 pattern brush colours only the pixels it fills.
                             Case{"emf-mono-brush-fillpath.emf", "loads"},
                             // Every ellipse covers the whole picture: 75,000 of them are more than any picture draws.
                             Case{"wmf-ellipse-trace.wmf", gfx::kPictureTakesTooLong},
                             Case{"wmf-ellipse-huge.wmf", "loads"}, Case{"emf-ellipse-huge.emf", "loads"},
                             // Each exclusion combines a clip region of about two million rectangles.
                             Case{"emf-clip-exclude-storm.emf", gfx::kPictureTakesTooLong},
                             Case{"emf-gradient-rects.emf", "loads"}, Case{"emf-polyline-alternate.emf", "loads"},
                             Case{"emf-savedc-storm.emf", "loads"}),
                         case_name);

// Work past the budget stops a show or a save with its own message; a stop request with neither.
TEST(WorkBudget, StopsWithTheMessageOfWhatWasDone) {
    for (const char* message : {gfx::kPictureTakesTooLong, gfx::kPictureTakesTooLongToConvert}) {
        std::uint64_t charged = 0;
        try {
            gfx::within_picture_budget(message, [&] {
                for (; charged <= gfx::kPictureWorkLimit; charged += std::uint64_t(1) << 20)
                    gfx::charge_work(std::uint64_t(1) << 20);
            });
            ADD_FAILURE() << "the budget did not stop the work";
        } catch (const gfx::EditorError& e) {
            EXPECT_STREQ(e.what(), message);
        }
        EXPECT_GT(charged, gfx::kPictureWorkLimit - (std::uint64_t(1) << 20));
    }
    gfx::CancelFlag cancel{true};
    EXPECT_THROW(gfx::within_picture_budget(
                     gfx::kPictureTakesTooLong, [] { gfx::charge_work(1); }, &cancel),
                 gfx::WorkCancelled);
    // Outside a budget, nothing is counted and nothing stops.
    gfx::charge_work(UINT64_MAX);
}

// A save stopped by the user leaves the file as it was.
TEST(WorkBudget, CancelledSaveKeepsTheOldFile) {
    const fs::path file = fs::temp_directory_path() / "hostile_files_test_cancelled.wmf";
    std::ofstream(file, std::ios::binary) << "old contents";
    const gfx::TPicture picture =
        picture_files::load_picture((kHostile / "emf-gradient-rects.emf").string(), picture_files::ShownPart{1, 1});
    gfx::CancelFlag cancel{true};
    EXPECT_THROW(picture_files::save_picture(picture, file.string(), &cancel), gfx::WorkCancelled);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old contents");
    fs::remove(file);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

constexpr std::uint32_t kMillion = 1000000;

// An enhanced metafile of 96 x 96 pixels whose million records each draw a line to a new point.
std::vector<std::uint8_t> emf_of_a_million_lines() {
    std::vector<std::uint8_t> f;
    const std::uint32_t bytes = 88 + kMillion * 16 + 20;
    put32(f, 1);                                                      // EMR_HEADER
    put32(f, 88);                                                     // its size
    for (int v : {0, 0, 95, 95}) put32(f, std::uint32_t(v));          // rclBounds
    for (int v : {0, 0, 2540, 2540}) put32(f, std::uint32_t(v));      // rclFrame: one inch
    put32(f, 0x464D4520);                                             // signature " EMF"
    put32(f, 0x10000);                                                // version
    put32(f, bytes);                                                  // nBytes
    put32(f, kMillion + 2);                                           // nRecords
    put16(f, 1);                                                      // nHandles
    put16(f, 0);                                                      // reserved
    for (int i = 0; i < 3; ++i) put32(f, 0);                          // description, its offset, palette entries
    for (int v : {1920, 1080, 508, 285}) put32(f, std::uint32_t(v));  // device pixels and mm
    for (std::uint32_t i = 0; i < kMillion; ++i) {
        put32(f, 54);  // EMR_LINETO
        put32(f, 16);
        put32(f, i % 97);
        put32(f, (i * 7) % 89);
    }
    for (std::uint32_t v : {14u, 20u, 0u, 16u, 20u}) put32(f, v);  // EMR_EOF
    return f;
}

// A placeable metafile of 100 x 100 pixels whose million records each draw a line.
std::vector<std::uint8_t> wmf_of_a_million_lines() {
    std::vector<std::uint8_t> f;
    put32(f, 0x9AC6CDD7);                                        // placeable key
    const std::uint16_t head[] = {0, 0, 0, 100, 100, 96, 0, 0};  // handle, box, units an inch, reserved
    for (std::uint16_t w : head) put16(f, w);
    std::uint16_t checksum = 0;
    for (std::size_t i = 0; i < 20; i += 2) checksum ^= std::uint16_t(f[i] | (f[i + 1] << 8));
    put16(f, checksum);
    put16(f, 1);                     // META_HEADER: memory metafile
    put16(f, 9);                     // header words
    put16(f, 0x300);                 // version
    put32(f, 9 + kMillion * 5 + 3);  // size in words
    put16(f, 0);                     // objects
    put32(f, 5);                     // largest record in words
    put16(f, 0);
    for (std::uint32_t i = 0; i < kMillion; ++i) {
        put32(f, 5);  // META_LINETO: y, x
        put16(f, 0x0213);
        put16(f, std::uint16_t(i % 89));
        put16(f, std::uint16_t(i % 97));
    }
    put32(f, 3);  // META_EOF
    put16(f, 0);
    return f;
}

// The memory a picture may take: the editor's budget for one picture.
constexpr rlim_t kPictureBudget = rlim_t(1) << 30;

// Metafiles whose clip geometry grows without bound open and are shown whole in a process that
// may not take more than the budget (a failed allocation inside Qt would crash it).
TEST(HostileFiles, GrowingClipsStayWithinTheMemoryBudget) {
    if (kAddressSanitized) GTEST_SKIP() << "AddressSanitizer reserves more address space than the budget";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{kPictureBudget, kPictureBudget};
        ::setrlimit(RLIMIT_AS, &limit);
        try {
            const gfx::TPicture picture =
                picture_files::load_picture((kHostile / "emf-clip-grows-without-bound.emf").string());
            gfx::show_picture(picture, gfx::clWhite, gfx::shown_width(picture), gfx::shown_height(picture));
            ::_exit(0);
        } catch (...) {
            ::_exit(1);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child was killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the picture did not open and show";
}

TEST(HostileFiles, MetafilesOfAMillionRecordsOpen) {
    std::string pattern = (fs::temp_directory_path() / "hostile_files_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const std::pair<const char*, std::vector<std::uint8_t>> files[] = {
        {"lines.emf", emf_of_a_million_lines()},
        {"lines.wmf", wmf_of_a_million_lines()},
    };
    for (const auto& [name, bytes] : files) {
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        EXPECT_EQ(open_outcome::open_file(folder / name), open_outcome::kLoads) << name;
    }
    fs::remove_all(folder);
}

}  // namespace
