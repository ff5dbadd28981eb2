// Plays every corpus metafile that the program must open (expect.tsv "load") and for
// which the platform made a reference drawing (ref/results.tsv "ok"), and compares the picture as
// shown on white with that drawing. A pixel matches when no colour channel differs by more than
// kChannelTolerance: the references carry the platform's font rendering and anti-aliasing, which
// no other renderer reproduces exactly. A file whose share falls below kGoal disagrees with its
// reference. The metafiles written by drawing programs in --producers DIR (NAME beside
// ref/NAME.png) are compared the same way. The small pen pictures of --pens DIR (NAME.emf beside
// ref/NAME.emf.png) are compared too: one-pixel cosmetic pens pixel for pixel, others by the share
// of inked pixels that match.
// Each picture's agreement is measured over all its pixels and over its inked pixels (those that
// either drawing does not leave white), so that line art cannot lose most of its ink and pass.
// Prints (and with --table writes) a Markdown table; exits 1 when a file disagrees and is not in
// the --known list ("path<TAB>reason" lines), or is in it and no longer disagrees, when it
// compares no picture or fewer than the corpus holds, and when a picture's agreement on all or on
// inked pixels is more than kMostFall points below its row in the --agreement table
// ("path<TAB>all<TAB>inked<TAB>reason"), or the picture has no row there. --record FILE writes the
// measured agreement in that table's form, keeping each row's reason.
//
//   metafile_compare [--known FILE] [--pens DIR] [--producers DIR] [--agreement FILE] [--record FILE]
//                    [--table FILE] [--images DIR] [--only TEXT]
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
// Points a picture's agreement may fall below its recorded figure before the run fails.
constexpr double kMostFall = 0.5;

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
    double match = 0;  // the share that decides agreement: of all pixels, or of inked ones for wide pens
    double all = 0;    // share of all pixels that match
    double inked = 0;  // share of the pixels either drawing inks that match
    double load_ms = 0;
    std::string note;
    bool differs = true;
    std::string known;  // the listed reason, if the file is a known disagreement
};

bool white(std::uint32_t rgb) { return (rgb & 0xFFFFFF) == 0xFFFFFF; }

// How many pixels two drawings of a picture hold, how many of them either inks (leaves other than
// white), and how many of each match: exactly, or within kChannelTolerance.
struct Agreement {
    std::uint64_t pixels = 0, same = 0;
    std::uint64_t inked = 0, inked_same = 0;
    double all() const { return pixels ? 100.0 * double(same) / double(pixels) : 100.0; }
    double inked_share() const { return inked ? 100.0 * double(inked_same) / double(inked) : 100.0; }
};

// Pixels outside the part both drawings cover count as not matching, and as inked.
Agreement agreement(const gfx::RgbaImage& ours, const QImage& ref, bool exact, QImage* diff = nullptr) {
    Agreement a;
    const int w = std::min(ref.width(), ours.width), h = std::min(ref.height(), ours.height);
    for (int y = 0; y < h; ++y) {
        const auto* r = reinterpret_cast<const QRgb*>(ref.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::uint32_t o = on_white(ours.at(x, y)), e = r[x] & 0xFFFFFF;
            const bool ok = exact ? o == e : close(o, e);
            a.same += ok;
            if (!white(o) || !white(e)) {
                ++a.inked;
                a.inked_same += ok;
            }
            if (diff && !ok) diff->setPixel(x, y, qRgb(255, 0, 0));
        }
    }
    a.pixels = std::uint64_t(std::max(ref.width(), ours.width)) * std::uint64_t(std::max(ref.height(), ours.height));
    a.inked += a.pixels - std::uint64_t(w) * std::uint64_t(h);
    return a;
}

