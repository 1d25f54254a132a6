#include "platform/console/terminal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace pc::term {
namespace {

// Everything here is read by signal handlers, so it is plain static data set up once.
bool g_started = false;
bool g_tty = false;
struct termios g_user {};
volatile std::sig_atomic_t g_mode = static_cast<int>(Mode::user);
char g_restore_seq[64];
volatile std::sig_atomic_t g_restore_len = 0;
volatile std::sig_atomic_t g_line_open = 0;
bool g_out_tty = false;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_resumed = 0;
void (*g_at_exit)() = nullptr;

struct termios settings_for(Mode m) {
    struct termios t = g_user;
    switch (m) {
    case Mode::user:
        break;
    case Mode::line:
        t.c_lflag |= ICANON | ECHO;
        break;
    case Mode::key:
        t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        break;
    }
    return t;
}

bool in_foreground() {
    return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// Async-signal-safe: tcsetattr and write only.
void apply(Mode m) {
    if (!g_tty) return;
    const struct termios t = settings_for(m);
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
}

void write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

void restore_now() {
    const int saved = errno;
    const auto len = static_cast<std::size_t>(g_restore_len);
    if (len > 0) write_all(STDOUT_FILENO, g_restore_seq, len);
    if (g_tty) tcsetattr(STDIN_FILENO, TCSANOW, &g_user);
    errno = saved;
}

// restore_now for good: the program will write nothing more.
void restore_for_end() {
    const int saved = errno;
    if (g_line_open && g_out_tty) write_all(STDOUT_FILENO, "\r\n", 2);
    g_line_open = 0;
    restore_now();
    errno = saved;
}

void install(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

void on_fatal(int sig) {
    restore_for_end();
    signal(sig, SIG_DFL);
    raise(sig); // delivered, with the default action, once this handler returns
}

void on_tstp(int) {
    const int saved = errno;
    restore_now();
    signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP); // stops here; in an orphaned process group the kernel ignores it instead
    install(SIGTSTP, on_tstp);
    // Resumed, or never stopped: either way the program's mode is wanted again.
    if (g_tty && in_foreground()) apply(static_cast<Mode>(g_mode));
    g_resumed = 1;
    errno = saved;
}

void on_cont(int) {
    const int saved = errno;
    // Taking the terminal from the background would stop us again with SIGTTOU; the next
    // SIGCONT, from fg, comes back here.
    if (g_tty && in_foreground()) apply(static_cast<Mode>(g_mode));
    g_resumed = 1;
    errno = saved;
}

void on_winch(int) {
    g_resized = 1;
}

void exit_hook() {
    if (g_at_exit) g_at_exit();
    restore_for_end();
}

} // namespace

void start(void (*at_exit)()) {
    if (g_started) return;
    g_started = true;
    g_at_exit = at_exit;
    g_tty = isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &g_user) == 0;
    g_out_tty = isatty(STDOUT_FILENO) == 1;
    // A signal the user's shell ignores (nohup, a background job) stays ignored. Ctrl-\ and a
    // reader that goes away end the program as surely as Ctrl-C, so they restore too.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        if (old.sa_handler != SIG_IGN) install(sig, on_fatal);
    }
    struct sigaction old {};
    sigaction(SIGTSTP, nullptr, &old);
    if (old.sa_handler != SIG_IGN) install(SIGTSTP, on_tstp);
    install(SIGCONT, on_cont);
    install(SIGWINCH, on_winch);
    std::atexit(exit_hook);
}

bool input_is_terminal() {
    return g_tty;
}

void enter(Mode mode) {
    if (!g_tty || static_cast<Mode>(g_mode) == mode) return;
    g_mode = static_cast<int>(mode);
    apply(mode);
}

Mode current_mode() {
    return static_cast<Mode>(g_mode);
}

void restore() {
    restore_now();
}

void set_restore_sequence(std::string_view bytes) {
    const std::size_t n = std::min(bytes.size(), sizeof g_restore_seq - 1);
    // The handlers may read the buffer at any moment: hide it while it changes.
    g_restore_len = 0;
    if (n > 0) std::memcpy(g_restore_seq, bytes.data(), n);
    g_restore_len = static_cast<std::sig_atomic_t>(n);
}

void set_line_open(bool open) {
    g_line_open = open ? 1 : 0;
}

int eof_char() {
    if (!g_tty) return -1;
    const cc_t c = g_user.c_cc[VEOF];
    return c == _POSIX_VDISABLE ? -1 : static_cast<int>(c);
}

bool take_resized() {
    if (!g_resized) return false;
    g_resized = 0;
    return true;
}

bool take_resumed() {
    if (!g_resumed) return false;
    g_resumed = 0;
    return true;
}

void clear_flags() {
    g_resized = 0;
    g_resumed = 0;
}

} // namespace pc::term
