// The settings file: arbitrary bytes through the JSON reader, through the file reader (the bytes
// written to a file of their own) and, when an object comes back, through the `ui` record reader.
// Whatever the bytes, the reader must end quickly, agree with itself, never hand back a document
// nested deeper than its limit, and every clamped setting must stay in its range.
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/settings_file.h"
#include "fuzz_check.h"
#include "workbench/settings_records.h"

namespace {

namespace fs = std::filesystem;
using brivano::core::Json;

// Walks the document with its own stack, so that the check itself survives any depth.
int depth_of(const Json& root) {
    int deepest = 0;
    std::vector<std::pair<const Json*, int>> stack{{&root, 1}};
    while (!stack.empty()) {
        auto [value, depth] = stack.back();
        stack.pop_back();
        if (!value->is_structured()) continue;
        deepest = std::max(deepest, depth);
        for (const Json& child : *value) stack.emplace_back(&child, depth + 1);
    }
    return deepest;
}

// One file per process, removed when the run ends.
class SettingsFile {
public:
    SettingsFile()
        : path_(fs::temp_directory_path() / ("brivano_fuzz_settings_" + std::to_string(::getpid()) + ".json")) {}
    ~SettingsFile() {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    // A fresh file each time: rewriting one in place makes some file systems flush it on close.
    const fs::path& write(std::string_view bytes) {
        ::unlink(path_.c_str());
        std::FILE* out = std::fopen(path_.c_str(), "wb");
        FUZZ_CHECK(out != nullptr);
        FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size());
        FUZZ_CHECK(std::fclose(out) == 0);
        return path_;
    }

private:
    fs::path path_;
};

void check_ui_record(const Json& ui) {
    namespace wb = brivano::workbench;
    std::vector<std::string> families = {"Segoe UI", "Arial"};
    wb::Settings settings = wb::read_settings(ui, families);

    FUZZ_CHECK(settings.animation_speed >= 0.25 && settings.animation_speed <= 10.0);
    auto top = wb::top_count(settings);
    FUZZ_CHECK(top >= 3 && top <= 20);
    auto fps = wb::video_fps(settings);
    FUZZ_CHECK(fps >= 1 && fps <= 120);
    auto duration = wb::video_duration_seconds(settings);
    FUZZ_CHECK(duration >= 1 && duration <= 3600);
    auto pause = wb::video_end_pause_seconds(settings);
    FUZZ_CHECK(pause >= 0 && pause <= 300);
    FUZZ_CHECK(wb::video_repeat_count(settings) >= 0);
    auto credit = wb::music_credit_seconds(settings);
    FUZZ_CHECK(credit >= 0 && credit <= 60);
    for (double percent : {wb::hist_text_margin_percent(settings), wb::hist_bar_start_percent(settings),
                           wb::hist_bar_gap_percent(settings), wb::background_strength_percent(settings),
                           wb::music_volume_percent(settings)})
        FUZZ_CHECK(percent >= 0.0 && percent <= 100.0);
    wb::VideoSize size = wb::video_output_size(settings);
    FUZZ_CHECK(size.width >= 640 && size.width <= 10000 && size.height >= 480 && size.height <= 10000);

    // What was read is written back as a record that, read and written once more, stays the same;
    // only a member saved as the number 0 comes back as its default, as every number 0 does.
    Json record = wb::ui_settings(settings);
    FUZZ_CHECK(record.is_object());
    std::vector<std::string> again_families = families;
    Json again = wb::ui_settings(wb::read_settings(record, again_families));
    FUZZ_CHECK(again.size() == record.size());
    for (const auto& [key, value] : record.items()) {
        if (value.is_number() && value.get<double>() == 0) continue;
        FUZZ_CHECK(again.contains(key) && again[key] == value);
    }
    FUZZ_CHECK(wb::selection_record(settings).is_object());
    for (const auto& [key, value] : ui.items()) {
        (void)wb::stored_text(&value);
        (void)wb::value_text(value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SettingsFile file;
    brivano::fuzz::HangGuard guard;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    std::optional<Json> parsed = brivano::core::parse_json(bytes);
    if (parsed) {
        FUZZ_CHECK(depth_of(*parsed) <= brivano::core::JSON_MAX_DEPTH);
        // Whatever was read is written so that it reads back the same.
        std::optional<Json> again = brivano::core::parse_json(brivano::core::dump_json(*parsed));
        FUZZ_CHECK(again && *again == *parsed);
    }

    brivano::core::SettingsLoad load = brivano::core::read_settings_file(file.write(bytes));
    FUZZ_CHECK(load.document.is_object());
    bool object = parsed && parsed->is_object();
    FUZZ_CHECK(load.state ==
               (object ? brivano::core::SettingsFileState::Read : brivano::core::SettingsFileState::Broken));
    if (!object) {
        FUZZ_CHECK(load.document.empty());
        return 0;
    }
    FUZZ_CHECK(load.document == *parsed);

    // The `ui` entry as the workbench reads it, and the whole document read as if it were one, so
    // that mutated top-level members reach the key readers too.
    auto ui = load.document.find("ui");
    check_ui_record(ui != load.document.end() ? *ui : Json());
    check_ui_record(load.document);
    return 0;
}
