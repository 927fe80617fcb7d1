// Labels, period keys, numbers, the period order, export number texts and file name stems.
#include "core/normalize.h"
#include "support/table_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace brivano::core;
using brivano::test::cell_of;
using brivano::test::V;

namespace {
// A std::string, so that the tables below can join it with literals on either side.
const std::string M(SPREAD_PERIOD_MARKER);
}

TEST(NormalizeLabel, Table) {
    struct Case {
        V value;
        std::string label;
    };
    // Runs of white space shrink to one space and vanish at the ends, and this includes Unicode
    // spaces such as U+00A0 and U+3000. A real number keeps its ".0", a missing value becomes the
    // empty text, and a byte that is not valid UTF-8 becomes U+FFFD.
    const std::vector<Case> cases = {
        {"  Grüne \tPartei\n", "Grüne Partei"},
        {V::i(12), "12"},
        {V::r(1.0), "1.0"},
        {nullptr, ""},
        {"", ""},
        {" \t\n", ""},
        {"\u00A0CDU\u3000/\u2009CSU\u00A0", "CDU / CSU"},
        {"a\u200Bb", "a\u200Bb"},  // a zero-width space is no white space
        {V::blob(" x  y "), "x y"},
        {"Gr\xFCne  Partei", "Gr\xEF\xBF\xBDne Partei"},
    };
    // The object returned by cell_of lives until the end of the full expression, so its cell can
    // be used within the call.
    for (const Case& c : cases) EXPECT_EQ(normalize_label(cell_of(c.value).cell()), c.label) << c.label;
}

TEST(NormalizePeriod, Table) {
    struct Case {
        V value;
        std::string period;
    };
    // The year rule takes four digits from anywhere in the text, so "12019" gives 2019 and
    // "1900000" gives 1900. An ISO-shaped text keeps its ten characters even if the date does not
    // exist, as with "2099-13-45". Texts without a year are cut to 32 characters. A spread suffix
    // survives when both numbers have four digits; "01of03" is dropped with the rest of the text.
    const std::vector<Case> cases = {
        {"2021-03-05", "2021-03-05"},
        {"2021-03-05T10:00:00", "2021-03-05"},
        {"Stand: 31.12.2020", "2020"},
        {"2021-03", "2021-03"},
        {"März 2021", "2021-03"},
        {"Q1 2021", "2021-Q1"},
        {"2020/21", "2020"},
        {V::r(2020.0), "2020"},
        {V::i(2020), "2020"},
        {"12019", "2019"},
        {"1900000", "1900"},
        {"1850", "1850"},
        {"2099-13-45", "2099-13-45"},
        {"KW 12", "KW 12"},
        {"Woche zwölf im Frühling ohne Jahreszahl", "Woche zwölf im Frühling ohne Jah"},
        {"  Q3   vorläufig ", "Q3 vorläufig"},
        {"", ""},
        {nullptr, ""},
        {"Jahr 2020" + M + "0002of0003", "2020" + M + "0002of0003"},
        {"abc" + M + "0001of0003", "abc" + M + "0001of0003"},
        {"2020" + M + "01of03", "2020"},
        {M + "0001of0002", M + "0001of0002"},  // empty base: the whole label as text
        {"2020-06-30 " + M + "0001of0002", "2020-06-30" + M + "0001of0002"},
        // Spreading a spread period keeps both suffixes behind the innermost base.
        {"Q2 2021" + M + "0001of0002" + M + "0003of0004", "2021-Q2" + M + "0001of0002" + M + "0003of0004"},
        {"Jahr Q2 2021" + M + "0001of0002", "2021" + M + "0001of0002"},
        {"20\u0662\u0661-03-05", "20\u0662\u0661-03-05"},  // digits of any script
        {"Jahr 20\u0662\u0661", "20\u0662\u0661"},
    };
    for (const Case& c : cases) EXPECT_EQ(normalize_period(cell_of(c.value).cell()), c.period) << c.period;
}

