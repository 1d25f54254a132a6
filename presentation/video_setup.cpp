#include "presentation/video_setup.h"

#include <cstdlib>
#include <string_view>

#include "presentation/screen.h"

namespace tallymoor {
namespace {

struct ScreenLine {
    int16_t row;
    std::string_view text;
};

constexpr std::string_view kHitAnyKey = "             Hit Any Key                    ";

constexpr ScreenLine kTitle[] = {
    {10, " Blackjack Strategy Using Expected Value    "},
    {11, "Expected Value is Probability times Payout  "},
    {12, "EV over 1 .................. Player Profit  "},
    {13, "EV less than 1 .......... Casino Advantage  "},
    {14, "Select .... Players Cards / Dealers Upcard  "},
    {15, "Select ... Hit / Stand  /  Double  / Split  "},
    {16, "Play 4000 Hands ............. Graph Result  "},
    {17, "Learn Best Playing Strategy ... ie  MAX EV  "},
    {20, kHitAnyKey},
};

constexpr ScreenLine kStrategy[] = {
    {8, "A Simple Strategy Table with  .996 EV"},
    {10, "player     dealer     then     else  "},
    {11, "                                     "},
    {12, "4-7                   hit            "},
    {13, "8-11       7-A        hit      double"},
    {14, "12-14      7-A        hit      stand "},
    {15, "15-16      A          hit      stand "},
    {16, "17-20                 stand          "},
    {17, "A,2-6      7-A        hit      double"},
    {18, "A,7        7-A        stand    double"},
    {19, "A,8-10                stand          "},
    {20, "A's,7's,8's           split          "},
    {25, kHitAnyKey},
};

// The about screen's own lines: the program's name and the game it plays.
constexpr ScreenLine kAbout[] = {
    {10, "                                            "},
    {11, "Tallymoor: infinite deck, no peek,          "},
    {12, "dealer stands on every 17, blackjack 3 to 2,"},
    {13, "double = one card, split = one hand per bet "},
    {18, "Every figure is an estimate from 4000 hands "},
    {20, kHitAnyKey},
};

template <std::size_t N> constexpr bool all_of_width(const ScreenLine (&lines)[N], std::size_t w) {
    for (const ScreenLine& l : lines)
        if (l.text.size() != w) return false;
    return true;
}
static_assert(all_of_width(kTitle, 44));
static_assert(all_of_width(kAbout, 44));

void frame(const RunState& rs) {
    pc::_setcolor(9);
    pc::_clearscreen(pc::_GCLEARSCREEN);
    pc::_rectangle(pc::_GFILLINTERIOR, 50, 50, static_cast<int16_t>(rs.maxx - 51),
                   static_cast<int16_t>(rs.maxy - 51));
    pc::_setcolor(7);
    pc::_rectangle(pc::_GBORDER, 60, 60, static_cast<int16_t>(rs.maxx - 61),
                   static_cast<int16_t>(rs.maxy - 61));
    pc::_rectangle(pc::_GBORDER, 70, 70, static_cast<int16_t>(rs.maxx - 71),
                   static_cast<int16_t>(rs.maxy - 71));
    pc::_settextcolor(14);
}

template <std::size_t N> void hold(const ScreenLine (&lines)[N]) {
    for (const ScreenLine& l : lines)
        pc::hold_text(l.row, 20, static_cast<int16_t>(l.text.size()));
}

// The three screens share one frame: each holds the others' lines, so that a terminal smaller
// than the screen shows the frame in one place whichever of them is up.
template <std::size_t N> void plate(const RunState& rs, const ScreenLine (&lines)[N]) {
    frame(rs);
    hold(kTitle);
    hold(kStrategy);
    hold(kAbout);
    for (const ScreenLine& l : lines) {
        pc::_settextposition(l.row, 20);
        pc::_outtext(std::string(l.text).c_str());
    }
}

// The graphics mode for each adapter; an adapter missing here has none the program can use.
struct AdapterMode {
    int16_t adapter;
    int16_t mode;      // with any monitor but a monochrome one
    int16_t mono_mode; // with a monochrome monitor
};
// clang-format off
//   adapter    mode  on a monochrome monitor
constexpr AdapterMode kAdapterModes[] = {
    {pc::_CGA,   6,    6},   // 640x200, 2 colours
    {pc::_EGA,  16,   15},   // 640x350, 16 colours; 4 shades of one on a monochrome monitor
    {pc::_OEGA, 16,   15},
    {pc::_VGA,  18,   18},   // 640x480, 16 colours
    {pc::_MCGA, 18,   18},
    {pc::_OVGA, 18,   18},
    {pc::_HGC,   8,    8},   // 720x348, 2 colours
    {pc::_OCGA, 64,   64},   // 640x400, 2 colours
};
// clang-format on

// 0 when the adapter has no mode the program can use.
int16_t mode_for(const pc::videoconfig& vc) {
    for (const AdapterMode& m : kAdapterModes)
        if (m.adapter == vc.adapter) return vc.monitor == pc::_MONO ? m.mono_mode : m.mode;
    return 0;
}

} // namespace

void graphics_mode(RunState& rs) {
    pc::_getvideoconfig(rs.vc);
    const int16_t mode = mode_for(rs.vc);
    if (mode == 0) {
        pc::write_text("This program requires a CGA, EGA, VGA, or Hercules card\n");
        pc::flush_output(); // the exit must not depend on who else flushes the console
        std::exit(0);
    }
    pc::_setvideomode(mode);
    pc::_getvideoconfig(rs.vc);
    rs.maxx = wrap16(rs.vc.numxpixels - 1);
    rs.maxy = wrap16(rs.vc.numypixels - 1);
}

int wait_for_key() {
    pc::show_frame();
    return pc::getch();
}

void end_graphic() {
    wait_for_key();
    pc::_setvideomode(pc::_DEFAULTMODE);
}

void plate1(RunState& rs) {
    plate(rs, kTitle);
}
void plate2(RunState& rs) {
    plate(rs, kStrategy);
}
void plate3(RunState& rs) {
    plate(rs, kAbout);
}

} // namespace tallymoor
