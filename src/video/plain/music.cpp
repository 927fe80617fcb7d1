/*
 * Finds a local music library, reads its track table and picks background music for a video. A
 * library path is resolved from the setting or a list of usual places; the rows are filtered by
 * licence and length, ranked and cut to a limit, and only tracks whose audio file is present go
 * on. A score for the given video then either selects one suggestion or orders the list for the
 * player. A chosen track finally takes over the video's credit and volume settings, and the
 * remaining functions word it in German for the dialogs. A library that cannot be read ends up as
 * a status text in the two selecting functions, while the reader itself throws.
 */
#include "video/plain/music.h"

#include "core/error.h"
#include "core/paths.h"
#include "core/sqlite_connection.h"
#include "core/unicode.h"
#include "runtime/folders.h"
#include "video/plain/video_format.h"
#include "video/plain/video_messages.h"
#include "workbench/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <system_error>

namespace brivano::video {

namespace fs = std::filesystem;

namespace {

// The columns read by name; any other column of the table is ignored, a missing one is absent.
enum class Column {
    // The order must match COLUMN_NAMES, because the enum value is the index into it.
    track_id,
    title,
    creator,
    source,
    license,
    license_url,
    license_risk,
    license_risk_reason,
    page_url,
    local_path,
    duration,
    repeatability_score,
    playback_fit,
    explicit_loop,
    technical_loop_candidate,
    music_direction,
    quality_signal,
    quality_score,
    quality_reason,
    // Not a column: its value is the number of columns and sizes the arrays.
    count
};
// In lower case, since the table's column names are folded before the comparison. A name left out
// at the end would still compile and leave an empty entry.
constexpr std::array<std::string_view, static_cast<std::size_t>(Column::count)> COLUMN_NAMES = {
    "track_id",
    "title",
    "creator",
    "source",
    "license",
    "license_url",
    "license_risk",
    "license_risk_reason",
    "page_url",
    "local_path",
    "duration",
    "repeatability_score",
    "playback_fit",
    "explicit_loop",
    "technical_loop_candidate",
    "music_direction",
    "quality_signal",
    "quality_score",
    "quality_reason"};

std::string fold(std::string_view text) { return core::unicode::case_fold(text); }

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return text.starts_with(p); });
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> parts) {
    return std::any_of(parts.begin(), parts.end(),
                       [&](std::string_view p) { return text.find(p) != std::string_view::npos; });
}

// Keeps NaN and infinity out of sums and sort orders; negative numbers pass unchanged.
double finite_or_zero(double value) { return std::isfinite(value) ? value : 0.0; }

std::string number_text(double value) {
    // Whole numbers are written without a point or exponent: 180.0 becomes "180" and 2.5 stays
    // "2.5". The bound keeps the conversion to an integer within range; NaN and infinity fail the
    // test and take the general way.
    if (std::nearbyint(value) == value && std::abs(value) < 1e15) {
        char buffer[32];
        auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(value)).ptr;
        return {buffer, end};
    }
    char buffer[64];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return {buffer, end};
}

// A text column: numbers as their text, binary values absent.
std::string text_value(sqlite3_stmt* row, int column) {
    switch (core::column_type(row, column)) {
        // Stored text need not be valid UTF-8, so it is repaired here, before it is folded, cut or
        // shown.
        case core::SqliteType::text: return core::unicode::repair_utf8(core::column_text(row, column));
        case core::SqliteType::integer: return number_text(static_cast<double>(core::column_int64(row, column)));
        case core::SqliteType::real: return number_text(core::column_double(row, column));
        default: return {};
    }
}

// A number column: a text, even one that looks like a number, is no number; neither is infinity.
double number_value(sqlite3_stmt* row, int column) {
    switch (core::column_type(row, column)) {
        case core::SqliteType::integer: return static_cast<double>(core::column_int64(row, column));
        case core::SqliteType::real: return finite_or_zero(core::column_double(row, column));
        default: return 0.0;
    }
}

