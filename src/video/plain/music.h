#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "video/plain/video_messages.h"

// The music library: a SQLite file of freely licensed tracks kept by a separate music tool. It is
// only ever read (never created, never written); candidates are filtered and ordered here on typed
// values, so that a text in a number column or "GRÜN" in capitals cannot change the order.
namespace brivano::video {

struct VideoFormat;

inline constexpr std::array<std::string_view, 3> MUSIC_DB_FILENAMES = {"music_library.sqlite", "music_library.db",
                                                                       "music_library.sqlite3"};
inline constexpr std::array<std::string_view, 8> MUSIC_AUDIO_EXTENSIONS = {".aac", ".m4a", ".mp3",  ".ogg",
                                                                           ".wav", ".wma", ".flac", ".opus"};
inline constexpr std::array<std::string_view, 3> MUSIC_CREDIT_OPTIONS = {"Kein sichtbarer Hinweis", "Unten einzeilig",
                                                                         "Abspann"};
inline constexpr std::size_t MUSIC_CANDIDATE_LIMIT = 80;
// Reading the library stops with a German error after this many rows or this long.
inline constexpr std::size_t MUSIC_LIBRARY_ROW_LIMIT = 5'000'000;
inline constexpr std::chrono::seconds MUSIC_LIBRARY_TIME_LIMIT{20};
inline constexpr std::size_t MUSIC_PLAYER_LIMIT = 60;
// A suggestion asks for tracks of at least this many seconds, however short the video.
inline constexpr double MUSIC_MINIMUM_SECONDS = 30.0;
inline constexpr double MUSIC_DEFAULT_VOLUME = 0.32;
using messages::VIDEO_WITHOUT_MUSIC;

// One row of the library's `tracks` table, typed: texts empty when absent, numbers 0 when absent,
// not a number or not finite, flags true for a non-zero number or a non-empty text. Then what the
// program adds: the resolved audio file, the database, the licence text, the score in the player
// list, and what the user accepted for a video.
struct MusicTrack {
    std::string track_id;
    std::string title;
    std::string creator;
    std::string source;
    std::string license;
    std::string license_url;
    std::string license_risk;
    std::string license_risk_reason;
    std::string page_url;
    std::string local_path;
    double duration = 0;
    double repeatability_score = 0;
    std::string playback_fit;
    bool explicit_loop = false;
    bool technical_loop_candidate = false;
    std::string music_direction;
    std::string quality_signal;
    double quality_score = 0;
    std::string quality_reason;

    std::filesystem::path audio_path;
    std::filesystem::path database_path;
    std::string license_text;
    std::optional<double> match_score;

    // Set when the track is accepted for a video. Empty mode and 0 seconds: the record's own.
    bool include_license = true;
    std::string credit_mode;
    std::int64_t credit_seconds = 0;
    double volume = MUSIC_DEFAULT_VOLUME;
};

// Where the library may be: the roots named in the environment, the maker's development folder,
// the data home and the program folder.
struct MusicSearchPlaces {
    std::vector<std::string> environment_roots;  // PUBLIC_MUSIC_LIBRARY_ROOT, SONAVEL_ROOT, MUSIC_LIBRARY_ROOT
    std::filesystem::path development_root;
    std::filesystem::path data_home;
    std::filesystem::path program_folder;
};

// The places of this process: the environment now, the working folder and the executable's folder.
MusicSearchPlaces music_search_places();

// The first existing file among root/assets/music_cache/, root/music_cache/ and root/ with the
// name "music_library.sqlite".
std::optional<std::filesystem::path> find_music_db_in_root(const std::filesystem::path& root);

// Every place a library may be, in the order they are tried; a path that differs from an earlier
// one only in case is left out.
std::vector<std::filesystem::path> music_library_candidates(const MusicSearchPlaces& places);

// The configured file, or the library in the configured folder, or the first candidate that is a
// file; nothing when there is none.
std::optional<std::filesystem::path> resolve_music_library_path(std::string_view configured,
                                                                const MusicSearchPlaces& places);

// Licence-safe tracks of at least some length from the library, best first, at most
// MUSIC_CANDIDATE_LIMIT. Throws core::Error (German) when the file cannot be opened or has no
// readable `tracks` table, and when reading takes longer than `time_limit` or more than
// MUSIC_LIBRARY_ROW_LIMIT rows (a view without end).
std::vector<MusicTrack> read_music_candidates(const std::filesystem::path& database, double minimum_seconds,
                                              std::chrono::milliseconds time_limit = MUSIC_LIBRARY_TIME_LIMIT);

// The audio file of a stored path: absolute paths as they are; relative ones against the library
// root (the folder above "assets/music_cache", else the database's folder), the database's folder
// and the program folder, the first that exists; the library root's when none does.
std::optional<std::filesystem::path> resolve_music_audio_path(const std::filesystem::path& database,
                                                              std::string_view stored,
                                                              const std::filesystem::path& program_folder = {});

// A regular file with one of the audio extensions: folders and other things do not play.
bool is_usable_music_audio(const std::filesystem::path& path);

// How well a track suits a video of `duration` seconds titled `video_title`.
double music_match_score(const MusicTrack& track, double duration, std::string_view video_title);

// The visible credit of a track.
std::string music_license_text(const MusicTrack& track);

// "3:07 min": the rounded seconds; 0 for negatives and for what is not a number.
std::string format_music_duration(double seconds);

// A track and the status line that goes with it (the track may be missing).
struct MusicChoice {
    std::optional<MusicTrack> track;
    std::string status;
};

// The best usable track of the library for a video of `duration` seconds (scored and read with at
// least MUSIC_MINIMUM_SECONDS); on equal scores the earlier one. No library: no track and no status.
MusicChoice suggest_music_track(const std::optional<std::filesystem::path>& database, double duration,
                                std::string_view video_title, const std::filesystem::path& program_folder = {});

// The player's list: usable tracks read and scored with the real duration, best score first, then
// by title without regard to case; at most MUSIC_PLAYER_LIMIT. The status says why it is empty.
struct MusicPlayerList {
    std::vector<MusicTrack> tracks;
    std::string status;
};
MusicPlayerList music_tracks_for_player(const std::optional<std::filesystem::path>& database, double duration,
                                        std::string_view video_title, const std::filesystem::path& program_folder = {});

// The track as accepted for a video with the record's music settings: licence included or its text
// emptied, credit mode (a known one, else "Unten einzeilig"), credit seconds 0 … 60, volume 0 … 1.
MusicTrack accept_music_for_video(MusicTrack track, const VideoFormat& format);

// A text of the music library as a status line or a box quotes it: its first line, at most
// `max_chars` characters, "…" where it was cut. A library row may hold a whole licence there.
inline constexpr std::size_t QUOTED_LINE_CHARS = 160;
// The licence line in the question and suggestion boxes: longer, but a box must still fit a screen.
inline constexpr std::size_t LICENCE_IN_BOX_CHARS = 2000;
std::string quoted_line(std::string_view text, std::size_t max_chars = QUOTED_LINE_CHARS);

// The question before a render and the information of the suggestion.
std::string music_question_text(const MusicTrack& track);
std::string music_suggestion_text(const MusicTrack& track);

}  // namespace brivano::video
