#pragma once

// The calls of pictool; each returns the process's exit status.
int pictool_draw(int argc, char** argv);       // draw SCRIPT
int pictool_info(int argc, char** argv);       // info FILE
int pictool_convert(int argc, char** argv);    // convert IN OUT
int pictool_render(int argc, char** argv);     // render IN OUT.bmp [--background RRGGBB]
int pictool_thumbnail(int argc, char** argv);  // thumbnail IN OUT.png SIZE