// A text counts as set when it is not empty, whatever it says; NULL and binary values count as not
// set.
bool flag_value(sqlite3_stmt* row, int column) {
    switch (core::column_type(row, column)) {
        case core::SqliteType::integer: return core::column_int64(row, column) != 0;
        case core::SqliteType::real: return core::column_double(row, column) != 0.0;
        case core::SqliteType::text: return !core::column_text(row, column).empty();
        default: return false;
    }
}

MusicTrack read_track(sqlite3_stmt* row, const std::array<int, COLUMN_NAMES.size()>& at) {
    auto text = [&](Column c) {
        int i = at[static_cast<std::size_t>(c)];
        return i < 0 ? std::string() : text_value(row, i);
    };
    auto number = [&](Column c) {
        int i = at[static_cast<std::size_t>(c)];
        return i < 0 ? 0.0 : number_value(row, i);
    };
    auto flag = [&](Column c) {
        int i = at[static_cast<std::size_t>(c)];
        return i >= 0 && flag_value(row, i);
    };
    MusicTrack track;
    track.track_id = text(Column::track_id);
    track.title = text(Column::title);
    track.creator = text(Column::creator);
    track.source = text(Column::source);
    track.license = text(Column::license);
    track.license_url = text(Column::license_url);
    track.license_risk = text(Column::license_risk);
    track.license_risk_reason = text(Column::license_risk_reason);
    track.page_url = text(Column::page_url);
    track.local_path = text(Column::local_path);
    track.duration = number(Column::duration);
    track.repeatability_score = number(Column::repeatability_score);
    track.playback_fit = text(Column::playback_fit);
    track.explicit_loop = flag(Column::explicit_loop);
    track.technical_loop_candidate = flag(Column::technical_loop_candidate);
    track.music_direction = text(Column::music_direction);
    track.quality_signal = text(Column::quality_signal);
    track.quality_score = number(Column::quality_score);
    track.quality_reason = text(Column::quality_reason);
    return track;
}

// Green risk, CC0 or public domain: offered before the tracks that need a credit.
bool is_free_licence(const MusicTrack& track) {
    return starts_with_any(fold(track.license_risk), {"gruen", "grün"}) ||
           starts_with_any(fold(track.license), {"cc0", "public domain"});
}

bool is_licence_safe(const MusicTrack& track) {
    // Either text is enough, and only its beginning counts: "CC BY 4.0" passes, "under CC BY" does
    // not. Everything that is_free_licence accepts is accepted here too.
    return starts_with_any(fold(track.license_risk), {"gruen", "grün", "gelb"}) ||
           starts_with_any(fold(track.license), {"cc0", "public domain", "cc by"});
}

bool is_file(const fs::path& path) {
    // With an error code, a path that cannot be examined counts as no file instead of throwing;
    // path_exists does the same.
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool path_exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

std::string or_text(const std::string& text, std::string_view fallback) {
    return text.empty() ? std::string(fallback) : text;
}

// The usable rows of the library, completed; the status when reading failed.
struct UsableRows {
    // Stays empty when `error` is set.
    std::vector<MusicTrack> tracks;
    std::optional<std::string> error;
};

UsableRows usable_rows(const fs::path& database, double minimum, const fs::path& program_folder) {
    UsableRows rows;
    std::vector<MusicTrack> candidates;
    try {
        // Every failure while reading, from a missing file to the row limit, becomes one status
        // text, so callers need no handler of their own.
        candidates = read_music_candidates(database, minimum);
    } catch (const std::exception& error) {
        rows.error = messages::music_library_unreadable(error.what());
        return rows;
    }
    for (MusicTrack& track : candidates) {
        auto audio = resolve_music_audio_path(database, track.local_path, program_folder);
        // The table may name files that are gone or in a format that is not accepted; such tracks
        // are skipped without a message. The others keep the order of the reader.
        if (!audio || !is_usable_music_audio(*audio)) continue;
        track.audio_path = *audio;
        track.database_path = database;
        // These three fields do not come from the table. The dialogs show the audio path and the
        // licence text, so a track straight from read_music_candidates would have them empty.
        track.license_text = music_license_text(track);
        rows.tracks.push_back(std::move(track));
    }
    return rows;
}

}  // namespace