// Dates, months and quarters as people write them. A form must be the whole value (a date may
// carry a time); everything else keeps the year rule.
TEST(NormalizePeriod, WrittenForms) {
    struct Case {
        std::string value;
        std::string period;
    };
    // The cases pair each accepted form with near misses. "2010/11" is not read as November,
    // "31.02.2021" falls back to its year, and "1.3.1850" stays as it is because 1850 is not found
    // as a year. "Linie 1 2020" shows that a form inside a longer text does not count.
    const std::vector<Case> cases = {
        // ISO dates, as before
        {"2021-03-01", "2021-03-01"},
        {"2021-03-01 10:00", "2021-03-01"},
        {"2021-03-01T10:00:00Z", "2021-03-01"},
        // German dates
        {"01.03.2021", "2021-03-01"},
        {"1.3.2021", "2021-03-01"},
        {"01.03.2021 10:00", "2021-03-01"},
        {"01.03.2021 10:00:05", "2021-03-01"},
        {"31.12.1999", "1999-12-31"},
        {"29.02.2024", "2024-02-29"},
        // year first with slashes
        {"2021/03/01", "2021-03-01"},
        // month names, German and English, written out or abbreviated, any case
        {"Jan 1 2000", "2000-01-01"},
        {"1 Jan 2000", "2000-01-01"},
        {"January 1, 2000", "2000-01-01"},
        {"1. Januar 2021", "2021-01-01"},
        {"1. Jan. 2021", "2021-01-01"},
        {"1. März 2021", "2021-03-01"},
        {"15. MÄRZ 2021", "2021-03-15"},
        {"01-Dec-2020", "2020-12-01"},
        {"3. Okt 2022", "2022-10-03"},
        {"Sept 30 2019", "2019-09-30"},
        // months
        {"2021-03", "2021-03"},
        {"03/2021", "2021-03"},
        {"03.2021", "2021-03"},
        {"3/2021", "2021-03"},
        {"März 2021", "2021-03"},
        {"Mrz 2021", "2021-03"},
        {"Mar 2021", "2021-03"},
        {"March 2021", "2021-03"},
        {"maerz 2021", "2021-03"},
        {"Mai 2021", "2021-05"},
        {"Dezember 1999", "1999-12"},
        {"2021M03", "2021-03"},
        {"2021M12", "2021-12"},
        // quarters
        {"Q1 2021", "2021-Q1"},
        {"2021 Q1", "2021-Q1"},
        {"2021-Q1", "2021-Q1"},
        {"2021Q1", "2021-Q1"},
        {"q4 2021", "2021-Q4"},
        {"1. Quartal 2021", "2021-Q1"},
        {"Quartal 1/2021", "2021-Q1"},
        {"I/2021", "2021-Q1"},
        {"II/2021", "2021-Q2"},
        {"III/2021", "2021-Q3"},
        {"IV/2021", "2021-Q4"},
        // no whole form: the year rule as before
        {"Stand: 31.12.2020", "2020"},
        {"31.02.2021", "2021"},  // no such day
        {"2021-13", "2021"},
        {"13/2021", "2021"},
        {"Q5 2021", "2021"},
        {"2021M13", "2021"},
        {"2010/11", "2010"},  // a season
        {"1.3.1850", "1.3.1850"},
        {"01.03.21", "01.03.21"},
        {"Jan 1 2000 bis Feb 2000", "2000"},
        {"Linie 1 2020", "2020"},
        {"Mitte 2021", "2021"},
        {"3.2021", "2021"},  // a dotted month has two digits
        {"1.2024", "2024"},
        {"1.0856", "1.0856"},
        {"V/2021", "2021"},
    };
    for (const Case& c : cases) EXPECT_EQ(normalize_period(c.value), c.period) << c.value;
}

