/*
 * Checks the filter rules of the workbench on plain values: which filter values are in force,
 * which entries the drop-down lists offer, how the summary reads and what the resets touch. A
 * choice is stored twice, as the set of chosen values and as the text shown, and the set takes
 * precedence. An empty set normally stands for all values, which is why choosing every value is
 * stored as an empty set. The update functions take the stored choice and the values now
 * available, and drop what has vanished. Entries carry a kind besides their text, because a real
 * value may read like one of the special entries.
 */
#include "workbench/filters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brivano::workbench;

namespace {

using Texts = std::vector<std::string>;

// Pads to three digits so that text order equals number order: "Wert 007" comes before "Wert 010".
// The count must not exceed 1000, because with a four-digit index the unsigned 3 - n.size() would
// wrap round.
Texts numbered(std::size_t count) {
    Texts values;
    for (std::size_t i = 0; i < count; ++i) {
        std::string n = std::to_string(i);
        values.push_back("Wert " + std::string(3 - n.size(), '0') + n);
    }
    return values;
}

// Only the three filter fields are set. The rest keeps its defaults, including aggregates being
// hidden, which the summary test relies on.
FilterState with_filter(std::string field, Texts chosen, std::string shown = "(alle)") {
    FilterState state;
    state.filter_field = std::move(field);
    state.filter_values = std::move(chosen);
    state.filter_value = std::move(shown);
    return state;
}

// --- shown value and the values the filter keeps ---

TEST(FilterValues, DisplayNamesAllOneOrTheCount) {
    EXPECT_EQ(filter_value_display({}), "(alle)");
    EXPECT_EQ(filter_value_display(Texts{"Bayern"}), "Bayern");
    EXPECT_EQ(filter_value_display(Texts{"Bayern", "Hessen", "Berlin"}), "(3 Werte)");
}

// The whole text has to match: a missing parenthesis, no digits, a number word or a trailing space
// each make it an ordinary value.
TEST(FilterValues, MultiValuesTextNeedsDigitsBetweenTheParentheses) {
    EXPECT_TRUE(is_multi_values_text("(3 Werte)"));
    EXPECT_TRUE(is_multi_values_text("(120 Werte)"));
    EXPECT_FALSE(is_multi_values_text("( Werte)"));
    EXPECT_FALSE(is_multi_values_text("(drei Werte)"));
    EXPECT_FALSE(is_multi_values_text("(3 Werte) "));
    EXPECT_FALSE(is_multi_values_text("3 Werte)"));
}

// The field is looked at first, since without one the chosen values do not count. Then comes the
// chosen set, and only if that is empty the shown text, unless it is empty, "(alle)" or a count.
TEST(FilterValues, SelectedValuesFollowFieldChosenSetAndShownValue) {
    struct Case {
        FilterState state;
        Texts selected;
    };
    const std::vector<Case> cases = {
        {with_filter("(keine)", {"Bayern"}), {}},
        {with_filter("", {"Bayern"}), {}},
        {with_filter("Land", {"Bayern", "Hessen"}, "(2 Werte)"), {"Bayern", "Hessen"}},
        // a single value stored by an older version, without the chosen set
        {with_filter("Land", {}, "Bayern"), {"Bayern"}},
        {with_filter("Land", {}, "(alle)"), {}},
        {with_filter("Land", {}, "(7 Werte)"), {}},
        {with_filter("Land", {}, ""), {}},
        // a real value that reads like the count entry, chosen as one value
        {with_filter("Land", {"(3 Werte)"}, "(3 Werte)"), {"(3 Werte)"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(selected_filter_values(c.state), c.selected) << c.state.filter_field << " / " << c.state.filter_value;
        // Ties the two functions together: the filter applies exactly when it selects at least one
        // value.
        EXPECT_EQ(filter_applies(c.state), !c.selected.empty());
    }
}

TEST(FilterValues, ChoosingNormalisesDropsUnknownAndSorts) {
    const Texts options = {"Bayern", "berlin", "Hessen"};
    // Values are trimmed, blanks and the unknown "Mars" dropped, and the double "Hessen" kept
    // once. A plain byte comparison would put "Hessen" before "berlin", so the order expected here
    // does not depend on upper or lower case.
    EXPECT_EQ(chosen_filter_values(Texts{"  Hessen ", "berlin", "", "Mars", "Hessen"}, options),
              (Texts{"berlin", "Hessen"}));
    // without any values known, the given ones stay
    EXPECT_EQ(chosen_filter_values(Texts{"Mars", " "}, {}), Texts{"Mars"});
}

TEST(FilterValues, ChoosingEveryValueMeansAll) {
    const Texts options = {"Bayern", "Berlin", "Hessen"};
    const Texts chosen = chosen_filter_values(Texts{"Hessen", "Bayern", "Berlin"}, options);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(filter_value_display(chosen), "(alle)");
    // Follows the empty set through the display text and back: together with "(alle)" it must not
    // filter anything.
    EXPECT_FALSE(filter_applies(with_filter("Land", chosen, filter_value_display(chosen))));
}

// --- the drop-down lists ---

TEST(FilterFields, VanishedFieldBecomesNone) {
    const Texts fields = {"Jahr", "Land", "Wert"};
    FilterFieldChoice kept = update_filter_fields(fields, "Land");
    EXPECT_EQ(kept.entries, (Texts{"(keine)", "Jahr", "Land", "Wert"}));
    EXPECT_EQ(kept.field, "Land");
    // A stored field that the new table lacks is replaced by "(keine)", so no filter remains on a
    // column that is gone.
    EXPECT_EQ(update_filter_fields(fields, "Region").field, "(keine)");
    EXPECT_EQ(update_filter_fields({}, "Land").entries, Texts{"(keine)"});
}

TEST(FilterValueList, OffersAllAndAtMost500Values) {
    const Texts options = numbered(800);
    FilterValueList list = update_filter_values("(alle)", {}, options);
    // 500 values plus the "(alle)" entry in front. The offset of one puts "Wert 499" at index 500.
    ASSERT_EQ(list.entries.size(), 501u);
    EXPECT_EQ(list.entries[0], (FilterEntry{FilterEntryKind::All, "(alle)"}));
    EXPECT_EQ(list.entries[1], (FilterEntry{FilterEntryKind::Value, "Wert 000"}));
    EXPECT_EQ(list.entries[500].text, "Wert 499");
    EXPECT_EQ(list.shown, 0u);
    EXPECT_TRUE(list.chosen.empty());
}

TEST(FilterValueList, ChosenValueBeyondTheFirst500IsInsertedSecond) {
    const Texts options = numbered(800);
    FilterValueList list = update_filter_values("Wert 700", Texts{"Wert 700"}, options);
    // "Wert 700" lies outside the 500 offered, so it is added behind "(alle)": 1 + 1 + 500
    // entries. Without it the list could not show the current choice.
    ASSERT_EQ(list.entries.size(), 502u);
    EXPECT_EQ(list.entries[1], (FilterEntry{FilterEntryKind::Value, "Wert 700"}));
    EXPECT_EQ(list.shown, 1u);
    EXPECT_EQ(list.shown_text(), "Wert 700");

    FilterValueList within = update_filter_values("Wert 007", Texts{"Wert 007"}, options);
    EXPECT_EQ(within.entries.size(), 501u);
    // "Wert 007" is among the first 500 and is not inserted again. It keeps its place, 7 plus one
    // for "(alle)".
    EXPECT_EQ(within.shown, 8u);
}

TEST(FilterValueList, VanishedChosenValuesAreDropped) {
    const Texts options = {"Bayern", "Hessen"};
    // The shown text is worked out again from what is left: of two values one remains, so its name
    // replaces "(2 Werte)".
    FilterValueList list = update_filter_values("(2 Werte)", Texts{"Bayern", "Saarland"}, options);
    EXPECT_EQ(list.chosen, Texts{"Bayern"});
    EXPECT_EQ(list.shown_text(), "Bayern");

    FilterValueList gone = update_filter_values("(2 Werte)", Texts{"Saarland", "Bremen"}, options);
    EXPECT_TRUE(gone.chosen.empty());
    // When no chosen value survives, the list falls back to all values, and the outdated count
    // text must not be taken for a value.
    EXPECT_EQ(gone.entries[gone.shown].kind, FilterEntryKind::All);
    // a field without values (or "(keine)") clears the chosen set
    EXPECT_TRUE(update_filter_values("Bayern", Texts{"Bayern"}, {}).chosen.empty());
}

TEST(FilterValueList, OlderSingleShownValueIsTakenAsChosen) {
    // The chosen set is empty, but the shown text names a value on offer, so it is moved into the
    // set.
    FilterValueList list = update_filter_values("Hessen", {}, Texts{"Bayern", "Hessen"});
    EXPECT_EQ(list.chosen, Texts{"Hessen"});
    EXPECT_EQ(list.entries[list.shown], (FilterEntry{FilterEntryKind::Value, "Hessen"}));
}

TEST(FilterValueList, RealValueReadingLikeTheCountEntryStaysAValue) {
    const Texts options = {"(2 Werte)", "A", "B"};
    // two values chosen: the count entry is added although a value with its text is offered
    FilterValueList two = update_filter_values("(2 Werte)", Texts{"A", "B"}, options);
    // "(alle)", the count entry and the three real values make five. Entries 1 and 2 carry the
    // same text and differ only in their kind.
    ASSERT_EQ(two.entries.size(), 5u);
    EXPECT_EQ(two.entries[1], (FilterEntry{FilterEntryKind::Count, "(2 Werte)"}));
    EXPECT_EQ(two.shown, 1u);
    // The action follows from the kind, so two entries with equal text lead to different results:
    // one opens the window, the other chooses the value.
    EXPECT_EQ(on_filter_value_selected(two.entries[1]), FilterPickAction::OpenValueWindow);
    EXPECT_EQ(on_filter_value_selected(two.entries[2]), FilterPickAction::ChooseOne);
    EXPECT_EQ(on_filter_value_selected(two.entries[0]), FilterPickAction::ChooseAll);

    // the value itself chosen: it is shown as the value entry, no count entry appears
    FilterValueList one = update_filter_values("(2 Werte)", Texts{"(2 Werte)"}, options);
    EXPECT_EQ(one.entries.size(), 4u);
    EXPECT_EQ(one.entries[one.shown], (FilterEntry{FilterEntryKind::Value, "(2 Werte)"}));
}

TEST(FilterValueWindow, RefusesWithoutFieldOrValues) {
    // The missing field is reported first, even though three values are given. The message about
    // an empty column comes only once a field is chosen, and a single value is enough to open the
    // window.
    EXPECT_EQ(filter_value_window_refusal(false, "Land", 3), NO_FILTER_FIELD_MESSAGE);
    EXPECT_EQ(filter_value_window_refusal(true, "(keine)", 3), NO_FILTER_FIELD_MESSAGE);
    EXPECT_EQ(filter_value_window_refusal(true, "Land", 0), "Diese Auswahlspalte enthält keine Werte.");
    EXPECT_EQ(filter_value_window_refusal(true, "Land", 1), std::nullopt);
}

// --- summary ---

TEST(FilterSummary, CollectsEveryActivePartInOrder) {
    FilterState state;
    // Aggregates are hidden by default, but with a count of 0 there is nothing to report.
    EXPECT_EQ(filter_summary(state, 0), "keine Filter");
    // aggregates count only while they are hidden
    EXPECT_EQ(filter_summary(state, 3), "3 Summen/Aggregate ausgeblendet");
    state.exclude_aggregates = false;
    EXPECT_EQ(filter_summary(state, 3), "keine Filter");

    // A newly built state, so aggregates are hidden again although they were switched off just
    // above.
    state = with_filter("Region", {"Nord", "Süd"}, "(2 Werte)");
    state.excluded_periods = {"2020"};
    EXPECT_EQ(filter_summary(state, 3), "Region=2 Werte; 3 Summen/Aggregate ausgeblendet; 1 Zeitpunkte ausgeschlossen");

    state = with_filter("Region", {"Nord"}, "Nord");
    // Distinct values are counted: three entries with "Berlin" twice give 2.
    state.excluded_values = {"Berlin", "Hamburg", "Berlin"};
    EXPECT_EQ(filter_summary(state, 0), "Region=Nord; 2 Einzelwerte ausgeschlossen");
}

// --- aggregation choice ---

TEST(AggregationChoice, LabelsAndTokens) {
    for (const LabelToken& option : AGGREGATION_OPTIONS) {
        EXPECT_EQ(aggregation_token(option.label), option.token);
        EXPECT_EQ(aggregation_label(option.token), option.label);
        EXPECT_EQ(aggregation_text(option.token), option.label);
    }
    // Unknown input is treated differently by each function: the token falls back to "none" and
    // the label to "Einzelwerte", while aggregation_text returns the unknown token unchanged.
    EXPECT_EQ(aggregation_token("Median"), "none");
    EXPECT_EQ(aggregation_label("median"), "Einzelwerte");
    EXPECT_EQ(aggregation_text("median"), "median");
}

// --- resets ---

TEST(Resets, FiltersAndDatasetDefaults) {
    // The values differ from the defaults so that a forgotten reset shows. The last three fields
    // are no filters and tell the two resets apart.
    Settings settings;
    settings.filter_field = "Land";
    settings.filter_value = "(2 Werte)";
    settings.filter_values = {"A", "B"};
    settings.excluded_values = {"World"};
    settings.excluded_periods = {"2020"};
    settings.exclude_aggregates = false;
    settings.detected_aggregates_excluded = true;
    settings.top_count = "15";
    settings.accumulate = true;
    settings.manual_order_labels = {"B", "A"};

    Settings filters_reset = settings;
    reset_filters(filters_reset);
    // Starts from the changed settings and puts back the filter fields only. Comparing whole
    // objects therefore also proves that top_count, accumulate and the manual order survive.
    Settings expected = settings;
    expected.filter_field = "(keine)";
    expected.filter_value = "(alle)";
    expected.filter_values.clear();
    expected.excluded_values.clear();
    expected.excluded_periods.clear();
    expected.exclude_aggregates = true;
    expected.detected_aggregates_excluded = false;
    EXPECT_EQ(filters_reset, expected);

    Settings dataset_reset = settings;
    dataset_reset.histogram_scale = "Frame-Maximum";
    dataset_reset.value_factor = "1000";
    reset_dataset_settings_to_defaults(dataset_reset);
    EXPECT_EQ(dataset_reset.histogram_scale, "Gesamtmaximum");
    EXPECT_EQ(dataset_reset.hist_text_align, "Rechtsbündig");
    EXPECT_EQ(dataset_reset.hist_bar_start_percent, "35");
    EXPECT_EQ(dataset_reset.number_format, "Keine");
    EXPECT_EQ(dataset_reset.value_factor, "1");
    EXPECT_EQ(dataset_reset.top_count, "10");
    EXPECT_TRUE(dataset_reset.detected_aggregates_excluded);
    Settings fresh;
    fresh.detected_aggregates_excluded = true;  // the one value that differs from a fresh start
    // Compares against a fresh object, so a dataset setting left over from before fails here even
    // if it has no check of its own above.
    EXPECT_EQ(dataset_reset, fresh);
}

TEST(TextSets, AddAndRemoveKeepFirstOccurrence) {
    // The repeated "b" is removed from the existing list too. "a" is already there, and "c" is
    // appended once although it is given twice.
    EXPECT_EQ(with_texts(Texts{"b", "a", "b"}, Texts{"c", "a", "c"}), (Texts{"b", "a", "c"}));
    EXPECT_EQ(without_texts(Texts{"b", "a", "c"}, Texts{"a", "x"}), (Texts{"b", "c"}));
}

}  // namespace