MusicSearchPlaces music_search_places() {
    MusicSearchPlaces places;
    // The order of the names is the order in which the roots are tried. An unset variable is
    // skipped, as a string must not be built from a null pointer.
    for (const char* name : {"PUBLIC_MUSIC_LIBRARY_ROOT", "SONAVEL_ROOT", "MUSIC_LIBRARY_ROOT"}) {
        if (const char* value = std::getenv(name)) places.environment_roots.emplace_back(value);
    }
    places.development_root = std::string(workbench::MUSIC_DEVELOPMENT_ROOT);
    try {
        // If this throws, data_home stays empty and music_library_candidates leaves that place
        // out.
        places.data_home = core::paths().DATA_HOME;
    } catch (const std::exception&) {
        // Without a working folder there is simply one place fewer to look.
    }
    places.program_folder = runtime::executable_root();
    return places;
}

std::optional<fs::path> find_music_db_in_root(const fs::path& root) {
    // The root may be the folder above "assets", the folder above "music_cache" or the cache
    // folder itself; the first layout with a file wins.
    for (const fs::path& candidate : {root / "assets" / "music_cache" / "music_library.sqlite",
                                      root / "music_cache" / "music_library.sqlite", root / "music_library.sqlite"}) {
        if (is_file(candidate)) return candidate;
    }
    return std::nullopt;
}

std::vector<fs::path> music_library_candidates(const MusicSearchPlaces& places) {
    std::vector<fs::path> roots;
    for (const std::string& value : places.environment_roots) {
        // A variable that is set but blank would otherwise become a root relative to the current
        // folder.
        std::string trimmed = core::unicode::trim(value);
        if (!trimmed.empty()) roots.emplace_back(trimmed);
    }
    if (!places.development_root.empty()) roots.push_back(places.development_root);
    // Looks beside the data folder, not in it: /home/data leads to /home/sonavel.
    if (!places.data_home.empty()) roots.push_back(places.data_home.parent_path() / "sonavel");
    if (!places.program_folder.empty()) {
        roots.push_back(places.program_folder.parent_path() / "sonavel");
        roots.push_back(places.program_folder / "sonavel");
    }
    std::vector<fs::path> candidates;
    std::set<std::string> seen;
    auto add = [&](const fs::path& path) {
        // Several roots can lead to the same file. Paths that differ only in case count as one,
        // and the earlier one is kept with its rank.
        if (seen.insert(fold(path.string())).second) candidates.push_back(path);
    };
    for (const fs::path& root : roots) {
        if (auto found = find_music_db_in_root(root)) add(*found);
        // These names are added without a look at the disk, so a caller has to test each
        // candidate, as resolve_music_library_path does.
        for (std::string_view name : MUSIC_DB_FILENAMES) add(root / std::string(name));
    }
    return candidates;
}

std::optional<fs::path> resolve_music_library_path(std::string_view configured, const MusicSearchPlaces& places) {
    const std::string text = core::unicode::trim(configured);
    // A configured file is taken as it is and a folder is searched. If neither gives a library,
    // the usual places are tried, so a wrong setting is not reported here.
    if (!text.empty()) {
        const fs::path path(text);
        std::error_code error;
        if (is_file(path)) return path;
        if (fs::is_directory(path, error)) {
            if (auto found = find_music_db_in_root(path)) return found;
        }
    }
    for (const fs::path& candidate : music_library_candidates(places)) {
        if (is_file(candidate)) return candidate;
    }
    return std::nullopt;
}

