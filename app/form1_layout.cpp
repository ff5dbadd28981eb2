/*
 * Builds the window's contents in the constructor of TForm1, with small helpers that make, place
 * and caption one component at a time. The handlers set here are lambdas that hold the form and
 * pass the event on to its member functions, so no command is carried out in the layout itself.
 * Order matters in places: the built-in resources are registered before images are read from them,
 * the client area is fetched before controls are put in it, and menu items and buttons exist
 * before they are added, named or linked.
 */
#include "app/main_window.h"

#include <utility>

#include <QGuiApplication>
#include <QIcon>

// The window's stored layout: every component with its place, texts, images and handlers.

namespace {

// Hands back the pointer in its own type, so a control can be made, placed and stored in its
// member in one expression.
template <class Control>
Control* placed(Control* control, int left, int top, int width, int height) {
    control->setGeometry(left, top, width, height);
    return control;
}

// Captions here are Cyrillic and go through UTF-8. The edit and label helpers below read Latin-1,
// which suits only the plain digits and letters given to them.
TMenuItem* menu_item(QObject* owner, const char* caption) {
    auto* item = new TMenuItem(owner);
    item->SetCaption(QString::fromUtf8(caption));
    return item;
}

TEdit* edit(QWidget* parent, int left, int top, const char* text) {
    auto* box = placed(new TEdit(parent), left, top, 97, 21);
    box->SetText(QString::fromLatin1(text));
    return box;
}

TLabel* label(QWidget* parent, int left, int top, const char* caption) {
    auto* text = placed(new TLabel(parent), left, top, 13, 13);
    text->SetCaption(QString::fromLatin1(caption));
    return text;
}

}  // namespace

// Stands outside the unnamed namespace because Q_INIT_RESOURCE declares a function of the global
// namespace and cannot be used inside another one.
static void load_resources() { Q_INIT_RESOURCE(resources); }

static QIcon built_in_icon() {
    QIcon icon;
    // One argument fills both places of "%1x%1", so 16 gives the folder "16x16". QIcon later picks
    // among the sizes added.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/grapheditor.png").arg(size));
    return icon;
}

