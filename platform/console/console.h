#pragma once
// The console, as the program sees it: text out, numbers in by the "%i" rules from a line
// buffer, and single keys straight from the keyboard, never from that buffer.
//
// All program output goes through here. While a graphics mode is active the display takes
// console text (drawn at the text cursor) and is told when a key wait begins, so it can show
// the frame.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// ---- what the program calls ---------------------------------------------------------------
void write_line(const char* text); // the text, then a line break
void write_text(const char* text); // the text alone
int format_text(char* buf, std::size_t size, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
void read_number(int16_t& field); // "%i" into a 16-bit field; nothing stored if nothing converts
// One key, echoed: printable ASCII and UTF-8 characters as themselves, Enter as nothing, any
// other key as caret notation of its first byte (^C, ^[), never as raw control bytes. Returns
// the keystroke's first byte (0..255). At end of input the program ends (see end_of_input).
int getche();
int getch(); // one key, not echoed

// ---- what the display hooks in ------------------------------------------------------------
class ConsoleScreen {
  public:
    virtual ~ConsoleScreen() = default;
    virtual void console_text(std::string_view text) = 0; // console output in a graphics mode
    virtual void key_wait_begin() = 0; // about to block for a key: show the frame
    // The terminal changed size during the wait, or the program was resumed after Ctrl-Z
    // (its screen may be gone): show the frame again.
    virtual void key_wait_resized() = 0;
};
// nullptr: text mode, console output goes to standard output as it is.
void set_console_screen(ConsoleScreen* screen);

// Bytes straight to the terminal (frames, cursor control), written at once and whole.
void write_raw(std::string_view bytes);
// Bytes the console writes to the terminal whenever it restores the user's settings (exit,
// signals, suspend), e.g. to show the cursor again. At most 63 bytes; kept in a static buffer.
void set_restore_sequence(std::string_view bytes);

struct TermSize {
    int cols = 80, rows = 24, xpixel = 0, ypixel = 0;
};
bool stdout_is_terminal();
bool stdin_is_terminal();
TermSize terminal_size();
// Writes a request to the terminal and collects the reply up to and including `terminator`,
// waiting at most timeout_ms. Empty when the terminal does not answer or is not a terminal.
std::string query_terminal(std::string_view request, char terminator, int timeout_ms);

// ---- backends -----------------------------------------------------------------------------
// The device behind the console: the real terminal (the default) or a test script.
class ConsoleBackend {
  public:
    virtual ~ConsoleBackend() = default;
    virtual void write(std::string_view bytes) = 0;
    // One whole line, line feed included (a last line may lack it; a device may cut an overlong
    // line short, as a terminal does); false at end of input.
    virtual bool read_line(std::string& line) = 0;
    // One keystroke's bytes (an escape sequence or a UTF-8 character is one); nullopt at end of
    // input. The console writes the echo itself (see getche), so `echo` is only a hint.
    virtual std::optional<std::string> read_key(bool echo) = 0;
    // Called when a key read meets the end of input. The real backend restores the terminal and
    // exits with status 0; a test backend throws EndOfInput.
    [[noreturn]] virtual void end_of_input() = 0;

    // Whether the device is a terminal, for stdin_is_terminal and stdout_is_terminal. A test
    // backend is none, so whatever it drives takes the plain-text path.
    virtual bool input_is_terminal() const { return false; }
    virtual bool output_is_terminal() const { return false; }
    // The terminal's answer to a request, for query_terminal; a device that is no terminal has
    // none.
    virtual std::string query(std::string_view, char, int) { return {}; }
};
struct EndOfInput {};

// Installs a backend for this process; returns the previous one (nullptr when it was the
// default). nullptr restores the default. Pending output goes to the old backend first, and the
// line buffer starts empty for the new one.
std::unique_ptr<ConsoleBackend> install_console_backend(std::unique_ptr<ConsoleBackend> backend);

// Writes out the buffered console output. Every blocking read and the exit do this anyway.
void flush_output();

// Whether the console's output so far, buffered or written, ends a line (or there was none),
// so that output made of whole lines can begin on a line of its own.
bool output_at_line_start();

} // namespace pc
