// Plays every metafile of the shared corpus that the program must open (expect.tsv "load") and for
// which the platform made a reference drawing (ref/results.tsv "ok"), and compares the picture as
// shown on white with that drawing. A pixel matches when no colour channel differs by more than
// kChannelTolerance: the references carry the platform's font rendering and anti-aliasing, which
// no other renderer reproduces exactly. Prints (and with --table writes) a Markdown table of the
// share of matching pixels per file; exits 1 when a file falls below its threshold
// (--thresholds: "path<TAB>percent" lines; other files need kDefaultThreshold).
//
//   metafile_compare [--thresholds FILE] [--table FILE] [--images DIR] [--only TEXT]
//   metafile_compare --render IN OUT.png     (one file, shown on white)

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "picture_files/picture_io.h"
#include "platform/graphics/picture.h"
#include "tests/conformance/metafile_refs/loadable_metafiles.h"

namespace {

constexpr int kChannelTolerance = 48;
constexpr double kDefaultThreshold = 95.0;

const std::filesystem::path kCorpus = std::filesystem::path(SHARED_DIR) / "corpus";

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string f;
    while (std::getline(in, f, '\t')) fields.push_back(f);
    return fields;
}

// The reference drawing of a file, or an empty path when the platform made none.
std::filesystem::path reference_of(const std::string& path) {
    const std::string kind = path.substr(0, 3);
    const std::string inside = path.substr(4);
    std::ifstream in(kCorpus / kind / "ref" / "results.tsv");
    std::string line;
    while (std::getline(in, line)) {
        const auto f = split(line);
        if (f.size() >= 2 && f[0] == inside && f[1] == "ok") {
            const auto bmp = kCorpus / kind / "ref" / (inside + ".bmp");
            if (std::filesystem::exists(bmp)) return bmp;
            const auto png = kCorpus / kind / "ref" / (inside + ".png");
            if (std::filesystem::exists(png)) return png;
        }
    }
    return {};
}

std::map<std::string, double> read_thresholds(const std::string& file) {
    std::map<std::string, double> t;
    if (file.empty()) return t;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto f = split(line);
        if (f.size() >= 2) t[f[0]] = std::stod(f[1]);
    }
    return t;
}

// The shown picture composed on white.
std::uint32_t on_white(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    auto ch = [&](int shift) {
        const std::uint32_t c = (argb >> shift) & 0xFF;
        return (c * a + 255 * (255 - a) + 127) / 255;
    };
    return (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

bool close(std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16}) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > kChannelTolerance || d < -kChannelTolerance) return false;
    }
    return true;
}

