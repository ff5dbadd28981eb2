/*
 * Starts the program: either prints a text and leaves, with status 0 for help and version and 2
 * for a usage fault, or runs the window. The printing cases return before TApplication is made.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/main_window.h"
#include "platform/widgets/application.h"

int main(int argc, char** argv) {
    const CommandLine line = read_command_line(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.action) {
        case CommandLine::Action::Help: std::fputs(help_text().c_str(), stdout); return 0;
        case CommandLine::Action::Version: std::fputs(version_text().c_str(), stdout); return 0;
        case CommandLine::Action::Usage: std::fputs(usage_text(line.fault).c_str(), stderr); return 2;
        case CommandLine::Action::Run: break;
    }
    TApplication application;
    Application->Initialize();
    Application->CreateForm(Form1);
    // Set before Run takes over. The lambda keeps its own copy of the name and reads Form1 only
    // when called.
    if (line.file) Application->OnShown = [name = *line.file] { Form1->OpenFile(name); };
    Application->Run();
    return 0;
}
