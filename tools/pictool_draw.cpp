#include <cstdio>

#include "tools/pictool_commands.h"

int pictool_draw(int, char**) { std::fputs("draw: not built yet\n", stderr); return 1; }
