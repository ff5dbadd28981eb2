/*
 * Answers the window's events by handing the drawing area, with the dialog or corners a command
 * needs, to the functions that do the work. A mouse press supplies X1 and Y1, the release X2 and
 * Y2, and the drawing commands pass on these four numbers, so a shape is marked first and drawn by
 * a later command. A menu item and its tool button make the same call in separate handlers, so a
 * change to one belongs in the other too.
 */
#include "app/main_window.h"

#include "picture_files/file_commands.h"
#include "primitives/corner_capture.h"
#include "primitives/shape_commands.h"

TForm1* Form1 = nullptr;
int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;

void TForm1::ImageMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
    capture_corner(X, Y, X1, Y1, *Edit1, *Edit2);
}

void TForm1::ImageMouseUp(TObject*, TMouseButton, TShiftState, int X, int Y) {
    capture_corner(X, Y, X2, Y2, *Edit3, *Edit4);
}

void TForm1::N5Click(TObject*) { draw_line(*Image1, *ColorDialog1, X1, Y1, X2, Y2); }

void TForm1::N6Click(TObject*) { draw_filled_rectangle(*Image1, *ColorDialog1, X1, Y1, X2, Y2); }

void TForm1::N7Click(TObject*) { draw_filled_circle(*Image1, *ColorDialog1, X1, Y1, X2, Y2); }

void TForm1::ToolButton2Click(TObject*) { draw_filled_rectangle(*Image1, *ColorDialog1, X1, Y1, X2, Y2); }

void TForm1::ToolButton3Click(TObject*) { draw_filled_circle(*Image1, *ColorDialog1, X1, Y1, X2, Y2); }

void TForm1::ToolButton1Click(TObject*) { draw_line(*Image1, *ColorDialog1, X1, Y1, X2, Y2); }

void TForm1::ToolButton4Click(TObject*) { reload_background(*Image1); }

void TForm1::N3Click(TObject*) { open_picture(*Image1, *OpenDialog1); }

void TForm1::N4Click(TObject*) { save_picture_as(*Image1, *SaveDialog1); }

void TForm1::N8Click(TObject*) { reload_background(*Image1); }

void TForm1::ToolButton5Click(TObject*) { open_picture(*Image1, *OpenDialog1); }

void TForm1::ToolButton6Click(TObject*) { save_picture_as(*Image1, *SaveDialog1); }

void TForm1::N10Click(TObject*) { Form1->Close(); }

void TForm1::FormDropFile(TObject*, const std::string& FileName) { OpenFile(FileName); }

// Dropped files and the command line both arrive here, with the name already known, so no dialog
// is passed on.
void TForm1::OpenFile(const std::string& FileName) { open_picture_file(*Image1, FileName); }
