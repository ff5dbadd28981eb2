// Opens every file of the shared picture corpus as the editor's Open command does and checks the
// outcome against expect.tsv, then the kind's reference comparison and a save-and-reopen round trip.
// Exit status 0 when every file passes. A file that takes too long or crashes the program is named
// on stderr before the program ends.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "picture_files/picture_io.h"
#include "platform/graphics/errors.h"
#include "platform/graphics/drawing/show_picture.h"
#include "tests/conformance/corpus_check.h"

namespace corpus {

namespace {

constexpr auto kFileTimeLimit = std::chrono::seconds(60);
// Pictures shown larger than this are compared by size only after a round trip (time and memory).
constexpr std::int64_t kLargestComparedArea = std::int64_t(1) << 24;

std::map<std::string, ReferenceCheck>& reference_checks() {
    static std::map<std::string, ReferenceCheck> checks;
    return checks;
}
std::map<std::string, RoundTripCheck>& round_trip_checks() {
    static std::map<std::string, RoundTripCheck> checks;
    return checks;
}

// The file being checked, for the watchdog and the crash handler.
char g_current[4096];
std::atomic<std::int64_t> g_started_ms{0};

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void say_current_and_die(const char* what) {
    const char* parts[] = {"corpus_check: ", what, " while checking ", g_current, "\n"};
    for (const char* p : parts) {
        if (::write(2, p, std::strlen(p)) < 0) break;
    }
    ::_exit(3);
}

void on_crash(int) { say_current_and_die("crash"); }

void watch() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::int64_t started = g_started_ms.load();
        if (started != 0 && now_ms() - started > std::chrono::milliseconds(kFileTimeLimit).count())
            say_current_and_die("time limit passed");
    }
}

const std::set<std::string>& program_messages() {
    static const std::set<std::string> messages = {
        gfx::kStreamReadError, gfx::kBitmapNotValid, gfx::kIconNotValid, gfx::kMetafileNotValid, gfx::kOutOfMemory,
    };
    return messages;
}

bool is_program_message(const std::string& m) {
    return program_messages().count(m) != 0 || m.rfind("Unknown picture file extension (.", 0) == 0 ||
           m.rfind("Cannot open file \"", 0) == 0;
}

std::vector<Entry> read_expectations() {
    std::ifstream in(corpus_dir() / "expect.tsv");
    std::vector<Entry> entries;
    std::string line;
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::istringstream fields(line);
        Entry e;
        std::getline(fields, e.path, '\t');
        std::getline(fields, e.expected, '\t');
        std::getline(fields, e.note);
        entries.push_back(std::move(e));
    }
    return entries;
}

std::string kind_of(const Entry& e) { return e.path.substr(0, e.path.find('/')); }

std::string lowered_extension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// The input files the corpus holds, found on disk: everything in the kind folders except the
// platform's drawings (ref/) and the reference images and lists some sources ship beside their
// files (PNG, JPEG, TSV).
std::set<std::string> inputs_on_disk() {
    std::set<std::string> inputs;
    for (const char* kind : {"bmp", "ico", "wmf", "emf"}) {
        const std::filesystem::path folder = corpus_dir() / kind;
        if (!std::filesystem::is_directory(folder)) continue;
        for (auto it = std::filesystem::recursive_directory_iterator(folder);
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            if (it->is_directory() && it->path().filename() == "ref") {
                it.disable_recursion_pending();
                continue;
            }
            const std::string ext = lowered_extension(it->path().string());
            if (it->is_regular_file() && ext != ".png" && ext != ".jpg" && ext != ".tsv")
                inputs.insert(std::filesystem::relative(it->path(), corpus_dir()).generic_string());
        }
    }
    return inputs;
}

gfx::RgbaImage shown(const gfx::TPicture& p) {
    return gfx::show_picture(p, gfx::clWhite, gfx::shown_width(p), gfx::shown_height(p));
}

void check_round_trip(const Entry& entry, const gfx::TPicture& picture, const std::filesystem::path& scratch,
                      Findings& findings) {
    const std::filesystem::path saved_path = scratch / ("roundtrip" + lowered_extension(entry.path));
    std::error_code ec;
    std::filesystem::remove(saved_path, ec);
    try {
        picture_files::save_picture(picture, saved_path.string());
    } catch (const gfx::EditorError& e) {
        findings.add(std::string("save failed: ") + e.what());
        return;
    }
    std::optional<gfx::TPicture> again;
    try {
        again = picture_files::load_picture(saved_path.string());
    } catch (const gfx::EditorError& e) {
        findings.add(std::string("reopening the saved file failed: ") + e.what());
        return;
    }
    const auto original = read_whole_file(corpus_dir() / entry.path);
    const auto saved = read_whole_file(saved_path);
    auto custom = round_trip_checks().find(kind_of(entry));
    if (custom != round_trip_checks().end()) {
        custom->second(entry, picture, *again, original, saved, findings);
        return;
    }
    if (gfx::shown_width(picture) != gfx::shown_width(*again) ||
        gfx::shown_height(picture) != gfx::shown_height(*again)) {
        findings.add("round trip changed the size");
        return;
    }
    if (std::int64_t(gfx::shown_width(picture)) * gfx::shown_height(picture) > kLargestComparedArea) return;
    const gfx::RgbaImage a = shown(picture), b = shown(*again);
    if (std::size_t d = differing_pixels(a, b)) findings.add("round trip changed " + std::to_string(d) + " pixels");
}

