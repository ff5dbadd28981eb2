#pragma once

#include <memory>
#include <string>

#include "platform/widgets/color_dialog.h"
#include "platform/widgets/edit.h"
#include "platform/widgets/events.h"
#include "platform/widgets/file_dialog.h"
#include "platform/widgets/form.h"
#include "platform/widgets/image.h"
#include "platform/widgets/image_list.h"
#include "platform/widgets/label.h"
#include "platform/widgets/menu.h"
#include "platform/widgets/tool_bar.h"

// The editor's one window (unit Unit1). Controls belong to the window through Qt's parenthood,
// the other components through their owning pointers.
class TForm1 : public TForm {
public:
    TForm1();
    ~TForm1() override;

    TImage* Image1;
    TMainMenu* MainMenu1;
    TMenuItem* N1;
    TMenuItem* N2;
    TToolBar* ToolBar1;
    TToolButton* ToolButton1;
    TToolButton* ToolButton2;
    TToolButton* ToolButton3;
    TToolButton* ToolButton4;
    std::unique_ptr<TImageList> ImageList1;
    std::unique_ptr<TColorDialog> ColorDialog1;
    std::unique_ptr<TOpenDialog> OpenDialog1;
    std::unique_ptr<TSaveDialog> SaveDialog1;
    TEdit* Edit1;
    TEdit* Edit2;
    TEdit* Edit3;
    TEdit* Edit4;
    TLabel* Label1;
    TLabel* Label2;
    TLabel* Label3;
    TLabel* Label4;
    TMenuItem* N3;
    TMenuItem* N4;
    TMenuItem* N5;
    TMenuItem* N6;
    TMenuItem* N7;
    TMenuItem* N8;
    TToolButton* ToolButton5;
    TToolButton* ToolButton6;
    TToolButton* ToolButton7;
    TMenuItem* N9;
    TMenuItem* N10;

    void ImageMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImageMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void N5Click(TObject* Sender = nullptr);
    void N6Click(TObject* Sender = nullptr);
    void N7Click(TObject* Sender = nullptr);
    void ToolButton2Click(TObject* Sender = nullptr);
    void ToolButton3Click(TObject* Sender = nullptr);
    void ToolButton1Click(TObject* Sender = nullptr);
    void ToolButton4Click(TObject* Sender = nullptr);
    void N3Click(TObject* Sender = nullptr);
    void N4Click(TObject* Sender = nullptr);
    void N8Click(TObject* Sender = nullptr);
    void ToolButton5Click(TObject* Sender = nullptr);
    void ToolButton6Click(TObject* Sender = nullptr);
    void N10Click(TObject* Sender = nullptr);
    void FormDropFile(TObject* Sender, const std::string& FileName);

    // Opens a picture file named outside the window (the command line, a dropped file) as Open
    // opens the name its dialog keeps.
    void OpenFile(const std::string& FileName);
};

// The window, set by start-up.
extern TForm1* Form1;
// The two corners marked on the drawing area, 0 at start.
extern int X1, Y1, X2, Y2;
