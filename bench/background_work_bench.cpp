// What running an open on a thread of its own adds to a quick one: fon.bmp loaded here, beside the
// same file opened into a drawing area through the worker and the waiting event loop (which also
// repaints the area), and beside the hand-over with no work at all.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QWidget>

#include "picture_files/file_commands.h"
#include "picture_files/picture_io.h"
#include "platform/widgets/background_work.h"
#include "platform/widgets/image.h"

namespace {

const std::string kBackground = std::string(SOURCE_DIR) + "/resources/fon.bmp";

QApplication& application() {
    static int argc = 1;
    static char name[] = "background_work_bench";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

void LoadHere(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(picture_files::load_picture(kBackground, {361, 361}));
}
BENCHMARK(LoadHere)->Unit(benchmark::kMicrosecond);

void OpenThroughWorker(benchmark::State& state) {
    application();
    QWidget window;
    auto* image = new TImage(&window);
    image->resize(361, 361);
    window.show();
    for (auto _ : state) open_picture_file(*image, kBackground);
}
BENCHMARK(OpenThroughWorker)->Unit(benchmark::kMicrosecond);

// The hand-over alone: a thread started, waited for in an event loop, and joined.
void NothingThroughWorker(benchmark::State& state) {
    application();
    QWidget window;
    window.show();
    for (auto _ : state) run_in_background(window, "", [](const gfx::CancelFlag&) {});
}
BENCHMARK(NothingThroughWorker)->Unit(benchmark::kMicrosecond);

}  // namespace