Findings check_entry(const Entry& entry, const std::filesystem::path& scratch) {
    Findings findings;
    std::optional<gfx::TPicture> picture;
    std::string error;
    try {
        picture = picture_files::load_picture((corpus_dir() / entry.path).string());
    } catch (const gfx::EditorError& e) {
        error = e.what();
    } catch (const std::exception& e) {
        findings.add(std::string("escaped exception: ") + e.what());
        return findings;
    } catch (...) {
        findings.add("escaped a non-standard exception");
        return findings;
    }

    if (entry.expected == "load" && !picture) findings.add("expected to load, failed: " + error);
    if (entry.expected.rfind("fail", 0) == 0 && picture) findings.add("expected to fail, loaded");
    if (entry.expected.rfind("fail:", 0) == 0 && !picture && error != entry.expected.substr(5))
        findings.add("wrong message: \"" + error + "\"");
    if (!picture && !is_program_message(error)) findings.add("not one of the program's messages: \"" + error + "\"");
    if (!picture) return findings;

    auto reference = reference_checks().find(kind_of(entry));
    if (reference != reference_checks().end()) reference->second(entry, *picture, findings);
    check_round_trip(entry, *picture, scratch, findings);
    return findings;
}

}  // namespace

std::filesystem::path corpus_dir() { return std::filesystem::path(CORPUS_DIR); }
std::filesystem::path conformance_dir() { return CONFORMANCE_DIR; }

bool register_reference_check(const std::string& kind, ReferenceCheck check) {
    reference_checks()[kind] = check;
    return true;
}
bool register_round_trip_check(const std::string& kind, RoundTripCheck check) {
    round_trip_checks()[kind] = check;
    return true;
}

std::vector<std::uint8_t> read_whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::pair<std::string, std::string>> read_known_list(const std::filesystem::path& file) {
    std::vector<std::pair<std::string, std::string>> rows;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t tab = line.find('\t');
        rows.emplace_back(line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1));
    }
    return rows;
}

std::size_t differing_pixels(const gfx::RgbaImage& a, const gfx::RgbaImage& b) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        if ((a.pixels[i] ^ b.pixels[i]) & 0x00FFFFFFu) ++count;
    return count;
}

}  // namespace corpus

int main(int argc, char** argv) {
    ::signal(SIGSEGV, corpus::on_crash);
    ::signal(SIGBUS, corpus::on_crash);
    ::signal(SIGFPE, corpus::on_crash);
    ::signal(SIGABRT, corpus::on_crash);
    std::thread(corpus::watch).detach();

    // Only these kinds, when named on the command line (e.g. "bmp ico").
    std::set<std::string> only(argv + 1, argv + argc);

    char scratch_template[] = "/tmp/corpus_check.XXXXXX";
    const char* scratch = ::mkdtemp(scratch_template);
    if (!scratch) {
        std::perror("mkdtemp");
        return 2;
    }

    std::set<std::string> unlisted = corpus::inputs_on_disk();
    std::erase_if(unlisted, [&](const std::string& path) {
        return !only.empty() && !only.count(path.substr(0, path.find('/')));
    });
    const std::size_t held = unlisted.size();
    int checked = 0, failed = 0;
    for (const corpus::Entry& entry : corpus::read_expectations()) {
        if (!only.empty() && !only.count(corpus::kind_of(entry))) continue;
        if (!unlisted.erase(entry.path)) {
            std::printf("FAIL %s: in expect.tsv, not in the corpus\n", entry.path.c_str());
            ++failed;
            continue;
        }
        std::snprintf(corpus::g_current, sizeof corpus::g_current, "%s", entry.path.c_str());
        corpus::g_started_ms = corpus::now_ms();
        const corpus::Findings findings = corpus::check_entry(entry, scratch);
        corpus::g_started_ms = 0;
        ++checked;
        if (findings.problems.empty()) continue;
        ++failed;
        for (const std::string& p : findings.problems)
            std::printf("FAIL %s (%s): %s\n", entry.path.c_str(), entry.expected.c_str(), p.c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    for (const std::string& path : unlisted) {
        std::printf("FAIL %s: in the corpus, not in expect.tsv\n", path.c_str());
        ++failed;
    }
    std::printf("%d files checked of %zu in the corpus (%s), %d failed\n", checked, held, corpus::corpus_dir().c_str(),
                failed);
    // A run that checks nothing, or less than the corpus holds, proves nothing.
    return failed == 0 && checked > 0 && std::size_t(checked) >= held ? 0 : 1;
}
