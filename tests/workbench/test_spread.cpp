// Spreading several records of one time value into ordered frames, without copying rows.
#include "core/snapshots.h"
#include "support/table_builder.h"
#include "workbench/snapshot_post.h"
#include "workbench/spread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brivano::workbench;
using brivano::core::RowSet;
using brivano::test::make_table;
using brivano::test::V;

namespace {

// The time a row is read with: its spread label, or its own time cell.
std::string time_of(const SpreadRows& spread, const brivano::core::Table& table, size_t row) {
    if (spread.spreads() && spread.time_ids[row] != 0) return spread.labels[spread.time_ids[row] - 1];
    return std::string(table.cell(row, 0).text());
}

}  // namespace

TEST(Spread, TwoStationsOnOneDayBecomeTwoFrames) {
    auto table = make_table({"Datum", "Stoff", "Wert", "Station"}, {{"2020-01-05", "NO2", "10", "Nord"},
                                                                    {"2020-01-05", "NO2", "12", "Süd"},
                                                                    {"2020-01-05", "O3", "30", " Nord "},
                                                                    {"2020-01-06", "NO2", "11", "Nord"}});
    SpreadRows spread = spread_duplicate_time_rows(*table, "Datum", "Stoff", "Wert");
    ASSERT_TRUE(spread.spreads());
    EXPECT_FALSE(spread.limited());
    EXPECT_EQ(spread_limit_message(spread), "");
    EXPECT_EQ(time_of(spread, *table, 0), "2020-01-05__brivanospread__0000of0002");
    EXPECT_EQ(time_of(spread, *table, 1), "2020-01-05__brivanospread__0001of0002");
    // Another category of the same record shares its slot: each slot is one whole frame.
    EXPECT_EQ(time_of(spread, *table, 2), "2020-01-05__brivanospread__0000of0002");
    EXPECT_EQ(spread.time_ids[3], 0u);    // one record on that day: the plain label stays
    EXPECT_EQ(spread.labels.size(), 2u);  // one label per slot, not per row

    auto built = std::make_shared<const brivano::core::SnapshotData>(brivano::core::build_snapshot_data(
        *table, "Datum", "Stoff", "Wert", false, brivano::core::Aggregation::None, nullptr,
        brivano::core::SnapshotReading{1.0, spread.time_ids, spread.labels}));
    // In the preview's period order the frames of a day come right after each other, before the next day.
    SharedSnapshots sorted = sort_snapshot_data_for_mode(built, "Wert");
    const brivano::core::SnapshotData& data = *sorted;
    EXPECT_EQ(data.periods(), (std::vector<std::string>{"2020-01-05__brivanospread__0000of0002",
                                                        "2020-01-05__brivanospread__0001of0002", "2020-01-06"}));
    EXPECT_EQ(data.value("2020-01-05__brivanospread__0001of0002", "NO2"), 12.0);
}

TEST(Spread, NothingSpreadsWithoutOtherFieldsOrDuplicates) {
    auto plain = make_table({"Datum", "Stoff", "Wert"}, {{"2020", "A", "1"}, {"2020", "A", "2"}});
    EXPECT_FALSE(spread_duplicate_time_rows(*plain, "Datum", "Stoff", "Wert").spreads());
    // Rows without any other value share one record key; empty periods take no part.
    auto blanks =
        make_table({"Datum", "Stoff", "Wert", "Station"},
                   {{"2020", "A", "1", "  "}, {"2020", "B", "2", nullptr}, {"", "A", "3", "x"}, {"", "A", "3", "y"}});
    EXPECT_FALSE(spread_duplicate_time_rows(*blanks, "Datum", "Stoff", "Wert").spreads());
}

TEST(Spread, ChosenRowsAreNumberedInSetOrder) {
    auto table = make_table({"Datum", "Stoff", "Wert", "Station"},
                            {{"2020", "A", "1", "x"}, {"2020", "A", "2", "y"}, {"2020", "A", "3", "z"}});
    const std::vector<uint32_t> chosen = {2, 0};
    SpreadRows spread = spread_duplicate_time_rows(RowSet(*table, chosen), "Datum", "Stoff", "Wert");
    ASSERT_EQ(spread.time_ids.size(), 2u);
    EXPECT_EQ(spread.labels[spread.time_ids[0] - 1], "2020__brivanospread__0000of0002");  // row z first
    EXPECT_EQ(spread.labels[spread.time_ids[1] - 1], "2020__brivanospread__0001of0002");
}

TEST(Spread, MoreRecordGroupsThanFourDigitsHoldAreReportedNotMerged) {
    std::vector<std::vector<V>> rows;
    const size_t groups = SPREAD_SLOT_LIMIT + 2;
    for (size_t i = 0; i < groups; ++i) rows.push_back({"2020", "A", "1", "S" + std::to_string(i)});
    rows.push_back({"2021", "A", "1", "S1"});
    auto table = make_table({"Datum", "Stoff", "Wert", "Station"}, rows);
    SpreadRows spread = spread_duplicate_time_rows(*table, "Datum", "Stoff", "Wert");
    ASSERT_TRUE(spread.limited());
    EXPECT_EQ(spread.limited_periods, (std::vector<std::string>{"2020"}));
    EXPECT_EQ(spread.unspread_rows, 2u);
    EXPECT_EQ(spread.labels.size(), SPREAD_SLOT_LIMIT);
    EXPECT_EQ(spread.labels.front(), "2020__brivanospread__0000of9999");
    EXPECT_EQ(spread.labels.back(), "2020__brivanospread__9998of9999");
    // Every label reads back as a spread label; the groups beyond stay in the plain period.
    for (const std::string& label : spread.labels) ASSERT_TRUE(brivano::core::split_spread_period(label)) << label;
    EXPECT_EQ(spread.time_ids[groups - 1], 0u);
    EXPECT_EQ(spread.time_ids[groups - 2], 0u);
    EXPECT_EQ(spread_limit_message(spread),
              "Verteilen begrenzt: Zeitpunkt 2020 mit mehr als 9999 Datensätzen; 2 Zeilen bleiben unverteilt.");
}

TEST(Spread, PeriodValueForm) {
    EXPECT_EQ(spread_period_value("2020", 1, 3), "2020__brivanospread__0001of0003");
    EXPECT_EQ(spread_period_value("2020", -4, 0), "2020__brivanospread__0000of0001");
}
