#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"

// A shown main window with all four corners at 0, and a temporary folder for the files a test
// makes, removed afterwards.
class FormInFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "grapheditor_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        X1 = Y1 = X2 = Y2 = 0;
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        form->Show();
    }
    void TearDown() override {
        Form1 = nullptr;
        form.reset();
        std::filesystem::remove_all(folder);
    }

    // The shown bitmap's colours, row by row: compared before and after a command that must not
    // change the picture.
    std::vector<std::uint32_t> pixels_now() const {
        std::vector<std::uint32_t> values;
        const gfx::TBitmap& b = *form->Image1->Picture().bitmap();
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) values.push_back(b.pixel_color(x, y).rgb());
        return values;
    }

    std::filesystem::path folder;
    std::unique_ptr<TForm1> form;
};
