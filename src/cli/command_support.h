#pragma once

#include "cli/cli_args.h"
#include "cli/progress_printer.h"
#include "core/settings_file.h"
#include "core/table.h"
#include "workbench/column_index.h"
#include "workbench/settings.h"
#include "workbench/source_selection.h"

#include <optional>
#include <ostream>
#include <string>

// What the commands share: the source and selection they work on, and the settings it is shown with.
namespace brivano::cli {

// The data core's progress drawn by the printer.
core::ProgressCallback progress_of(ProgressPrinter& printer);

// What the workbench remembers of its last source: the file and data set, and its selection.
struct Remembered {
    std::string path;
    std::string dataset;
    std::optional<workbench::FieldTriple> fields;  // only when all three names are saved
    std::optional<std::string> aggregation;        // a token the command line knows
    bool accumulate = false;                       // a missing flag counts as off, as in the workbench
    core::Json document = core::Json::object();    // the whole settings document
    core::Json selection = core::Json::object();   // the remembered selection record
};

struct Selection {
    CliOptions options;  // with the remembered file filled in
    std::optional<Remembered> remembered;
    // The loaded table, or for a wide reading its long view.
    core::DataSourcePtr source;
    std::string wide_text;  // how a wide table is read; empty for a long one
    std::string time, category, value;
    bool accumulate = true;
    std::string aggregation = "none";
};

// The source and the selection a command works on: the file (or the remembered one), the fields
// given, remembered or suggested, the aggregation and the accumulation. Throws core::Error.
Selection choose_selection(const CliOptions& given, std::ostream& err, ProgressPrinter& progress);

// The settings a selection is shown with: the workbench's remembered ones (filter, exclusions,
// conversion, spreading, time sort, interpolation, display and video settings) or the defaults,
// with the selection's fields, aggregation and accumulation and the command line's data switches
// (interpolation, aggregates, exclusions, formula, number of bars).
workbench::Settings selection_settings(const core::DataSourcePtr& source, const Remembered* remembered,
                                       const Selection& selection, workbench::ColumnIndexCache& columns);

}  // namespace brivano::cli
