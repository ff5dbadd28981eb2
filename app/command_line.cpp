/*
 * Turns the words after the program's name into one CommandLine and builds the texts printed for
 * it. Reading goes from left to right and stops at the first word that settles the answer: "a.bmp
 * --help" gives Help, while "a.bmp b.bmp --help" gives Usage at the second name. With no words the
 * result is Run without a file.
 */
#include "app/command_line.h"

namespace {

constexpr const char* kUsageLine = "Usage: grapheditor [--help] [--version] [FILE]\n";

}  // namespace

CommandLine read_command_line(const std::vector<std::string>& words) {
    CommandLine line;
    bool options_ended = false;
    for (const std::string& word : words) {
        if (!options_ended && word == "--") {
            // From here on a word is a file name even with a dash in front: "-- --help" opens a
            // file called "--help".
            options_ended = true;
        } else if (!options_ended && word == "--help") {
            return {CommandLine::Action::Help, std::nullopt, {}};
        } else if (!options_ended && word == "--version") {
            return {CommandLine::Action::Version, std::nullopt, {}};
        } else if (!options_ended && word.size() > 1 && word[0] == '-') {
            // A lone "-" has one character and so goes on to be taken as a file name.
            return {CommandLine::Action::Usage, std::nullopt, "unknown option '" + word + "'"};
        } else if (line.file) {
            return {CommandLine::Action::Usage, std::nullopt, "one picture file at a time"};
        } else {
            line.file = word;
        }
    }
    return line;
}

std::string help_text() {
    return std::string(kUsageLine) +
           "Opens the drawing editor (Графический редактор); with FILE, opens that picture in it\n"
           "(.bmp, .ico, .wmf or .emf) as the Open command does.\n"
           "\n"
           "  --help     print this text and exit\n"
           "  --version  print the version and exit\n"
           "\n"
           "\"Очистить\" and the eraser reload fon.bmp from the working directory.\n";
}

std::string version_text() { return "grapheditor " GRAPHEDITOR_VERSION "\n"; }

std::string usage_text(const std::string& fault) { return "grapheditor: " + fault + "\n" + kUsageLine; }
