// Every cut-off start of a sample of real picture files opens or fails with one of the program's
// messages: never a crash, a hang or an exception of another kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "open_outcome.h"

namespace fs = std::filesystem;

namespace {

// Files larger than this are left out of the sample: they add time, not kinds of damage.
constexpr std::uintmax_t kLargestSampled = 256 * 1024;
constexpr std::size_t kSampledPerKind = 7;
// Every prefix of a file's first bytes is tried (that is where the headers are), then every 7th
// length, thinned out for larger files to about kLengthsPerFile lengths, then the last few.
constexpr std::size_t kHeaderBytes = 160;
constexpr std::size_t kLengthsPerFile = 200;
constexpr std::size_t kTailBytes = 8;

std::vector<char> contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string lower_extension(const fs::path& p) {
    std::string e = p.extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return e;
}

// Evenly spread files of each picture kind under `root`, leaving out the platform's renderings and
// the folder `left_out` (the corpus, sampled on its own).
std::vector<fs::path> sample(const fs::path& root, const fs::path& left_out = {}) {
    std::map<std::string, std::vector<fs::path>> by_kind;
    if (!fs::is_directory(root)) return {};
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::directory_entry& entry = *it;
        const fs::path& p = entry.path();
        std::error_code ec;
        if (entry.is_directory() && !left_out.empty() && fs::equivalent(p, left_out, ec)) {
            it.disable_recursion_pending();
            continue;
        }
        if (!entry.is_regular_file() || p.string().find("/ref/") != std::string::npos) continue;
        const std::string kind = lower_extension(p);
        if (kind != ".bmp" && kind != ".ico" && kind != ".wmf" && kind != ".emf") continue;
        if (entry.file_size() > kLargestSampled) continue;
        by_kind[kind].push_back(p);
    }
    std::vector<fs::path> picked;
    for (auto& [kind, files] : by_kind) {
        std::sort(files.begin(), files.end());
        const std::size_t n = std::min(kSampledPerKind, files.size());
        for (std::size_t i = 0; i < n; ++i) picked.push_back(files[i * files.size() / n]);
    }
    return picked;
}

std::vector<std::size_t> cut_lengths(std::size_t size) {
    std::vector<std::size_t> lengths;
    const std::size_t step = 7 * std::max<std::size_t>(1, size / (7 * kLengthsPerFile));
    for (std::size_t n = 0; n < std::min(size, kHeaderBytes); ++n) lengths.push_back(n);
    for (std::size_t n = kHeaderBytes; n < size; n += step) lengths.push_back(n);
    for (std::size_t n = size > kTailBytes ? size - kTailBytes : 0; n < size; ++n) lengths.push_back(n);
    std::sort(lengths.begin(), lengths.end());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    return lengths;
}

class Truncation : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "truncation_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

TEST_F(Truncation, EveryCutOffStartOpensOrFailsWithAMessage) {
    std::vector<fs::path> files = sample(fs::path(TEST_DATA_DIR), fs::path(CORPUS_DIR));
    const std::vector<fs::path> corpus = sample(fs::path(CORPUS_DIR));
    ASSERT_GE(corpus.size(), 4u) << "no corpus at " << CORPUS_DIR;
    files.insert(files.end(), corpus.begin(), corpus.end());

    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::vector<char> bytes = contents(file);
        const fs::path cut = folder_ / ("cut" + lower_extension(file));
        for (const std::size_t n : cut_lengths(bytes.size())) {
            std::ofstream(cut, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(n));
            const std::string outcome = open_outcome::open_file(cut);
            if (outcome != open_outcome::kLoads) {
                EXPECT_TRUE(open_outcome::content_messages().count(outcome))
                    << "cut after " << n << " bytes: " << outcome;
            }
        }
    }
}

}  // namespace