std::vector<MusicTrack> read_music_candidates(const fs::path& database, double minimum_seconds,
                                              std::chrono::milliseconds time_limit) {
    // Read-only and never created: a missing library is an error, not a new empty file beside the video.
    core::SqliteConnection connection(database.string());
    {
        // Said in the library's own words rather than the engine's "invalid query": an empty
        // file or another program's database simply has no track list.
        core::Statement table = connection.prepare(
            "select 1 from sqlite_master where type in ('table', 'view') and lower(name) = 'tracks'");
        // No row means that there is no table or view of that name in any spelling of its letters.
        if (!connection.step(table.get()))
            throw core::Error(core::ErrorKind::Input, messages::music_library_without_tracks(database.string()));
    }
    core::Statement statement = connection.prepare("select * from tracks");
    sqlite3_stmt* row = statement.get();
    std::array<int, COLUMN_NAMES.size()> at;
    // -1 marks a column that the table does not have; read_track relies on it.
    at.fill(-1);
    const int columns = core::column_count(row);
    for (int c = 0; c < columns; ++c) {
        const std::string name = fold(core::column_name(row, c));
        for (std::size_t k = 0; k < COLUMN_NAMES.size(); ++k) {
            // If two column names are equal once folded, the first one is used.
            if (at[k] < 0 && name == COLUMN_NAMES[k]) at[k] = c;
        }
    }
    // A library is outside input: a recursive view never ends and a huge table must not be held
    // whole. Reading stops after a time and a number of rows, and only the best tracks so far are
    // kept (the order below, ties by their place in the table).
    connection.set_deadline(std::chrono::steady_clock::now() + time_limit, time_limit);
    // A NaN or infinite minimum becomes 0, so no track counts as too short.
    const double minimum = finite_or_zero(minimum_seconds);
    // The sort values are kept beside the track. For the two flags false ranks first, and a short
    // track is only ranked lower, not dropped.
    struct Key {
        bool needs_credit;
        bool too_short;
        double quality, repeatability, duration;
        std::size_t row;
    };
    // Row numbers are unique, so no two keys are equal and the unstable std::sort gives the same
    // order in every run. The comparison of the numbers relies on number_value, which lets no NaN
    // through.
    auto before = [](const Key& x, const Key& y) {
        if (x.needs_credit != y.needs_credit) return !x.needs_credit;
        if (x.too_short != y.too_short) return !x.too_short;
        if (x.quality != y.quality) return x.quality > y.quality;
        if (x.repeatability != y.repeatability) return x.repeatability > y.repeatability;
        if (x.duration != y.duration) return x.duration > y.duration;
        return x.row < y.row;
    };
    std::vector<std::pair<Key, MusicTrack>> kept;
    // Dropping tracks early loses nothing: whatever is cut already has MUSIC_CANDIDATE_LIMIT
    // better tracks before it, and later rows can only add to them.
    auto keep_best = [&] {
        std::sort(kept.begin(), kept.end(), [&](const auto& a, const auto& b) { return before(a.first, b.first); });
        if (kept.size() > MUSIC_CANDIDATE_LIMIT) kept.resize(MUSIC_CANDIDATE_LIMIT);
    };
    std::size_t rows = 0;
    while (connection.step(row)) {
        // Rows that are filtered out below count too, so the limit bounds the reading itself.
        // Going over it throws, and no partial list is returned.
        if (++rows > MUSIC_LIBRARY_ROW_LIMIT)
            throw core::Error(core::ErrorKind::TooLarge,
                              messages::music_library_too_many_rows(MUSIC_LIBRARY_ROW_LIMIT));
        MusicTrack track = read_track(row, at);
        // Without a path, a positive length or an accepted licence a track can never be used, so
        // it takes up no place among the kept ones.
        if (track.local_path.empty() || !(track.duration > 0) || !is_licence_safe(track)) continue;
        // Has to be built before the next line moves the track away.
        const Key key{!is_free_licence(track),   track.duration < minimum, track.quality_score,
                      track.repeatability_score, track.duration,           rows};
        kept.emplace_back(key, std::move(track));
        // Sorting only at four times the limit bounds the memory, and at least three times the
        // limit of new tracks arrive between two sorts.
        if (kept.size() >= 4 * MUSIC_CANDIDATE_LIMIT) keep_best();
    }
    // `row` belongs to this statement and must not be used from here on.
    statement.reset();
    keep_best();
    std::vector<MusicTrack> result;
    result.reserve(kept.size());
    for (auto& [key, track] : kept) result.push_back(std::move(track));
    return result;
}

