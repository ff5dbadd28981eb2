#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "shown_form.h"

// A shown main window with all four corners at 0, and a temporary folder for the files a test
// makes, removed afterwards.
class FormInFolder : public ShownForm {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "grapheditor_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        ShownForm::SetUp();
    }
    void TearDown() override {
        ShownForm::TearDown();
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
};