// A metafile against its reference drawing, both at the file's own size: by the share of all
// pixels that match. With `images_dir`, writes both drawings and their differences there.
Row compare_metafile(const std::string& label, const std::filesystem::path& file, const std::filesystem::path& ref_path,
                     const std::string& images_dir) {
    Row row;
    row.path = label;
    const auto started = std::chrono::steady_clock::now();
    std::optional<gfx::TPicture> picture;
    try {
        picture = picture_files::load_picture(file.string());
    } catch (const gfx::EditorError& e) {
        row.note = std::string("does not open: ") + e.what();
        return row;
    }
    row.load_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    const gfx::TMetafile* m = picture->metafile();
    if (!m || !m->shown) {
        row.note = "not a metafile";
        return row;
    }
    const gfx::RgbaImage& ours = *m->shown;
    const QImage ref = QImage(QString::fromStdString(ref_path.string())).convertToFormat(QImage::Format_RGB32);
    row.size = std::to_string(ours.width) + "x" + std::to_string(ours.height);
    if (ref.width() != ours.width || ref.height() != ours.height)
        row.note = "reference is " + std::to_string(ref.width()) + "x" + std::to_string(ref.height());
    QImage diff;
    if (!images_dir.empty()) {
        diff = QImage(std::min(ref.width(), ours.width), std::min(ref.height(), ours.height), QImage::Format_RGB32);
        diff.fill(Qt::white);
    }
    const Agreement a = agreement(ours, ref, false, diff.isNull() ? nullptr : &diff);
    row.all = row.match = a.all();
    row.inked = a.inked_share();
    row.differs = row.match < kGoal;
    if (!images_dir.empty()) {
        std::string flat = label;
        std::replace(flat.begin(), flat.end(), '/', '_');
        QImage mine(ours.width, ours.height, QImage::Format_RGB32);
        for (int y = 0; y < ours.height; ++y)
            for (int x = 0; x < ours.width; ++x) mine.setPixel(x, y, 0xFF000000u | on_white(ours.at(x, y)));
        std::filesystem::create_directories(images_dir);
        mine.save(QString::fromStdString(images_dir + "/" + flat + ".ours.png"));
        ref.save(QString::fromStdString(images_dir + "/" + flat + ".ref.png"));
        diff.save(QString::fromStdString(images_dir + "/" + flat + ".diff.png"));
    }
    return row;
}

// A recorded agreement: the figures on all and on inked pixels, and why they are what they are.
struct Recorded {
    double all = 0, inked = 0;
    std::string reason;
};

std::map<std::string, Recorded> read_agreement(const std::string& file) {
    std::map<std::string, Recorded> table;
    if (file.empty()) return table;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto f = split(line);
        if (f.size() < 3 || f[0] == "path") continue;
        table[f[0]] = Recorded{std::stod(f[1]), std::stod(f[2]), f.size() > 3 ? f[3] : std::string()};
    }
    return table;
}

// The producers' files of `dir` that have a reference drawing, with it.
std::vector<std::pair<std::filesystem::path, std::filesystem::path>> producer_files(const std::string& dir) {
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> files;
    if (dir.empty()) return files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const auto ext = e.path().extension();
        const auto ref = e.path().parent_path() / "ref" / (e.path().filename().string() + ".png");
        if ((ext == ".emf" || ext == ".wmf") && std::filesystem::exists(ref)) files.emplace_back(e.path(), ref);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// How many pictures a full run compares: every metafile the program opens that has a reference
// drawing, and every pen picture.
std::size_t pictures_held(const std::string& pens_dir, const std::string& producers_dir) {
    std::size_t held = producer_files(producers_dir).size();
    for (const std::string& path : corpus::loadable_metafiles(kCorpus)) held += !reference_of(path).empty();
    if (!pens_dir.empty())
        for (const auto& e : std::filesystem::directory_iterator(pens_dir)) held += e.path().extension() == ".emf";
    return held;
}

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
    const Agreement a = agreement(ours, ref, cosmetic);
    row.all = a.all();
    row.inked = a.inked_share();
    row.match = cosmetic ? row.all : row.inked;
    row.differs = cosmetic ? a.same != a.pixels : row.match < kGoal;
    row.note = cosmetic ? "cosmetic: every pixel" : "share of inked pixels";
    return row;
}

}  // namespace

