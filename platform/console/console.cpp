// Placeholder console over plain standard input and output, until the terminal layer arrives.
#include "platform/console/console.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace pc {
namespace {

class StdioBackend : public ConsoleBackend {
  public:
    void write(std::string_view bytes) override {
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        std::fflush(stdout);
    }
    bool read_line(std::string& line) override {
        line.clear();
        int c;
        while ((c = std::fgetc(stdin)) != EOF) {
            line.push_back(static_cast<char>(c));
            if (c == '\n') break;
        }
        return !line.empty();
    }
    std::optional<std::string> read_key(bool) override {
        const int c = std::fgetc(stdin);
        if (c == EOF) return std::nullopt;
        return std::string(1, static_cast<char>(c));
    }
    [[noreturn]] void end_of_input() override { std::exit(0); }
};

std::unique_ptr<ConsoleBackend>& backend() {
    static std::unique_ptr<ConsoleBackend> b = std::make_unique<StdioBackend>();
    return b;
}
ConsoleScreen* g_screen = nullptr;
std::string g_line;
std::size_t g_pos = 0;

void out(std::string_view s) {
    if (g_screen)
        g_screen->console_text(s);
    else
        backend()->write(s);
}

int key(bool echo) {
    if (g_screen) g_screen->key_wait_begin();
    auto k = backend()->read_key(echo);
    if (!k) backend()->end_of_input();
    return static_cast<unsigned char>((*k)[0]);
}

} // namespace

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
    for (;;) {
        while (g_pos < g_line.size() && std::isspace(static_cast<unsigned char>(g_line[g_pos])))
            ++g_pos;
        if (g_pos < g_line.size()) break;
        if (!backend()->read_line(g_line)) return;
        g_pos = 0;
    }
    char* end = nullptr;
    const long v = std::strtol(g_line.c_str() + g_pos, &end, 0);
    const std::size_t used = static_cast<std::size_t>(end - (g_line.c_str() + g_pos));
    if (used == 0) return;
    g_pos += used;
    field = static_cast<int16_t>(static_cast<uint16_t>(v));
}

int getche() {
    return key(true);
}
int getch() {
    return key(false);
}

void set_console_screen(ConsoleScreen* screen) {
    g_screen = screen;
}
void write_raw(std::string_view bytes) {
    backend()->write(bytes);
}
void set_restore_sequence(std::string_view) {}
bool stdout_is_terminal() {
    return isatty(1) == 1;
}
bool stdin_is_terminal() {
    return isatty(0) == 1;
}
TermSize terminal_size() {
    return {};
}
std::string query_terminal(std::string_view, char, int) {
    return {};
}

std::unique_ptr<ConsoleBackend> install_console_backend(std::unique_ptr<ConsoleBackend> b) {
    auto old = std::move(backend());
    backend() = b ? std::move(b) : std::make_unique<StdioBackend>();
    return old;
}

} // namespace pc
