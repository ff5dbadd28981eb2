#include "app/main_window.h"
#include "platform/widgets/application.h"

int main() {
    TApplication application;
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}
