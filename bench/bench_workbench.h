#pragma once

// The real workbench for the benchmarks of the window: an offscreen display, a working folder of
// its own, and a settings file in a fresh temporary folder that goes with the workbench.

#include "gui/brivano_app.h"
#include "gui/common/messages.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace brivano::bench {

// Before the QApplication exists.
inline void prepare_workbench_environment() {
    const auto home = std::filesystem::temp_directory_path() / "brivano-bench-home";
    std::filesystem::create_directories(home);
    ::setenv("BRIVANO_HOME", home.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

// Questions are answered "Nein" at once, so that nothing waits for a user.
class BenchWorkbench {
public:
    BenchWorkbench() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brivano-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        app_ = std::make_unique<gui::BrivanoApp>(folder_ / "settings.json");
        app_->messages().set_asker(
            [](const QString&, const QString&, std::function<void(bool)> answer) { answer(false); });
        app_->messages().set_three_way_asker([](const QString&, std::function<void(gui::Messages::Answer)> answer) {
            answer(gui::Messages::Answer::No);
        });
    }
    ~BenchWorkbench() {
        app_.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    BenchWorkbench(const BenchWorkbench&) = delete;
    BenchWorkbench& operator=(const BenchWorkbench&) = delete;

    gui::BrivanoApp& app() { return *app_; }

private:
    std::filesystem::path folder_;
    std::unique_ptr<gui::BrivanoApp> app_;
};

}  // namespace brivano::bench