std::optional<fs::path> resolve_music_audio_path(const fs::path& database, std::string_view stored,
                                                 const fs::path& program_folder) {
    if (stored.empty()) return std::nullopt;
    std::string text(stored);
#ifndef _WIN32
    // The library is kept by a Windows tool: its relative paths use backslashes.
    std::replace(text.begin(), text.end(), '\\', '/');
#endif
    const fs::path relative(text);
    // An absolute path is returned without a look at the disk; is_usable_music_audio has to decide
    // about it.
    if (relative.is_absolute()) return relative;
    std::error_code error;
    fs::path folder = fs::absolute(database, error).parent_path();
    fs::path root = folder;
    // For /lib/assets/music_cache/music_library.sqlite the stored paths are tried from /lib first.
    // In any other layout the root is the database's own folder.
    if (fold(folder.filename().string()) == "music_cache" && fold(folder.parent_path().filename().string()) == "assets")
        root = folder.parent_path().parent_path();
    std::vector<fs::path> places = {root / relative, folder / relative};
    if (!program_folder.empty()) places.push_back(program_folder / relative);
    for (const fs::path& place : places) {
        if (path_exists(place)) return place;
    }
    // No place has the file, but a path is still returned, so nullopt stands only for an empty
    // stored path. The caller's file test then turns the track down.
    return root / relative;
}

bool is_usable_music_audio(const fs::path& path) {
    if (!is_file(path)) return false;
    // The extension includes its dot and is folded, so "A.MP3" gives ".mp3"; entries in the list
    // need that form to match.
    const std::string extension = fold(path.extension().string());
    return std::find(MUSIC_AUDIO_EXTENSIONS.begin(), MUSIC_AUDIO_EXTENSIONS.end(), extension) !=
           MUSIC_AUDIO_EXTENSIONS.end();
}

// The parts simply add up. A quality of 60 and a repeatability of 0.8 give 72; a "CC BY" licence
// makes it 90, a sufficient length 110, the direction "ambient" 122, and a title with "energy"
// 130.
double music_match_score(const MusicTrack& track, double duration, std::string_view video_title) {
    const std::string licence = fold(track.license);
    const std::string risk = fold(track.license_risk);
    const std::string direction = fold(track.music_direction);
    double score = finite_or_zero(track.quality_score) + 15.0 * finite_or_zero(track.repeatability_score);
    // This bonus and the next do not exclude each other: a CC0 licence with the risk "gelb" gets
    // both, 53 points.
    if (contains_any(licence, {"cc0", "public domain"}) || contains_any(risk, {"gruen", "grün"})) score += 35;
    if (contains_any(risk, {"gelb"}) || contains_any(licence, {"cc by"})) score += 18;
    // A track that is too short loses 20 points unless it can be looped, which brings it 12
    // instead, still 8 fewer than one that is long enough.
    if (finite_or_zero(track.duration) >= duration)
        score += 20;
    else if (track.explicit_loop || track.technical_loop_candidate)
        score += 12;
    else
        score -= 20;
    // Several matching words count once.
    if (contains_any(direction, {"loop", "cinematic", "classical", "ambient", "piano"})) score += 12;
    if (contains_any(fold(video_title), {"co2", "emission", "population", "gdp", "energy"}) &&
        contains_any(direction, {"cinematic", "classical", "ambient", "piano"}))
        score += 8;
    return score;
}

