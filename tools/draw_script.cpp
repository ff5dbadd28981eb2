#include "tools/draw_script.h"

#include <charconv>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/graphics/bitmap_files/bmp.h"
#include "platform/graphics/drawing/canvas.h"
#include "platform/graphics/errors.h"
#include "platform/graphics/file_source.h"

namespace tools {

namespace {

using gfx::EditorError;

class Script {
public:
    Script(std::filesystem::path script, std::filesystem::path output_folder)
        : script_(std::move(script)), input_folder_(script_.parent_path()), output_folder_(std::move(output_folder)) {}

    gfx::TBitmap run() {
        std::ifstream in(script_);
        if (!in) throw EditorError("Cannot open draw script " + script_.string());
        std::string text;
        while (std::getline(in, text)) {
            ++line_;
            run_line(text);
        }
        return std::move(bitmap_);
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw EditorError(script_.string() + ":" + std::to_string(line_) + ": " + what);
    }

    void run_line(std::string text) {
        if (auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
        std::istringstream words(text);
        std::vector<std::string> tokens;
        for (std::string w; words >> w;) tokens.push_back(w);
        if (tokens.empty()) return;
        const std::string& command = tokens[0];
        auto expect = [&](std::size_t count) {
            if (tokens.size() != count + 1)
                fail("'" + command + "' takes " + std::to_string(count) + " argument" + (count == 1 ? "" : "s"));
        };
        if (command == "new") {
            expect(3);
            make_new(number(tokens[1]), number(tokens[2]), number(tokens[3]));
        } else if (command == "open") {
            expect(1);
            open(tokens[1]);
        } else if (command == "save") {
            expect(1);
            save(tokens[1]);
        } else if (command == "pen") {
            expect(2);
            const int width = number(tokens[1]);
            if (width < 0) fail("bad pen width '" + tokens[1] + "'");
            pen_.Width = width;
            pen_.Color = colour(tokens[2]);
        } else if (command == "brush") {
            expect(1);
            brush_.Color = colour(tokens[1]);
            brush_.Style = gfx::bsSolid;
        } else if (command == "moveto") {
            expect(2);
            canvas().MoveTo(number(tokens[1]), number(tokens[2]));
        } else if (command == "lineto") {
            expect(2);
            canvas().LineTo(number(tokens[1]), number(tokens[2]));
        } else if (command == "rectangle") {
            expect(4);
            canvas().Rectangle(number(tokens[1]), number(tokens[2]), number(tokens[3]), number(tokens[4]));
        } else if (command == "ellipse") {
            expect(4);
            canvas().Ellipse(number(tokens[1]), number(tokens[2]), number(tokens[3]), number(tokens[4]));
        } else {
            fail("unknown command '" + command + "'");
        }
    }

    int number(const std::string& token) const {
        int value = 0;
        const char* end = token.data() + token.size();
        auto [ptr, ec] = std::from_chars(token.data(), end, value);
        if (ec != std::errc() || ptr != end) fail("bad number '" + token + "'");
        return value;
    }

    gfx::TColor colour(const std::string& token) const {
        std::optional<gfx::TColor> c = gfx::parse_hex_color(token);
        if (!c) fail("bad colour '" + token + "' (six hex digits expected)");
        return *c;
    }

    // The canvas of the current bitmap, carrying the pen, brush and position of the script.
    gfx::TCanvas& canvas() {
        if (!has_bitmap_) fail("no bitmap yet ('new' or 'open' first)");
        canvas_->Pen = pen_;
        canvas_->Brush = brush_;
        return *canvas_;
    }

    void take(gfx::TBitmap bitmap) {
        int x = 0, y = 0;
        if (canvas_) {
            x = canvas_->PenPos().x;
            y = canvas_->PenPos().y;
        }
        bitmap_ = std::move(bitmap);
        has_bitmap_ = true;
        canvas_.emplace(bitmap_);
        canvas_->MoveTo(x, y);
    }

    void make_new(int width, int height, int bpp) {
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
            fail("bad bits per pixel " + std::to_string(bpp) + " (1, 4, 8, 16, 24 or 32)");
        if (width < 1 || height < 1) fail("bad size " + std::to_string(width) + " x " + std::to_string(height));
        const std::uint64_t bytes = gfx::TBitmap::stride_for(std::uint64_t(width), bpp) * std::uint64_t(height);
        if (width > kMaxScriptBitmapSide || height > kMaxScriptBitmapSide || bytes > kMaxScriptBitmapBytes)
            fail("size " + std::to_string(width) + " x " + std::to_string(height) + " too big (at most " +
                 std::to_string(kMaxScriptBitmapSide) + " pixels a side and " + std::to_string(kMaxScriptBitmapBytes) +
                 " bytes)");
        take(gfx::make_white_bitmap(width, height, bpp));
    }

    void open(const std::string& name) {
        const std::filesystem::path path = input_folder_ / name;
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) fail("cannot open '" + path.string() + "'");
        gfx::FileSource source(fd);
        try {
            take(gfx::read_bmp(source));
        } catch (const gfx::DecodeError& e) {
            throw gfx::to_editor_error(e, gfx::kBitmapNotValid);
        }
    }

    void save(const std::string& name) {
        if (!has_bitmap_) fail("no bitmap to save");
        const std::filesystem::path path = output_folder_ / name;
        const std::vector<std::uint8_t> bytes = gfx::write_bmp(bitmap_);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.close();
        if (!out) fail("cannot write '" + path.string() + "'");
    }

    std::filesystem::path script_, input_folder_, output_folder_;
    int line_ = 0;
    gfx::TBitmap bitmap_;
    bool has_bitmap_ = false;
    std::optional<gfx::TCanvas> canvas_;
    gfx::TPen pen_;
    gfx::TBrush brush_;
};

}  // namespace

gfx::TBitmap run_draw_script(const std::filesystem::path& script, const std::filesystem::path& output_folder) {
    return Script(script, output_folder).run();
}

}  // namespace tools
