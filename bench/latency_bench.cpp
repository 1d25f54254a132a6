// What a user feels: the real program on a pseudo-terminal, from start to the title screen and
// from the last key of a position to the chart, with its peak memory; beside it, the chafa
// command-line tool showing a picture of the same size, as a yardstick.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A child on a pseudo-terminal that answers the terminal queries a real xterm would.
class PtyChild {
  public:
    PtyChild(const std::vector<std::string>& argv, const char* term) {
        winsize ws{};
        ws.ws_row = 30;
        ws.ws_col = 80;
        ws.ws_xpixel = 640;
        ws.ws_ypixel = 480;
        pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            setenv("TERM", term, 1);
            unsetenv("TMUX");
            unsetenv("STY");
            unsetenv("COLORTERM");
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~PtyChild() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }
    void send(const std::string& bytes) {
        if (write(fd_, bytes.data(), bytes.size()) < 0) return;
    }
    // Reads until `marker` has appeared after the current mark, answering device-attribute
    // queries on the way. False on timeout or end of output.
    bool wait_for(const std::string& marker, int timeout_ms = 5000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            if (out_.find(marker, mark_) != std::string::npos) {
                mark_ = out_.size();
                return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char buf[65536];
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) return false;
            const std::size_t before = out_.size();
            out_.append(buf, static_cast<std::size_t>(n));
            answer_queries(before);
        }
    }
    // Peak resident memory of the child in KB, read before it exits.
    long peak_kb() const { return status_kb("VmHWM:"); }
    // Resident memory of the child now, in KB.
    long resident_kb() const { return status_kb("VmRSS:"); }
    int wait_exit() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

  private:
    long status_kb(const char* field) const {
        const std::string path = "/proc/" + std::to_string(pid_) + "/status";
        FILE* f = std::fopen(path.c_str(), "r");
        if (!f) return 0;
        char line[256];
        long kb = 0;
        const std::size_t n = std::strlen(field);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, field, n) == 0) kb = std::strtol(line + n, nullptr, 10);
        std::fclose(f);
        return kb;
    }
    void answer_queries(std::size_t from) {
        const std::size_t start = from >= 4 ? from - 4 : 0;
        for (const std::string query : {"\x1b[c", "\x1b[0c"})
            for (std::size_t p = out_.find(query, start); p != std::string::npos;
                 p = out_.find(query, p + 1))
                if (p + query.size() > from) send("\x1b[?62;22c");
    }
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string out_;
    std::size_t mark_ = 0;
};

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// At the first prompt: types hit 16 against 10, then Enter. The time from Enter to the chart in
// ms, or a negative value and in missing what did not come.
double enter_to_chart(PtyChild& child, const char*& missing) {
    const std::pair<const char*, const char*> steps[] = {
        {"ENTER", "no first prompt"}, {"Split", "no action prompt"}, {"hit", "no action word"}};
    const char* typed[] = {"10 6 10\n", "h", nullptr};
    for (int n = 0; n < 3; ++n) {
        if (!child.wait_for(steps[n].first)) {
            missing = steps[n].second;
            return -1;
        }
        if (typed[n]) child.send(typed[n]);
    }
    const auto t0 = Clock::now();
    child.send("\r");
    if (!child.wait_for("EV stand")) {
        missing = "no chart";
        return -1;
    }
    return ms_since(t0);
}

void BM_StartToTitleScreen(benchmark::State& state) {
    long peak = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        PtyChild child({TALLYMOOR_BINARY}, "xterm-256color");
        if (!child.wait_for("Hit Any Key")) {
            state.SkipWithError("no title screen");
            return;
        }
        state.SetIterationTime(ms_since(t0) / 1000.0);
        peak = std::max(peak, child.peak_kb());
    }
    state.counters["peak_KB"] = static_cast<double>(peak);
}
BENCHMARK(BM_StartToTitleScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// From the Enter that ends a position to the chart on the terminal: simulation, evaluation,
// chart drawing and presentation together. Then a whole session to its end, for peak memory.
void BM_LastKeyToChart(benchmark::State& state) {
    long peak = 0;
    for (auto _ : state) {
        PtyChild child({TALLYMOOR_BINARY}, "xterm-256color");
        if (!child.wait_for("Hit Any Key")) {
            state.SkipWithError("no title screen");
            return;
        }
        child.send(" ");
        const char* missing = nullptr;
        const double ms = enter_to_chart(child, missing);
        if (ms < 0) {
            state.SkipWithError(missing);
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        peak = std::max(peak, child.peak_kb());
        child.send(" ");
        child.wait_for("quit");
        child.send("q");
        child.wait_for("Hit Any Key");
        child.send(" ");
        child.wait_for("Hit Any Key");
        peak = std::max(peak, child.peak_kb());
        child.send(" ");
        child.wait_exit();
    }
    state.counters["peak_KB"] = static_cast<double>(peak);
}
BENCHMARK(BM_LastKeyToChart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Chart after chart in one session: the time from Enter to each chart after the first, and how
// much the resident memory grows from the second chart to the last.
void BM_ChartAfterChart(benchmark::State& state) {
    PtyChild child({TALLYMOOR_BINARY}, "xterm-256color");
    if (!child.wait_for("Hit Any Key")) {
        state.SkipWithError("no title screen");
        return;
    }
    child.send(" ");
    long second = 0;
    int charts = 0;
    for (auto _ : state) {
        const char* missing = nullptr;
        const double ms = enter_to_chart(child, missing);
        if (ms < 0) {
            state.SkipWithError(missing);
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        if (++charts == 2) second = child.resident_kb();
        child.send(" ");
        child.wait_for("quit");
        child.send("x");
    }
    state.counters["growth_KB"] = static_cast<double>(child.resident_kb() - second);
}
BENCHMARK(BM_ChartAfterChart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// The yardstick: chafa's own tool drawing a picture of the chart's size into the same terminal.
void BM_ChafaToolShowsPicture(benchmark::State& state) {
    const char* picture = std::getenv("TALLYMOOR_BENCH_PICTURE");
    const std::string png =
        picture ? picture : std::string(TALLYMOOR_SOURCE_DIR) + "/docs/chart.png";
    if (access(png.c_str(), R_OK) != 0 || access("/usr/bin/chafa", X_OK) != 0) {
        state.SkipWithError("needs /usr/bin/chafa and docs/chart.png");
        return;
    }
    for (auto _ : state) {
        const auto t0 = Clock::now();
        PtyChild child({"/usr/bin/chafa", "--size=80x30", "--format=symbols", png},
                       "xterm-256color");
        child.wait_for("\x1b[?25h", 5000);
        child.wait_exit();
        state.SetIterationTime(ms_since(t0) / 1000.0);
    }
}
BENCHMARK(BM_ChafaToolShowsPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
