/*
 * Exercises the logic behind the exclusion, period and filter value windows without opening any
 * window. Lists of values are turned into lines with a mark, and selected row numbers are mapped
 * back to the stored values. The exclusion actions change a shared FilterState and report whether
 * something changed and whether the menu entry should be ticked. DeletedPeriods works on the same
 * state but keeps its own record of deletions for undo. FilterValuePicker keeps a working set
 * across searches, and the caller hands it the flags of the rows now visible before the list
 * changes.
 */
#include "workbench/filter_lists.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace brivano::workbench;

namespace {

using Texts = std::vector<std::string>;
using Flags = std::vector<std::uint8_t>;

// Collects the displayed text of the lines, so that a whole window can be compared in one step.
Texts texts_of(const std::vector<ExclusionLine>& lines) {
    Texts out;
    for (const auto& line : lines) out.push_back(line.text());
    return out;
}

// --- category exclusion window ---

TEST(ExclusionWindow, LinesMarkExcludedAndAggregates) {
    // "Berlin" and "berlin" differ only in case, and just the first is marked. The last value
    // already ends in the aggregate suffix and gets it a second time, which shows that the text
    // alone cannot be turned back into a value.
    const Texts values = {"Berlin", "berlin", "World", "Summe [Summe]"};
    const auto lines = exclusion_lines(values, Texts{"Berlin", "World"});
    EXPECT_EQ(texts_of(lines), (Texts{"[x] Berlin", "[ ] berlin", "[x] World [Summe]", "[ ] Summe [Summe] [Summe]"}));
    // rows map back to the values themselves, whatever the text looks like
    const std::vector<std::size_t> rows = {3, 1, 9};
    // The result follows the order of the rows, not of the list: row 3, then row 1. Row 9 lies
    // beyond the four lines and is skipped.
    EXPECT_EQ(chosen_values(lines, rows), (Texts{"Summe [Summe]", "berlin"}));
}

TEST(ExclusionWindow, ModeTokens) {
    for (ExclusionMode mode : {ExclusionMode::Exclude, ExclusionMode::Include, ExclusionMode::Aggregates})
        EXPECT_EQ(exclusion_mode_from_token(exclusion_mode_token(mode)), mode);
    EXPECT_EQ(exclusion_mode_token(ExclusionMode::Aggregates), "aggregates");
    // An unknown token falls back to Exclude instead of failing.
    EXPECT_EQ(exclusion_mode_from_token("irgendwas"), ExclusionMode::Exclude);
}

TEST(ExclusionWindow, ExcludeAndIncludeCompareExactly) {
    FilterState state;
    // FilterState starts with aggregates hidden. That flag alone would tick the menu entry, so it
    // is cleared to let the excluded values decide.
    state.exclude_aggregates = false;
    const Texts detected = {"World"};
    ExclusionOutcome out = apply_exclusion_action(state, ExclusionMode::Exclude, Texts{"Berlin", "World"}, detected);
    EXPECT_TRUE(out.changed);
    EXPECT_TRUE(out.menu_check);  // every detected aggregate is excluded now
    EXPECT_EQ(state.excluded_values, (Texts{"Berlin", "World"}));

    out = apply_exclusion_action(state, ExclusionMode::Include, Texts{"berlin", "World"}, detected);
    EXPECT_TRUE(out.changed);
    // "World" is detected but no longer excluded, so the tick goes.
    EXPECT_FALSE(out.menu_check);
    EXPECT_EQ(state.excluded_values, Texts{"Berlin"});  // 'berlin' is another value

    out = clear_excluded_values(state);
    EXPECT_TRUE(out.changed);
    EXPECT_FALSE(out.menu_check);
    EXPECT_TRUE(state.excluded_values.empty());
}

TEST(ExclusionWindow, DetectedAggregatesMode) {
    FilterState state;
    state.exclude_aggregates = false;
    state.excluded_values = {"Berlin"};
    // With nothing detected the action must leave the state alone: the flag stays off, "Berlin"
    // stays excluded, and only a status text is returned.
    ExclusionOutcome none = apply_exclusion_action(state, ExclusionMode::Aggregates, {}, {});
    EXPECT_FALSE(none.changed);
    EXPECT_FALSE(none.menu_check);
    EXPECT_EQ(none.status, "Keine erkannten Summen/Aggregate in der aktuellen Auswahl.");
    EXPECT_FALSE(state.exclude_aggregates);

    ExclusionOutcome some = apply_exclusion_action(state, ExclusionMode::Aggregates, {}, Texts{"Welt", "Summe"});
    EXPECT_TRUE(some.changed);
    EXPECT_TRUE(some.menu_check);
    EXPECT_TRUE(state.exclude_aggregates);
    // Detected aggregates are appended behind the values excluded by hand.
    EXPECT_EQ(state.excluded_values, (Texts{"Berlin", "Welt", "Summe"}));
}

TEST(ExclusionWindow, MenuCheckOffAllowsTheDetectedAggregatesAgain) {
    FilterState state;
    state.excluded_values = {"Berlin", "Welt"};
    // Unticking removes only the detected values passed in, so "Berlin", excluded by hand, stays.
    ExclusionOutcome out = on_detected_aggregates_menu(state, false, Texts{"Welt"});
    EXPECT_TRUE(out.changed);
    EXPECT_FALSE(state.exclude_aggregates);
    EXPECT_EQ(state.excluded_values, Texts{"Berlin"});

    out = on_detected_aggregates_menu(state, true, Texts{"Welt"});
    EXPECT_TRUE(state.exclude_aggregates);
    EXPECT_EQ(state.excluded_values, (Texts{"Berlin", "Welt"}));
}

// The flag alone is enough for the tick. Without it, each detected value must be among the
// excluded ones, in any order, and an empty detected list does not count as fulfilled.
TEST(ExclusionWindow, MenuCheckState) {
    EXPECT_TRUE(detected_aggregates_check(true, {}, {}));
    EXPECT_FALSE(detected_aggregates_check(false, {}, {}));
    EXPECT_FALSE(detected_aggregates_check(false, Texts{"Welt", "Summe"}, Texts{"Welt"}));
    EXPECT_TRUE(detected_aggregates_check(false, Texts{"Welt", "Summe"}, Texts{"Summe", "Berlin", "Welt"}));
}

// --- period exclusion window and the keyboard ---

TEST(PeriodWindow, LinesKeepThePeriodAsStored) {
    const auto lines = period_lines(Texts{"2019", "2020-03-01", "2021"}, Texts{"2020-03-01"});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text(), "[ ] 2019");
    EXPECT_EQ(lines[1].text(), "[x] 2020-03-01");
    // Rows out of order: the periods come back in this order, 2021 before 2019.
    const std::vector<std::size_t> rows = {2, 0};
    EXPECT_EQ(chosen_periods(lines, rows), (Texts{"2021", "2019"}));
}

