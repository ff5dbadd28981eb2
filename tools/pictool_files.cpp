#include <cstdio>

#include "tools/pictool_commands.h"

int pictool_info(int, char**) { std::fputs("info: not built yet\n", stderr); return 1; }
int pictool_convert(int, char**) { std::fputs("convert: not built yet\n", stderr); return 1; }
int pictool_render(int, char**) { std::fputs("render: not built yet\n", stderr); return 1; }
