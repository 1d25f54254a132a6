#include "presentation/video_setup.h"

namespace tallymoor {
void graphics_mode(RunState&) {}
void end_graphic() {}
void plate1(RunState&) {}
void plate2(RunState&) {}
void plate3(RunState&) {}
} // namespace tallymoor
