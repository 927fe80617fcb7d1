/*
 * Turns the command line into options, or into a text with an exit status, and leaves printing and
 * exiting to the caller. The usage and help texts take many of their choices and ranges from
 * workbench::keys, which the parser checks against as well. parse_command_line settles the command
 * word first, then walks the other arguments with lambdas that each read and check one value, and
 * finally tests the rules that span several options. The first error ends the parse: usage_error
 * builds the result, and it is handed up unchanged.
 */
#include "cli/cli_args.h"

#include "charts/conversion_formula.h"
#include "runtime/build_info.h"
#include "workbench/settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <initializer_list>

namespace brivano::cli {

namespace {

const std::string PROGRAM_USAGE = "usage: brivano_export [-h] [--version] {inspect,csv,video} ...\n";
const std::string INSPECT_USAGE =
    "usage: brivano_export inspect [-h] [--dataset NAME] [--json] (DATEI | --from-settings)\n";
// Choices and ranges come from the settings' own declarations, as the workbench offers them.
std::string number_text(double value) { return std::to_string(static_cast<std::int64_t>(value)); }

// The last separator is passed on its own so that help can read "a, b oder c" while the usage line
// joins everything with ",". A single token gets no separator.
std::string aggregation_tokens(std::string_view separator, std::string_view last_separator) {
    std::string text;
    const auto& tokens = workbench::keys::aggregation.tokens;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0) text += i + 1 == tokens.size() ? last_separator : separator;
        text += tokens[i].token;
    }
    return text;
}

std::string render_modes(std::string_view separator) {
    std::string text;
    for (std::string_view mode : workbench::keys::render_mode.options)
        text += (text.empty() ? "" : std::string(separator)) + std::string(mode);
    return text;
}

// Names the smallest and the largest corner; the parser checks width and height independently.
// Help and the error for --size both call this, so they state the same limits.
std::string size_range() {
    const auto& width = workbench::keys::video_width.range;
    const auto& height = workbench::keys::video_height.range;
    return number_text(width.low) + "x" + number_text(height.low) + " bis " + number_text(width.high) + "x" +
           number_text(height.high);
}

std::string range_text(const workbench::Range& range) {
    return number_text(range.low) + " bis " + number_text(range.high);
}

// Built during static initialisation, so whatever aggregation_tokens reads from the keys must
// already be initialised by then. The same holds for VIDEO_USAGE, which reads the render modes
// too.
const std::string CSV_USAGE =
    "usage: brivano_export csv [-h] [--dataset NAME] [--time FELD --category FELD --value FELD]\n"
    "                          [--aggregation {" +
    aggregation_tokens(",", ",") +
    "}] [--accumulate | --no-accumulate]\n"
    "                          [--no-interpolate] [--keep-aggregates] [--exclude NAME ...] [--formula FORMEL]\n"
    "                          [--out ORDNER] [--json] (DATEI | --from-settings)\n";

const std::string VIDEO_USAGE =
    "usage: brivano_export video [-h] [--dataset NAME] [--time FELD --category FELD --value FELD]\n"
    "                            [--aggregation {" +
    aggregation_tokens(",", ",") +
    "}] [--accumulate | --no-accumulate]\n"
    "                            [--no-interpolate] [--keep-aggregates] [--exclude NAME ...] [--formula FORMEL]\n"
    "                            [--top N] [--chart {hist,pie}] [--out DATEI] [--size BxH] [--fps N] [--duration S]\n"
    "                            [--end-pause S] [--scale {gesamt,frame}]\n"
    "                            [--mode {" +
    render_modes(",") +
    "}] [--background DATEI] [--images ORDNER [--image-shape {quadrat,kreis}]]\n"
    "                            [--format {mp4,gif}] [--frame N --png DATEI]\n"
    "                            [--audio DATEI [--licence TEXT] | --music-db DB] [--json] (DATEI | --from-settings)\n";

// Fills only the error side of the result: the usage line first, then the message. Status 2 is the
// one program_help gives for a wrong call.
ParsedCommandLine usage_error(const std::string& usage, const std::string& message) {
    ParsedCommandLine parsed;
    parsed.exit_status = 2;
    parsed.err = std::string(usage) + "brivano_export: Fehler: " + message + "\n";
    return parsed;
}