// DeletedPeriods remembers the order of deletion, while the excluded periods in the state decide
// what is still hidden. restore() goes back from the latest deletion to the first one still
// hidden, so after 2021 was allowed again it returns 2020.
TEST(DeletedFrames, RestoredInReverseOrderSkippingAllowedOnes) {
    FilterState state;
    DeletedPeriods deleted;
    EXPECT_EQ(deleted.restore(state), std::nullopt);  // nothing deleted: nothing happens

    EXPECT_TRUE(deleted.delete_period(state, "2019"));
    EXPECT_TRUE(deleted.delete_period(state, "2020"));
    EXPECT_FALSE(deleted.delete_period(state, "2020"));  // already hidden
    EXPECT_TRUE(deleted.delete_period(state, "2021"));
    EXPECT_EQ(state.excluded_periods, (Texts{"2019", "2020", "2021"}));

    // allowed again through the window in the meantime: skipped by Ctrl-Z
    state.excluded_periods = without_texts(state.excluded_periods, Texts{"2021"});
    EXPECT_EQ(deleted.restore(state), "2020");
    EXPECT_EQ(deleted.restore(state), "2019");
    EXPECT_EQ(deleted.restore(state), std::nullopt);
    EXPECT_TRUE(state.excluded_periods.empty());
}

