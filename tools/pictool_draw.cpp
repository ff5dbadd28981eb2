#include <cstdio>
#include <exception>
#include <filesystem>

#include "platform/graphics/errors.h"
#include "tools/draw_script.h"
#include "tools/pictool_commands.h"

int pictool_draw(int argc, char** argv) {
    if (argc != 1) {
        std::fputs("usage: pictool draw SCRIPT\n", stderr);
        return 2;
    }
    const std::filesystem::path script = argv[0];
    try {
        tools::run_draw_script(script, script.parent_path());
    } catch (const gfx::EditorError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