// Anything starting with "-" except "-" itself (standard input) and negative numbers.
bool looks_like_option(const std::string& arg) {
    // "-5" and "-.5" count as values, "-x" and "--json" as options. Only value_option asks this;
    // the main loop has a stricter test of its own, where "-5" standing alone is an unknown
    // option.
    if (arg.size() < 2 || arg[0] != '-') return false;
    return !(arg[1] >= '0' && arg[1] <= '9') && arg[1] != '.';
}

// Prints nothing itself: the text goes into the result and the exit status keeps its default.
ParsedCommandLine print(const std::string& text) {
    ParsedCommandLine parsed;
    parsed.out = text;
    return parsed;
}

}  // namespace

std::string program_help() {
    return std::string(PROGRAM_USAGE) +
           "\n"
           "Brivano Kavunde ohne Oberfläche: Datenquellen untersuchen und Brivano-CSV-Dateien exportieren.\n"
           "\n"
           "Befehle:\n"
           "  inspect     Datei laden, Zeit-, Kategorie- und Wertfeld erkennen und die Vorschläge ausgeben\n"
           "  csv         Brivano-CSV mit Metadaten-JSON schreiben\n"
           "  video       Video (MP4 mit FFmpeg, sonst animiertes GIF) als Balken- oder Tortendiagramm erzeugen\n"
           "\n"
           "Optionen:\n"
           "  -h, --help  diese Hilfe anzeigen und beenden\n"
           "  --version   Programmversion anzeigen und beenden\n"
           "\n"
           "Gelesen werden CSV/TSV/TXT, XLSX, ODS und SQLite (.db, .sqlite, .sqlite3). Exporte landen ohne --out im\n"
           "Ordner brivano_exports des Arbeitsordners (BRIVANO_HOME). Exit-Status: 0 Erfolg, 1 Fehler, 2 Aufruf "
           "falsch,\n"
           "130 abgebrochen (Strg+C).\n";
}

std::string inspect_help() {
    return std::string(INSPECT_USAGE) +
           "\n"
           "Lädt die Datei, erkennt die Felder und gibt Art, Datensatz, Felder, Zeilenzahl und die Vorschläge aus.\n"
           "\n"
           "Argumente:\n"
           "  DATEI            die zu lesende Datei\n"
           "\n"
           "Optionen:\n"
           "  -h, --help       diese Hilfe anzeigen und beenden\n"
           "  --dataset NAME   Tabelle oder View einer SQLite-Datei (sonst die am besten passende)\n"
           "  --from-settings  die zuletzt in der Oberfläche geladene Datei samt Tabelle/View untersuchen und\n"
           "                   ihre gespeicherte Auswahl nennen (statt DATEI)\n"
           "  --json           das Ergebnis als ein JSON-Objekt ausgeben\n";
}

// The aggregation choices and their default are computed, with token_for_label given the setting's
// fallback. The other defaults, such as that of --no-accumulate, are plain text here and have to
// be changed by hand together with the behaviour.
std::string csv_help() {
    return std::string(CSV_USAGE) +
           "\n"
           "Schreibt die Brivano-CSV (eine Zeile je Kategorie, eine Spalte je Zeitpunkt) und ihre Metadaten.\n"
           "Ohne Felder gelten die Felder des besten Vorschlags, ohne --from-settings die Standards der\n"
           "Oberfläche (etwa keine laufenden Summen).\n"
           "Eine breite Tabelle (eine Spalte je Kategorie oder je Zeitraum) wird mit den Feldern ihres Vorschlags\n"
           "gelesen, die inspect zeigt (etwa --time Zeitraum --category Land --value Wert).\n"
           "\n"
           "Argumente:\n"
           "  DATEI                 die zu lesende Datei\n"
           "\n"
           "Optionen:\n"
           "  -h, --help            diese Hilfe anzeigen und beenden\n"
           "  --dataset NAME        Tabelle oder View einer SQLite-Datei\n"
           "  --time FELD           Zeitfeld\n"
           "  --category FELD       Kategoriefeld\n"
           "  --value FELD          Wertfeld\n"
           "  --aggregation ART     mehrere Werte je Zeitpunkt und Kategorie: " +
           aggregation_tokens(", ", " oder ") +
           "\n"
           "                        (Standard: " +
           std::string(
               workbench::token_for_label(workbench::keys::aggregation.tokens, workbench::keys::aggregation.fallback)) +
           ")\n"
           "  --accumulate          laufende Summen über die Zeit bilden\n"
           "  --no-accumulate       Werte je Zeitpunkt unverändert lassen (Standard, wie in der Oberfläche)\n"
           "  --no-interpolate      fehlende Werte zwischen zwei Zeitpunkten nicht interpolieren\n"
           "  --keep-aggregates     erkannte Summen und Aggregate (Welt, EU27_2020, Summenzeilen) behalten\n"
           "  --exclude NAME        diese Kategorie ausschließen (mehrfach angebbar)\n"
           "  --formula FORMEL      Umrechnung der Werte, z. B. \"= Zahl/1000 GWh\"\n"
           "  --out ORDNER          Zielordner (Standard: brivano_exports im Arbeitsordner)\n"
           "  --from-settings       statt DATEI die zuletzt in der Oberfläche geladene Datei mit ihrer gespeicherten\n"
           "                        Auswahl (Felder, Zusammenführung, Summierung); Optionen hier gehen vor\n"
           "  --json                das Ergebnis als ein JSON-Objekt ausgeben\n";
}