struct Row {
    std::string path;
    std::string size;
    double match = 0;
    double threshold = kDefaultThreshold;
    double load_ms = 0;
    std::string note;
    bool pass = false;
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QImageReader::setAllocationLimit(0);
    std::string thresholds_file, table_file, images_dir, only;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--thresholds") thresholds_file = argv[i + 1];
        else if (a == "--table") table_file = argv[i + 1];
        else if (a == "--images") images_dir = argv[i + 1];
        else if (a == "--only") only = argv[i + 1];
    }
    if (argc == 4 && std::string(argv[1]) == "--render") {
        try {
            const gfx::TPicture picture = picture_files::load_picture(argv[2]);
            const gfx::TMetafile* m = picture.metafile();
            if (!m || !m->shown) return 2;
            QImage out(m->shown->width, m->shown->height, QImage::Format_RGB32);
            for (int y = 0; y < out.height(); ++y)
                for (int x = 0; x < out.width(); ++x) out.setPixel(x, y, 0xFF000000u | on_white(m->shown->at(x, y)));
            return out.save(QString::fromLocal8Bit(argv[3])) ? 0 : 2;
        } catch (const gfx::EditorError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 2;
        }
    }
    const auto thresholds = read_thresholds(thresholds_file);

    std::vector<Row> rows;
    for (const std::string& path : corpus::loadable_metafiles(kCorpus)) {
        if (!only.empty() && path.find(only) == std::string::npos) continue;
        const auto ref_path = reference_of(path);
        if (ref_path.empty()) continue;
        Row row;
        row.path = path;
        if (auto t = thresholds.find(path); t != thresholds.end()) row.threshold = t->second;

        const auto started = std::chrono::steady_clock::now();
        std::optional<gfx::TPicture> picture;
        try {
            picture = picture_files::load_picture((kCorpus / path).string());
        } catch (const gfx::EditorError& e) {
            row.note = std::string("does not open: ") + e.what();
            rows.push_back(row);
            continue;
        }
        row.load_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        const gfx::TMetafile* m = picture->metafile();
        if (!m || !m->shown) {
            row.note = "not a metafile";
            rows.push_back(row);
            continue;
        }
        const gfx::RgbaImage& ours = *m->shown;
        const QImage ref = QImage(QString::fromStdString(ref_path.string())).convertToFormat(QImage::Format_RGB32);
        row.size = std::to_string(ours.width) + "x" + std::to_string(ours.height);
        if (ref.width() != ours.width || ref.height() != ours.height) {
            row.note = "reference is " + std::to_string(ref.width()) + "x" + std::to_string(ref.height());
        }
        const int w = std::min(ref.width(), ours.width), h = std::min(ref.height(), ours.height);
        std::uint64_t matching = 0;
        QImage diff;
        if (!images_dir.empty()) {
            diff = QImage(w, h, QImage::Format_RGB32);
            diff.fill(Qt::white);
        }
        for (int y = 0; y < h; ++y) {
            const auto* r = reinterpret_cast<const QRgb*>(ref.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                const std::uint32_t o = on_white(ours.at(x, y));
                const bool ok = close(o, r[x] & 0xFFFFFF);
                matching += ok;
                if (!diff.isNull() && !ok) diff.setPixel(x, y, qRgb(255, 0, 0));
            }
        }
        const double all = double(std::max(ref.width(), ours.width)) * std::max(ref.height(), ours.height);
        row.match = all > 0 ? 100.0 * double(matching) / all : 100.0;
        row.pass = row.match >= row.threshold;
        if (!images_dir.empty()) {
            std::string flat = path;
            std::replace(flat.begin(), flat.end(), '/', '_');
            QImage mine(ours.width, ours.height, QImage::Format_RGB32);
            for (int y = 0; y < ours.height; ++y)
                for (int x = 0; x < ours.width; ++x) mine.setPixel(x, y, 0xFF000000u | on_white(ours.at(x, y)));
            std::filesystem::create_directories(images_dir);
            mine.save(QString::fromStdString(images_dir + "/" + flat + ".ours.png"));
            ref.save(QString::fromStdString(images_dir + "/" + flat + ".ref.png"));
            diff.save(QString::fromStdString(images_dir + "/" + flat + ".diff.png"));
        }
        rows.push_back(row);
    }

    std::ostringstream table;
    table << "| file | size | matching pixels | threshold | open ms | note |\n|---|---|---|---|---|---|\n";
    int failed = 0;
    double sum = 0, worst = 100;
    std::size_t at_goal = 0;
    for (const Row& r : rows) {
        char match[32];
        std::snprintf(match, sizeof match, "%.2f%%", r.match);
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.1f", r.load_ms);
        table << "| " << r.path << " | " << r.size << " | " << match << " | " << r.threshold << "% | " << ms << " | "
              << (r.pass ? "" : "**below threshold** ") << r.note << " |\n";
        failed += !r.pass;
        sum += r.match;
        worst = std::min(worst, r.match);
        at_goal += r.match >= kDefaultThreshold;
    }
    char summary[256];
    std::snprintf(summary, sizeof summary,
                  "\n%zu files; mean %.2f%%, worst %.2f%%; %zu at or above %.0f%%; %d below their threshold "
                  "(a pixel matches when no channel differs by more than %d)\n",
                  rows.size(), rows.empty() ? 0.0 : sum / double(rows.size()), worst, at_goal, kDefaultThreshold,
                  failed, kChannelTolerance);
    table << summary;
    std::fputs(table.str().c_str(), stdout);
    if (!table_file.empty()) std::ofstream(table_file) << table.str();
    return failed == 0 ? 0 : 1;
}