// Slashed dates whose day and month could be either way round are read in the order the column
// decides: day first when one of its slashed full dates starts with a number over 12.
TEST(NormalizePeriod, SlashedDatesFollowTheColumn) {
    // Without an order the month comes first, and the same text therefore gives 1 March here and 3
    // January two lines below.
    EXPECT_EQ(normalize_period("03/01/2021"), "2021-03-01");
    EXPECT_EQ(normalize_period("1/3/2021 10:00"), "2021-01-03");
    EXPECT_EQ(normalize_period("03/01/2021", SlashOrder::DayFirst), "2021-01-03");
    EXPECT_EQ(normalize_period("13/01/2021", SlashOrder::DayFirst), "2021-01-13");
    EXPECT_EQ(normalize_period("13/01/2021", SlashOrder::MonthFirst), "2021");  // no 13th month

    const std::vector<std::string> us = {"03/01/2021", "12/31/2021", "1/2/2022"};
    // One date is enough to settle the column: 31 cannot be a month. In the list above,
    // "12/31/2021" has its large number in second place and so leaves the default.
    const std::vector<std::string> european = {"03/01/2021", "31/12/2021", "1/2/2022"};
    EXPECT_EQ(slash_order_of(us), SlashOrder::MonthFirst);
    EXPECT_EQ(slash_order_of(european), SlashOrder::DayFirst);
    // Other texts with numbers over 12 decide nothing.
    EXPECT_EQ(slash_order_of(std::vector<std::string>{"13/2021", "2021/13/01", "Linie 13/2021"}),
              SlashOrder::MonthFirst);

    // The second column stays without text and the index 7 lies outside the table. Both fall back
    // to month first instead of failing.
    Table table({"Datum", "Wert"});
    // The deciding date comes last and has spaces around it, so the whole column has to be looked
    // at and the texts trimmed.
    for (const char* text : {"03/01/2021", "04/01/2021", " 13/01/2021 "}) {
        auto row = table.append_row();
        // The text is stored in the table first and the cell is made from what the table returns.
        row[0] = Cell::from_text(table.store(text));
    }
    EXPECT_EQ(slash_order_of(table, 0), SlashOrder::DayFirst);
    EXPECT_EQ(slash_order_of(table, 1), SlashOrder::MonthFirst);
    EXPECT_EQ(slash_order_of(table, 7), SlashOrder::MonthFirst);
    // period_reader returns a callable with the order built in, so code that reads a column need
    // not pass the order along with each value.
    EXPECT_EQ(period_reader(SlashOrder::DayFirst)("03/01/2021"), "2021-01-03");
    EXPECT_EQ(period_reader(SlashOrder::MonthFirst)("03/01/2021"), "2021-03-01");
}

TEST(NormalizePeriod, ThirtyTwoCharactersNotBytes) {
    std::string label = "ÄÖÜäöüßÄÖÜäöüßÄÖÜäöüßÄÖÜäöüßÄÖÜäöüß";  // 35 characters, 70 bytes
    // Four groups of seven letters and four more make 32 characters, or 64 bytes. A cut after 32
    // bytes would leave 16 letters.
    std::string expected = "ÄÖÜäöüßÄÖÜäöüßÄÖÜäöüßÄÖÜäöüßÄÖÜä";
    EXPECT_EQ(normalize_period(label), expected);
}

TEST(NormalizePeriod, ManyMarkersAreLinearNotRecursive) {
    std::string text = "2020";
    // With 200000 suffixes, one level of recursion per marker could exhaust the stack, and copying
    // the rest of the text at each marker would take quadratic time. The base 2020 is already
    // normal, so the text must come back unchanged.
    for (int i = 0; i < 200000; ++i) text += M + "0001of0001";
    std::string period = normalize_period(text);
    EXPECT_EQ(period, text);
}

