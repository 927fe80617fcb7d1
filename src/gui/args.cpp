/*
 * Turns the command-line arguments into texts and an exit status without printing or exiting
 * itself. A result with no exit status means that the start goes on.
 */
#include "gui/args.h"

namespace brivano::gui {

std::string usage_text() { return "usage: brivano_gui [-h] [--version]\n"; }

std::string help_text() {
    return usage_text() +
           "\n"
           "Brivano Kavunde: GUI zum Erkennen und Exportieren von Brivano-CSV-Dateien.\n"
           "\n"
           "Optionen:\n"
           "  -h, --help  diese Hilfe anzeigen und beenden\n"
           "  --version   Programmversion anzeigen und beenden\n"
           "\n"
           "Ohne Parameter startet die grafische Oberfläche. CLI-Exporte laufen über brivano_export.\n";
}

std::string version_text() { return std::string(APP_NAME) + " " + APP_VERSION + "\n"; }

ParsedArgs parse_args(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    std::vector<std::string> unknown;
    for (const std::string& arg : args) {
        // Help and version return at once and win over unknown arguments collected before them:
        // "--foo --help" gives status 0, the help text and an empty err.
        if (arg == "-h" || arg == "--help") {
            parsed.exit_status = 0;
            parsed.out = help_text();
            return parsed;
        }
        if (arg == "--version") {
            parsed.exit_status = 0;
            parsed.out = version_text();
            return parsed;
        }
        unknown.push_back(arg);
    }
    if (!unknown.empty()) {
        std::string list;
        // The space goes before each argument but the first, so "a" and "b" become "a b".
        for (size_t i = 0; i < unknown.size(); ++i) list += (i ? " " : "") + unknown[i];
        parsed.exit_status = 2;
        parsed.err = usage_text() + "brivano_gui: Fehler: unbekannte Argumente: " + list + "\n";
    }
    return parsed;
}

}  // namespace brivano::gui
