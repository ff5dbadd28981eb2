#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/main_window.h"

// A shown main window with all four corners at 0.
class ShownForm : public ::testing::Test {
protected:
    void SetUp() override {
        X1 = Y1 = X2 = Y2 = 0;
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        form->Show();
    }
    void TearDown() override {
        Form1 = nullptr;
        form.reset();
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

    std::unique_ptr<TForm1> form;
};
