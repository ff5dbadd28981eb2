// Writes the C++ source of the double-byte Windows code page tables (932, 936, 949, 950) as the C
// library's iconv maps them: every character of the basic plane past ASCII that a page holds, with
// its one- or two-byte code. Run at build time; fails when the C library lacks one of the pages.

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Page {
    int number;
    const char* iconv_name;
};
constexpr Page kPages[] = {{932, "CP932"}, {936, "CP936"}, {949, "CP949"}, {950, "CP950"}};

struct Pair {
    std::uint16_t unicode, code;
};

// The characters of a page in UTF-16 order; false when iconv does not know the page.
bool pairs_of(const Page& page, std::vector<Pair>& out) {
    iconv_t cd = iconv_open(page.iconv_name, "UTF-16LE");
    if (cd == iconv_t(-1)) return false;
    for (std::uint32_t u = 0x80; u <= 0xFFFF; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        char in[2] = {char(u & 0xFF), char(u >> 8)};
        char bytes[8];
        char* in_at = in;
        char* out_at = bytes;
        std::size_t in_left = 2, out_left = sizeof bytes;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const std::size_t done = iconv(cd, &in_at, &in_left, &out_at, &out_left);
        const std::size_t made = sizeof bytes - out_left;
        if (done == std::size_t(-1) || in_left != 0 || made == 0 || made > 2) continue;
        const auto b0 = std::uint8_t(bytes[0]);
        const std::uint16_t code = made == 1 ? b0 : std::uint16_t(b0 << 8 | std::uint8_t(bytes[1]));
        if (code < 0x80) continue;  // a character the page writes as ASCII: not its own
        out.push_back({std::uint16_t(u), code});
    }
    iconv_close(cd);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_code_page_tables OUTPUT.cpp\n";
        return 2;
    }
    std::string text =
        "// Made at build time by tools/code_pages/make_code_page_tables.cpp from the C library's iconv.\n"
        "#include \"platform/graphics/metafiles/double_byte_code_pages.h\"\n\n"
        "namespace gfx {\nnamespace {\n\n";
    for (const Page& page : kPages) {
        std::vector<Pair> pairs;
        if (!pairs_of(page, pairs) || pairs.empty()) {
            std::cerr << "make_code_page_tables: iconv has no " << page.iconv_name << "\n";
            return 1;
        }
        text += "constexpr CodePair kCp" + std::to_string(page.number) + "[] = {\n";
        int column = 0;
        char entry[32];
        for (const Pair& p : pairs) {
            std::snprintf(entry, sizeof entry, "{0x%04X,0x%04X},", p.unicode, p.code);
            text += entry;
            if (++column == 8) {
                text += '\n';
                column = 0;
            }
        }
        text += "};\n\n";
    }
    text +=
        "}  // namespace\n\nstd::span<const CodePair> double_byte_table(int code_page) {\n    switch (code_page) {\n";
    for (const Page& page : kPages) {
        const std::string n = std::to_string(page.number);
        text += "        case " + n + ": return kCp" + n + ";\n";
    }
    text += "        default: return {};\n    }\n}\n\n}  // namespace gfx\n";

    // Written only when it changed, so that a rebuild does not recompile it.
    std::ifstream old(argv[1], std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(old)), {});
    if (before == text) return 0;
    std::ofstream out(argv[1], std::ios::binary);
    out << text;
    return out ? 0 : 1;
}