// The ranges come from the same keys that in_range and --size check. The choices of --chart,
// --scale, --format and --image-shape are written out both here and in the parser, so they must be
// changed in both places. The blanks after the render modes suit a list of five characters such as
// "2D|3D": 9 + 5 + 10 reaches column 24, where the descriptions begin. Options shared with csv are
// only named, so their description belongs in csv_help.
std::string video_help() {
    return std::string(VIDEO_USAGE) +
           "\n"
           "Erzeugt ein Video der Auswahl wie die Schaltflächen \"Video Histogramm\" und \"Video Torte\". Ohne\n"
           "Angabe gelten die Einstellungen der Oberfläche (mit --from-settings die gespeicherten, sonst die "
           "Standards).\n"
           "\n"
           "Argumente:\n"
           "  DATEI                 die zu lesende Datei\n"
           "\n"
           "Optionen:\n"
           "  -h, --help            diese Hilfe anzeigen und beenden\n"
           "  --dataset, --time, --category, --value, --aggregation, --accumulate, --no-accumulate,\n"
           "  --no-interpolate, --keep-aggregates, --exclude, --formula\n"
           "                        wie bei csv\n"
           "  --top N               so viele Balken oder Tortenstücke (" +
           range_text(workbench::keys::top_count.range) +
           ")\n"
           "  --chart hist|pie      Balkendiagramm (Standard) oder Tortendiagramm\n"
           "  --out DATEI           Videodatei (Standard: videos im Exportordner, Name aus den Einstellungen);\n"
           "                        eine vorhandene Datei wird nie überschrieben\n"
           "  --size BxH            Bildgröße, z. B. 1280x720 (" +
           size_range() +
           ")\n"
           "  --fps N               Bilder je Sekunde (" +
           range_text(workbench::keys::video_fps.range) +
           ")\n"
           "  --duration S          Dauer des Verlaufs in Sekunden (" +
           range_text(workbench::keys::video_duration_seconds.range) +
           "); die Endpause kommt hinzu\n"
           "  --end-pause S         Endpause: so lange steht das letzte Bild am Ende (" +
           range_text(workbench::keys::video_end_pause_seconds.range) + ", Standard " +
           std::string(workbench::keys::video_end_pause_seconds.fallback) +
           ")\n"
           "  --scale gesamt|frame  gesamt: feste Balkenreihen mit einem Maximum für alle Zeitpunkte (Standard);\n"
           "                        frame: je Zeitpunkt die größten Werte, die Balken wechseln die Plätze\n"
           "                        (ein Rennen)\n"
           "  --mode " +
           render_modes("|") +
           "          flache oder plastische Balken\n"
           "  --background DATEI    Hintergrundbild oder -video\n"
           "  --images ORDNER       Bilder an den Balken: je Kategorie die Datei mit ihrem Namen\n"
           "                        (PNG, JPEG, WebP, SVG; kuestenwind_ost.png für Küstenwind Ost)\n"
           "  --image-shape quadrat|kreis\n"
           "                        Form der Bilder (Standard quadrat)\n"
           "  --format mp4|gif      mp4 braucht FFmpeg; ohne Angabe mp4, wenn FFmpeg da ist, sonst gif\n"
           "  --frame N --png DATEI nur Bild N (ab 0) als PNG schreiben\n"
           "  --audio DATEI         diese Audiodatei als Musik unterlegen (braucht FFmpeg; Lautstärke und\n"
           "                        Lizenzhinweis wie in den Einstellungen)\n"
           "  --licence TEXT        sichtbarer Lizenzhinweis zur Musik von --audio (auch als Kommentar in der Datei)\n"
           "  --music-db DB         ohne Rückfrage den am besten passenden Titel dieser Musikdatenbank (SQLite-Datei\n"
           "                        oder Ordner) unterlegen; passt keiner, entsteht das Video ohne Musik\n"
           "  --from-settings       statt DATEI die zuletzt in der Oberfläche geladene Datei mit Auswahl und\n"
           "                        Einstellungen; Optionen hier gehen vor\n"
           "  --json                das Ergebnis als ein JSON-Objekt ausgeben\n";
}

