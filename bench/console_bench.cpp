// The console's own costs: the number scanner beside glibc's sscanf, number and key reads
// through the console front, and a whole scripted session on pipes, start to exit.
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/number_scan.h"
#include "platform/terminal/device.h"
#include "tests/support/scripted_console.h"

namespace {

const std::vector<std::string> kTyped = {"7",       "10",  "011", "0x1A", "-32769",
                                         "  99999", "abc", "0x",  "7.5",  "+12"};

void BM_ScanNumber(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        const pc::NumberScan r = pc::scan_number(kTyped[i++ % kTyped.size()]);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ScanNumber);

void BM_SscanfBaseline(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        int v = 0, n = 0;
        const int got = std::sscanf(kTyped[i++ % kTyped.size()].c_str(), "%i%n", &v, &n);
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_SscanfBaseline);

// One dialogue's reads: a line of three numbers, the action key and the Enter.
void BM_DialogueReads(benchmark::State& state) {
    std::string script;
    for (int i = 0; i < 1000; ++i)
        script += "10 6 10\nh\n";
    tm_test::ScriptedConsole con;
    for (auto _ : state) {
        state.PauseTiming();
        con.add_input(script);
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i) {
            int16_t a = 0, b = 0, c = 0;
            pc::read_number(a);
            pc::read_number(b);
            pc::read_number(c);
            benchmark::DoNotOptimize(pc::getch());
            benchmark::DoNotOptimize(pc::getch());
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DialogueReads)->Unit(benchmark::kMicrosecond);

// Keys read by the real device from a pipe that is fed `input` from another thread, for
// every iteration; the number of keys read.
template <class State> std::size_t keys_from_a_pipe(State& state, const std::string& input) {
    const int saved = dup(STDIN_FILENO);
    std::size_t keys = 0;
    for ([[maybe_unused]] auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe");
            break;
        }
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
        std::thread writer([fd = fds[1], &input] {
            for (std::size_t at = 0; at < input.size();) {
                const ssize_t n = write(fd, input.data() + at, input.size() - at);
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
            }
            close(fd);
        });
        const auto device = pc::detail::make_terminal_device();
        keys = 0;
        while (device->read_key(false))
            ++keys;
        writer.join();
    }
    dup2(saved, STDIN_FILENO);
    close(saved);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
    return keys;
}

// The real device taking keys from a pipe: four megabytes of type-ahead, a key at a time. Each
// key taken must cost the same however much input is still queued behind it.
void BM_PipeKeys(benchmark::State& state) {
    const std::string input(static_cast<std::size_t>(state.range(0)), 'x');
    if (keys_from_a_pipe(state, input) != input.size()) state.SkipWithError("keys lost");
}
BENCHMARK(BM_PipeKeys)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// The same device taking control sequences and strings that never end (a paste that begins
// with Esc [ or Esc ]): each is one keystroke to its end, dropped past 4 KiB. A byte of one
// must cost what a byte of plain keys does, however far into it.
void BM_PipeRunawaySequences(benchmark::State& state) {
    const bool csi = state.range(0) == 0;
    std::string input;
    while (input.size() < (1u << 20))
        input += (csi ? "\x1b[" : "\x1b]") + std::string(8190, '1') + (csi ? "~" : "\x07");
    keys_from_a_pipe(state, input);
    state.SetLabel(csi ? "CSI" : "OSC");
}
BENCHMARK(BM_PipeRunawaySequences)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The real program on pipes: the title, one run with its chart, the closing screens.
void BM_PipedSession(benchmark::State& state) {
    const std::string input = " 10 6 10\nh\n q  ";
    signal(SIGPIPE, SIG_IGN);
    for (auto _ : state) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[0]);
            close(in[1]);
            close(out[0]);
            close(out[1]);
            char* const argv[] = {const_cast<char*>(TALLYMOOR_BINARY), nullptr};
            char* const envp[] = {const_cast<char*>("TERM=dumb"), nullptr};
            execve(argv[0], argv, envp);
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        if (write(in[1], input.data(), input.size()) < 0) state.SkipWithError("write");
        close(in[1]);
        char buf[65536];
        std::size_t total = 0;
        for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
            total += static_cast<std::size_t>(n);
        close(out[0]);
        int st = 0;
        waitpid(pid, &st, 0);
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0 || total == 0) state.SkipWithError("session");
    }
}
BENCHMARK(BM_PipedSession)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
