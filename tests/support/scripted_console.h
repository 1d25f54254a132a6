#pragma once
// A console fed from one byte string, as a pipe would feed it, with its output captured.
// While one is alive it is the process's console; the one before comes back when it goes.
//
//     tm_test::ScriptedConsole con("7\n5\n10\nh\n");
//     io_card(rs);
//     EXPECT_EQ(con.output(), ...);
//
// Lines are taken up to and including their line feed; keys one keystroke at a time (an escape
// sequence or a UTF-8 character is one), from the bytes after the last line taken. A key read
// at the end of the script, or past key_limit, throws pc::EndOfInput.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/keystroke.h"

namespace tm_test {

class ScriptedConsole {
  public:
    explicit ScriptedConsole(std::string input = {}) {
        state_->input = std::move(input);
        previous_ = pc::install_console_backend(std::make_unique<Backend>(state_));
    }
    ~ScriptedConsole() { pc::install_console_backend(std::move(previous_)); }
    ScriptedConsole(const ScriptedConsole&) = delete;
    ScriptedConsole& operator=(const ScriptedConsole&) = delete;

    // Everything written so far, flushed first.
    const std::string& output() const {
        pc::flush_output();
        return state_->output;
    }
    void clear_output() {
        pc::flush_output();
        state_->output.clear();
    }
    void add_input(std::string_view more) { state_->input.append(more); }
    std::string_view unread() const { return std::string_view(state_->input).substr(state_->pos); }

    int key_reads() const { return state_->key_reads; }   // keys handed out
    int line_reads() const { return state_->line_reads; } // lines handed out
    const std::vector<std::string>& keys() const { return state_->keys; }
    // After this many keys every key read ends the input, as the end of the script would.
    void set_key_limit(int n) { state_->key_limit = n; }

  private:
    struct State {
        std::string input;
        std::size_t pos = 0;
        std::string output;
        int key_reads = 0;
        int line_reads = 0;
        int key_limit = -1;
        std::vector<std::string> keys;
    };

    class Backend final : public pc::ConsoleBackend {
      public:
        explicit Backend(std::shared_ptr<State> s) : s_(std::move(s)) {}
        void write(std::string_view bytes) override { s_->output.append(bytes); }
        bool read_line(std::string& line) override {
            line.clear();
            if (s_->pos >= s_->input.size()) return false;
            const std::size_t nl = s_->input.find('\n', s_->pos);
            const std::size_t end = nl == std::string::npos ? s_->input.size() : nl + 1;
            line.assign(s_->input, s_->pos, end - s_->pos);
            s_->pos = end;
            ++s_->line_reads;
            return true;
        }
        std::optional<std::string> read_key(bool) override {
            if (s_->key_limit >= 0 && s_->key_reads >= s_->key_limit) return std::nullopt;
            const std::string_view rest = std::string_view(s_->input).substr(s_->pos);
            const std::size_t n = pc::keystroke_length(rest, true);
            if (n == 0) return std::nullopt;
            std::string key(rest.substr(0, n));
            s_->pos += n;
            ++s_->key_reads;
            s_->keys.push_back(key);
            return key;
        }
        [[noreturn]] void end_of_input() override { throw pc::EndOfInput{}; }

      private:
        std::shared_ptr<State> s_;
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::unique_ptr<pc::ConsoleBackend> previous_;
};

} // namespace tm_test