ParsedCommandLine parse_command_line(const std::vector<std::string>& args) {
    if (args.empty()) return usage_error(PROGRAM_USAGE, "kein Befehl angegeben (inspect, csv oder video)");
    // The first element is the command, so the caller must already have removed the program name.
    const std::string& first = args[0];
    // Help for the whole program and --version are recognised only in this place. After a command,
    // --help gives that command's help and --version is an unknown option.
    if (first == "-h" || first == "--help") return print(program_help());
    if (first == "--version")
        return print(std::string(runtime::APP_NAME) + " " + std::string(runtime::APP_VERSION) + "\n");
    if (first != "inspect" && first != "csv" && first != "video") {
        if (!first.empty() && first[0] == '-') return usage_error(PROGRAM_USAGE, "unbekannte Option: " + first);
        return usage_error(PROGRAM_USAGE, "unbekannter Befehl: " + first + " (inspect, csv oder video)");
    }
    const bool is_video = first == "video";
    // The field and aggregation options belong to every command that builds snapshots.
    const bool is_csv = first == "csv" || is_video;
    // is_csv cannot choose here because it is true for video too, hence the second look at the
    // command word.
    const std::string& usage = is_video ? VIDEO_USAGE : first == "csv" ? CSV_USAGE : INSPECT_USAGE;
    CliOptions options;
    options.command = first;
    std::vector<std::string> positional;

    for (size_t i = 1; i < args.size(); ++i) {
        // A copy, because an inline value is cut off it below; args[i] keeps the argument as typed
        // for the error messages.
        std::string arg = args[i];
        std::optional<std::string> inline_value;
        if (arg.rfind("--", 0) == 0) {
            // Only the first "=" separates, so "--formula== Zahl/1000" yields the value "=
            // Zahl/1000" with its own equals sign. Nothing after the sign gives an empty value,
            // which is not the same as no value.
            auto eq = arg.find('=');
            if (eq != std::string::npos) {
                inline_value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        // The readers below share one convention: nothing means success with the target filled,
        // anything else is the finished error result, which the caller must return at once. They
        // capture the loop's index by reference, since reading a value may consume the next
        // argument.
        auto value_option = [&](const std::string& name,
                                std::optional<std::string>& target) -> std::optional<ParsedCommandLine> {
            // Taken as it is, without the test for an option, which is what makes values with a
            // leading "-" possible.
            if (inline_value) {
                target = *inline_value;
                return std::nullopt;
            }
            if (i + 1 >= args.size()) return usage_error(usage, "Option " + name + " erwartet einen Wert");
            // "--out --json" is a forgotten value, not a folder named "--json"; a value that really
            // begins with "-" can still be given as --out=-wert.
            const std::string& next = args[i + 1];
            if (looks_like_option(next))
                return usage_error(usage, "Option " + name + " erwartet einen Wert, nicht die Option " + next +
                                              " (ein Wert, der mit - beginnt, als " + name + "=WERT angeben)");
            // Advancing the loop's own index keeps the value from being read again as a file name.
            // A repeated option overwrites its target, so the last one counts.
            target = args[++i];
            return std::nullopt;
        };
        auto whole_number = [&](const std::string& name, std::int64_t low, std::int64_t high,
                                std::int64_t& target) -> std::optional<ParsedCommandLine> {
            std::optional<std::string> text;
            if (auto e = value_option(name, text)) return e;
            std::int64_t number = 0;
            // from_chars takes neither leading blanks nor a "+", and it stops at the first
            // character that does not fit. Comparing the end rejects "30s", the error code rejects
            // an empty text and a number too large for 64 bits. "--frame -1" passes value_option
            // as a negative number and fails here on the lower limit.
            auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), number);
            if (error != std::errc() || end != text->data() + text->size() || number < low || number > high)
                return usage_error(usage, "ungültiger Wert für " + name + ": " + *text + " (erlaubt: " +
                                              std::to_string(low) + " bis " + std::to_string(high) + ")");
            // Written only after all checks, so a rejected number never reaches the target.
            target = number;
            return std::nullopt;
        };
        // A whole number within a setting's range.
        auto in_range = [&](const std::string& name, const workbench::Range& range,
                            std::optional<int>& target) -> std::optional<ParsedCommandLine> {
            // The range limits are doubles and lose any fraction in the casts. The number lies
            // between them afterwards, so narrowing to int keeps its value as long as the
            // setting's limits fit an int.
            std::int64_t number = 0;
            if (auto e = whole_number(name, static_cast<std::int64_t>(range.low), static_cast<std::int64_t>(range.high),
                                      number))
                return e;
            target = static_cast<int>(number);
            return std::nullopt;
        };
        // Compares exactly, including letter case. The list for the message grows during the
        // search, so it is complete when no entry matched. The target is a plain string and is
        // left alone on failure.
        auto choice = [&](const std::string& name, std::initializer_list<const char*> allowed,
                          std::string& target) -> std::optional<ParsedCommandLine> {
            std::optional<std::string> text;
            if (auto e = value_option(name, text)) return e;
            std::string list;
            for (const char* a : allowed) {
                if (*text == a) {
                    target = *text;
                    return std::nullopt;
                }
                list += (list.empty() ? "" : ", ") + std::string(a);
            }
            return usage_error(usage, "ungültiger Wert für " + name + ": " + *text + " (erlaubt: " + list + ")");
        };
        // Help wins over whatever follows it, but an error further left has already ended the
        // parse. Directly after an option that needs a value, "--help" is reported as a missing
        // value instead.
        if (arg == "-h" || arg == "--help")
            return print(is_video ? video_help() : first == "csv" ? csv_help() : inspect_help());
        // A switch takes no value: "--json=x" fails the test on inline_value, matches no later
        // branch and ends as an unknown option. The other switches work the same way.
        if (arg == "--json" && !inline_value) {
            options.json = true;
        } else if (arg == "--from-settings" && !inline_value) {
            options.from_settings = true;
        } else if (arg == "--dataset") {
            if (auto e = value_option(arg, options.dataset)) return *e;
        } else if (is_csv && arg == "--time") {
            // The is_csv and is_video tests in the conditions tie an option to its commands; for
            // inspect, "--time" falls through to the unknown option.
            if (auto e = value_option(arg, options.time_field)) return *e;
        } else if (is_csv && arg == "--category") {
            if (auto e = value_option(arg, options.category_field)) return *e;
        } else if (is_csv && arg == "--value") {
            if (auto e = value_option(arg, options.value_field)) return *e;
        } else if (is_video && arg == "--out") {
            // For video, --out names a file, for csv a folder. This branch must stay ahead of the
            // csv one, because is_csv is also true for video.
            if (auto e = value_option(arg, options.out_file)) return *e;
        } else if (is_csv && arg == "--out") {
            if (auto e = value_option(arg, options.out_dir)) return *e;
        } else if (is_video && arg == "--chart") {
            if (auto e = choice(arg, {"hist", "pie"}, options.chart)) return *e;
        } else if (is_video && arg == "--mode") {
            std::string mode;
            // Both cases are listed because choice compares exactly. The loop then raises the
            // typed letters, so "3d" matches the offered "3D" and the offered spelling is stored.
            if (auto e = choice(arg, {"2D", "3D", "2d", "3d"}, mode)) return *e;
            // Either case is taken; the setting holds the offered spelling.
            for (std::string_view offered : workbench::keys::render_mode.options)
                if (mode.size() == offered.size() &&
                    std::equal(mode.begin(), mode.end(), offered.begin(),
                               [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; }))
                    options.mode = std::string(offered);
        } else if (is_video && arg == "--format") {
            std::string format;
            if (auto e = choice(arg, {"mp4", "gif"}, format)) return *e;
            options.format = format;
        } else if (is_video && arg == "--background") {
            if (auto e = value_option(arg, options.background)) return *e;
        } else if (is_video && arg == "--images") {
            if (auto e = value_option(arg, options.images)) return *e;
        } else if (is_video && arg == "--image-shape") {
            // The setting's two options, in lower case.
            std::string shape;
            if (auto e = choice(arg, {"quadrat", "kreis"}, shape)) return *e;
            // Chosen by position: "quadrat" takes the setting's first option and "kreis" its
            // second, so reordering the options there would swap the shapes here.
            options.image_shape = std::string(workbench::keys::bar_image_shape.options[shape == "quadrat" ? 0 : 1]);
        } else if (is_video && arg == "--audio") {
            if (auto e = value_option(arg, options.audio)) return *e;
        } else if (is_video && arg == "--licence") {
            if (auto e = value_option(arg, options.licence)) return *e;
        } else if (is_video && arg == "--music-db") {
            if (auto e = value_option(arg, options.music_db)) return *e;
        } else if (is_video && arg == "--png") {
            if (auto e = value_option(arg, options.png)) return *e;
        } else if (is_video && arg == "--fps") {
            if (auto e = in_range(arg, workbench::keys::video_fps.range, options.fps)) return *e;
        } else if (is_video && arg == "--duration") {
            if (auto e = in_range(arg, workbench::keys::video_duration_seconds.range, options.duration)) return *e;
        } else if (is_video && arg == "--end-pause") {
            if (auto e = in_range(arg, workbench::keys::video_end_pause_seconds.range, options.end_pause)) return *e;
        } else if (is_video && arg == "--scale") {
            // The setting's two options, by their first word.
            std::string token;
            if (auto e = choice(arg, {"gesamt", "frame"}, token)) return *e;
            // By position as well: "gesamt" takes the first option of the setting, "frame" the
            // second. The order in its declaration must stay in step with this line.
            options.scale = std::string(workbench::keys::histogram_scale.options[token == "gesamt" ? 0 : 1]);
        } else if (is_video && arg == "--frame") {
            std::int64_t frame = 0;
            // The length of the video is not known while parsing, so the upper bound of 2^60 only
            // keeps the number well inside 64 bits.
            if (auto e = whole_number(arg, 0, std::int64_t{1} << 60, frame)) return *e;
            options.frame = frame;
        } else if (is_video && arg == "--size") {
            std::optional<std::string> text;
            if (auto e = value_option(arg, text)) return *e;
            const auto x = text->find_first_of("xX");
            int width = 0, height = 0;
            // Without an "x" the position is npos, and the pointer arithmetic below must not run
            // with it.
            bool ok = x != std::string::npos;
            if (ok) {
                // Each side must be used up entirely. In "1280x720" the sign stands at 4, so the
                // width is read from the first four characters and the height from the fifth on.
                // "1280x720x2" fails because the height ends before the text does.
                auto [w_end, w_error] = std::from_chars(text->data(), text->data() + x, width);
                auto [h_end, h_error] = std::from_chars(text->data() + x + 1, text->data() + text->size(), height);
                const auto& wide = workbench::keys::video_width.range;
                const auto& high = workbench::keys::video_height.range;
                ok = w_error == std::errc() && h_error == std::errc() && w_end == text->data() + x &&
                     h_end == text->data() + text->size() && width >= wide.low && width <= wide.high &&
                     height >= high.low && height <= high.high;
            }
            if (!ok) return usage_error(usage, "ungültige Größe: " + *text + " (BREITExHÖHE, " + size_range() + ")");
            // Both sides are stored together, so a size is either complete or not set.
            options.size = std::make_pair(width, height);
        } else if (is_csv && (arg == "--no-interpolate" || arg == "--keep-aggregates") && !inline_value) {
            (arg == "--no-interpolate" ? options.interpolate : options.exclude_aggregates) = false;
        } else if (is_csv && arg == "--exclude") {
            // Each --exclude adds one label. The local variable is needed because value_option
            // overwrites its target, which would keep only the last label.
            std::optional<std::string> label;
            if (auto e = value_option(arg, label)) return *e;
            options.excluded.push_back(*label);
        } else if (is_csv && arg == "--formula") {
            if (auto e = value_option(arg, options.formula)) return *e;
            // Parsed here only to reject a bad formula as a usage error, before any data is read.
            // The options keep the text, not the parsed result.
            if (auto parsed = charts::parse_conversion_formula(*options.formula); !parsed)
                return usage_error(usage, "ungültige Formel: " + *options.formula + " (" + parsed.error + ")");
        } else if (is_video && arg == "--top") {
            if (auto e = in_range(arg, workbench::keys::top_count.range, options.top)) return *e;
        } else if (is_csv && arg == "--aggregation") {
            std::optional<std::string> token;
            if (auto e = value_option(arg, token)) return *e;
            const auto& tokens = workbench::keys::aggregation.tokens;
            // Checked against the setting's own tokens, so a token added there is accepted here
            // and appears in the usage line and help without further changes.
            if (std::none_of(tokens.begin(), tokens.end(), [&](const auto& t) { return t.token == *token; }))
                return usage_error(usage, "ungültige Zusammenführung: " + *token +
                                              " (erlaubt: " + aggregation_tokens(", ", ", ") + ")");
            options.aggregation = *token;
        } else if (is_csv && (arg == "--accumulate" || arg == "--no-accumulate") && !inline_value) {
            bool wanted = arg == "--accumulate";
            // Repeating the same switch is harmless; only the opposite one is an error. The option
            // stays unset when neither is given, which differs from an explicit --no-accumulate.
            if (options.accumulate && *options.accumulate != wanted)
                return usage_error(usage, "--accumulate und --no-accumulate schließen sich aus");
            options.accumulate = wanted;
        } else if (arg == "--") {
            // Everything after "--" is a file name even with a leading "-", so a file called
            // "-x.csv" can be given. The marker itself is left out, and the break keeps the loop
            // from reading the rest as options.
            positional.insert(positional.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            // Reached by misspelled options, by those of another command and by switches given a
            // value; the message shows the argument as typed. A single "-" is exempt and goes on
            // as the file.
            return usage_error(usage, "unbekannte Option: " + args[i]);
        } else {
            positional.push_back(args[i]);
        }
    }
    // The checks from here on concern combinations and wait until the loop has ended, because
    // options may come in any order.
    if (options.from_settings) {
        if (!positional.empty())
            return usage_error(usage, "--from-settings liest die Datei aus den Einstellungen; keine DATEI angeben");
    } else {
        if (positional.empty()) return usage_error(usage, "keine Datei angegeben");
        // Names the second argument, the first one that is too many.
        if (positional.size() > 1) return usage_error(usage, "mehr als eine Datei angegeben: " + positional[1]);
        options.file = positional[0];
    }
    // Unequal means that exactly one of the two was given.
    if (options.frame.has_value() != options.png.has_value())
        return usage_error(usage, "--frame und --png nur zusammen angeben");
    if (options.licence && !options.audio) return usage_error(usage, "--licence nur zusammen mit --audio angeben");
    if (options.audio && options.music_db) return usage_error(usage, "--audio und --music-db schließen sich aus");
    // The three fields are all or nothing: --time with --value counts 2 and is rejected, while 0
    // leaves the choice of fields open. For inspect the count stays 0, since its branches never
    // fill them.
    int given = (options.time_field ? 1 : 0) + (options.category_field ? 1 : 0) + (options.value_field ? 1 : 0);
    if (given != 0 && given != 3) return usage_error(usage, "--time, --category und --value nur zusammen angeben");
    ParsedCommandLine parsed;
    // The options enter the result only here, after every check has passed.
    parsed.options = options;
    return parsed;
}

}  // namespace brivano::cli