TEST(DeletedFrames, StatusTexts) {
    EXPECT_EQ(deleted_frame_status("2020"), "Zeitpunkt ausgeblendet: 2020. Ctrl-Z holt ihn zurück.");
    EXPECT_EQ(restored_frame_status("2020"), "Zeitpunkt wiederhergestellt: 2020.");
}

// --- filter value window ---

Texts visible_values(const FilterValuePicker& picker) {
    Texts out;
    for (std::size_t row = 0; row < picker.visible().size(); ++row) out.push_back(picker.visible_value(row));
    return out;
}

// A flag belongs to a visible row, not to a position in the full list, so the length changes with
// each search.
Flags visible_flags(const FilterValuePicker& picker) {
    Flags out;
    for (std::size_t row = 0; row < picker.visible().size(); ++row) out.push_back(picker.visible_selected(row));
    return out;
}

// Sorted like the values of a field. "Straße 1" is there for the search without regard to case,
// where ß has to match SS.
const Texts REGIONS = {"Bayern", "Berlin", "Hamburg", "Hessen", "Straße 1"};

TEST(FilterValuePicker, StartsFromTheChosenValuesOfTheField) {
    FilterValuePicker picker(REGIONS, Texts{"Hessen", "Mars"});
    EXPECT_EQ(visible_values(picker), REGIONS);
    EXPECT_EQ(visible_flags(picker), (Flags{0, 0, 0, 1, 0}));
    EXPECT_EQ(picker.working_set(), Texts{"Hessen"});  // "Mars" is no value of the field
}

// search() first takes over the flags of the rows shown so far and then applies the new text. That
// is why the first call passes five flags and the second three, one for each value found by "b".
TEST(FilterValuePicker, SearchKeepsTheStateOfHiddenValues) {
    FilterValuePicker picker(REGIONS, Texts{"Hessen"});
    // the user selects Bayern too, then searches for "b" (trimmed, any case)
    picker.search("  B ", Flags{1, 0, 0, 1, 0});
    EXPECT_EQ(visible_values(picker), (Texts{"Bayern", "Berlin", "Hamburg"}));
    EXPECT_EQ(visible_flags(picker), (Flags{1, 0, 0}));
    // unselect Bayern, select Berlin; Hessen stays chosen while hidden
    picker.search("STRASSE", Flags{0, 1, 0});
    EXPECT_EQ(visible_values(picker), Texts{"Straße 1"});
    // Only "Straße 1" is visible, hence one flag. Berlin comes from the flags passed to the second
    // search, and Hessen was never visible since the first one.
    EXPECT_EQ(picker.apply(Flags{1}), (Texts{"Berlin", "Hessen", "Straße 1"}));
}

TEST(FilterValuePicker, ButtonsWorkOnTheVisibleValues) {
    FilterValuePicker picker(REGIONS, Texts{"Bayern", "Hessen"});
    picker.search("er", visible_flags(picker));  // Bayern, Berlin
    // Only the two matches are flipped: Bayern goes, Berlin comes, and Hessen stays chosen out of
    // sight.
    picker.invert();
    EXPECT_EQ(visible_flags(picker), (Flags{0, 1}));
    EXPECT_EQ(picker.working_set(), (Texts{"Berlin", "Hessen"}));
    picker.unselect_all();
    EXPECT_EQ(picker.working_set(), Texts{"Hessen"});
    // The current flags are passed along so that clearing the search text does not alter the
    // choice.
    picker.search("", visible_flags(picker));
    picker.select_all();
    // choosing every value hands the whole field to set_filter_values, which stores "all"
    EXPECT_EQ(picker.apply(visible_flags(picker)), REGIONS);
    EXPECT_TRUE(chosen_filter_values(picker.working_set(), REGIONS).empty());
}

}  // namespace
