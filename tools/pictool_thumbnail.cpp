#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "picture_files/picture_io.h"
#include "tools/address_sanitizer.h"
#include "tools/pictool_commands.h"
#include "tools/pictool_report.h"
#include "tools/png_write.h"
#include "tools/private_runtime_folder.h"
#include "tools/thumbnail.h"
#include "tools/write_in_place.h"

namespace {

// A thumbnailer runs on any file a user has downloaded. Whatever the file claims, the process
// stays within these and fails with a message past them; the readers' own limits keep every real
// picture far inside.
constexpr rlim_t kAddressSpaceBytes = rlim_t(2) << 30;
constexpr rlim_t kProcessorSeconds = 30;
constexpr char kTooLong[] = "Picture takes too long to show\n";

void stop_taking_too_long(int) {
    (void)!::write(STDERR_FILENO, kTooLong, sizeof kTooLong - 1);
    tools::PrivateRuntimeFolder::remove_now();
    ::_exit(1);
}

void limit(int resource, rlim_t value) {
    rlimit current{};
    if (::getrlimit(resource, &current) != 0) return;
    if (current.rlim_cur != RLIM_INFINITY && current.rlim_cur <= value) return;
    const rlimit wanted{value,
                        current.rlim_max == RLIM_INFINITY || current.rlim_max > value ? current.rlim_max : value};
    ::setrlimit(resource, &wanted);
}

void limit_resources() {
    ::signal(SIGXCPU, stop_taking_too_long);
    limit(RLIMIT_CPU, kProcessorSeconds);
    // AddressSanitizer reserves far more address space than it uses.
    if (!kAddressSanitized) limit(RLIMIT_AS, kAddressSpaceBytes);
}

std::optional<int> parse_size(const char* text) {
    int size = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, size);
    if (error != std::errc() || stop != end || size < 1 || size > tools::kLargestThumbnailSide) return std::nullopt;
    return size;
}

}  // namespace

int pictool_thumbnail(int argc, char** argv) {
    const std::optional<int> size = argc == 3 ? parse_size(argv[2]) : std::nullopt;
    if (!size) {
        std::fprintf(stderr, "usage: pictool thumbnail IN OUT.png SIZE (SIZE from 1 to %d)\n",
                     tools::kLargestThumbnailSide);
        return 2;
    }
    limit_resources();
    const tools::PrivateRuntimeFolder runtime_folder;
    try {
        try {
            // A metafile is not played at its own size: the thumbnail plays it at its own scale.
            const gfx::TPicture picture = picture_files::load_picture(argv[0], picture_files::ShownPart{0, 0});
            const gfx::RgbaImage thumbnail = gfx::within_picture_budget(
                gfx::kPictureTakesTooLong, [&] { return tools::make_thumbnail(picture, *size, gfx::clWhite); });
            tools::write_in_place(argv[1], tools::encode_png(thumbnail));
        } catch (const std::bad_alloc&) {
            throw gfx::EditorError(gfx::kOutOfMemory);
        }
        return 0;
    } catch (const gfx::EditorError& e) {
        return tools::report(e);
    }
}
