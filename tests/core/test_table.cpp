/*
 * Fills a table with text, integer and real cells and reads them back by index and by field name,
 * also after a move.
 */
#include "core/table.h"

#include <gtest/gtest.h>

using namespace brivano::core;

TEST(Table, CellsKeepTheirTypeAndTextOutlivesTheSource) {
    Table table({"Datum", "Partei", "Wert"});
    // The date string dies at the end of each pass, so later reads depend on what store() kept.
    // Even rows never set their third cell and stay null there; row 3 holds 3 * 0.5 = 1.5.
    for (int i = 0; i < 3000; ++i) {
        auto row = table.append_row();
        std::string date = "2024-01-" + std::to_string(i);
        row[0] = Cell::from_text(table.store(date));
        row[1] = Cell::from_integer(i);
        if (i % 2) row[2] = Cell::from_real(i * 0.5);
    }
    ASSERT_EQ(table.row_count(), 3000u);
    EXPECT_EQ(table.row(2999)[0].text(), "2024-01-2999");
    EXPECT_EQ(table.row(17).get("Partei").integer, 17);
    EXPECT_TRUE(table.row(2).get("Wert").is_null());
    EXPECT_DOUBLE_EQ(table.row(3).get("Wert").real, 1.5);
    // An unknown field name reads as null instead of failing.
    EXPECT_TRUE(table.row(3).get("Fehlt").is_null());
    EXPECT_EQ(table.field_index("Wert"), 2u);

    // Moving the table keeps every text where it was.
    Table moved = std::move(table);
    EXPECT_EQ(moved.row(0)[0].text(), "2024-01-0");
    EXPECT_EQ(moved.row(1234)[0].text(), "2024-01-1234");
}

TEST(Table, EmptyTextIsTextNotNull) {
    Table table({"a"});
    table.append_row()[0] = Cell::from_text(table.store(""));
    EXPECT_TRUE(table.row(0)[0].is_text());
    EXPECT_EQ(table.row(0)[0].text(), "");
}
