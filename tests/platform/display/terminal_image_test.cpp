#include <vterm.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/display/painter.h"
#include "platform/display/terminal_encoders.h"
#include "platform/display/terminal_presenter.h"

namespace pc {
namespace {

constexpr std::array<uint32_t, 16> kVga = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

Frame title_like_frame() {
    Frame f = make_frame(18, 640, 480, 80, 30, 16);
    f.palette = kVga;
    Painter p(f);
    p.fill_rect(50, 50, 588, 428, 9);
    p.draw_rect(60, 60, 578, 418, 7);
    p.draw_rect(70, 70, 568, 408, 7);
    p.draw_text(9, 19, " Blackjack Strategy Using Expected Value    ", 14, 0);
    return f;
}

// What a sixel terminal would paint: colour register per pixel (-1 untouched), and the
// registers' colours in percent.
struct SixelImage {
    int width = 0, height = 0; // from the raster attributes
    std::vector<int> px;       // grown as drawn, declared size
    std::map<int, std::array<int, 3>> registers;
    int at(int x, int y) const { return px[static_cast<std::size_t>(y * width + x)]; }
};

SixelImage decode_sixel(const std::string& s) {
    SixelImage img;
    std::size_t i = s.find('q');
    EXPECT_NE(i, std::string::npos);
    EXPECT_EQ(s.substr(0, 2), "\x1bP");
    ++i;
    auto number = [&]() {
        int v = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            v = v * 10 + (s[i++] - '0');
        return v;
    };
    int color = 0, x = 0, band = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\x1b') break;
        if (c == '"') {
            ++i;
            number(), ++i, number(), ++i;
            img.width = number();
            ++i;
            img.height = number();
            img.px.assign(static_cast<std::size_t>(img.width * img.height), -1);
        } else if (c == '#') {
            ++i;
            color = number();
            if (i < s.size() && s[i] == ';') {
                ++i;
                EXPECT_EQ(number(), 2);
                std::array<int, 3> rgb{};
                for (int& v : rgb)
                    ++i, v = number();
                img.registers[color] = rgb;
            }
        } else if (c == '$') {
            x = 0, ++i;
        } else if (c == '-') {
            x = 0, ++band, ++i;
        } else {
            int n = 1;
            if (c == '!') ++i, n = number();
            const int bits = s[i++] - 63;
            EXPECT_GE(bits, 0);
            for (int k = 0; k < n; ++k, ++x)
                for (int b = 0; b < 6; ++b)
                    if ((bits >> b) & 1) {
                        const int y = band * 6 + b;
                        EXPECT_LT(x, img.width);
                        EXPECT_LT(y, img.height);
                        if (x < img.width && y < img.height)
                            img.px[static_cast<std::size_t>(y * img.width + x)] = color;
                    }
        }
    }
    EXPECT_EQ(s.substr(s.size() - 2), "\x1b\\");
    return img;
}

TEST(TerminalSixel, NativeSizeIsPixelExactInPaletteColours) {
    const Frame f = title_like_frame();
    const SixelImage img = decode_sixel(encode_sixel(f, 640, 480));
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(img.at(x, y), f.pixel(x, y)) << x << "," << y;
    // Light blue 0x5555FF in percent.
    EXPECT_EQ(img.registers.at(9), (std::array<int, 3>{33, 33, 100}));
    EXPECT_EQ(img.registers.count(2), 0u); // only the colours in use are defined
}

TEST(TerminalSixel, ScaledImageIsTheResampledPicture) {
    const Frame f = title_like_frame();
    const SixelImage img = decode_sixel(encode_sixel(f, 400, 300));
    ASSERT_EQ(img.width, 400);
    ASSERT_EQ(img.height, 300);
    const std::vector<uint8_t> want = resample_indices(f.pixels.data(), 640, 480, 400, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            ASSERT_EQ(img.at(x, y), want[static_cast<std::size_t>(y * 400 + x)]) << x << "," << y;
}

struct ImageCase {
    const char* name;
    PixelProtocol protocol;
    TermGeometry geom;
};

class TerminalImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P(TerminalImage, EndsAboveTheLastRowAndNeverScrolls) {
    const ImageCase& c = GetParam();
    const Frame f = title_like_frame();
    const std::string bytes = encode_frame(f, {c.protocol, ColorDepth::truecolor, false}, c.geom);
    if (c.protocol == PixelProtocol::sixel) {
        const std::size_t start = bytes.find("\x1bP");
        ASSERT_NE(start, std::string::npos);
        const std::size_t end = bytes.find("\x1b\\", start);
        const SixelImage img = decode_sixel(bytes.substr(start, end + 2 - start));
        const int cell_h = c.geom.ypixel ? c.geom.ypixel / c.geom.rows : 16;
        const int cell_w = c.geom.xpixel ? c.geom.xpixel / c.geom.cols : 8;
        EXPECT_LE(img.height, (c.geom.rows - 1) * cell_h);
        EXPECT_LE(img.width, c.geom.cols * cell_w);
        EXPECT_EQ(img.height % 6, 0);
        EXPECT_NEAR(img.width * 3.0 / (img.height * 4.0), 1.0, 0.02);
    } else {
        EXPECT_GT(bytes.size(), 1000u);
    }
    // A text terminal skips the image; the cursor must be left above the last row, where the
    // image was placed, and nothing may have scrolled.
    VTerm* vt = vterm_new(c.geom.rows, c.geom.cols);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    int scrolled = 0;
    VTermScreenCallbacks cb{};
    cb.sb_pushline = [](int, const VTermScreenCell*, void* user) {
        ++*static_cast<int*>(user);
        return 1;
    };
    vterm_screen_set_callbacks(screen, &cb, &scrolled);
    vterm_screen_reset(screen, 1);
    // libvterm 0.1.4 crashes on APC strings (kitty's images); a terminal without images
    // ignores them, so they are left out here.
    std::string text_only = bytes;
    for (std::size_t at; (at = text_only.find("\x1b_")) != std::string::npos;)
        text_only.erase(at, text_only.find("\x1b\\", at) + 2 - at);
    vterm_input_write(vt, text_only.data(), text_only.size());
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
    EXPECT_LT(cursor.row, c.geom.rows - 1);
    EXPECT_EQ(scrolled, 0);
    vterm_free(vt);
}

INSTANTIATE_TEST_SUITE_P(
    Protocols, TerminalImage,
    ::testing::Values(ImageCase{"sixel_80x30", PixelProtocol::sixel, {80, 30, 0, 0}},
                      ImageCase{"sixel_pixels", PixelProtocol::sixel, {120, 40, 1200, 800}},
                      ImageCase{"sixel_small", PixelProtocol::sixel, {20, 10, 200, 200}},
                      ImageCase{"kitty", PixelProtocol::kitty, {100, 30, 1000, 600}},
                      ImageCase{"iterm2", PixelProtocol::iterm2, {100, 30, 1000, 600}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
} // namespace pc
