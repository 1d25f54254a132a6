#include "support/display_support.h"

namespace displaytest {

void DisplayTest::SetUp() {
    use_adapter(8, 16);
    use_presenter(std::make_unique<pc::MemoryPresenter>());
}

void DisplayTest::use_adapter(int16_t adapter, int16_t monitor) {
    pc::force_adapter(adapter, monitor);
}

void DisplayTest::use_presenter(std::unique_ptr<pc::Presenter> p) {
    memory = dynamic_cast<pc::MemoryPresenter*>(p.get());
    pc::install_presenter(std::move(p));
}

RecordingConsole& DisplayTest::use_console(std::string script) {
    auto c = std::make_unique<RecordingConsole>(std::move(script));
    console = c.get();
    pc::install_console_backend(std::move(c));
    console_installed_ = true;
    return *console;
}

void DisplayTest::TearDown() {
    pc::_setvideomode(pc::_DEFAULTMODE);
    pc::install_presenter(nullptr);
    pc::force_adapter(0, 0);
    if (console_installed_) pc::install_console_backend(nullptr);
    pc::set_restore_sequence(""); // a terminal presenter under test set one
    memory = nullptr;
    console = nullptr;
}

std::string row_text(const pc::Frame& f, int row, int col, int len) {
    std::string s;
    for (int c = col; c < col + len; ++c) {
        if (row < 1 || row > f.rows || c < 1 || c > f.cols) break;
        const pc::TextCell& cell = f.cell(row - 1, c - 1);
        s += cell.text ? static_cast<char>(cell.ch) : '\0';
    }
    return s;
}

} // namespace displaytest
