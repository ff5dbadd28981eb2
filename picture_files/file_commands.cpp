#include "picture_files/file_commands.h"

void open_picture(TImage&, TOpenDialog&) {}
void save_picture_as(TImage&, TSaveDialog&) {}
void reload_background(TImage&) {}