TEST(ToNumber, Table) {
    const auto none = std::optional<double>();
    struct Case {
        V value;
        std::optional<double> number;
    };
    // With both separators present the last one is the decimal sign. A single dot or comma is
    // decimal too, so "1.234" is 1.234, while repeated dots are grouping and repeated commas give
    // no number. A minus counts directly before a digit, hence "-.5" gives 5. Spaces between
    // digits are dropped, which turns "Q1 2021" into 12021. Overflow gives no number, but
    // underflow gives 0.
    const std::vector<Case> cases = {
        {"1.234,56", 1234.56},
        {"1,234.56", 1234.56},
        {"1,5", 1.5},
        {"1.5", 1.5},
        {"1.234", 1.234},
        {"1,234", 1.234},
        {"1.234.567", 1234567.0},
        {"1,234,567", none},
        {"12 345", 12345.0},
        {"1 234,5", 1234.5},
        {"1,\u00A0234", none},
        {"-3,5 %", -3.5},
        {"45%", 45.0},
        {"EUR 1.234,56", 1234.56},
        {"1.000,- €", 1000.0},
        {"+7", 7.0},
        {"-.5", 5.0},
        {"- 5", 5.0},
        {"1e3", 1000.0},
        {"2,5E-2", 0.025},
        {"1e", 1.0},
        {"12.5.", 125.0},
        {"2020-01-31", 2020.0},
        {"Q1 2021", 12021.0},
        {"3 Sitze", 3.0},
        {"10 bis 20", 10.0},
        {"(12)", 12.0},
        {"1e400", none},
        {"-1e400", none},
        {"1e-400", 0.0},
        {"abc", none},
        {"n/a", none},
        {"", none},
        {nullptr, none},
        {"1%2", 12.0},
        {"3\t", 3.0},
        {"1\t2", none},
        {"\u0663\u0664,\u0665", 34.5},  // Arabic-Indic digits
        {"\uFF11\uFF12", 12.0},         // full-width digits
        {V::i(-42), -42.0},
        {V::r(2.5), 2.5},
        {V::r(std::numeric_limits<double>::infinity()), none},
        {V::r(std::nan("")), none},
        {V::blob("7,5"), 7.5},
        {"Gr\xFC\xFF 5", 5.0},
    };
    for (const Case& c : cases) {
        auto got = to_number(cell_of(c.value).cell());
        // Both sides have to agree on whether there is a number before the values are compared,
        // since an empty optional must not be dereferenced.
        ASSERT_EQ(got.has_value(), c.number.has_value()) << c.value.text;
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.number) << c.value.text;
        }
    }
}

TEST(ToNumber, VeryLongNumbersStayFinite) {
    std::string digits(5000, '9');
    EXPECT_FALSE(to_number(digits).has_value());  // 10^5000 overflows
    // Too small for a double, the number becomes 0.0 but is still a number, unlike the overflow
    // above.
    auto small = to_number("0." + std::string(5000, '0') + "1");
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(*small, 0.0);
    auto exact = to_number("1" + std::string(300, '0'));
    ASSERT_TRUE(exact.has_value());
    // Compares exactly: reading 300 zeros must not build up rounding errors, as repeated
    // multiplication by ten could.
    EXPECT_EQ(*exact, 1e300);
}

TEST(PeriodSortKey, ClassesAndValues) {
    auto key = _period_sort_key(" 2020-01-01 ");
    EXPECT_EQ(key.rank, 0);
    EXPECT_EQ(key.number, 2020.0);  // a date counts as its year plus the part of the year before it
    // In a leap year, 182 days lie before 1 July: 31 + 29 + 31 + 30 + 31 + 30. The second quarter
    // of 2021 has 90 days before it and March 59, divided by 365.
    EXPECT_DOUBLE_EQ(_period_sort_key("2020-07-01").number, 2020.0 + 182.0 / 366.0);
    EXPECT_DOUBLE_EQ(_period_sort_key("2021-Q2").number, 2021.0 + 90.0 / 365.0);
    EXPECT_DOUBLE_EQ(_period_sort_key("2021-03").number, 2021.0 + 59.0 / 365.0);
    EXPECT_EQ(_period_sort_key("0001-01-01").number, 1.0);
    // Rank 1 marks texts, rank 0 numbers and periods. A 13th month, a fifth quarter and 30
    // February are no calendar periods and are sorted as texts.
    EXPECT_EQ(_period_sort_key("2021-13").rank, 1);
    EXPECT_EQ(_period_sort_key("2021-Q5").rank, 1);
    EXPECT_EQ(_period_sort_key("1,5").number, 1.5);
    EXPECT_EQ(_period_sort_key("2020-02-30").rank, 1);
    EXPECT_EQ(_period_sort_key("2020-02-30").folded, "2020-02-30");
    EXPECT_EQ(_period_sort_key("0000-01-01").rank, 1);
    // Folding makes upper and lower case equal and writes ß as ss.
    EXPECT_EQ(_period_sort_key("Straße").folded, "strasse");
    EXPECT_EQ(_period_sort_key("2020" + M + "0001of0002").rank, 1);
    EXPECT_EQ(_period_sort_key("inf").rank, 0);
    // NaN has no order, so it is kept as a text.
    EXPECT_EQ(_period_sort_key("nan").rank, 1);
    EXPECT_EQ(_period_sort_key("2020-01-01T00").rank, 1);
}

