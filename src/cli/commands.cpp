/*
 * Runs the brivano_export commands: it loads a source, settles which fields are read, and prints a
 * summary or exports CSV. run_command is the entry; it hands on to one command and turns an
 * exception into an error line and status 1. choose_selection merges command line, remembered
 * settings and detection in that order of precedence, and selection_settings then builds the
 * workbench settings for the outcome, so it needs a finished Selection. Results go to out, while
 * hints and errors go to err, mostly after the progress display has been finished.
 */
#include "cli/commands.h"

#include "cli/command_support.h"

#include "core/text_form.h"

#include "core/brivano_csv.h"
#include "core/detection.h"
#include "core/error.h"
#include "core/messages.h"
#include "core/normalize.h"
#include "core/paths.h"
#include "core/readers/load_source.h"
#include "core/readers/text_util.h"
#include "core/settings_file.h"
#include "core/wide_tables.h"
#include "workbench/active_rows.h"
#include "workbench/display_settings.h"
#include "workbench/exclusion_store.h"
#include "workbench/export_csv.h"
#include "workbench/filters.h"
#include "workbench/settings_records.h"
#include "workbench/source_selection.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace brivano::cli {

// The callback holds the printer by reference, so the printer must outlive every load, detection
// or export that was given the callback.
core::ProgressCallback progress_of(ProgressPrinter& printer) {
    return [&printer](const std::string& action, std::optional<int64_t> current, std::optional<int64_t> total) {
        printer.report(action, current, total);
    };
}

