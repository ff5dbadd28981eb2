// Enhanced metafiles saved as Windows metafiles: every EMF of the picture-file corpus that loads is
// converted, read back, and both are played; at least kLeastAgreement of the pixels must agree in
// each file. Where the platform drew the EMF (emf/ref), the saved WMF must agree with that drawing
// nearly as well as the EMF itself does. The shares are printed per file and over the corpus.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include <QImage>

#include "platform/graphics/drawing/show_picture.h"
#include "platform/graphics/errors.h"
#include "platform/graphics/metafiles/metafile_file.h"
#include "platform/metafile_playback/play_metafile.h"

using namespace gfx;

namespace {

// Larger pictures are converted and read back but not played (a 12047 x 15591 one is in the
// corpus).
constexpr std::uint64_t kMostPlayedPixels = 4'000'000;
// Players draw text and curves with their own fonts and rounding: channels this close agree.
constexpr int kChannelTolerance = 48;
// Percent of a picture's pixels that must agree between the enhanced metafile and its conversion.
constexpr double kLeastAgreement = 97.0;
// Points of agreement with the platform's drawing of the EMF (all pixels) the saved WMF may lose.
constexpr double kMostLossAgainstReference = 1.5;
// Conversions known to fall short, with the reason; each must still fall short (else it leaves
// this list).
const std::map<std::string, std::string> kKnownShortfalls = {};

std::uint32_t on_white(std::uint32_t argb) { return gfx::over_background(argb, 0xFFFFFFFF); }

bool close(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (std::abs(d) > kChannelTolerance) return false;
    }
    return true;
}

struct Agreement {
    std::uint64_t pixels = 0, same = 0;       // all pixels
    std::uint64_t inked = 0, inked_same = 0;  // pixels that either player drew on
};

Agreement compare(const RgbaImage& a, const RgbaImage& b) {
    Agreement r;
    for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
        const std::uint32_t x = on_white(a.pixels[i]), y = on_white(b.pixels[i]);
        const bool same = close(x, y);
        ++r.pixels;
        r.same += same;
        if (x != 0xFFFFFFFF || y != 0xFFFFFFFF) {
            ++r.inked;
            r.inked_same += same;
        }
    }
    return r;
}

// The platform's drawing of an EMF of the corpus (emf/ref/NAME.png), or a null image.
QImage reference_drawing(const std::filesystem::path& emf_dir, const std::string& name) {
    const std::filesystem::path png = emf_dir / "ref" / (name + ".png");
    if (!std::filesystem::exists(png)) return {};
    return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_ARGB32);
}

RgbaImage as_rgba(const QImage& image) {
    RgbaImage out;
    out.width = image.width();
    out.height = image.height();
    out.pixels.resize(std::size_t(out.width) * std::size_t(out.height));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels[std::size_t(y) * std::size_t(out.width) + std::size_t(x)] = image.pixel(x, y);
    return out;
}

double share_of_all(const Agreement& a) { return a.pixels ? 100.0 * double(a.same) / double(a.pixels) : 100.0; }

TMetafile read_bytes(const std::vector<std::uint8_t>& bytes) {
    MemorySource source(bytes);
    return read_metafile(source);
}

}  // namespace

TEST(MetafileConvert, CorpusEnhancedMetafilesSavedAsWindowsMetafiles) {
    const std::filesystem::path emf_dir = std::filesystem::path(CORPUS_DIR) / "emf";
    ASSERT_TRUE(std::filesystem::is_directory(emf_dir)) << "no corpus at " << emf_dir;

    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(emf_dir))
        if (e.is_regular_file() && e.path().extension() == ".emf" &&
            e.path().string().find("/ref/") == std::string::npos)
            files.push_back(e.path());
    std::sort(files.begin(), files.end());

    Agreement total;
    double share_sum = 0, inked_share_sum = 0;
    int played = 0, converted = 0, against_reference = 0;
    std::set<std::string> shortfalls_seen;
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        TMetafile emf;
        try {
            emf = read_bytes(bytes);
        } catch (const DecodeError&) {
            continue;
        }
        const std::string name = std::filesystem::relative(path, emf_dir).string();
        const std::vector<std::uint8_t> wmf_bytes = write_metafile(emf, true);
        TMetafile wmf;
        try {
            wmf = read_bytes(wmf_bytes);
        } catch (const DecodeError& e) {
            ADD_FAILURE() << name << ": converted file does not load (" << e.detail << ")";
            continue;
        }
        ++converted;
        EXPECT_EQ(wmf.kind, MetafileKind::placeable_wmf) << name;
        EXPECT_EQ(wmf.width, emf.width) << name;
        EXPECT_EQ(wmf.height, emf.height) << name;
        if (std::uint64_t(emf.width) * std::uint64_t(emf.height) > kMostPlayedPixels) {
            std::printf("%-62s %5dx%-5d not played (too large)\n", name.c_str(), emf.width, emf.height);
            continue;
        }
        const RgbaImage emf_shown = playback::play_metafile(emf), wmf_shown = playback::play_metafile(wmf);
        const Agreement a = compare(emf_shown, wmf_shown);
        const double share = a.pixels ? 100.0 * a.same / a.pixels : 100.0;
        const double inked = a.inked ? 100.0 * a.inked_same / a.inked : 100.0;
        std::printf("%-62s %5dx%-5d %7.2f%% all %7.2f%% drawn  (%zu -> %zu bytes)\n", name.c_str(), emf.width,
                    emf.height, share, inked, bytes.size(), wmf_bytes.size());
        if (kKnownShortfalls.count(name)) {
            shortfalls_seen.insert(name);
            EXPECT_LT(share, kLeastAgreement) << name << " now converts faithfully; drop it from the known shortfalls";
        } else {
            EXPECT_GE(share, kLeastAgreement) << name << ": the saved Windows metafile shows otherwise";
        }
        if (const QImage ref = reference_drawing(emf_dir, name);
            !ref.isNull() && ref.width() == emf.width && ref.height() == emf.height) {
            const RgbaImage drawn = as_rgba(ref);
            const double emf_share = share_of_all(compare(emf_shown, drawn)),
                         wmf_share = share_of_all(compare(wmf_shown, drawn));
            std::printf("%-62s against the platform's drawing: EMF %7.2f%%, saved WMF %7.2f%%\n", name.c_str(),
                        emf_share, wmf_share);
            ++against_reference;
            EXPECT_GE(wmf_share, emf_share - kMostLossAgainstReference)
                << name << ": the saved Windows metafile agrees less with the platform's drawing of the EMF";
        }
        total.pixels += a.pixels;
        total.same += a.same;
        total.inked += a.inked;
        total.inked_same += a.inked_same;
        share_sum += share;
        inked_share_sum += inked;
        ++played;
    }
    ASSERT_GT(played, 0);
    EXPECT_GT(against_reference, 0) << "no EMF was compared with the platform's drawing of it";
    for (const auto& [name, reason] : kKnownShortfalls)
        EXPECT_TRUE(shortfalls_seen.count(name)) << name << " is listed as a known shortfall but was not played";
    std::printf(
        "converted %d, played %d: mean %.2f%% of pixels agree (%.2f%% of drawn pixels); "
        "over all pixels %.2f%% (%.2f%% of drawn)\n",
        converted, played, share_sum / played, inked_share_sum / played, 100.0 * total.same / total.pixels,
        100.0 * total.inked_same / std::max<std::uint64_t>(total.inked, 1));
}
