#pragma once
// The presentation-graphics chart service: records describing a chart, a 16-entry palette and
// the calls that draw into the active graphics mode. Entry points keep their historical names.
#include <array>
#include <cstdint>

namespace pc {

struct palentry {
    uint16_t color;              // colour index of the display
    uint16_t style;              // line-style bit mask
    std::array<uint8_t, 8> fill; // 8x8 fill pattern, one byte a pixel row
    char plotchar;
};
using palettetype = std::array<palentry, 16>;

struct windowtype {
    int16_t x1, y1, x2, y2;
    int16_t border; // flag
    int16_t background;
    int16_t borderstyle;
    int16_t bordercolor;
};

struct titletype {
    std::array<char, 70> title; // terminated
    int16_t titlecolor;
    int16_t justify; // 1 left, 2 centred, 3 right
};

struct axistype {
    int16_t grid;
    int16_t gridstyle;
    titletype axistitle;
    int16_t axiscolor;
    int16_t labeled;
    int16_t rangetype; // 1 linear, 2 logarithmic
    float logbase;
    int16_t autoscale;
    float scalemin;
    float scalemax;
    float scalefactor;
    titletype scaletitle;
    float ticinterval;
    int16_t ticformat;
    int16_t ticdecimals;
};

struct legendtype {
    int16_t legend; // flag: shown
    int16_t place;  // 3 right of the plot area, 4 below it
    int16_t textcolor;
    int16_t autosize;
    windowtype legendwindow;
};

struct chartsetup {
    int16_t charttype;
    int16_t chartstyle;
    windowtype chartwindow;
    windowtype datawindow;
    titletype maintitle;
    titletype subtitle;
    axistype xaxis;
    axistype yaxis;
    legendtype legend;
};

// Title justification.
constexpr int16_t _PG_LEFT = 1;
constexpr int16_t _PG_CENTER = 2;
constexpr int16_t _PG_RIGHT = 3;
constexpr int16_t _PG_BARCHART = 1;
constexpr int16_t _PG_PLAINBARS = 1;
constexpr int16_t _PG_STACKEDBARS = 2;

// Why a chart was not drawn (the result of _pg_chartms; 0 means drawn).
constexpr int16_t _PG_NOTINGRAPHICS = 1; // no graphics mode active
constexpr int16_t _PG_BADCHARTTYPE = 2;  // only horizontal bar charts are drawn
constexpr int16_t _PG_BADCHARTSTYLE = 3;
constexpr int16_t _PG_BADARGUMENTS = 4; // counts, window or pointers that describe no chart
constexpr int16_t _PG_NOPLOTROOM = 5;   // titles, labels and legend leave no room to plot

// Palette and line styles back to the current mode's defaults; non-zero outside a graphics mode.
int16_t _pg_initchart();
int16_t _pg_getpalette(palettetype& palette);
int16_t _pg_setpalette(const palettetype& palette);
// Every member at its default; the chart window is the whole screen of the current mode.
int16_t _pg_defaultchart(chartsetup& env, int16_t charttype, int16_t chartstyle);
// Values of series s, category c at values[s * arraydim + c]. 0 when drawn, and then the plot
// area (datawindow), the legend window and the scale in use are written back into env; non-zero
// when nothing could be drawn, with env and the framebuffer untouched.
int16_t _pg_chartms(chartsetup& env, const char* const* categories, const float* values,
                    int16_t nseries, int16_t n, int16_t arraydim, const char* const* serieslabels);

} // namespace pc
