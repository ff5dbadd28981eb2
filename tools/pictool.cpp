#include <cstdio>
#include <cstring>

#include "tools/pictool_commands.h"

namespace {

int usage() {
    std::fputs(
        "usage: pictool draw SCRIPT | info FILE | convert IN OUT | render IN OUT.bmp [--background RRGGBB]\n"
        "       | thumbnail IN OUT.png SIZE\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const char* call = argv[1];
    if (std::strcmp(call, "draw") == 0) return pictool_draw(argc - 2, argv + 2);
    if (std::strcmp(call, "info") == 0) return pictool_info(argc - 2, argv + 2);
    if (std::strcmp(call, "convert") == 0) return pictool_convert(argc - 2, argv + 2);
    if (std::strcmp(call, "render") == 0) return pictool_render(argc - 2, argv + 2);
    if (std::strcmp(call, "thumbnail") == 0) return pictool_thumbnail(argc - 2, argv + 2);
    return usage();
}