std::string music_license_text(const MusicTrack& track) {
    const std::string title = or_text(core::unicode::trim(track.title), "Unbekannter Titel");
    const std::string licence = or_text(core::unicode::trim(track.license), "Unbekannte Lizenz");
    std::string text;
    // A missing licence has become "Unbekannte Lizenz" by now and so takes the branch that credits
    // the creator.
    if (contains_any(fold(licence), {"cc0", "public domain"})) {
        text = licence + ": keine Namensnennung nötig, Quelle zur Nachvollziehbarkeit behalten. Titel: " + title + ".";
    } else {
        text = "Musik: " + title + " von " + or_text(track.creator, "unbekannter Urheber") + ", " + licence + ".";
    }
    // The links are added for both kinds of licence, and only if the table has them.
    if (!track.page_url.empty()) text += " Quelle: " + track.page_url + ".";
    if (!track.license_url.empty()) text += " Lizenzlink: " + track.license_url + ".";
    return text;
}

std::string format_music_duration(double seconds) {
    // 185.4 becomes "3:05 min" and 3725 "62:05 min", as there are no hours. NaN, infinity and
    // values of 0 or below give "0:00 min".
    const double rounded = std::isfinite(seconds) && seconds > 0 ? std::nearbyint(seconds) : 0.0;
    // The cap keeps the conversion to a 64-bit integer defined for huge lengths.
    const auto whole = static_cast<std::int64_t>(std::min(rounded, 9.0e15));
    const std::int64_t rest = whole % 60;
    return number_text(static_cast<double>(whole / 60)) + ":" + (rest < 10 ? "0" : "") +
           number_text(static_cast<double>(rest)) + " min";
}

MusicChoice suggest_music_track(const std::optional<fs::path>& database, double duration, std::string_view video_title,
                                const fs::path& program_folder) {
    MusicChoice choice;
    if (!database) return choice;
    // A very short or invalid duration is raised to the minimum, and both the ranking and the
    // score use the raised length.
    const double length = std::max(MUSIC_MINIMUM_SECONDS, finite_or_zero(duration));
    UsableRows rows = usable_rows(*database, length, program_folder);
    if (rows.error) {
        choice.status = *rows.error;
        return choice;
    }
    std::optional<double> best_score;
    for (MusicTrack& track : rows.tracks) {
        const double score = music_match_score(track, length, video_title);
        // Only a higher score replaces the choice, so among equals the one that
        // read_music_candidates ranked first stays.
        if (!best_score || score > *best_score) {
            best_score = score;
            // The entry in `rows` is left moved-from, so its score has to be taken before this.
            choice.track = std::move(track);
        }
    }
    choice.status = choice.track ? "Musikvorschlag: " + quoted_line(choice.track->title) + " (" +
                                       quoted_line(choice.track->license) + ")"
                                 : std::string(messages::MUSIC_NO_LOCAL_TRACK);
    return choice;
}

MusicPlayerList music_tracks_for_player(const std::optional<fs::path>& database, double duration,
                                        std::string_view video_title, const fs::path& program_folder) {
    MusicPlayerList list;
    if (!database) return list;
    // The duration goes in unchecked because the reader turns NaN and infinity into 0 itself;
    // unlike suggest_music_track, no minimum length is applied.
    UsableRows rows = usable_rows(*database, duration, program_folder);
    if (rows.error) {
        list.status = *rows.error;
        return list;
    }
    // The folded title is stored with the track so that it is worked out once and not in every
    // comparison.
    std::vector<std::pair<std::string, MusicTrack>> keyed;
    for (MusicTrack& track : rows.tracks) {
        track.match_score = music_match_score(track, finite_or_zero(duration), video_title);
        keyed.emplace_back(fold(track.title), std::move(track));
    }
    // Every track got its match_score above, so the optional can be read directly. Tracks equal in
    // score and title keep the reader's order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (*a.second.match_score != *b.second.match_score) return *a.second.match_score > *b.second.match_score;
        return a.first < b.first;
    });
    for (std::size_t i = 0; i < keyed.size() && i < MUSIC_PLAYER_LIMIT; ++i)
        list.tracks.push_back(std::move(keyed[i].second));
    return list;
}

