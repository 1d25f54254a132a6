// Arbitrary bytes as the whole input of a session: title, runs, closing screens.
#include <cstddef>
#include <cstdint>
#include <string>

#include "control/main_loop.h"
#include "platform/console/console.h"
#include "platform/display/display.h"
#include "support/scripted_console.h"

namespace {
// The title's key, then up to three runs of four keys each (action, Enter, chart, quit): every
// run plays 8000 hands, and more runs find nothing new.
constexpr int kKeyLimit = 1 + 3 * 4;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    pc::force_adapter(8, 2); // a display the program accepts, whatever the host is
    tm_test::ScriptedConsole con(std::string(reinterpret_cast<const char*>(data), size));
    con.set_key_limit(kKeyLimit);
    tallymoor::RunState rs;
    try {
        tallymoor::run_program(rs);
    } catch (const pc::EndOfInput&) {
    }
    pc::_setvideomode(pc::_DEFAULTMODE); // the next input starts where a program starts
    return 0;
}
