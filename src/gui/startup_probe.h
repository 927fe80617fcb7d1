#pragma once

// Start-up measurement for bench/bench_startup.sh. Inert unless the environment variable
// BRIVANO_STARTUP_PROBE is set; then the first paint of the main window prints
// "startup_ms=<n>" to standard error and ends the event loop. Header-only, so the benchmark's
// minimal Qt reference program measures with exactly the same code.

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <unistd.h>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

namespace brivano::gui {

// Milliseconds from the kernel's start of this process (so dynamic loading and static
// initialisation count) until now, or -1 where /proc is not available.
inline long long milliseconds_since_process_start() {
    std::ifstream in("/proc/self/stat", std::ios::binary);
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in field 2 may hold blanks and parentheses; the fields after its closing
    // parenthesis start with field 3, so the start time (field 22) is the 20th of them.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::string_view rest = std::string_view(stat).substr(close + 1);
    for (int field = 3; field < 22; ++field) {
        const auto blank = rest.find(' ', 1);
        if (blank == std::string_view::npos) return -1;
        rest.remove_prefix(blank);
    }
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    unsigned long long start_ticks = 0;
    if (std::from_chars(rest.data(), rest.data() + rest.size(), start_ticks).ec != std::errc()) return -1;
    const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
    // The start time counts clock ticks since boot, the clock /proc/uptime shows; CLOCK_BOOTTIME
    // is that clock at full resolution.
    timespec now{};
    if (ticks_per_second <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
    const long long now_us = static_cast<long long>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
    const long long start_us = static_cast<long long>(start_ticks) * 1'000'000 / ticks_per_second;
    return (now_us - start_us) / 1000;
}

namespace detail {

class FirstPaintProbe : public QObject {
public:
    FirstPaintProbe(QWidget* window, QObject* parent) : QObject(parent), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Whichever widget of the window paints first starts the window's first paint pass; the
        // pass ends with the flush of the backing store to the screen, and a zero timer runs
        // only after that.
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_) {
            seen_ = true;
            QTimer::singleShot(0, this, [] {
                std::cerr << ("startup_ms=" + std::to_string(milliseconds_since_process_start()) + "\n") << std::flush;
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            });
        }
        return false;
    }

private:
    QWidget* window_;
    bool seen_ = false;
};

}  // namespace detail

// Call once after the main window is shown and before the event loop runs.
inline void install_startup_probe(QWidget* window) {
    if (!std::getenv("BRIVANO_STARTUP_PROBE") || !qApp) return;
    qApp->installEventFilter(new detail::FirstPaintProbe(window, qApp));
}

}  // namespace brivano::gui
