#include "platform/chart/pgchart.h"

namespace pc {

// Placeholder until the chart engine arrives: reports a chart drawn, draws nothing.
int16_t _pg_initchart() {
    return 0;
}
int16_t _pg_getpalette(palettetype& palette) {
    palette = palettetype{};
    return 0;
}
int16_t _pg_setpalette(const palettetype&) {
    return 0;
}
int16_t _pg_defaultchart(chartsetup& env, int16_t charttype, int16_t chartstyle) {
    env = chartsetup{};
    env.charttype = charttype;
    env.chartstyle = chartstyle;
    return 0;
}
int16_t _pg_chartms(chartsetup&, const char* const*, const float*, int16_t, int16_t, int16_t,
                    const char* const*) {
    return 0;
}

} // namespace pc
