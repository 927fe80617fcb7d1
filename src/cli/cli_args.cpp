#include "cli/cli_args.h"

#include "runtime/build_info.h"

#include <algorithm>
#include <array>

namespace brivano::cli {

namespace {

const char* PROGRAM_USAGE = "usage: brivano_export [-h] [--version] {inspect,csv} ...\n";
const char* INSPECT_USAGE = "usage: brivano_export inspect [-h] [--dataset NAME] [--json] (DATEI | --from-settings)\n";
const char* CSV_USAGE =
    "usage: brivano_export csv [-h] [--dataset NAME] [--time FELD --category FELD --value FELD]\n"
    "                          [--aggregation {none,average,sum,latest,auto}] [--accumulate | --no-accumulate]\n"
    "                          [--out ORDNER] [--json] (DATEI | --from-settings)\n";

const std::array<const char*, 5> AGGREGATIONS = {"none", "average", "sum", "latest", "auto"};

ParsedCommandLine usage_error(const char* usage, const std::string& message) {
    ParsedCommandLine parsed;
    parsed.exit_status = 2;
    parsed.err = std::string(usage) + "brivano_export: Fehler: " + message + "\n";
    return parsed;
}

// Anything starting with "-" except "-" itself (standard input) and negative numbers.
bool looks_like_option(const std::string& arg) {
    if (arg.size() < 2 || arg[0] != '-') return false;
    return !(arg[1] >= '0' && arg[1] <= '9') && arg[1] != '.';
}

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
           "\n"
           "Optionen:\n"
           "  -h, --help  diese Hilfe anzeigen und beenden\n"
           "  --version   Programmversion anzeigen und beenden\n"
           "\n"
           "Gelesen werden CSV/TSV/TXT, XLSX, ODS und SQLite (.db, .sqlite, .sqlite3). Exporte landen ohne --out im\n"
           "Ordner brivano_exports des Arbeitsordners (BRIVANO_HOME). Exit-Status: 0 Erfolg, 1 Fehler, 2 Aufruf falsch.\n";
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

std::string csv_help() {
    return std::string(CSV_USAGE) +
           "\n"
           "Schreibt die Brivano-CSV (eine Zeile je Kategorie, eine Spalte je Zeitpunkt) und ihre Metadaten.\n"
           "Ohne Felder gelten die Felder des besten Vorschlags.\n"
           "Eine breite Tabelle (eine Spalte je Kategorie oder je Zeitraum) wird mit den Feldern ihres Vorschlags\n"
           "gelesen, die inspect zeigt (etwa --category Kategorie --value Wert).\n"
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
           "  --aggregation ART     mehrere Werte je Zeitpunkt und Kategorie: none, average, sum, latest oder auto\n"
           "                        (Standard: none)\n"
           "  --accumulate          laufende Summen über die Zeit bilden (Standard)\n"
           "  --no-accumulate       Werte je Zeitpunkt unverändert lassen\n"
           "  --out ORDNER          Zielordner (Standard: brivano_exports im Arbeitsordner)\n"
           "  --from-settings       statt DATEI die zuletzt in der Oberfläche geladene Datei mit ihrer gespeicherten\n"
           "                        Auswahl (Felder, Zusammenführung, Summierung); Optionen hier gehen vor\n"
           "  --json                das Ergebnis als ein JSON-Objekt ausgeben\n";
}

ParsedCommandLine parse_command_line(const std::vector<std::string>& args) {
    if (args.empty()) return usage_error(PROGRAM_USAGE, "kein Befehl angegeben (inspect oder csv)");
    const std::string& first = args[0];
    if (first == "-h" || first == "--help") return print(program_help());
    if (first == "--version")
        return print(std::string(runtime::APP_NAME) + " " + std::string(runtime::APP_VERSION) + "\n");
    if (first != "inspect" && first != "csv") {
        if (!first.empty() && first[0] == '-') return usage_error(PROGRAM_USAGE, "unbekannte Option: " + first);
        return usage_error(PROGRAM_USAGE, "unbekannter Befehl: " + first + " (inspect oder csv)");
    }
    const bool is_csv = first == "csv";
    const char* usage = is_csv ? CSV_USAGE : INSPECT_USAGE;
    CliOptions options;
    options.command = first;
    std::vector<std::string> positional;

    for (size_t i = 1; i < args.size(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inline_value;
        if (arg.rfind("--", 0) == 0) {
            auto eq = arg.find('=');
            if (eq != std::string::npos) {
                inline_value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        }
        auto value_option = [&](const std::string& name, std::optional<std::string>& target) -> std::optional<ParsedCommandLine> {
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
            target = args[++i];
            return std::nullopt;
        };
        if (arg == "-h" || arg == "--help") return print(is_csv ? csv_help() : inspect_help());
        if (arg == "--json" && !inline_value) {
            options.json = true;
        } else if (arg == "--from-settings" && !inline_value) {
            options.from_settings = true;
        } else if (arg == "--dataset") {
            if (auto e = value_option(arg, options.dataset)) return *e;
        } else if (is_csv && arg == "--time") {
            if (auto e = value_option(arg, options.time_field)) return *e;
        } else if (is_csv && arg == "--category") {
            if (auto e = value_option(arg, options.category_field)) return *e;
        } else if (is_csv && arg == "--value") {
            if (auto e = value_option(arg, options.value_field)) return *e;
        } else if (is_csv && arg == "--out") {
            if (auto e = value_option(arg, options.out_dir)) return *e;
        } else if (is_csv && arg == "--aggregation") {
            std::optional<std::string> token;
            if (auto e = value_option(arg, token)) return *e;
            if (std::find(AGGREGATIONS.begin(), AGGREGATIONS.end(), *token) == AGGREGATIONS.end())
                return usage_error(usage, "ungültige Zusammenführung: " + *token +
                                              " (erlaubt: none, average, sum, latest, auto)");
            options.aggregation = *token;
        } else if (is_csv && (arg == "--accumulate" || arg == "--no-accumulate") && !inline_value) {
            bool wanted = arg == "--accumulate";
            if (options.accumulate && *options.accumulate != wanted)
                return usage_error(usage, "--accumulate und --no-accumulate schließen sich aus");
            options.accumulate = wanted;
        } else if (arg == "--") {
            positional.insert(positional.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return usage_error(usage, "unbekannte Option: " + args[i]);
        } else {
            positional.push_back(args[i]);
        }
    }
    if (options.from_settings) {
        if (!positional.empty())
            return usage_error(usage, "--from-settings liest die Datei aus den Einstellungen; keine DATEI angeben");
    } else {
        if (positional.empty()) return usage_error(usage, "keine Datei angegeben");
        if (positional.size() > 1) return usage_error(usage, "mehr als eine Datei angegeben: " + positional[1]);
        options.file = positional[0];
    }
    int given = (options.time_field ? 1 : 0) + (options.category_field ? 1 : 0) + (options.value_field ? 1 : 0);
    if (given != 0 && given != 3)
        return usage_error(usage, "--time, --category und --value nur zusammen angeben");
    ParsedCommandLine parsed;
    parsed.options = options;
    return parsed;
}

}  // namespace brivano::cli
