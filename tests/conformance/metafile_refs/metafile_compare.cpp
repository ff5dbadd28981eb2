// Plays every corpus metafile that the program must open (expect.tsv "load") and for
// which the platform made a reference drawing (ref/results.tsv "ok"), and compares the picture as
// shown on white with that drawing. A pixel matches when no colour channel differs by more than
// kChannelTolerance: the references carry the platform's font rendering and anti-aliasing, which
// no other renderer reproduces exactly. A file whose share falls below kGoal disagrees with its
// reference. The small pen pictures of --pens DIR (NAME.emf beside ref/NAME.emf.png) are compared
// too: one-pixel cosmetic pens pixel for pixel, others by the share of inked pixels that match.
// Prints (and with --table writes) a Markdown table; exits 1 when a file disagrees and is not in
// the --known list ("path<TAB>reason" lines), or is in it and no longer disagrees, and when it
// compares no picture or fewer than the corpus holds.
//
//   metafile_compare [--known FILE] [--pens DIR] [--table FILE] [--images DIR] [--only TEXT]
//   metafile_compare --render IN OUT.png     (one file, shown on white)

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
constexpr double kGoal = 95.0;

const std::filesystem::path kCorpus = std::filesystem::path(CORPUS_DIR);

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string f;
    while (std::getline(in, f, '\t')) fields.push_back(f);
    return fields;
}

// The reference drawing of a file (kept as PNG), or an empty path when the platform made none. A
// drawing the results list that is missing fails the comparison.
std::filesystem::path reference_of(const std::string& path) {
    const std::string kind = path.substr(0, 3);
    const std::string inside = path.substr(4);
    std::ifstream in(kCorpus / kind / "ref" / "results.tsv");
    std::string line;
    while (std::getline(in, line)) {
        const auto f = split(line);
        if (f.size() >= 2 && f[0] == inside && f[1] == "ok") return kCorpus / kind / "ref" / (inside + ".png");
    }
    return {};
}

// How many pictures a full run compares: every metafile the program opens that has a reference
// drawing, and every pen picture.
std::size_t pictures_held(const std::string& pens_dir) {
    std::size_t held = 0;
    for (const std::string& path : corpus::loadable_metafiles(kCorpus)) held += !reference_of(path).empty();
    if (!pens_dir.empty())
        for (const auto& e : std::filesystem::directory_iterator(pens_dir)) held += e.path().extension() == ".emf";
    return held;
}

std::map<std::string, std::string> read_known(const std::string& file) {
    std::map<std::string, std::string> known;
    if (file.empty()) return known;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto f = split(line);
        if (f.size() >= 2) known[f[0]] = f[1];
    }
    return known;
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
    double load_ms = 0;
    std::string note;
    bool differs = true;
    std::string known;  // the listed reason, if the file is a known disagreement
};

bool white(std::uint32_t rgb) { return (rgb & 0xFFFFFF) == 0xFFFFFF; }

// A pen picture against its reference: one-pixel cosmetic pens must match pixel for pixel (the
// share is of all pixels, and any difference disagrees); wider pens by the share of the pixels
// either drawing inks that match, since the platform's edges of thick strokes are its own.
Row compare_pen_picture(const std::filesystem::path& file, const std::filesystem::path& ref_path) {
    Row row;
    const std::string name = file.filename().string();
    row.path = "pens/" + name;
    const bool cosmetic = name.find("cosmetic") != std::string::npos;
    gfx::RgbaImage ours;
    try {
        const gfx::TPicture picture = picture_files::load_picture(file.string());
        if (!picture.metafile() || !picture.metafile()->shown) {
            row.note = "not a metafile";
            return row;
        }
        ours = *picture.metafile()->shown;
    } catch (const gfx::EditorError& e) {
        row.note = std::string("does not open: ") + e.what();
        return row;
    }
    const QImage ref = QImage(QString::fromStdString(ref_path.string())).convertToFormat(QImage::Format_RGB32);
    row.size = std::to_string(ours.width) + "x" + std::to_string(ours.height);
    if (ref.width() != ours.width || ref.height() != ours.height) {
        row.note = "reference is " + std::to_string(ref.width()) + "x" + std::to_string(ref.height());
        return row;
    }
    std::uint64_t counted = 0, matching = 0;
    for (int y = 0; y < ref.height(); ++y) {
        const auto* r = reinterpret_cast<const QRgb*>(ref.constScanLine(y));
        for (int x = 0; x < ref.width(); ++x) {
            const std::uint32_t o = on_white(ours.at(x, y)), e = r[x] & 0xFFFFFF;
            if (cosmetic) {
                ++counted;
                matching += o == e;
            } else if (!white(o) || !white(e)) {
                ++counted;
                matching += close(o, e);
            }
        }
    }
    row.match = counted ? 100.0 * double(matching) / double(counted) : 100.0;
    row.differs = cosmetic ? matching != counted : row.match < kGoal;
    row.note = cosmetic ? "cosmetic: every pixel" : "share of inked pixels";
    return row;
}

}  // namespace

