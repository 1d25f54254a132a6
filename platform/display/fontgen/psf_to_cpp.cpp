// Build-time tool: turns a decompressed PSF1 or PSF2 console font with a Unicode table into a C++
// array of the 256 code page 437 glyphs, so the program carries its fonts and reads no files.
//
//   psf_to_cpp <height> <symbol> <out.cpp> <font.psf>...
//
// The glyph of each code page 437 character is found through the fonts' Unicode tables, the
// first font that has it winning; Debian's Uni2 fonts lack a few symbols of the PC set, which a
// second font fills in. A character no font has becomes a blank glyph and is named on stderr, so
// a poor font choice shows up in the build log instead of as an odd picture. A font of another
// height serves as a last resort (put it last): its glyph is resampled row by row, which suits
// the few symbols no 8-pixel console font carries.
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/display/cp437.h"

namespace {

// Glyphs that fonts often file under a near-identical code point.
const std::map<char32_t, char32_t> kAlternates = {
    {0x2219, 0x00B7}, {0x00B7, 0x2219}, {0x03B2, 0x00DF}, {0x00DF, 0x03B2}, {0x00B5, 0x03BC},
    {0x03A9, 0x2126}, {0x2126, 0x03A9}, {0x00A0, 0x0020}, {0x25AC, 0x2582}, {0x2022, 0x25CF},
    {0x0000, 0x0020}, {0x25BA, 0x25B6}, {0x25C4, 0x25C0},
};

struct Font {
    unsigned count = 0, height = 0, width = 0, bytes_per_glyph = 0;
    std::vector<uint8_t> glyphs;
    std::map<char32_t, unsigned> index; // Unicode -> glyph
};

uint32_t le32(const std::vector<uint8_t>& d, std::size_t at) {
    return static_cast<uint32_t>(d[at]) | static_cast<uint32_t>(d[at + 1]) << 8 |
           static_cast<uint32_t>(d[at + 2]) << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

bool fail(const char* what) {
    std::fprintf(stderr, "psf_to_cpp: %s\n", what);
    return false;
}

// One UTF-8 sequence from the PSF2 table; false at a malformed byte.
bool utf8(const std::vector<uint8_t>& d, std::size_t& at, std::size_t end, char32_t& cp) {
    const uint8_t b = d[at++];
    int more = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (more < 0) return false;
    cp = more == 0 ? b : static_cast<char32_t>(b & (0x3F >> more));
    for (; more > 0; --more) {
        if (at >= end || (d[at] & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (d[at++] & 0x3F);
    }
    return true;
}

bool parse(const std::vector<uint8_t>& d, Font& f) {
    std::size_t table = 0;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) { // PSF1
        const uint8_t mode = d[2];
        f.count = (mode & 1) ? 512 : 256;
        f.height = f.bytes_per_glyph = d[3];
        f.width = 8;
        table = 4 + f.count * f.bytes_per_glyph;
        if (d.size() < table) return fail("truncated PSF1 font");
        f.glyphs.assign(d.begin() + 4, d.begin() + static_cast<std::ptrdiff_t>(table));
        if (!(mode & 2)) return fail("PSF1 font without a Unicode table");
        unsigned g = 0;
        for (std::size_t at = table; at + 1 < d.size() && g < f.count; at += 2) {
            const unsigned v = d[at] | static_cast<unsigned>(d[at + 1]) << 8;
            if (v == 0xFFFF) {
                ++g;
            } else if (v == 0xFFFE) { // sequences follow: skip to the glyph's end
                while (at + 3 < d.size() && (d[at + 2] | d[at + 3] << 8) != 0xFFFF)
                    at += 2;
            } else {
                f.index.emplace(static_cast<char32_t>(v), g);
            }
        }
        return true;
    }
    if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) { // PSF2
        const uint32_t header = le32(d, 8), flags = le32(d, 12);
        f.count = le32(d, 16);
        f.bytes_per_glyph = le32(d, 20);
        f.height = le32(d, 24);
        f.width = le32(d, 28);
        if (f.width != 8) return fail("only fonts 8 pixels wide are supported");
        table = header + static_cast<std::size_t>(f.count) * f.bytes_per_glyph;
        if (d.size() < table) return fail("truncated PSF2 font");
        f.glyphs.assign(d.begin() + header, d.begin() + static_cast<std::ptrdiff_t>(table));
        if (!(flags & 1)) return fail("PSF2 font without a Unicode table");
        unsigned g = 0;
        for (std::size_t at = table; at < d.size() && g < f.count;) {
            if (d[at] == 0xFF) {
                ++g;
                ++at;
            } else if (d[at] == 0xFE) { // sequences: skip to the glyph's end
                while (at < d.size() && d[at] != 0xFF)
                    ++at;
            } else {
                char32_t cp = 0;
                if (!utf8(d, at, d.size(), cp)) return fail("bad UTF-8 in the Unicode table");
                f.index.emplace(cp, g);
            }
        }
        return true;
    }
    return fail("not a PSF1 or PSF2 font");
}

std::string base_name(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: psf_to_cpp <height> <symbol> <out.cpp> <font.psf>...\n");
        return 2;
    }
    const std::string height_text = argv[1], symbol = argv[2], out_path = argv[3];
    const unsigned height = static_cast<unsigned>(std::stoul(height_text));
    std::vector<Font> fonts;
    std::string sources;
    for (int i = 4; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "psf_to_cpp: cannot read %s\n", argv[i]);
            return 1;
        }
        const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        Font font;
        if (!parse(data, font)) return 1;
        fonts.push_back(std::move(font));
        sources += (sources.empty() ? "" : ", ") + base_name(argv[i]);
    }

    std::string out = "// Generated by psf_to_cpp from " + sources +
                      "; do not edit.\n#include <cstdint>\n\nnamespace pc::fontdata {\n\n" +
                      "extern const uint8_t " + symbol + "[256][" + height_text + "];\n" +
                      "const uint8_t " + symbol + "[256][" + height_text + "] = {\n";
    std::string missing;
    for (unsigned ch = 0; ch < 256; ++ch) {
        const uint8_t* g = nullptr;
        unsigned g_height = height;
        for (const Font& font : fonts) {
            auto it = font.index.find(pc::kCp437[ch]);
            if (it == font.index.end()) {
                auto alt = kAlternates.find(pc::kCp437[ch]);
                if (alt != kAlternates.end()) it = font.index.find(alt->second);
            }
            if (it == font.index.end() || it->second >= font.count) continue;
            const uint8_t* found =
                &font.glyphs[static_cast<std::size_t>(it->second) * font.bytes_per_glyph];
            // Some fonts list a character against an empty glyph (Uni2-VGA14 does for the
            // pilcrow); only the blank characters may come out blank.
            bool ink = false;
            for (unsigned r = 0; r < font.height; ++r)
                ink = ink || found[r] != 0;
            if (!ink && ch != 0x00 && ch != 0x20 && ch != 0xFF) continue;
            g = found;
            g_height = font.height;
            break;
        }
        if (!g) {
            char name[8];
            std::snprintf(name, sizeof name, " 0x%02X", ch);
            missing += name;
        }
        out += "    {";
        for (unsigned row = 0; row < height; ++row) {
            char hex[8];
            const unsigned v = g ? g[row * g_height / height] : 0u;
            std::snprintf(hex, sizeof hex, "0x%02X%s", v, row + 1 < height ? ", " : "");
            out += hex;
        }
        char tail[32];
        std::snprintf(tail, sizeof tail, "}, // 0x%02X\n", ch);
        out += tail;
    }
    out += "};\n\n} // namespace pc::fontdata\n";
    if (!missing.empty())
        std::fprintf(stderr, "psf_to_cpp: blank glyphs at height %u for%s\n", height,
                     missing.c_str());

    // Written only when it changed, so a rebuild does not recompile the fonts.
    std::string before;
    if (std::ifstream old(out_path, std::ios::binary); old)
        before.assign(std::istreambuf_iterator<char>(old), std::istreambuf_iterator<char>());
    if (before != out) {
        std::ofstream o(out_path, std::ios::binary | std::ios::trunc);
        o << out;
        if (!o) {
            std::fprintf(stderr, "psf_to_cpp: cannot write %s\n", out_path.c_str());
            return 1;
        }
    }
    return 0;
}
