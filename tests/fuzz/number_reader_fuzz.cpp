// Arbitrary bytes as the standard input of the number reads, and as text for the scanner.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/console/console.h"
#include "platform/console/number_scan.h"
#include "support/scripted_console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const pc::NumberScan scan = pc::scan_number(bytes);
    if (scan.consumed > bytes.size()) std::abort();
    if (scan.value && scan.consumed == 0) std::abort(); // a stored number took its digits

    tm_test::ScriptedConsole con(bytes);
    // A failure that consumes nothing sticks for ever, so the reads are counted, not run dry.
    for (std::size_t i = 0; i < size + 2; ++i) {
        int16_t field = 0x5a5a;
        pc::read_number(field);
    }
    // What the number reads leave is the rest of the script, after whole lines only.
    const std::size_t left = con.unread().size();
    if (left > 0 && bytes[size - left - 1] != '\n') std::abort();
    // And the keys go on after it, one keystroke at a time, to its end.
    try {
        for (std::size_t i = 0; i <= left; ++i)
            pc::getche();
        std::abort(); // more keys than bytes
    } catch (const pc::EndOfInput&) {
    }
    return 0;
}