int main(int argc, char** argv) {
    QImageReader::setAllocationLimit(0);
    std::string known_file, pens_dir, table_file, images_dir, only;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--known") known_file = argv[i + 1];
        else if (a == "--pens") pens_dir = argv[i + 1];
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
    const auto known = read_known(known_file);

    std::vector<Row> rows;
    for (const std::string& path : corpus::loadable_metafiles(kCorpus)) {
        if (!only.empty() && path.find(only) == std::string::npos) continue;
        const auto ref_path = reference_of(path);
        if (ref_path.empty()) continue;
        Row row;
        row.path = path;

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
        row.differs = row.match < kGoal;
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

    if (!pens_dir.empty()) {
        std::vector<std::filesystem::path> pens;
        for (const auto& e : std::filesystem::directory_iterator(pens_dir))
            if (e.path().extension() == ".emf") pens.push_back(e.path());
        std::sort(pens.begin(), pens.end());
        for (const auto& file : pens) {
            const std::string name = file.filename().string();
            if (!only.empty() && name.find(only) == std::string::npos) continue;
            rows.push_back(compare_pen_picture(file, file.parent_path() / "ref" / (name + ".png")));
        }
    }

    std::ostringstream table;
    table << "| file | size | matching pixels | open ms | note |\n|---|---|---|---|---|\n";
    int failed = 0;
    double sum = 0, worst = 100;
    std::size_t at_goal = 0;
    for (Row& r : rows) {
        if (auto k = known.find(r.path); k != known.end()) r.known = k->second;
        const bool unexpected = r.differs != !r.known.empty();
        char match[32];
        std::snprintf(match, sizeof match, "%.2f%%", r.match);
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.1f", r.load_ms);
        std::string verdict;
        if (r.differs && r.known.empty()) verdict = "**disagrees, not listed** ";
        else if (!r.differs && !r.known.empty()) verdict = "**listed, but agrees now** ";
        else if (r.differs) verdict = "known: " + r.known + " ";
        table << "| " << r.path << " | " << r.size << " | " << match << " | " << ms << " | " << verdict << r.note
              << " |\n";
        failed += unexpected;
        sum += r.match;
        worst = std::min(worst, r.match);
        at_goal += !r.differs;
    }
    for (const auto& [path, reason] : known)
        if (std::none_of(rows.begin(), rows.end(), [&listed = path](const Row& r) { return r.path == listed; }) &&
            only.empty()) {
            table << "| " << path << " | | | | **listed, but not compared** |\n";
            ++failed;
        }
    // A run that compares no corpus metafile or no pen picture, or less than the corpus holds,
    // checks nothing.
    const std::size_t held = pictures_held(pens_dir);
    const auto pen_rows = std::size_t(
        std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.path.rfind("pens/", 0) == 0; }));
    if (only.empty() && (pen_rows == rows.size() || (!pens_dir.empty() && pen_rows == 0) || rows.size() < held)) {
        table << "\n**" << rows.size() << " pictures compared, the corpus holds " << held << "**\n";
        ++failed;
    }
    char summary[256];
    std::snprintf(summary, sizeof summary,
                  "\n%zu pictures compared; mean %.2f%%, worst %.2f%%; %zu agree with their reference; %d unexpected "
                  "(a pixel matches when no channel differs by more than %d)\n",
                  rows.size(), rows.empty() ? 0.0 : sum / double(rows.size()), worst, at_goal, failed,
                  kChannelTolerance);
    table << summary;
    std::fputs(table.str().c_str(), stdout);
    if (!table_file.empty()) std::ofstream(table_file) << table.str();
    return failed == 0 ? 0 : 1;
}
