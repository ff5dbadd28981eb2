#pragma once

#include <string>

class TImage;
class TOpenDialog;
class TSaveDialog;

// Open: shows the open dialog and loads the picture from its kept name, confirmed or not.
void open_picture(TImage& image, TOpenDialog& dialog);
// Save: shows the save dialog and writes the picture only when a name was confirmed.
void save_picture_as(TImage& image, TSaveDialog& dialog);
// Reload background: loads "fon.bmp" from the working directory.
void reload_background(TImage& image);

// Loads the named file into the image as Open does (Open, the command line and a dropped file). Reading and the first showing run off the
// interface thread; a long one shows a progress window whose Cancel stops it, the picture kept
// (gfx::WorkCancelled is thrown then).
void open_picture_file(TImage& image, const std::string& name);