namespace {

namespace fs = std::filesystem;
using core::Json;

std::string score_text(double score) { return core::fixed_text(score, 1); }

// The suggestion as the workbench lists it.
std::string suggestion_line(const core::FieldSuggestion& s) {
    return s.reason + "  (Score " + score_text(s.score) + ")";
}

// The separator goes before each item but the first, so an empty list gives an empty text and a
// single item stands without a separator.
std::string join(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
    return out;
}

// Names for a one-line hint: a table may have thousands of columns and a header cell may hold a
// whole paragraph, so both the list and each name are cut.
constexpr size_t LISTED_NAMES = 12;
// Counted in bytes, not characters, so a name with umlauts is cut after fewer visible characters.
constexpr size_t LISTED_NAME_BYTES = 40;

// Shortens twice: long names are cut first, then the names beyond the limit are replaced by their
// number. With 15 names, 12 are shown and the text ends in " und 3 weitere".
std::string listed_names(const std::vector<std::string>& names) {
    std::vector<std::string> shown;
    for (size_t i = 0; i < names.size() && i < LISTED_NAMES; ++i) {
        std::string name = names[i];
        if (name.size() > LISTED_NAME_BYTES) {
            // Reading name[cut] is in range because the name is longer than the limit. UTF-8
            // continuation bytes have the top bits 10, so the loop steps back to the first byte of
            // a character. If an "ü" takes bytes 39 and 40, cut moves from 40 to 39 and the whole
            // letter is dropped instead of half of it.
            size_t cut = LISTED_NAME_BYTES;
            while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // whole characters
            name = name.substr(0, cut) + "…";
        }
        shown.push_back(std::move(name));
    }
    std::string out = join(shown, ", ");
    // names.size() is the full count, not that of the shown ones, so the subtraction cannot go
    // below zero here.
    if (names.size() > LISTED_NAMES) out += " und " + std::to_string(names.size() - LISTED_NAMES) + " weitere";
    return out;
}

const char* NO_SUGGESTION = "Keine geeignete Feldkombination gefunden.";

// What a user can do when the detection finds nothing: name the fields.
std::string no_suggestion_hint(const core::DataSource& source) {
    // A source without fields gets "(keine)", so that the sentence does not end in an empty list.
    return "Felder selbst angeben mit brivano_export csv --time FELD --category FELD --value FELD; vorhandene "
           "Spalten: " +
           (source.fields().empty() ? std::string("(keine)") : listed_names(source.fields()));
}

// The dataset the command line asked for, checked before loading: the workbench falls back to the
// best dataset when its remembered one is gone, but a name typed here that matches nothing is an
// error. Names compare as SQLite compares them (ASCII letters in any case).
std::optional<std::string> checked_dataset(const CliOptions& options, std::ostream& err) {
    // No name asked for means no check; the load then receives no data set name.
    if (!options.dataset) return std::nullopt;
    const core::SourceReader* reader = core::find_source_reader(core::source_extension(options.file));
    if (!reader) return options.dataset;  // the load refuses the file itself
    // For other kinds the name is dropped after the hint, so the load never sees it and the
    // command carries on.
    if (reader->kind != core::SourceKind::SQLite) {
        err << "brivano_export: Hinweis: --dataset gilt nur für SQLite-Dateien und wird hier nicht beachtet.\n";
        return std::nullopt;
    }
    std::vector<std::string> names = core::list_sqlite_datasets(options.file);
    if (names.empty()) return options.dataset;  // the load says that the file has none
    // The exact spelling is tried first and costs no conversion. Only then are both sides lowered:
    // "umsatz" finds a table "Umsatz", and the stored spelling is returned, so later steps work
    // with the name as the file has it.
    if (std::find(names.begin(), names.end(), *options.dataset) != names.end()) return options.dataset;
    const std::string wanted = core::ascii_lower(*options.dataset);
    for (const std::string& name : names)
        if (core::ascii_lower(name) == wanted) return name;
    throw core::Error("Datensatz nicht gefunden: " + *options.dataset + " (vorhanden: " + listed_names(names) + ")");
}

// Loads the file for inspect and for choose_selection alike, so the existence check, the data set
// check and the hint about skipped lines are the same for both. A missing file is reported before
// any reader is looked up.
core::DataSource load(const CliOptions& options, std::ostream& err, ProgressPrinter& progress) {
    // The overloads with an error code do not throw, so a failing file system check ends in this
    // function's own messages.
    std::error_code ec;
    if (!fs::exists(options.file, ec)) throw core::Error("Datei nicht gefunden: " + options.file);
    std::optional<std::string> dataset = options.dataset;
    // A folder is refused by the load whatever its name says.
    if (!fs::is_directory(options.file, ec)) dataset = checked_dataset(options, err);
    core::DataSource source = core::load_source({options.file, dataset, std::nullopt, progress_of(progress), {}});
    // Title lines and notes around the table are not read; the user learns how many.
    const core::SkippedLines skipped = source.rows ? source.rows->skipped_lines() : core::SkippedLines{};
    // Sources without row storage count as having skipped nothing, and an empty notice prints
    // nothing.
    if (const std::string notice = core::skipped_lines_notice(skipped.above, skipped.below); !notice.empty()) {
        // The progress display is ended first so that the hint starts on its own line.
        progress.finish();
        err << "brivano_export: Hinweis: " << notice << "\n";
    }
    return source;
}

void print_json(std::ostream& out, const Json& value) { out << core::dump_json(value) << "\n"; }

// A missing key, a value of another type and an empty string all count as not set, so callers need
// only one test.
std::optional<std::string> text_member(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
    return it->get<std::string>();
}

// Reads the last source from the settings file. An unreadable file and a file without a last
// source are separate errors, because without a path there is nothing to work on. Everything
// beyond path and data set is optional.
Remembered remembered_source() {
    const fs::path& file = core::paths().SETTINGS_PATH;
    core::SettingsLoad loaded = core::read_settings_file(file);
    if (loaded.state == core::SettingsFileState::Broken || loaded.state == core::SettingsFileState::NotAFile)
        throw core::Error("Die Einstellungsdatei lässt sich nicht lesen: " + file.string());
    auto last = workbench::last_source(loaded.document);
    if (!last) throw core::Error("Es ist noch keine Datei gespeichert. (" + file.string() + ")");
    // The values are given by position, so their order must follow the members of Remembered:
    // path, data set, fields, aggregation, accumulation, document, selection.
    Remembered remembered{last->path, last->dataset,   std::nullopt,  std::nullopt,
                          false,      loaded.document, Json::object()};
    // Without a saved selection the fields and the aggregation stay unset and accumulation stays
    // off; choose_selection then turns to detection and the default aggregation.
    if (!last->pending) return remembered;
    const Json& selection = last->pending->selection;
    remembered.selection = selection;
    auto time = text_member(selection, "time_field");
    auto category = text_member(selection, "category_field");
    auto value = text_member(selection, "value_field");
    // The three names count only together. If one is missing, none is used, since a mixture of
    // saved and detected fields would be a reading nobody chose.
    if (time && category && value) remembered.fields = workbench::FieldTriple{*time, *category, *value};
    // An unknown token is ignored rather than reported; the aggregation stays unset and the
    // default applies later.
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
    // The remembered path replaces whatever file the options held, whereas a data set given on the
    // command line is kept.
    options.file = remembered.path;
    if (!options.dataset && !remembered.dataset.empty()) {
        // Only SQLite files have data sets; for the others the name is the file's own.
        const std::string ext = core::source_extension(remembered.path);
        // A remembered table that is gone falls back to the best one, as in the workbench; a name
        // typed with --dataset that matches nothing stays an error.
        std::error_code ec;
        // The listing opens the file, so it is tried only for an existing regular file. A missing
        // one is left for load to report as not found.
        if ((ext == ".db" || ext == ".sqlite" || ext == ".sqlite3") && fs::is_regular_file(remembered.path, ec)) {
            auto names = core::list_sqlite_datasets(remembered.path);
            if (std::find(names.begin(), names.end(), remembered.dataset) != names.end())
                options.dataset = remembered.dataset;
        }
    }
    return options;
}

bool has_field(const core::DataSource& source, const std::string& field) {
    const auto& fields = source.fields();
    return std::find(fields.begin(), fields.end(), field) != fields.end();
}

// Prints what the detection finds and writes no file. Unlike choose_selection, it treats an empty
// list of suggestions as a normal result with status 0, because showing that is its purpose.
int run_inspect(const CliOptions& given, std::ostream& out, std::ostream& err, ProgressPrinter& progress) {
    std::optional<Remembered> remembered;
    if (given.from_settings) remembered = remembered_source();
    const CliOptions options = remembered ? with_remembered_file(given, *remembered) : given;
    core::DataSource source = load(options, err, progress);
    std::vector<core::FieldSuggestion> suggestions = core::inspect_source(source, progress_of(progress));
    progress.finish();
    if (options.json) {
        Json result = Json::object();
        result["kind"] = std::string(core::source_kind_label(source.kind));
        result["dataset"] = source.dataset;
        result["fields"] = source.fields();
        result["row_count"] = source.row_count();
        Json list = Json::array();
        for (const auto& s : suggestions) {
            Json item{{"time", s.time_field},
                      {"category", s.category_field},
                      {"value", s.value_field},
                      {"score", s.score},
                      {"line", suggestion_line(s)}};
            // The key is present only for wide readings, so its absence tells a reader of the JSON
            // that the fields are columns of the table itself.
            if (s.is_wide()) item["wide"] = std::string(core::wide_shape_token(s.wide.shape));
            list.push_back(std::move(item));
        }
        result["suggestions"] = std::move(list);
        // Path and selection appear only with remembered settings. A null selection says that no
        // complete set of fields was saved, which differs from the key being absent.
        if (remembered) {
            result["path"] = source.path;
            if (remembered->fields)
                result["selection"] = Json{{"time", remembered->fields->time_field},
                                           {"category", remembered->fields->category_field},
                                           {"value", remembered->fields->value_field}};
            else
                result["selection"] = nullptr;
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
    if (suggestions.empty()) out << NO_SUGGESTION << "\n" << no_suggestion_hint(source) << "\n";
    for (const auto& s : suggestions) out << suggestion_line(s) << "\n";
    return 0;
}

// Names must match exactly, including upper and lower case; the error lists the columns so that
// the right spelling can be copied.
void require_field(const core::DataSource& source, const std::string& field) {
    const auto& fields = source.fields();
    if (std::find(fields.begin(), fields.end(), field) == fields.end())
        throw core::Error("Feld nicht gefunden: " + field + " (vorhanden: " + join(fields, ", ") + ")");
}

// The detection of a source, run once and only when something asks for it: fields named on the
// command line that the table has need none.
class Detection {
public:
    // Only references are kept, so source and printer must outlive this object.
    Detection(const core::DataSource& source, ProgressPrinter& progress) : source_(source), progress_(progress) {}
    const std::vector<core::FieldSuggestion>& suggestions() {
        // The optional tells "not run yet" from "run and found nothing", so an empty result is not
        // computed again.
        if (!found_) found_ = core::inspect_source(source_, progress_of(progress_));
        return *found_;
    }
    // The wide reading whose long fields have these names; none when the table has them itself.
    const core::FieldSuggestion* wide_named(const std::string& time, const std::string& category,
                                            const std::string& value) {
        // Real columns win over a wide reading of the same names, and this test comes first so
        // that no detection runs when they exist. A returned pointer leads into the stored
        // suggestions and is valid only as long as this object lives.
        if (has_field(source_, time) && has_field(source_, category) && has_field(source_, value)) return nullptr;
        for (const core::FieldSuggestion& s : suggestions())
            if (s.is_wide() && s.time_field == time && s.category_field == category && s.value_field == value)
                return &s;
        return nullptr;
    }

private:
    const core::DataSource& source_;
    ProgressPrinter& progress_;
    std::optional<std::vector<core::FieldSuggestion>> found_;
};

}  // namespace

// Fills gaps in a fixed order: command line, remembered selection, then detection for the fields
// or the workbench defaults for the rest. The source has to be loaded before the fields are
// settled, because saved names are tested against its columns.
Selection choose_selection(const CliOptions& given, std::ostream& err, ProgressPrinter& progress) {
    Selection selection;
    if (given.from_settings) selection.remembered = remembered_source();
    CliOptions options = selection.remembered ? with_remembered_file(given, *selection.remembered) : given;
    // Held by shared pointer because the Selection returned keeps the table, or a long view made
    // from it, beyond this function.
    const auto loaded = std::make_shared<const core::DataSource>(load(options, err, progress));
    const core::DataSource& source = *loaded;
    Detection detection(source, progress);
    if (selection.remembered) {
        const Remembered& remembered = *selection.remembered;
        if (!options.aggregation) options.aggregation = remembered.aggregation;
        // The remembered flag is always a definite value, so with remembered settings the default
        // further down is not reached.
        if (!options.accumulate) options.accumulate = remembered.accumulate;
        // A time field on the command line rules out the saved fields altogether; the two sets are
        // not mixed. Saved names are accepted as columns or as the long fields of a wide reading.
        if (!options.time_field && remembered.fields) {
            const workbench::FieldTriple& saved = *remembered.fields;
            if ((has_field(source, saved.time_field) && has_field(source, saved.category_field) &&
                 has_field(source, saved.value_field)) ||
                detection.wide_named(saved.time_field, saved.category_field, saved.value_field)) {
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
    // A wide reading works on its long view of the table.
    const core::FieldSuggestion* wide = nullptr;
    // The other two fields are read without a test, so whoever fills the options must set all
    // three or none.
    if (options.time_field) {
        selection.time = *options.time_field;
        selection.category = *options.category_field;
        selection.value = *options.value_field;
        // When a wide reading matches, the names are those of its long view and not columns of the
        // table, so require_field would wrongly refuse them and is skipped.
        wide = detection.wide_named(selection.time, selection.category, selection.value);
        if (!wide)
            for (const std::string* field : {&selection.time, &selection.category, &selection.value})
                require_field(source, *field);
    } else {
        // The first suggestion is taken as the best one. Here an empty list is an error, since
        // nothing can be exported without fields.
        const std::vector<core::FieldSuggestion>& suggestions = detection.suggestions();
        if (suggestions.empty()) throw core::Error(std::string(NO_SUGGESTION) + "\n" + no_suggestion_hint(source));
        if (suggestions.front().is_wide()) wide = &suggestions.front();
        selection.time = suggestions.front().time_field;
        selection.category = suggestions.front().category_field;
        selection.value = suggestions.front().value_field;
    }
    // From here on the source has the chosen names as its fields, whether it is the table itself
    // or the long view.
    selection.source = wide ? core::source_for_suggestion(loaded, *wide) : loaded;
    if (wide) selection.wide_text = std::string(core::wide_shape_text(wide->wide.shape));
    progress.finish();
    // Without a choice the workbench's defaults hold, so that the same file gives the same numbers
    // here and in the window.
    selection.accumulate = options.accumulate.value_or(workbench::keys::accumulate.fallback);
    // The default is kept as a label of the workbench, whereas the options carry tokens, so it is
    // translated first.
    selection.aggregation = options.aggregation.value_or(std::string(
        workbench::token_for_label(workbench::keys::aggregation.tokens, workbench::keys::aggregation.fallback)));
    // Moved last, since the lines above still read the options.
    selection.options = std::move(options);
    return selection;
}

// Works in layers: saved display settings, the saved selection, the fields actually chosen, and
// then filter and exclusions. The chosen fields must be set before the later layers, because
// filter options are worked out from these settings and exclusions are looked up by the chosen
// names.
static workbench::Settings remembered_selection_settings(const core::DataSourcePtr& source,
                                                         const Remembered* remembered, const Selection& selection,
                                                         workbench::ColumnIndexCache& columns) {
    std::vector<std::string> families;
    const Json* ui = nullptr;
    if (remembered) {
        // Points into the remembered document, which the caller keeps alive during the call.
        if (auto it = remembered->document.find("ui"); it != remembered->document.end()) ui = &*it;
    }
    const Json empty = Json::object();
    workbench::Settings settings = workbench::read_settings(ui ? *ui : empty, families);
    std::optional<workbench::RestoredSelection> restored;
    if (remembered)
        restored = workbench::restore_selection(settings, remembered->selection, source->fields(), families);
    settings.time_field = selection.time;
    settings.category_field = selection.category;
    settings.value_field = selection.value;
    settings.accumulate = selection.accumulate;
    settings.aggregation = std::string(workbench::aggregation_label(selection.aggregation));
    // Without remembered settings there is no filter or exclusion to restore, and restored is
    // empty, so the lines below must not be reached.
    if (!remembered) return settings;
    if (restored->filter_values) {
        settings.filter_values = workbench::chosen_filter_values(
            *restored->filter_values,
            workbench::filter_value_options(source, workbench::filter_state(settings), columns));
        settings.filter_value = workbench::filter_value_display(settings.filter_values);
    }
    // The key uses the path and data set of the source in use, and the field names of the
    // selection rather than the saved ones. Exclusions stored for another category or time field
    // are therefore not applied. Without a key, the lists stay as they are.
    const std::string key = workbench::source_key(source->path, source->dataset);
    if (auto k = workbench::exclusion_key(key, selection.category))
        settings.excluded_values =
            workbench::load_exclusions(remembered->document, *k, std::span<const std::string>(settings.excluded_values))
                .values;
    if (auto k = workbench::period_exclusion_key(key, selection.time))
        settings.excluded_periods =
            workbench::load_period_exclusions(remembered->document, *k,
                                              std::span<const std::string>(settings.excluded_periods))
                .values;
    return settings;
}

namespace {

// The data switches given on the command line win over the remembered or default settings.
void apply_data_switches(workbench::Settings& settings, const CliOptions& options) {
    // The options are tested for presence, not truth: an explicit false switches interpolation
    // off, while an unset option leaves the setting alone.
    if (options.interpolate) settings.interpolate_missing_values = *options.interpolate;
    if (options.exclude_aggregates) settings.exclude_aggregates = *options.exclude_aggregates;
    // Labels are added to the exclusions already in the settings, not put in their place.
    // Comparing the normalised form keeps a label that is already excluded, or given twice, from
    // being listed twice.
    for (const std::string& label : options.excluded) {
        const std::string normalised = core::normalize_label(label);
        if (std::find(settings.excluded_values.begin(), settings.excluded_values.end(), normalised) ==
            settings.excluded_values.end())
            settings.excluded_values.push_back(normalised);
    }
    if (options.formula) {
        settings.conversion_formula = *options.formula;
        // Checked when the command line was read, so it applies.
        workbench::apply_conversion_formula(settings);
    }
    // The setting holds text, so 10 becomes "10".
    if (options.top) settings.top_count = std::to_string(*options.top);
}

}  // namespace

// The switches come second because the first step overwrites exclusions and other values from the
// saved state; in the reverse order the command line would lose.
workbench::Settings selection_settings(const core::DataSourcePtr& source, const Remembered* remembered,
                                       const Selection& selection, workbench::ColumnIndexCache& columns) {
    workbench::Settings settings = remembered_selection_settings(source, remembered, selection, columns);
    apply_data_switches(settings, selection.options);
    return settings;
}

namespace {

// Goes from selection to settings to export request, and reports what was written. The target
// folder stays unset unless one was given, which leaves the choice to the export.
int run_csv(const CliOptions& given, std::ostream& out, std::ostream& err, ProgressPrinter& progress) {
    Selection selection = choose_selection(given, err, progress);
    std::optional<fs::path> folder;
    if (selection.options.out_dir) folder = fs::path(*selection.options.out_dir);
    // The files equal those of "Brivano-CSV exportieren" on the same selection: with the remembered
    // settings or, without them, the workbench's defaults.
    workbench::ColumnIndexCache columns;
    // The same column cache serves the settings and the export, so it has to live until the export
    // is done.
    const workbench::Settings settings = selection_settings(
        selection.source, selection.remembered ? &*selection.remembered : nullptr, selection, columns);
    workbench::ExportRequest request = workbench::export_request(selection.source, settings);
    request.folder = std::move(folder);
    std::string notices;
    const core::ExportResult result = workbench::export_current(request, columns, progress_of(progress), &notices);
    progress.finish();
    // Notices go to standard error, so that with JSON standard output holds nothing but the one
    // document.
    if (!notices.empty()) err << "brivano_export: " << notices << "\n";
    if (selection.options.json) {
        print_json(out, Json{{"csv_path", result.csv_path.string()},
                             {"meta_path", result.meta_path.string()},
                             {"rows_written", result.rows_written},
                             {"periods", result.periods},
                             {"categories", result.categories}});
        return 0;
    }
    out << "CSV: " << result.csv_path.string() << "\n"
        << "Metadaten: " << result.meta_path.string() << "\n"
        << "Felder: Zeit " << selection.time << ", Kategorie " << selection.category << ", Wert " << selection.value
        << "\n";
    if (!selection.wide_text.empty()) out << "Lesart: " << selection.wide_text << "\n";
    out << "Kategorien: " << result.rows_written << "\n"
        << "Zeitpunkte: " << result.periods.size() << "\n";
    return 0;
}

}  // namespace

// Anything that is neither "inspect" nor "video" runs as csv, so a new command needs its own line
// here. Exceptions derived from std::exception end here as one message and status 1.
int run_command(const CliOptions& options, std::ostream& out, std::ostream& err, ProgressPrinter& progress) {
    try {
        // The working folder is settled first, as the workbench does at its start.
        core::paths();
        if (options.command == "inspect") return run_inspect(options, out, err, progress);
        if (options.command == "video") return run_video(options, out, err, progress);
        return run_csv(options, out, err, progress);
    } catch (const std::exception& e) {
        progress.finish();
        err << "brivano_export: " << core::describe_exception(e) << "\n";
        return 1;
    }
}

#ifndef BRIVANO_CLI_VIDEO
// Compiled only when BRIVANO_CLI_VIDEO is not defined; a build that defines it must supply its own
// run_video, or run_command will not link. This version refuses before any file is loaded.
int run_video(const CliOptions&, std::ostream&, std::ostream& err, ProgressPrinter&) {
    err << "brivano_export: Videos kann nur ein Programm mit Qt erzeugen; dieses wurde ohne Qt gebaut.\n";
    return 1;
}
#endif

}  // namespace brivano::cli
