// Sixel images straight from the indexed frame, enlarged by a whole factor: the palette is the
// frame's, so colours are exact and there is nothing to quantise or filter.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/display/terminal_encoders.h"

namespace pc {
namespace {

int percent(uint32_t level) {
    return static_cast<int>((level * 100 + 127) / 255);
}

void append_run(std::string& out, char ch, int n) {
    if (n >= 4) {
        out += '!';
        append_int(out, n);
        out += ch;
    } else {
        out.append(static_cast<std::size_t>(n), ch);
    }
}

} // namespace

std::vector<uint8_t> scale_up(const Frame& f, const ImageBox& box) {
    const int scale = box.scale;
    const auto ow = static_cast<std::size_t>(box.image_width(f));
    const auto oh = static_cast<std::size_t>(box.image_height(f));
    std::vector<uint8_t> out(ow * oh, 0);
    for (int y = 0; y < f.height; ++y) {
        uint8_t* row = &out[(static_cast<std::size_t>(y * scale + box.y)) * ow];
        for (int x = 0; x < f.width; ++x)
            std::fill_n(row + static_cast<std::size_t>(box.x + x * scale), scale, f.pixel(x, y));
        for (int k = 1; k < scale; ++k)
            std::copy_n(row, ow, row + static_cast<std::size_t>(k) * ow);
    }
    return out;
}

std::string encode_sixel(const Frame& f, const ImageBox& box) {
    if (!box.usable(f)) return {};
    const int ow = box.image_width(f);
    const int oh = box.image_height(f);
    const bool plain = box.scale == 1 && box.x == 0 && oh == f.height;
    const std::vector<uint8_t> scaled = plain ? std::vector<uint8_t>() : scale_up(f, box);
    const uint8_t* px = scaled.empty() ? f.pixels.data() : scaled.data();
    const std::size_t w = static_cast<std::size_t>(ow);

    std::string out;
    out.reserve(w * static_cast<std::size_t>(oh) / 4);
    // P2 = 1: pixels no colour sets stay as they are; every pixel gets one here anyway.
    out += "\x1bP0;1;0q\"1;1;";
    append_int(out, ow);
    out += ';';
    append_int(out, oh);

    unsigned used = 0;
    for (std::size_t i = 0; i < w * static_cast<std::size_t>(oh); ++i)
        used |= 1u << (px[i] & 15);
    for (unsigned c = 0; c < 16; ++c) {
        if (!((used >> c) & 1u)) continue;
        const uint32_t rgb = f.palette[c];
        out += '#';
        append_int(out, static_cast<int>(c));
        out += ";2;";
        append_int(out, percent((rgb >> 16) & 0xFF));
        out += ';';
        append_int(out, percent((rgb >> 8) & 0xFF));
        out += ';';
        append_int(out, percent(rgb & 0xFF));
    }

    std::vector<uint8_t> bits(16 * w);
    for (int y0 = 0; y0 < oh; y0 += 6) {
        std::fill(bits.begin(), bits.end(), uint8_t{0});
        unsigned present = 0;
        const int n = std::min(6, oh - y0);
        for (int k = 0; k < n; ++k) {
            const uint8_t* row = px + static_cast<std::size_t>(y0 + k) * w;
            const uint8_t bit = static_cast<uint8_t>(1u << k);
            for (std::size_t x = 0; x < w; ++x) {
                const unsigned c = row[x] & 15u;
                bits[c * w + x] |= bit;
                present |= 1u << c;
            }
        }
        bool first = true;
        for (unsigned c = 0; c < 16; ++c) {
            if (!((present >> c) & 1u)) continue;
            if (!first) out += '$';
            first = false;
            out += '#';
            append_int(out, static_cast<int>(c));
            const uint8_t* b = &bits[c * w];
            std::size_t end = w;
            while (end > 0 && b[end - 1] == 0)
                --end; // unset tail: nothing to say
            for (std::size_t x = 0; x < end;) {
                std::size_t e = x + 1;
                while (e < end && b[e] == b[x])
                    ++e;
                append_run(out, static_cast<char>(63 + b[x]), static_cast<int>(e - x));
                x = e;
            }
        }
        if (y0 + 6 < oh) out += '-';
    }
    out += "\x1b\\";
    return out;
}

} // namespace pc
