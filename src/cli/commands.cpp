#include "cli/commands.h"

#include "core/text_form.h"

#include "core/brivano_csv.h"
#include "core/detection.h"
#include "core/error.h"
#include "core/messages.h"
#include "core/paths.h"
#include "core/readers/load_source.h"
#include "core/settings_file.h"
#include "workbench/source_selection.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace brivano::cli {

namespace {

namespace fs = std::filesystem;
using core::Json;

std::string score_text(double score) { return core::fixed_text(score, 1); }

// The suggestion as the workbench lists it.
std::string suggestion_line(const core::FieldSuggestion& s) { return s.reason + "  (Score " + score_text(s.score) + ")"; }

core::ProgressCallback progress_of(ProgressPrinter& printer) {
    return [&printer](const std::string& action, std::optional<int64_t> current, std::optional<int64_t> total) {
        printer.report(action, current, total);
    };
}

core::DataSource load(const CliOptions& options, ProgressPrinter& progress) {
    std::error_code ec;
    if (!fs::exists(options.file, ec)) throw core::Error("Datei nicht gefunden: " + options.file);
    core::DataSource source = core::load_source({options.file, options.dataset, std::nullopt, progress_of(progress), {}});
    return source;
}

std::string join(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
    return out;
}

void print_json(std::ostream& out, const Json& value) { out << core::dump_json(value) << "\n"; }

// What the workbench remembers of its last source: the file and data set, and its selection.
struct Remembered {
    std::string path;
    std::string dataset;
    std::optional<workbench::FieldTriple> fields;  // only when all three names are saved
    std::optional<std::string> aggregation;        // a token the command line knows
    bool accumulate = false;                       // a missing flag counts as off, as in the workbench
};

std::optional<std::string> text_member(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
    return it->get<std::string>();
}

Remembered remembered_source() {
    const fs::path& file = core::paths().SETTINGS_PATH;
    core::SettingsLoad loaded = core::read_settings_file(file);
    if (loaded.state == core::SettingsFileState::Broken || loaded.state == core::SettingsFileState::NotAFile)
        throw core::Error("Die Einstellungsdatei lässt sich nicht lesen: " + file.string());
    auto last = workbench::last_source(loaded.document);
    if (!last) throw core::Error("Es ist noch keine Datei gespeichert. (" + file.string() + ")");
    Remembered remembered{last->path, last->dataset, std::nullopt, std::nullopt, false};
    if (!last->pending) return remembered;
    const Json& selection = last->pending->selection;
    auto time = text_member(selection, "time_field");
    auto category = text_member(selection, "category_field");
    auto value = text_member(selection, "value_field");
    if (time && category && value) remembered.fields = workbench::FieldTriple{*time, *category, *value};
    if (auto token = text_member(selection, "aggregation")) {
        static const char* known[] = {"none", "average", "sum", "latest", "auto"};
        if (std::find(std::begin(known), std::end(known), *token) != std::end(known)) remembered.aggregation = token;
    }
    if (auto it = selection.find("accumulate"); it != selection.end() && it->is_boolean())
        remembered.accumulate = it->get<bool>();
    return remembered;
}

// Fills the file and data set from the remembered source; the rest stays for the commands.
CliOptions with_remembered_file(CliOptions options, const Remembered& remembered) {
    options.file = remembered.path;
    if (!options.dataset && !remembered.dataset.empty()) {
        // Only SQLite files have data sets; for the others the name is the file's own.
        const std::string ext = core::source_extension(remembered.path);
        if (ext == ".db" || ext == ".sqlite" || ext == ".sqlite3") options.dataset = remembered.dataset;
    }
    return options;
}

bool has_field(const core::DataSource& source, const std::string& field) {
    const auto& fields = source.fields();
    return std::find(fields.begin(), fields.end(), field) != fields.end();
}

int run_inspect(const CliOptions& given, std::ostream& out, ProgressPrinter& progress) {
    std::optional<Remembered> remembered;
    if (given.from_settings) remembered = remembered_source();
    const CliOptions options = remembered ? with_remembered_file(given, *remembered) : given;
    core::DataSource source = load(options, progress);
    std::vector<core::FieldSuggestion> suggestions = core::inspect_source(source, progress_of(progress));
    progress.finish();
    if (options.json) {
        Json result = Json::object();
        result["kind"] = std::string(core::source_kind_label(source.kind));
        result["dataset"] = source.dataset;
        result["fields"] = source.fields();
        result["row_count"] = source.row_count();
        Json list = Json::array();
        for (const auto& s : suggestions)
            list.push_back(Json{{"time", s.time_field}, {"category", s.category_field}, {"value", s.value_field},
                                {"score", s.score}, {"line", suggestion_line(s)}});
        result["suggestions"] = std::move(list);
        if (remembered) {
            result["path"] = source.path;
            if (remembered->fields)
                result["selection"] = Json{{"time", remembered->fields->time_field},
                                           {"category", remembered->fields->category_field},
                                           {"value", remembered->fields->value_field}};
            else result["selection"] = nullptr;
        }
        print_json(out, result);
        return 0;
    }
    if (remembered) out << "Datei: " << source.path << "\n";
    out << "Art: " << core::source_kind_label(source.kind) << "\n"
        << "Datensatz: " << source.dataset << "\n"
        << "Felder: " << join(source.fields(), ", ") << "\n"
        << "Zeilen: " << source.row_count() << "\n";
    if (remembered && remembered->fields)
        out << "Gespeicherte Auswahl: Zeit=" << remembered->fields->time_field
            << ", Kategorie=" << remembered->fields->category_field << ", Wert=" << remembered->fields->value_field
            << "\n";
    if (suggestions.empty()) out << "Keine geeignete Feldkombination gefunden.\n";
    for (const auto& s : suggestions) out << suggestion_line(s) << "\n";
    return 0;
}

void require_field(const core::DataSource& source, const std::string& field) {
    const auto& fields = source.fields();
    if (std::find(fields.begin(), fields.end(), field) == fields.end())
        throw core::Error("Feld nicht gefunden: " + field + " (vorhanden: " + join(fields, ", ") + ")");
}

int run_csv(const CliOptions& given, std::ostream& out, std::ostream& err, ProgressPrinter& progress) {
    std::optional<Remembered> remembered;
    if (given.from_settings) remembered = remembered_source();
    CliOptions options = remembered ? with_remembered_file(given, *remembered) : given;
    core::DataSource source = load(options, progress);
    if (remembered) {
        if (!options.aggregation) options.aggregation = remembered->aggregation;
        if (!options.accumulate) options.accumulate = remembered->accumulate;
        if (!options.time_field && remembered->fields) {
            const workbench::FieldTriple& saved = *remembered->fields;
            if (has_field(source, saved.time_field) && has_field(source, saved.category_field) &&
                has_field(source, saved.value_field)) {
                options.time_field = saved.time_field;
                options.category_field = saved.category_field;
                options.value_field = saved.value_field;
            } else {
                // The workbench does the same: names the file no longer has give way to detection.
                progress.finish();
                err << "brivano_export: Die gespeicherten Felder fehlen in der Datei; es gilt der beste Vorschlag.\n";
            }
        }
    }
    std::string time, category, value;
    if (options.time_field) {
        time = *options.time_field;
        category = *options.category_field;
        value = *options.value_field;
        for (const std::string* field : {&time, &category, &value}) require_field(source, *field);
    } else {
        std::vector<core::FieldSuggestion> suggestions = core::inspect_source(source, progress_of(progress));
        if (suggestions.empty()) throw core::Error("Keine geeignete Feldkombination gefunden.");
        time = suggestions.front().time_field;
        category = suggestions.front().category_field;
        value = suggestions.front().value_field;
    }
    progress.finish();
    std::optional<fs::path> folder;
    if (options.out_dir) folder = fs::path(*options.out_dir);
    // Without a choice on the command line the data core's default (running totals) holds.
    const bool accumulate = options.accumulate.value_or(true);
    core::ExportResult result =
        core::export_brivano_csv(source, time, category, value, accumulate, options.aggregation.value_or("none"), folder);
    if (options.json) {
        print_json(out, Json{{"csv_path", result.csv_path.string()},
                             {"meta_path", result.meta_path.string()},
                             {"rows_written", result.rows_written},
                             {"periods", result.periods},
                             {"categories", result.categories}});
        return 0;
    }
    out << "CSV: " << result.csv_path.string() << "\n"
        << "Metadaten: " << result.meta_path.string() << "\n"
        << "Felder: Zeit " << time << ", Kategorie " << category << ", Wert " << value << "\n"
        << "Kategorien: " << result.rows_written << "\n"
        << "Zeitpunkte: " << result.periods.size() << "\n";
    return 0;
}

}  // namespace

int run_command(const CliOptions& options, std::ostream& out, std::ostream& err, ProgressPrinter& progress) {
    try {
        // The working folder is settled first, as the workbench does at its start.
        core::paths();
        if (options.command == "inspect") return run_inspect(options, out, progress);
        return run_csv(options, out, err, progress);
    } catch (const std::exception& e) {
        progress.finish();
        err << "brivano_export: " << core::describe_exception(e) << "\n";
        return 1;
    }
}

}  // namespace brivano::cli
