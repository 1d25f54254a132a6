// The console's front: output buffering, the line buffer of the number reads, key reads with
// their echo, and the choice of device.
#include "platform/console/console.h"

#include <cstdarg>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/console/backend.h"
#include "platform/console/keystroke.h"
#include "platform/console/number_scan.h"
#include "platform/console/terminal.h"

namespace pc {
namespace {

// Output this large is written out even before the next read.
constexpr std::size_t kFlushAt = 1 << 16;

struct Console {
    std::unique_ptr<ConsoleBackend> installed; // a test device, when one is in
    ConsoleBackend* standard = nullptr;        // made on first use, never destroyed
    std::string out;
    std::string line; // the current line of the number reads and how far they have got
    std::size_t pos = 0;
    ConsoleScreen* screen = nullptr;
    bool line_start = true; // what reached the device so far ends a line
};

// Never destroyed: the exit hook flushes through it after static destructors may have run.
Console& con() {
    static Console* c = new Console;
    return *c;
}

void flush_at_exit() {
    flush_output();
}

ConsoleBackend& backend() {
    Console& c = con();
    if (c.installed) return *c.installed;
    if (!c.standard) {
        term::start(flush_at_exit);
        c.standard = detail::make_terminal_backend().release();
    }
    return *c.standard;
}

void out(std::string_view s) {
    Console& c = con();
    if (c.screen) {
        c.screen->console_text(s);
        return;
    }
    c.out.append(s);
    if (c.out.size() >= kFlushAt) flush_output();
}

int read_key(bool echo) {
    flush_output();
    term::clear_flags(); // a wait that begins shows the frame anyway
    if (ConsoleScreen* s = con().screen) s->key_wait_begin();
    flush_output();
    std::optional<std::string> key = backend().read_key(echo);
    while (key && is_terminal_reply(*key))
        key = backend().read_key(echo);
    if (!key || key->empty()) {
        flush_output();
        backend().end_of_input();
    }
    if (echo) out(key_echo(*key));
    return static_cast<unsigned char>((*key)[0]);
}

} // namespace

namespace detail {
void key_wait_resized() {
    if (ConsoleScreen* s = con().screen) s->key_wait_resized();
    flush_output();
}
} // namespace detail

void flush_output() {
    Console& c = con();
    if (c.out.empty()) return;
    std::string pending;
    pending.swap(c.out);
    c.line_start = pending.back() == '\n';
    term::set_line_open(!c.line_start);
    backend().write(pending);
}

void write_line(const char* text) {
    out(text);
    out("\n");
}

void write_text(const char* text) {
    out(text);
}

int format_text(char* buf, std::size_t size, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, size, fmt, ap);
    va_end(ap);
    return n;
}

void read_number(int16_t& field) {
    Console& c = con();
    // White space, empty lines included, is skipped across lines; the number itself never
    // spans one, since its line feed would end it.
    for (;;) {
        while (c.pos < c.line.size() && is_number_space(c.line[c.pos]))
            ++c.pos;
        if (c.pos < c.line.size()) break;
        flush_output();
        c.pos = 0;
        if (!backend().read_line(c.line)) {
            c.line.clear();
            return; // end of input: nothing stored
        }
    }
    const NumberScan r = scan_number(std::string_view(c.line).substr(c.pos));
    c.pos += r.consumed;
    if (r.value) field = *r.value;
}

int getche() {
    return read_key(true);
}

int getch() {
    return read_key(false);
}

void set_console_screen(ConsoleScreen* screen) {
    con().screen = screen;
}

void write_raw(std::string_view bytes) {
    Console& c = con();
    // Raw bytes leave the cursor where the display puts it, and the display's restore sequence
    // takes care of what it drew; no line of the program's is open after them.
    if (c.out.empty()) {
        if (!bytes.empty()) c.line_start = bytes.back() == '\n';
        term::set_line_open(false);
        backend().write(bytes);
        return;
    }
    // Text still waiting goes first, in the same write.
    c.out.append(bytes);
    flush_output();
    term::set_line_open(false);
}

void set_restore_sequence(std::string_view bytes) {
    term::set_restore_sequence(bytes);
}

bool stdout_is_terminal() {
    return backend().output_is_terminal();
}

bool stdin_is_terminal() {
    return backend().input_is_terminal();
}

TermSize terminal_size() {
    TermSize size;
    ConsoleBackend& b = backend();
    if (!b.output_is_terminal() && !b.input_is_terminal()) return size;
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 && ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) != 0)
        return size;
    if (ws.ws_col > 0 && ws.ws_row > 0) {
        size.cols = ws.ws_col;
        size.rows = ws.ws_row;
    }
    size.xpixel = ws.ws_xpixel;
    size.ypixel = ws.ws_ypixel;
    return size;
}

std::string query_terminal(std::string_view request, char terminator, int timeout_ms) {
    flush_output();
    return backend().query(request, terminator, timeout_ms);
}

std::unique_ptr<ConsoleBackend> install_console_backend(std::unique_ptr<ConsoleBackend> b) {
    flush_output();
    Console& c = con();
    std::unique_ptr<ConsoleBackend> old = std::move(c.installed);
    c.installed = std::move(b);
    c.line.clear();
    c.pos = 0;
    c.line_start = true; // a new device has seen nothing yet
    return old;
}

bool output_at_line_start() {
    const Console& c = con();
    return c.out.empty() ? c.line_start : c.out.back() == '\n';
}

} // namespace pc