MusicTrack accept_music_for_video(MusicTrack track, const VideoFormat& format) {
    track.include_license = format.music_include_license;
    // Without the licence option the text is emptied as well, so whatever draws the credit has
    // nothing left to show.
    if (!track.include_license) track.license_text.clear();
    const bool known = std::find(MUSIC_CREDIT_OPTIONS.begin(), MUSIC_CREDIT_OPTIONS.end(), format.music_credit_mode) !=
                       MUSIC_CREDIT_OPTIONS.end();
    // A mode that is not among the options falls back to this one instead of being passed on.
    track.credit_mode = known ? format.music_credit_mode : "Unten einzeilig";
    track.credit_seconds = std::clamp<std::int64_t>(format.music_credit_seconds, 0, 60);
    // An infinite volume gets the default too, not the upper limit of 1.0; the test comes first
    // because clamping would leave NaN as it is.
    track.volume =
        std::isfinite(format.music_volume) ? std::clamp(format.music_volume, 0.0, 1.0) : MUSIC_DEFAULT_VOLUME;
    return track;
}

std::string quoted_line(std::string_view text, std::size_t max_chars) {
    const std::size_t end_of_line = text.find_first_of("\r\n");
    // Without a line break the position is npos and the whole text is taken.
    std::string_view line = text.substr(0, end_of_line);
    // The limit counts characters while the cut is in bytes, so a multi-byte letter such as "ü" is
    // not split.
    const std::size_t kept = core::unicode::prefix_bytes(line, max_chars);
    std::string quoted(line.substr(0, kept));
    // The mark appears for either kind of cut: "Dawn\nLive" becomes "Dawn…" however short it is.
    if (kept < line.size() || end_of_line != std::string_view::npos) quoted += "…";
    return quoted;
}

// The fields come from the library's table, so each goes through quoted_line: a long title or one
// with line breaks cannot push the question out of the box. The text explains the answers Ja, Nein
// and Abbrechen, so the dialog has to offer these three.
std::string music_question_text(const MusicTrack& track) {
    return "Passende Musik gefunden:\n\nTitel: " + quoted_line(track.title) +
           "\nUrheber: " + quoted_line(or_text(track.creator, "(nicht angegeben)")) +
           "\nRichtung: " + quoted_line(or_text(track.music_direction, "(unbekannt)")) +
           "\nDauer: " + format_music_duration(track.duration) +
           "\nLizenz: " + quoted_line(or_text(track.license, "(unbekannt)")) + "\n\nLizenztext:\n" +
           quoted_line(track.license_text, LICENCE_IN_BOX_CHARS) +
           "\n\nJa = Musik mit sichtbarem Lizenzhinweis ins Video einbauen.\nNein = Video ohne Musik erzeugen."
           "\nAbbrechen = Videoerzeugung abbrechen.";
}

// Asks nothing, and shows the quality and the file in addition. The track must have come through
// usable_rows, or the file and the licence text are empty.
std::string music_suggestion_text(const MusicTrack& track) {
    return "Musikvorschlag:\n\nTitel: " + quoted_line(track.title) +
           "\nUrheber: " + quoted_line(or_text(track.creator, "(nicht angegeben)")) +
           "\nRichtung: " + quoted_line(or_text(track.music_direction, "(unbekannt)")) +
           "\nDauer: " + format_music_duration(track.duration) + "\nQualität: " + number_text(track.quality_score) +
           "\nLizenz: " + quoted_line(or_text(track.license, "(unbekannt)")) + "\nDatei: " + track.audio_path.string() +
           "\n\nLizenztext:\n" + quoted_line(track.license_text, LICENCE_IN_BOX_CHARS);
}

}  // namespace brivano::video