TForm1::TForm1() {
    // Has to come before the first ":/" path is read, for the window icon and for the toolbar
    // images.
    load_resources();
    SetCaption(QStringLiteral("Графический редактор"));
    SetPosition(340, 175);
    // Holds the whole layout: the drawing area ends at 8 + 361 = 369 across and 40 + 361 = 401
    // down, the boxes at 416 + 97 = 513 across.
    SetClientSize(530, 412);
    ShowHint = false;
    // The program's icon from the installed icon theme; run from its build folder, the same
    // images built in.
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("grapheditor"), built_in_icon()));
    OnDropFile = [this](TObject* s, const std::string& name) { FormDropFile(s, name); };
    QWidget* client = ClientArea();

    Image1 = placed(new TImage(client), 8, 40, 361, 361);
    // Press and release are handled apart: the press supplies the first corner, the release the
    // second.
    Image1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        ImageMouseDown(s, b, sh, x, y);
    };
    Image1->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        ImageMouseUp(s, b, sh, x, y);
    };

    MainMenu1 = new TMainMenu(this);
    N1 = menu_item(this, "Файл");
    N2 = menu_item(this, "Графические примитивы");

    ToolBar1 = placed(new TToolBar(client), 0, 0, 530, 29);
    AlignTop(ToolBar1);
    // The last number is the button's image, counted from 0 in the order ImageList1 is filled
    // below. Moving an image in that list means changing the numbers here.
    ToolButton1 = new TToolButton(ToolBar1, 54, 2, 0);
    ToolButton1->Hint = QStringLiteral("Линия");
    ToolButton1->OnClick = [this](TObject* s) { ToolButton1Click(s); };
    ToolButton2 = new TToolButton(ToolBar1, 77, 2, 1);
    ToolButton2->Hint = QStringLiteral("Закрашенный прямоугольник");
    ToolButton2->OnClick = [this](TObject* s) { ToolButton2Click(s); };
    ToolButton3 = new TToolButton(ToolBar1, 100, 2, 2);
    ToolButton3->Hint = QStringLiteral("Закрашенная окружность");
    ToolButton3->OnClick = [this](TObject* s) { ToolButton3Click(s); };
    ToolButton4 = new TToolButton(ToolBar1, 123, 2, 3);
    ToolButton4->Hint = QStringLiteral("Ластик");
    ToolButton4->OnClick = [this](TObject* s) { ToolButton4Click(s); };

    // Image 0 is the line and image 5 is saving, matching the numbers given to the buttons.
    ImageList1 = std::make_unique<TImageList>(16, 16);
    for (const char* image : {":/toolbar/0_line.png", ":/toolbar/1_square.png", ":/toolbar/2_disc.png",
                              ":/toolbar/3_eraser.png", ":/toolbar/4_open.png", ":/toolbar/5_save.png"})
        ImageList1->Add(QString::fromLatin1(image));

    ColorDialog1 = std::make_unique<TColorDialog>(this);
    OpenDialog1 = std::make_unique<TOpenDialog>(this);
    SaveDialog1 = std::make_unique<TSaveDialog>(this);

    Edit1 = edit(client, 416, 112, "1");
    Edit2 = edit(client, 416, 136, "1");
    Edit3 = edit(client, 416, 200, "100");
    Edit4 = edit(client, 416, 224, "100");
    Label1 = label(client, 392, 112, "X1");
    Label2 = label(client, 392, 144, "Y1");
    Label3 = label(client, 392, 200, "X2");
    Label4 = label(client, 392, 232, "Y2");

    N3 = menu_item(this, "Открыть");
    N3->OnClick = [this](TObject* s) { N3Click(s); };
    N4 = menu_item(this, "Сохранить");
    N4->OnClick = [this](TObject* s) { N4Click(s); };
    N5 = menu_item(this, "Линия");
    N5->OnClick = [this](TObject* s) { N5Click(s); };
    N6 = menu_item(this, "Закрашенный прямоугольник");
    N6->OnClick = [this](TObject* s) { N6Click(s); };
    N7 = menu_item(this, "Закрашенная окружность");
    N7->OnClick = [this](TObject* s) { N7Click(s); };
    N8 = menu_item(this, "Очистить");
    N8->OnClick = [this](TObject* s) { N8Click(s); };

    ToolButton5 = new TToolButton(ToolBar1, 0, 2, 4);
    ToolButton5->OnClick = [this](TObject* s) { ToolButton5Click(s); };
    ToolButton6 = new TToolButton(ToolBar1, 23, 2, 5);
    ToolButton6->OnClick = [this](TObject* s) { ToolButton6Click(s); };
    // Fills the gap between the two groups: it starts at 46 and is 8 wide, so the line button
    // follows at 54. On screen the order is therefore open, save, separator, line, rectangle,
    // circle, eraser, though the buttons are not made in that order.
    ToolButton7 = new TToolButton(ToolBar1, tbsSeparator, 46, 2, 8);

    // Gets no OnClick: a row of underscores that parts saving from leaving in the menu.
    N9 = menu_item(this, "___________");
    N10 = menu_item(this, "Выход");
    N10->OnClick = [this](TObject* s) { N10Click(s); };

    // Menus in their order on screen.
    for (TMenuItem* item : {N3, N4, N9, N10}) N1->Add(item);
    for (TMenuItem* item : {N5, N6, N7, N8}) N2->Add(item);
    MainMenu1->Add(N1);
    MainMenu1->Add(N2);
    SetMenu(MainMenu1);

    // Done once the list is full. The form's unique_ptr still owns the list.
    ToolBar1->SetImages(ImageList1.get());

    // What a screen reader announces (the window shows no tool tips): each tool button by the
    // command it runs, each box by its corner, and the drawing area.
    const std::pair<QWidget*, const char*> accessible_names[] = {{ToolButton5, "Открыть"},
                                                                 {ToolButton6, "Сохранить"},
                                                                 {ToolButton1, "Линия"},
                                                                 {ToolButton2, "Закрашенный прямоугольник"},
                                                                 {ToolButton3, "Закрашенная окружность"},
                                                                 {ToolButton4, "Очистить"},
                                                                 {Edit1, "X1"},
                                                                 {Edit2, "Y1"},
                                                                 {Edit3, "X2"},
                                                                 {Edit4, "Y2"},
                                                                 {Image1, "Область рисования"}};
    for (const auto& [control, name] : accessible_names) control->setAccessibleName(QString::fromUtf8(name));

    // Links the boxes in pairs, in the order the focus moves: X1, Y1, X2, Y2. Each call puts its
    // second box after its first, so the calls have to follow the chain.
    QWidget::setTabOrder(Edit1, Edit2);
    QWidget::setTabOrder(Edit2, Edit3);
    QWidget::setTabOrder(Edit3, Edit4);
}

TForm1::~TForm1() = default;
