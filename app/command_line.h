#pragma once

#include <optional>
#include <string>
#include <vector>

// What the words after the program's name ask for: the window, with a picture file opened in it
// once shown (as a file manager's "Open with" starts the editor), or a text printed instead.
struct CommandLine {
    enum class Action { Run, Help, Version, Usage };
    Action action = Action::Run;
    std::optional<std::string> file;
    // For Usage: what was wrong, for the first line of the message.
    std::string fault;
};

CommandLine read_command_line(const std::vector<std::string>& words);

// The texts printed: --help's to standard output, the usage message to standard error.
std::string help_text();
std::string version_text();
std::string usage_text(const std::string& fault);
