// Opens the bytes as an icon file, paints it, saves it and opens the saved file again.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_load.h"
#include "platform/graphics/icons/ico.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::expect_message_or_success([&] {
        const gfx::TIcon icon = gfx::read_icon(gfx::MemorySource(fuzz::bytes_of(data, size)));
        fuzz::paint(gfx::TPicture(icon));
        const std::vector<std::uint8_t> saved = gfx::write_icon(icon);
        const auto reread = fuzz::must_read_back([&] { return gfx::read_icon(gfx::MemorySource(saved)); });
        if (reread && (reread->shown.width != icon.shown.width || reread->shown.height != icon.shown.height))
            std::abort();
    });
    return 0;
}
