#pragma once

#include "core/detection.h"
#include "core/settings_file.h"
#include "workbench/settings.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivano::workbench {

// The key a source's remembered records are filed under: the absolute path with links followed
// (the path as given when that fails), "|", the dataset name. Empty for an empty path, i.e.
// without a source.
std::string source_key(std::string_view path, std::string_view dataset);

// The selection remembered with `last_source`, waiting for the source it belongs to.
struct PendingSelection {
    std::string source_key;  // the key of `last_source`'s path and dataset
    core::Json selection;    // always an object
};

// What start-up finds in `last_source`: the file to re-open, the summary line describing it and
// the selection to keep pending. Nothing when there is no `last_source` object with a non-empty
// text `path`.
struct LastSource {
    std::string path;
    std::string dataset;  // empty when missing
    std::optional<PendingSelection> pending;
    std::string summary;  // "Gespeichert ist: …. Tabelle/View: …. Auswahl: …."
};
std::optional<LastSource> last_source(const core::Json& document);

// Summary lines of the start-up and of a loaded source.
inline constexpr std::string_view NO_SOURCE_SUMMARY =
    "Noch keine Datenquelle im Speicher. Laden Sie eine SQLite-, CSV-, XLSX- oder ODS-Datei von der Platte.";
std::string missing_source_summary(std::string_view path);
std::string loaded_summary(std::string_view path, std::string_view dataset);

// The lines the field list shows until the first chart drawing: "Feld: " + name, at most 40.
inline constexpr std::size_t FIELD_PREVIEW_LINES = 40;
std::vector<std::string> field_preview_lines(std::span<const std::string> fields);

// Which remembered selection a newly installed source takes: the pending selection whatever source
// it was remembered for; otherwise the source's own record. With neither, the user is asked about
// default settings when other sources have records of their own.
struct SelectionChoice {
    std::optional<core::Json> selection;  // an object when present
    bool ask_reset_to_defaults = false;
};
SelectionChoice choose_selection(const core::Json& document, const std::optional<PendingSelection>& pending,
                                 std::string_view key);

// Applies a remembered selection to `settings`, a plain copy the caller pushes to the model in
// one step. Nothing is touched unless the three saved field names are all among `fields`; the
// result says whether the selection was used. Font families not offered yet are added to
// `families`.
struct RestoredSelection {
    bool restored = false;
    // The filter values to hand to the filter (without refreshing or saving); only when the saved
    // filter field is one of the fields. Empty means no filter value.
    std::optional<std::vector<std::string>> filter_values;
};
RestoredSelection restore_selection(Settings& settings, const core::Json& selection,
                                    std::span<const std::string> fields, std::vector<std::string>& families);

// The question asked when a source without a record of its own is installed while other sources
// have one; on yes the settings of a data set go back to their defaults.
inline constexpr std::string_view RESET_TO_DEFAULTS_QUESTION =
    "Für diese Datenquelle sind noch keine Einstellungen gespeichert.\n\n"
    "Sollen die Einstellungen für diesen Datensatz auf Standardwerte zurückgestellt werden?";

// One row of the suggestion list: "{reason}  (Score 21.4)".
std::string suggestion_row_text(const core::FieldSuggestion& suggestion);

struct FieldTriple {
    std::string time_field;
    std::string category_field;
    std::string value_field;
};

// Whether a remembered triple at `index` gives way to the best suggestion: only for a restored
// selection, when it sits below the top, names a raw or technical field and the best suggestion
// scores at least one point more.
bool saved_selection_should_yield(std::span<const core::FieldSuggestion> suggestions, std::optional<std::size_t> index,
                                  bool selection_from_settings);

// The suggestion row to select after a detection, or nothing to keep the user's own triple. The
// chosen triple counts as the user's own only when all three names are fields of the source and
// were not merely restored; otherwise the best suggestion applies. Nothing without suggestions.
std::optional<std::size_t> choose_suggestion_index(std::span<const core::FieldSuggestion> suggestions,
                                                   const FieldTriple& chosen, std::span<const std::string> fields,
                                                   bool selection_from_settings);

// `load_last_file`: the path and dataset (nothing for an empty name) of `last_source`, or nothing
// when there is no `last_source` object with a non-empty text `path`.
struct FileToLoad {
    std::string path;
    std::optional<std::string> dataset;
};
std::optional<FileToLoad> last_file_to_load(const core::Json& document);

}  // namespace brivano::workbench
