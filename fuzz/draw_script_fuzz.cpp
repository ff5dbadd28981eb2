// Runs the bytes as a draw script in a folder of its own, which is emptied after every run.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_load.h"
#include "tools/draw_script.h"

namespace {

// Scripts are kept to pictures this large so that a run takes milliseconds, not seconds.
constexpr long long kLargestFuzzedPixels = 1 << 20;

std::filesystem::path folder;

// A name with a slash could reach files outside the folder; such scripts are not run.
bool stays_in_folder_and_small(std::string_view text) {
    if (text.find('/') != std::string_view::npos) return false;
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string command;
        long long w = 0, h = 0;
        if (words >> command && command == "new" && words >> w >> h &&
            (w < -kLargestFuzzedPixels || w > kLargestFuzzedPixels || h < -kLargestFuzzedPixels ||
             h > kLargestFuzzedPixels || w * h > kLargestFuzzedPixels))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "draw_script_fuzz.XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    std::atexit([] { std::filesystem::remove_all(folder); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!stays_in_folder_and_small(text)) return 0;
    const std::filesystem::path script = folder / "script.txt";
    {
        std::ofstream out(script, std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
    }
    fuzz::expect_message_or_success([&] {
        const gfx::TBitmap bitmap = tools::run_draw_script(script, folder);
        fuzz::paint(gfx::TPicture(bitmap));
    });
    for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
    return 0;
}
