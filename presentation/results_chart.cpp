#include "presentation/results_chart.h"

#include <cstring>

#include "presentation/chart.h"
#include "presentation/screen.h"

namespace tallymoor {
namespace {

void set_title(pc::titletype& t, const char* text) {
    std::strncpy(t.title.data(), text, t.title.size() - 1);
    t.title.back() = '\0';
}

void readout(int16_t row, const char* text) {
    pc::_settextposition(row, 50);
    pc::_outtext(text);
}

} // namespace

int16_t results_chart(const RunState& rs) {
    const char* const category[kCategories] = {"17", "18", "19", "20", "21", "BJ", "BUST"};
    const char* const serieslabels[kSeries] = {"player", "dealer"};

    pc::_pg_initchart();
    pc::palettetype palette_struct{};
    pc::_pg_getpalette(palette_struct);
    palette_struct[1].fill = {0x99, 0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66, 0x33};
    pc::_pg_setpalette(palette_struct);

    pc::chartsetup env{};
    pc::_pg_defaultchart(env, pc::_PG_BARCHART, pc::_PG_PLAINBARS);
    set_title(env.maintitle, "Tallymoor");
    env.maintitle.titlecolor = 3;
    env.maintitle.justify = 2;
    set_title(env.subtitle, "Players Hand Vs Dealers Upcard");
    env.subtitle.titlecolor = 4;
    env.subtitle.justify = 2;
    set_title(env.yaxis.axistitle, "Histogram of Hands");
    set_title(env.xaxis.axistitle, "Percentage");
    env.chartwindow.border = 0;
    env.chartwindow.x1 = 20;
    env.chartwindow.x2 = 619;
    env.chartwindow.y1 = 20;
    env.chartwindow.y2 = 459;

    return pc::_pg_chartms(env, category, rs.hvalues.data(), kSeries, kCategories, kCategories,
                           serieslabels);
}

void graf_hi(RunState& rs) {
    if (results_chart(rs) != 0) {
        pc::_setvideomode(pc::_DEFAULTMODE);
        pc::_outtext("Error:  can't draw chart");
        return;
    }

    char* buf = rs.textbuf.data();
    const std::size_t n = rs.textbuf.size();
    pc::_settextposition(10, 50);
    pc::_settextcolor(2);
    pc::format_text(buf, n, "Dealers Upcard %d", rs.upcard);
    pc::_outtext(buf);
    pc::format_text(buf, n, "Your Hand %d %d", rs.card1, rs.card2);
    readout(11, buf);
    pc::format_text(buf, n, "EV  %2.2f", static_cast<double>(rs.evhit));
    readout(12, buf);
    pc::format_text(buf, n, "EV stand %2.2f", static_cast<double>(rs.evstand));
    readout(13, buf);

    pc::_settextposition(14, 50);
    pc::write_text(action_word(rs.choice));

    pc::getch();
    pc::_setvideomode(pc::_DEFAULTMODE);
}

} // namespace tallymoor
