#include "video/plain/estimates.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace brivano::video {

namespace {

bool has_video_extension(std::string_view path) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of("/\\");
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return false;
    std::string extension(path.substr(dot));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    for (std::string_view known : {".avi", ".m4v", ".mkv", ".mov", ".mp4", ".wmv", ".webm"}) {
        if (extension == known) return true;
    }
    return false;
}

std::string_view background_kind(std::string_view path) {
    if (has_video_extension(path)) return "video-bg";
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of("/\\");
    const bool has_extension =
        dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash) && dot + 1 < path.size();
    return has_extension ? "image-bg" : "plain";
}

// The crf text as a whole number; 23 when it is not one.
std::int64_t crf_number(const std::string& crf) {
    if (crf.empty()) return 23;
    std::int64_t value = 0;
    for (char c : crf) {
        if (c < '0' || c > '9' || value > 1000) return 23;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Which cost model: the bare one for a machine without any measurement, or the one the machine's
// factor multiplies. The latter has no surcharge for 3D: our frames are drawn in a fraction of the
// encoder's time, and measured 3D jobs take as long as 2D ones of the same size (bench_video.sh),
// so after a 2D measurement the surcharge alone would announce a first 3D job a quarter too long.
enum class Model { bare, scaled };

// The cost model's seconds per frame: its constants describe a slower renderer than ours, so an
// estimate multiplies them by the machine's factor.
double model_seconds_per_frame(Model model, bool with_ffmpeg, double width, double height, std::string_view render_mode,
                               bool video_background, std::int64_t crf) {
    double per_frame = with_ffmpeg ? 0.055 : 0.14;
    if (model == Model::bare && render_mode == "3D") per_frame *= 1.25;
    if (video_background) per_frame *= 1.35;
    if (crf <= 18)
        per_frame *= 1.2;
    else if (crf >= 28)
        per_frame *= 0.9;
    return std::max(0.35, width * height / 921600.0) * per_frame;
}

// The model's seconds per frame of the setup a stored key names ("ffmpeg|1280|720|24|2D|...|plain");
// the quality is not in the key and counts as the default. Nothing for a key of another shape.
std::optional<double> model_for_key(std::string_view key) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t bar = key.find('|', start);
        parts.push_back(key.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    if (parts.size() != 7 || (parts[0] != "ffmpeg" && parts[0] != "fallback")) return std::nullopt;
    auto whole = [](std::string_view text) -> std::optional<double> {
        if (text.empty() || text.size() > 6) return std::nullopt;
        double value = 0;
        for (char c : text) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        return value > 0 ? std::optional<double>(value) : std::nullopt;
    };
    const auto width = whole(parts[1]), height = whole(parts[2]);
    if (!width || !height) return std::nullopt;
    return model_seconds_per_frame(Model::scaled, parts[0] == "ffmpeg", *width, *height, parts[4],
                                   parts[6] == "video-bg", 23);
}

std::int64_t ceil_seconds(double seconds) {
    if (!(seconds > 1.0)) return 1;
    // Far beyond any real render, and still exact in a double and an int64.
    constexpr double LIMIT = 9e15;
    return static_cast<std::int64_t>(std::ceil(std::min(seconds, LIMIT)));
}

}  // namespace

std::string video_benchmark_key(const VideoFormat& format, bool with_ffmpeg) {
    return std::string(with_ffmpeg ? "ffmpeg" : "fallback") + "|" + std::to_string(format.size.width) + "|" +
           std::to_string(format.size.height) + "|" + std::to_string(format.fps) + "|" + format.render_mode + "|" +
           format.histogram_scale + "|" + std::string(background_kind(format.background_path));
}

std::optional<double> video_benchmark_for(const core::Json& document, const VideoFormat& format, bool with_ffmpeg) {
    if (!document.is_object()) return std::nullopt;
    auto store = document.find(VIDEO_BENCHMARKS_KEY);
    if (store == document.end() || !store->is_object()) return std::nullopt;
    auto entry = store->find(video_benchmark_key(format, with_ffmpeg));
    if (entry == store->end() || !entry->is_object()) return std::nullopt;
    auto seconds = entry->find("seconds_per_frame");
    if (seconds == entry->end() || !seconds->is_number()) return std::nullopt;
    const double value = seconds->get<double>();
    if (!std::isfinite(value) || !(value > 0)) return std::nullopt;
    return std::clamp(value, MIN_SECONDS_PER_FRAME, MAX_SECONDS_PER_FRAME);
}

std::int64_t video_benchmark_frames(ChartKind kind, const VideoFormat& format) {
    const FrameCounts counts = video_frame_counts(kind, format);
    const std::int64_t pause = kind == ChartKind::hist ? std::max<std::int64_t>(0, format.end_pause_seconds) : 0;
    const std::int64_t fps = std::max<std::int64_t>(1, format.fps);
    const std::int64_t per_playthrough = std::max<std::int64_t>(2, (format.duration_seconds + pause) * fps);
    return per_playthrough * counts.playthroughs;
}

std::int64_t estimate_video_seconds(ChartKind kind, const VideoFormat& format, bool with_ffmpeg,
                                    const core::Json& document) {
    const double frames = static_cast<double>(video_benchmark_frames(kind, format));
    if (auto benchmark = video_benchmark_for(document, format, with_ffmpeg)) return ceil_seconds(frames * *benchmark);
    const std::optional<double> factor = machine_factor(document);
    const double per_frame = model_seconds_per_frame(
        factor ? Model::scaled : Model::bare, with_ffmpeg, static_cast<double>(format.size.width),
        static_cast<double>(format.size.height), format.render_mode, has_video_extension(format.background_path),
        crf_number(format.crf));
    return ceil_seconds(frames * per_frame * factor.value_or(1.0));
}

std::optional<double> machine_factor(const core::Json& document) {
    if (!document.is_object()) return std::nullopt;
    auto store = document.find(VIDEO_BENCHMARKS_KEY);
    if (store == document.end() || !store->is_object()) return std::nullopt;
    std::vector<double> ratios;
    for (auto it = store->begin(); it != store->end(); ++it) {
        if (!it->is_object()) continue;
        auto seconds = it->find("seconds_per_frame");
        if (seconds == it->end() || !seconds->is_number()) continue;
        const double measured = seconds->get<double>();
        const std::optional<double> modelled = model_for_key(it.key());
        if (!modelled || !std::isfinite(measured) || !(measured > 0)) continue;
        ratios.push_back(std::clamp(measured, MIN_SECONDS_PER_FRAME, MAX_SECONDS_PER_FRAME) / *modelled);
    }
    if (ratios.empty()) return std::nullopt;
    std::sort(ratios.begin(), ratios.end());
    const std::size_t middle = ratios.size() / 2;
    return ratios.size() % 2 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
}

bool remember_video_benchmark(core::Json& document, std::string_view key, double elapsed_seconds, std::int64_t frames,
                              const std::string& now) {
    if (key.empty() || !(elapsed_seconds > 0) || !std::isfinite(elapsed_seconds) || frames <= 0) return false;
    if (!document.is_object()) document = core::Json::object();
    core::Json& store = document[std::string(VIDEO_BENCHMARKS_KEY)];
    if (!store.is_object()) store = core::Json::object();
    double measured = elapsed_seconds / static_cast<double>(frames);
    auto entry = store.find(key);
    if (entry != store.end() && entry->is_object()) {
        auto old = entry->find("seconds_per_frame");
        if (old != entry->end() && old->is_number()) {
            const double previous = old->get<double>();
            if (std::isfinite(previous) && previous > 0) {
                measured = 0.65 * std::clamp(previous, MIN_SECONDS_PER_FRAME, MAX_SECONDS_PER_FRAME) + 0.35 * measured;
            }
        }
    }
    store[std::string(key)] = core::Json{{"seconds_per_frame", measured}, {"updated_at", now}};
    while (store.size() > VIDEO_BENCHMARK_LIMIT) {
        // The oldest stamp goes; among equal stamps the entry stored first (the store keeps
        // insertion order).
        auto oldest = store.end();
        std::string oldest_stamp;
        for (auto it = store.begin(); it != store.end(); ++it) {
            std::string stamp;
            if (it->is_object()) {
                auto updated = it->find("updated_at");
                if (updated != it->end() && updated->is_string()) stamp = updated->get<std::string>();
            }
            if (oldest == store.end() || stamp < oldest_stamp) {
                oldest = it;
                oldest_stamp = stamp;
            }
        }
        store.erase(oldest);
    }
    return true;
}

}  // namespace brivano::video