TEST(PeriodSortKey, ExampleOrderIsStable) {
    std::vector<std::string> periods = {"äpfel", "Zeta", "2020-02-30", "2020", "abc",  "1999-12-31",
                                        "10",    "9",    "2020-01-01", "1,5",  "2019", "2020.0"};
    // The key alone decides, so periods with equal keys keep their input order.
    std::stable_sort(periods.begin(), periods.end(), [](const std::string& a, const std::string& b) {
        return _period_sort_key(a) < _period_sort_key(b);
    });
    // "2020", "2020.0" and "2020-01-01" share the number 2020. The plain years come before the day
    // although "2020.0" stood behind it in the input, and the two years keep their order. The
    // texts follow, with "äpfel" after "Zeta" because folded texts are not sorted by the German
    // alphabet.
    const std::vector<std::string> expected = {"1,5",    "9",          "10",         "1999-12-31", "2019", "2020",
                                               "2020.0", "2020-01-01", "2020-02-30", "abc",        "Zeta", "äpfel"};
    EXPECT_EQ(periods, expected);
}

// Years, quarters, months and dates by the day they begin; on the same day the longer period first.
TEST(PeriodSortKey, CalendarPeriodsByTheirFirstDay) {
    // "2021-04-01", "2021-04" and "2021-Q2" begin on the same day and are given with the shortest
    // first. The expected order reverses them, so it cannot result from the stable sort alone.
    std::vector<std::string> periods = {"2021-04-01", "2021-04", "2021-Q2", "2022",    "2021-03-31",
                                        "2021-Q1",    "2021",    "2021-01", "2020-12", "1850"};
    std::stable_sort(periods.begin(), periods.end(), [](const std::string& a, const std::string& b) {
        return _period_sort_key(a) < _period_sort_key(b);
    });
    const std::vector<std::string> expected = {"1850",       "2020-12", "2021",    "2021-Q1",    "2021-01",
                                               "2021-03-31", "2021-Q2", "2021-04", "2021-04-01", "2022"};
    EXPECT_EQ(periods, expected);
}

TEST(FormatNumber, Table) {
    struct Case {
        double value;
        const char* text;
    };
    // Numbers get at most four decimals, and trailing zeros are removed. Rounding can reach a
    // whole number, as 99.99999 does with "100". A tiny negative number rounds to "-0", whereas
    // negative zero itself is written "0".
    const Case cases[] = {
        {1.0, "1"},
        {2.5, "2.5"},
        {0.12345, "0.1235"},
        {1.0 / 3.0, "0.3333"},
        {2.00004, "2"},
        {99.99999, "100"},
        {0.00004, "0"},
        {-0.00001, "-0"},
        {-0.0, "0"},
        {1e20, "100000000000000000000"},
        {1234567.891, "1234567.891"},
        {1234567.0, "1234567"},
        {0.5, "0.5"},
        {-2.5, "-2.5"},
        {2.00000001, "2"},
        {-7.9999999999, "-8"},
        {0.00005, "0.0001"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const Case& c : cases) EXPECT_EQ(_format_number(c.value), c.text) << c.text;
}

TEST(SafeStem, Table) {
    struct Case {
        std::string input, stem;
    };
    // A run of characters that are not allowed becomes one underscore, so the space and the Ü in
    // "Umfragen Ü-Werte" leave a single one. Dots and underscores at the ends are removed, and if
    // nothing remains the default name is used. The literal with \xFE is split because the
    // following b would otherwise be read as part of the hex escape.
    const std::vector<Case> cases = {
        {"Wahl 2021/Ergebnisse_v_poll_values_Partei_by_Jahr", "Wahl_2021_Ergebnisse_v_poll_values_Partei_by_Jahr"},
        {"umfrage_umfrage.csv_Partei_by_Datum", "umfrage_umfrage.csv_Partei_by_Datum"},
        {"ÄÖÜ", "brivano_export"},
        {"", "brivano_export"},
        {"._Umfragen Ü-Werte_.", "Umfragen_-Werte"},
        {"Wähler Ümfrage", "W_hler_mfrage"},
        {std::string(130, 'a'), std::string(120, 'a')},
        {"a\xFF\xFE"
         "b",
         "a_b"},
    };
    for (const Case& c : cases) EXPECT_EQ(_safe_stem(c.input), c.stem) << c.input;
}