int main(int argc, char** argv) {
    QImageReader::setAllocationLimit(0);
    std::string known_file, pens_dir, producers_dir, agreement_file, record_file, table_file, images_dir, only;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--known") known_file = argv[i + 1];
        else if (a == "--pens") pens_dir = argv[i + 1];
        else if (a == "--producers") producers_dir = argv[i + 1];
        else if (a == "--agreement") agreement_file = argv[i + 1];
        else if (a == "--record") record_file = argv[i + 1];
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
    const auto recorded = read_agreement(agreement_file);

    std::vector<Row> rows;
    for (const std::string& path : corpus::loadable_metafiles(kCorpus)) {
        if (!only.empty() && path.find(only) == std::string::npos) continue;
        const auto ref_path = reference_of(path);
        if (!ref_path.empty()) rows.push_back(compare_metafile(path, kCorpus / path, ref_path, images_dir));
    }
    for (const auto& [file, ref_path] : producer_files(producers_dir)) {
        const std::string label = "producers/" + file.filename().string();
        if (only.empty() || label.find(only) != std::string::npos)
            rows.push_back(compare_metafile(label, file, ref_path, images_dir));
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
    table << "| file | size | matching pixels | all | inked | open ms | note |\n|---|---|---|---|---|---|---|\n";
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
        char shares[64];
        std::snprintf(shares, sizeof shares, "%.2f%% | %.2f%%", r.all, r.inked);
        std::string verdict;
        if (r.differs && r.known.empty()) verdict = "**disagrees, not listed** ";
        else if (!r.differs && !r.known.empty()) verdict = "**listed, but agrees now** ";
        else if (r.differs) verdict = "known: " + r.known + " ";
        bool fell = false;
        if (!agreement_file.empty()) {
            const auto rec = recorded.find(r.path);
            char was[96];
            if (rec == recorded.end()) {
                verdict = "**agreement not recorded** " + verdict;
                fell = true;
            } else if (r.all < rec->second.all - kMostFall || r.inked < rec->second.inked - kMostFall) {
                std::snprintf(was, sizeof was, "**fell from %.2f%% | %.2f%%** ", rec->second.all, rec->second.inked);
                verdict = was + verdict;
                fell = true;
            }
        }
        table << "| " << r.path << " | " << r.size << " | " << match << " | " << shares << " | " << ms << " | "
              << verdict << r.note << " |\n";
        failed += unexpected || fell;
        sum += r.match;
        worst = std::min(worst, r.match);
        at_goal += !r.differs;
    }
    for (const auto& [path, reason] : known)
        if (std::none_of(rows.begin(), rows.end(), [&listed = path](const Row& r) { return r.path == listed; }) &&
            only.empty()) {
            table << "| " << path << " | | | | | | **listed, but not compared** |\n";
            ++failed;
        }
    for (const auto& [path, figures] : recorded)
        if (std::none_of(rows.begin(), rows.end(), [&listed = path](const Row& r) { return r.path == listed; }) &&
            only.empty()) {
            table << "| " << path << " | | | | | | **agreement recorded, but not compared** |\n";
            ++failed;
        }
    // A run that compares no corpus metafile or no pen picture, or less than the corpus holds,
    // checks nothing.
    const std::size_t held = pictures_held(pens_dir, producers_dir);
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
    if (!record_file.empty()) {
        std::ostringstream out;
        out << "path\tall\tinked\treason\n";
        std::vector<const Row*> sorted;
        for (const Row& r : rows) sorted.push_back(&r);
        std::sort(sorted.begin(), sorted.end(), [](const Row* a, const Row* b) { return a->path < b->path; });
        for (const Row* r : sorted) {
            const auto rec = recorded.find(r->path);
            char figures[64];
            std::snprintf(figures, sizeof figures, "%.2f\t%.2f", r->all, r->inked);
            out << r->path << '\t' << figures << '\t' << (rec == recorded.end() ? "" : rec->second.reason) << '\n';
        }
        std::ofstream(record_file) << out.str();
    }
    return failed == 0 ? 0 : 1;
}
