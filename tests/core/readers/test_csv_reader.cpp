/*
 * Checks the reading of delimited text in layers: sniff_dialect finds delimiter, quote and blank
 * skipping from a sample, tokenize_csv splits text into records for a sink, and
 * delimited_rows_from_bytes turns raw bytes into a Table. The parameterised suites take their
 * cases from the INSTANTIATE lists, the plain tests build their text in the body. Tables are
 * compared through table_rows, where a missing cell is nullopt and an empty one is "". Texts above
 * 8 MiB are read twice, in halves and serially, and both results must agree in cells, progress
 * reports and skipped lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.h"
#include "core/messages.h"
#include "core/normalize.h"
#include "core/readers/csv_reader.h"
#include "core/readers/csv_tokenizer.h"
#include "core/readers/dialect.h"
#include "core/readers/load_source.h"
#include "core/readers/reader_test_util.h"
#include "core/readers/text_util.h"
#include "support/temp_dir.h"

using namespace brivano::core;

namespace brivano::core {
// Stands in the namespace of SkippedLines because googletest finds PrintTo by argument-dependent
// lookup; in the anonymous namespace below it would not be found.
void PrintTo(const SkippedLines& s, std::ostream* os) { *os << "{above " << s.above << ", below " << s.below << "}"; }
}  // namespace brivano::core
using brivano::test::Cells;
using brivano::test::ProgressLog;
using brivano::test::Report;
using brivano::test::table_rows;

namespace {

// The line must bring its own line end, since nothing is put between the copies; zero times gives
// an empty string.
std::string repeat_lines(const std::string& line, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += line;
    return out;
}

// ---------------------------------------------------------------- dialect detection

struct DialectCase {
    // Becomes the last part of the test name through the lambda of the INSTANTIATE list, so it
    // must be unique in the list and use only letters, digits and underscores.
    const char* name;
    std::string sample;
    char delimiter;
    char quote;
    bool skip;
};
// Without this googletest would print the parameter as a dump of its bytes.
void PrintTo(const DialectCase& c, std::ostream* os) { *os << c.name; }

// Used by the TEST_P below only. The plain TEST cases of the same suite name do not derive from it
// and run as a separate suite, because the parameterised one carries the prefix "Samples/".
class DialectDetection : public testing::TestWithParam<DialectCase> {};

// Looks at the three Dialect fields one by one, so that a failure says which of them was taken
// wrongly.
TEST_P(DialectDetection, FindsDelimiterQuoteAndBlanks) {
    const DialectCase& c = GetParam();
    Dialect d = sniff_dialect(c.sample);
    EXPECT_EQ(d.delimiter, c.delimiter);
    EXPECT_EQ(d.quote, c.quote);
    EXPECT_EQ(d.skip_initial_space, c.skip);
}

// The samples run from regular to irregular. In "odd_lines" 61 of the 64 lines have two
// semicolons, while "Summe" has none, "2024;DE;1;extra;x" four and "2026;CH" one; the semicolon
// must still win. "empty" and "blank" give the comma and the double quote without an error, unlike
// text that has words but no delimiter.
INSTANTIATE_TEST_SUITE_P(
    Samples, DialectDetection,
    testing::Values(
        DialectCase{"semicolon_decimal_commas", "Datum;Partei;Prozent\n2024-01-01;SPD;25,5\n2024-02-01;CDU;30,25\n",
                    ';', '"', false},
        DialectCase{"comma", "a,b,c\n1,2,3\n4,5,6\n", ',', '"', false},
        DialectCase{"tab", "a\tb\n1\t2\n", '\t', '"', false},
        DialectCase{"vertical_bar", "a|b|c\n1|2|3\n", '|', '"', false},
        // Both comma and semicolon are regular here: the semicolon is preferred.
        DialectCase{"tie_prefers_semicolon", "Jahr;Wert, in Mio\n2020;1,5\n2021;2,5\n", ';', '"', false},
        // Semicolons inside quoted fields do not count.
        DialectCase{"quoted_semicolons", "name,note\n\"A\",\"x; y; z\"\n\"B\",\"w\"\n\"C\",\"u;v\"\n", ',', '"', false},
        DialectCase{"single_quotes", "'a,b',c\n'd',e\n'f,g,h',i\n", ',', '\'', false},
        DialectCase{"blanks_after_delimiter", "a, b, c\n1, \"2, 3\", 4\n5, 6, 7\n", ',', '"', true},
        DialectCase{"header_only", "Datum;Partei;Prozent", ';', '"', false},
        // A few short and long lines among many regular ones.
        DialectCase{"odd_lines",
                    "Datum;Land;Wert\n" + repeat_lines("2024;DE;1,5\n", 30) + "Summe\n2024;DE;1;extra;x\n" +
                        repeat_lines("2025;AT;2,5\n", 30) + "2026;CH\n",
                    ';', '"', false},
        // Commas in a free text column vary from line to line; the semicolons do not.
        DialectCase{"commas_in_text", "Name;Bemerkung\nA;eins, zwei\nB;drei\nC;vier, fünf, sechs\nD;sieben\n", ';', '"',
                    false},
        DialectCase{"empty", "", ',', '"', false}, DialectCase{"blank", "  \n\t\n", ',', '"', false}),
    [](const testing::TestParamInfo<DialectCase>& info) { return info.param.name; });

TEST(DialectDetection, SampleCutInsideALineStillFindsTheDelimiter) {
    // Far more than 8192 characters, with multi-byte characters; the cut lands inside a record.
    std::string text = "Datum;Stadt;Wert\n" + repeat_lines("2024-01-01;Düsseldorf an der Düssel;12,5\n", 800);
    // Guards the premise of the test: 800 records of 43 bytes and a header of 17 make 34417 bytes.
    // The size is in bytes while the constant counts characters, and each "ü" takes two bytes, so
    // the factor 3 leaves a wide margin.
    ASSERT_GT(text.size(), 3 * DIALECT_SAMPLE_CHARS);
    EXPECT_EQ(sniff_dialect(text).delimiter, ';');
}

// Text with content but without a delimiter is an error, be it one column, a single line, or words
// parted by blanks: a blank does not count as a delimiter.
TEST(DialectDetection, NoDelimiterFailsWithGermanMessage) {
    for (std::string sample :
         {std::string("Name\nAnna\nBert\n"), std::string("nur ein Wort"), std::string("a b c\nd e f\n")}) {
        // A try block instead of EXPECT_THROW, because the message is compared as well as the
        // type.
        try {
            sniff_dialect(sample);
            // Not fatal, so the remaining samples are still tried.
            ADD_FAILURE() << "no error for " << sample;
        } catch (const Error& e) {
            // Compares the characters; EXPECT_EQ on two C strings would compare the pointers.
            EXPECT_STREQ(e.what(), DIALECT_ERROR);
        }
    }
}

// ---------------------------------------------------------------- tokenizer

struct Collect {
    // A sink that keeps what the tokenizer reports. The calls must come as begin_record, then
    // field for each field, then end_record.
    std::vector<std::vector<std::string>> records;
    void begin_record() { records.emplace_back(); }
    // Needs a record begun before, as back() on an empty vector is undefined. The view is copied
    // into a string, so the records do not depend on the storage behind it; the flag is ignored.
    void field(std::string_view text, bool) { records.back().emplace_back(text); }
    // The cases with several records rely on the tokenizer going on after this true.
    bool end_record() { return true; }
};

// One text, the dialect to split it with, and the records expected in order; the dialect is given,
// so sniffing has no part in these cases.
struct TokenCase {
    const char* name;
    std::string text;
    Dialect dialect;
    std::vector<std::vector<std::string>> records;
};
void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.name; }

class Tokenizer : public testing::TestWithParam<TokenCase> {};

// Compares all records at once, so a lost, additional or merged record fails as well as a wrong
// field.
TEST_P(Tokenizer, SplitsRecordsAndFields) {
    Collect sink;
    tokenize_csv(GetParam().text, GetParam().dialect, sink);
    EXPECT_EQ(sink.records, GetParam().records);
}

// The values are delimiter, quote and skip_initial_space. With false, blanks around a field belong
// to it, as "cells_are_not_trimmed" shows.
const Dialect SEMI{';', '"', false};

// In "line_ends" \r\n, a lone \r and \n each end one record, and the end of the text closes the
// fourth. In "doubled_quotes_are_one" the field """" is an opening quote, a doubled one and a
// closing one, which leaves a single quote character. A quote counts as opening only at the start
// of a field, so 5" Zoll stays as it is. In "trailing_delimiter" the text "a;" gives two fields,
// the second one empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, Tokenizer,
    testing::Values(
        TokenCase{"line_ends", "a;b\r\nc;d\re;f\ng;h", SEMI, {{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g", "h"}}},
        TokenCase{"empty_lines_are_no_records", "\n\na\r\n\r\n\rb\n\n", SEMI, {{"a"}, {"b"}}},
        TokenCase{"blank_line_is_a_record", "a\n \n", SEMI, {{"a"}, {" "}}},
        TokenCase{"quoted_line_breaks_and_delimiters", "\"x;\r\ny\";z\n", SEMI, {{"x;\r\ny", "z"}}},
        TokenCase{"doubled_quotes_are_one", "\"He said \"\"hi\"\"\";\"\"\"\"\n", SEMI, {{"He said \"hi\"", "\""}}},
        TokenCase{"text_after_closing_quote", "\"ab\"cd;e\n", SEMI, {{"abcd", "e"}}},
        TokenCase{"quote_inside_unquoted_field", "5\" Zoll;x\n", SEMI, {{"5\" Zoll", "x"}}},
        TokenCase{"unclosed_quote_runs_to_the_end", "a;\"b\nc;d", SEMI, {{"a", "b\nc;d"}}},
        TokenCase{"trailing_delimiter", "a;b;\na;", SEMI, {{"a", "b", ""}, {"a", ""}}},
        TokenCase{"empty_quoted_field", "\"\";x\n", SEMI, {{"", "x"}}},
        TokenCase{"cells_are_not_trimmed", " a ; b \n", SEMI, {{" a ", " b "}}},
        TokenCase{"skip_blanks_then_quote", "a, \"b, c\",  d\n", Dialect{',', '"', true}, {{"a", "b, c", "d"}}},
        TokenCase{"single_quote_dialect", "'a,b',c\n", Dialect{',', '\'', false}, {{"a,b", "c"}}}),
    [](const testing::TestParamInfo<TokenCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- reader

TEST(DelimitedReader, ByteOrderMarkIsNotPartOfTheFirstName) {
    // The literal is split after the mark because a hex escape takes in all hex digits that
    // follow: "D" and "a" of "Datum" would become part of \xBF.
    Table t = delimited_rows_from_bytes(
        "\xEF\xBB\xBF"
        "Datum;Partei;Prozent\r\n2024-01-01;SPD;25,5\r\n");
    // With the mark left in, the first name would be three bytes longer and not equal to "Datum",
    // though it could look the same on screen.
    EXPECT_EQ(t.fields(), (std::vector<std::string>{"Datum", "Partei", "Prozent"}));
    EXPECT_EQ(table_rows(t), (std::vector<Cells>{{"2024-01-01", "SPD", "25,5"}}));
}

// The header sets the width. Missing cells at the end of a line become nullopt, and surplus ones
// are dropped, here "6" and "7".
TEST(DelimitedReader, ShortAndLongLines) {
    // The first data line is short: the field list is still the whole header.
    Table t = delimited_rows_from_bytes("a;b;c\n1;2\n3;4;5;6;7\n8;9;10\n;\n");
    EXPECT_EQ(t.fields(), (std::vector<std::string>{"a", "b", "c"}));
    // The last line ";" holds two empty fields, so it gives "", "" and no value for the third
    // column: an empty cell and a missing one are kept apart.
    EXPECT_EQ(table_rows(t), (std::vector<Cells>{
                                 {"1", "2", std::nullopt}, {"3", "4", "5"}, {"8", "9", "10"}, {"", "", std::nullopt}}));
}

TEST(DelimitedReader, EqualHeaderNamesKeepTheFirstPositionAndTheLaterValue) {
    // In "1;2;3" the third field overwrites the first under the name "x", which gives "3", "2":
    // the table has two columns although the text has three.
    Table t = delimited_rows_from_bytes("x;y;x\n1;2;3\n4;5\n");
    EXPECT_EQ(t.fields(), (std::vector<std::string>{"x", "y"}));
    // In the short line the later "x" column is missing, so "x" has no value.
    EXPECT_EQ(table_rows(t), (std::vector<Cells>{{"3", "2"}, {std::nullopt, "5"}}));
}

TEST(DelimitedReader, HeaderCellsStayAsTheyAre) {
    Table t = delimited_rows_from_bytes(" Datum ;;\"Wert\"\n1;2;3\n");
    // Names are not trimmed and an empty one is kept as a column; only the quotes around "Wert"
    // go, since they belong to the syntax.
    EXPECT_EQ(t.fields(), (std::vector<std::string>{" Datum ", "", "Wert"}));
}

// The quotes stand only in the last line, behind more than 11600 bytes without one, so the sample
// for the dialect does not contain them. Undoubling must therefore not depend on what the sample
// showed.
TEST(DelimitedReader, DoubledQuotesAfterAQuoteFreeSampleAreStillOneQuote) {
    std::string text =
        "Name;Zitat\n" + repeat_lines("Anna;ohne Anfuehrungszeichen\n", 400) + "Bert;\"sagt \"\"ja\"\"\"\n";
    ASSERT_GT(text.size(), DIALECT_SAMPLE_CHARS);
    Table t = delimited_rows_from_bytes(text);
    // Fatal, because the next line reads row 400, the last of the 401.
    ASSERT_EQ(t.row_count(), 401u);
    EXPECT_EQ(t.row(400)[1].text(), "sagt \"ja\"");
}

// The quoted field holds a line feed and a comma, the delimiter of this text. Both must come
// through as content, so sniffing and splitting have to respect quotes alike.
TEST(DelimitedReader, QuotedFieldsSpanLines) {
    Table t = delimited_rows_from_bytes("Titel,Text\nA,\"erste\nzweite, Zeile\"\nB,x\n");
    EXPECT_EQ(table_rows(t), (std::vector<Cells>{{"A", "erste\nzweite, Zeile"}, {"B", "x"}}));
}

TEST(DelimitedReader, TextThatIsNoUtf8IsWindows1252UnlessMarkedAsUtf8) {
    // Unmarked: Windows-1252, so that "Bär" and "Bör" stay two categories.
    Table cp1252 = delimited_rows_from_bytes("Tier;Wert\nB\xE4r;1\nB\xF6r;2\n\x80 \x84x\x93;3\n");
    // In Windows-1252 0x80 is the euro sign, 0x84 the low opening quote and 0x93 the high closing
    // one. Latin-1 has control characters in their place, so this line tells the two encodings
    // apart.
    EXPECT_EQ(table_rows(cp1252), (std::vector<Cells>{{"Bär", "1"}, {"Bör", "2"}, {"€ „x“", "3"}}));
    // Marked as UTF-8: a Latin-1 "ü", a cut three-byte sequence and a surrogate are replacement
    // characters.
    Table marked = delimited_rows_from_bytes("\xEF\xBB\xBFStadt;Wert\nM\xFCnchen;1\n\xE2\x82;2\n\xED\xA0\x80x;3\n");
    // The number of replacement characters matters: the cut sequence E2 82 becomes one, while the
    // surrogate ED A0 80 becomes three, one for each byte.
    EXPECT_EQ(table_rows(marked),
              (std::vector<Cells>{
                  {"M\xEF\xBF\xBDnchen", "1"}, {"\xEF\xBF\xBD", "2"}, {"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx", "3"}}));
    // Valid UTF-8 stays as it is.
    Table utf8 = delimited_rows_from_bytes("Tier;Wert\nBär;1\n");
    EXPECT_EQ(table_rows(utf8), (std::vector<Cells>{{"Bär", "1"}}));
    // UTF-8 with one stray Windows-1252 byte: only that byte is read as Windows-1252, also where
    // it stands right before a valid sequence or at the very end.
    Table mixed = delimited_rows_from_bytes("Tier;Wert\nBär;1\nCaf\xE9;2\n\xE4\xC3\xA4;3\n4;Schlu\xDF");
    // E4 opens a three-byte sequence in UTF-8, but C3 does not continue it. So E4 alone is read as
    // "ä", and C3 A4 after it gives the second "ä". DF at the end opens a sequence that has no
    // further byte and becomes "ß".
    EXPECT_EQ(table_rows(mixed), (std::vector<Cells>{{"Bär", "1"}, {"Café", "2"}, {"ää", "3"}, {"4", "Schluß"}}));
}

// The strings with a NUL inside the text are built with an explicit length, because a plain
// literal would end at the first NUL. The 16 is the header line with 10 bytes and "B\0r;1\n" with
// 6.
TEST(DelimitedReader, NulPaddingAtTheEndIsIgnored) {
    // An interrupted copy leaves NUL bytes at the end: the table reads as without them.
    Table padded = delimited_rows_from_bytes(std::string("Tier;Wert\nBär;1\nBör;2\n") + std::string(700, '\0'));
    EXPECT_EQ(table_rows(padded), (std::vector<Cells>{{"Bär", "1"}, {"Bör", "2"}}));
    // Here the padding follows the last cell directly, without a line end between. The cell must
    // be "2" and not "2" with three NULs behind it.
    Table open_line = delimited_rows_from_bytes(std::string("Tier;Wert\nBär;1\nBör;2") + std::string(3, '\0'));
    EXPECT_EQ(table_rows(open_line), (std::vector<Cells>{{"Bär", "1"}, {"Bör", "2"}}));
    // The padding must not keep the Windows-1252 reading from taking place.
    Table windows = delimited_rows_from_bytes(std::string("Tier;Wert\nB\xE4r;1\n") + std::string(5, '\0'));
    EXPECT_EQ(table_rows(windows), (std::vector<Cells>{{"Bär", "1"}}));
    // A NUL inside the text still refuses the file.
    EXPECT_THROW(delimited_rows_from_bytes(std::string("Tier;Wert\nB\0r;1\n", 16) + std::string(4, '\0')), Error);
}

TEST(DelimitedReader, Utf16WithoutAMarkIsRecognisedAndNulBytesAreRefused) {
    std::u16string units;
    // One unit per character is enough, since all characters here lie below U+10000; others would
    // need surrogate pairs.
    for (char32_t c : std::u32string(U"Tier;Wert\nBär;1\nBör;2\n")) units.push_back(static_cast<char16_t>(c));
    std::string little, big;
    // Writes the same units in both byte orders: "ä", U+00E4, becomes E4 00 in little and 00 E4 in
    // big. Neither string gets a byte order mark.
    for (char16_t unit : units) {
        little += static_cast<char>(unit & 0xFF), little += static_cast<char>(unit >> 8);
        big += static_cast<char>(unit >> 8), big += static_cast<char>(unit & 0xFF);
    }
    for (const std::string& bytes : {little, big}) {
        Table t = delimited_rows_from_bytes(bytes);
        EXPECT_EQ(t.fields(), (std::vector<std::string>{"Tier", "Wert"}));
        EXPECT_EQ(table_rows(t), (std::vector<Cells>{{"Bär", "1"}, {"Bör", "2"}}));
    }
    // NUL bytes that are no UTF-16 never reach a name.
    EXPECT_THROW(delimited_rows_from_bytes(std::string("Tier;Wert\nB\0r;1\nKatze;2\n", 24)), Error);
}

// No bytes at all give a table without fields and rows instead of an error. A lone header gives
// its names and no rows.
TEST(DelimitedReader, EmptyFileAndHeaderOnly) {
    Table empty = delimited_rows_from_bytes("");
    EXPECT_TRUE(empty.fields().empty());
    EXPECT_EQ(empty.row_count(), 0u);
    Table header = delimited_rows_from_bytes(
        "\xEF\xBB\xBF"
        "Datum;Partei;Prozent\n");
    EXPECT_EQ(header.fields().size(), 3u);
    EXPECT_EQ(header.row_count(), 0u);
}

// The text is one that sniff_dialect refuses above; the reader does not fall back to a table of
// one column.
TEST(DelimitedReader, SingleColumnFileFails) { EXPECT_THROW(delimited_rows_from_bytes("Name\nAnna\nBert\n"), Error); }

// The total counts data rows, so the header is taken off: 12002 lines give 12001. Reports come
// after rows 1, 5000 and 10000; there is no closing report for row 12001.
TEST(DelimitedReader, ProgressAfterFirstRowAndEveryFiveThousand) {
    std::string text = "a;b\n" + repeat_lines("1;2\n", 12001);
    ProgressLog log;
    Table t = delimited_rows_from_bytes(text, std::nullopt, log.callback());
    EXPECT_EQ(t.row_count(), 12001u);
    EXPECT_EQ(log.reports, (std::vector<Report>{{"CSV/Text-Zeilen laden", 1, 12001},
                                                {"CSV/Text-Zeilen laden", 5000, 12001},
                                                {"CSV/Text-Zeilen laden", 10000, 12001}}));
}

// The total is the smaller of row count and limit, here 5000 instead of 12001, so the last report
// reads 5000 of 5000.
TEST(DelimitedReader, LimitStopsReadingAndCapsTheTotal) {
    std::string text = "a;b\n" + repeat_lines("1;2\n", 12001);
    ProgressLog log;
    Table t = delimited_rows_from_bytes(text, 5000, log.callback());
    EXPECT_EQ(t.row_count(), 5000u);
    EXPECT_EQ(log.reports,
              (std::vector<Report>{{"CSV/Text-Zeilen laden", 1, 5000}, {"CSV/Text-Zeilen laden", 5000, 5000}}));
    // A limit of 0 is a real limit and gives no rows; "no limit" is nullopt.
    EXPECT_EQ(delimited_rows_from_bytes("a;b\n1;2\n", 0).row_count(), 0u);
}

// Empty lines count here, although the tokenizer makes no records of them. In "a\r\rb" each \r
// ends a line, which gives "a", an empty line and "b". A \r\n pair counts once, and a last line
// without a line end counts too.
TEST(DelimitedReader, LineCountForTheProgressTotal) {
    struct Case {
        std::string text;
        int64_t lines;
    };
    for (const Case& c : {Case{"", 0}, Case{"a", 1}, Case{"a\n", 1}, Case{"a\nb", 2}, Case{"a\r\nb\r\n", 2},
                          Case{"a\rb\r", 2}, Case{"a\r\rb", 3}, Case{"\n\n", 2}, Case{"a\n\r\nb\r", 3}})
        EXPECT_EQ(count_text_lines(c.text), c.lines) << c.text;
}

// ---------------------------------------------------------------- lines around the table

// A table as statistics offices publish it: title lines above, notes below.
const std::string TITLES =
    "GENESIS-Tabelle: 12613-0005\nBevölkerungsdichte: Kreisfreie Städte, Stichtag 31.12.\n"
    "Fortschreibung des Bevölkerungsstandes\nNordrhein-Westfalen\nStand: 28.02.2025\n";
// Shared by the cases below, whose expected rows are written out in the TEST_P. The values hold
// decimal commas, so the comma occurs in the table without being its delimiter.
const std::string TABLE =
    "Jahr;Kreis;Wert\n2021;Köln;5.979,4\n2021;Münster;.\n2022;Köln;6.012,8\n2022;Münster;1.048,2\n";
// Three lines without a semicolon. The cases expect the counts 5 and 3 for titles and notes, so a
// line added here or above changes them.
const std::string NOTES =
    "__________\nZeichenerklärung: . = Zahlenwert unbekannt, – = nichts vorhanden\n© Statistisches Landesamt, 2025\n";

struct AroundCase {
    const char* name;
    std::string text;
    // Lines above the table first, then those below it.
    SkippedLines skipped;
    // Empty when nothing was skipped.
    std::string notice;
};
void PrintTo(const AroundCase& c, std::ostream* os) { *os << c.name; }

class LinesAroundTheTable : public testing::TestWithParam<AroundCase> {};

// Fields and rows are the same for all cases, so each text must contain TABLE; the cases differ
// only in what surrounds it.
TEST_P(LinesAroundTheTable, AreSkippedAndSaid) {
    const AroundCase& c = GetParam();
    Table t = delimited_rows_from_bytes(c.text);
    EXPECT_EQ(t.fields(), (std::vector<std::string>{"Jahr", "Kreis", "Wert"}));
    EXPECT_EQ(table_rows(t), (std::vector<Cells>{{"2021", "Köln", "5.979,4"},
                                                 {"2021", "Münster", "."},
                                                 {"2022", "Köln", "6.012,8"},
                                                 {"2022", "Münster", "1.048,2"}}));
    EXPECT_EQ(t.skipped_lines(), c.skipped);
    // Builds the notice from the counts the table itself reports, so that the sentence is checked
    // on what was really read.
    EXPECT_EQ(skipped_lines_notice(t.skipped_lines().above, t.skipped_lines().below), c.notice);
}

// The notices cover singular and plural: "1 Zeile" against "5 Zeilen", and with lines on both
// sides the second number stands without the noun. In "crlf_and_empty_lines" the added empty lines
// leave the counts at 5 and 3. In the last case the title "Tabelle 1; Stand 2025" has two fields
// against the three of the table and is skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinesAroundTheTable,
    testing::Values(
        AroundCase{"above_and_below",
                   TITLES + TABLE + NOTES,
                   {5, 3},
                   "5 Zeilen über der Tabelle und 3 darunter übersprungen."},
        AroundCase{"above_only", TITLES + TABLE, {5, 0}, "5 Zeilen über der Tabelle übersprungen."},
        AroundCase{"below_only", TABLE + NOTES, {0, 3}, "3 Zeilen unter der Tabelle übersprungen."},
        AroundCase{"one_each",
                   "Stand: 28.02.2025\n" + TABLE + "© Statistisches Landesamt, 2025\n",
                   {1, 1},
                   "1 Zeile über der Tabelle und 1 darunter übersprungen."},
        AroundCase{"one_above", "Stand: 28.02.2025\n" + TABLE, {1, 0}, "1 Zeile über der Tabelle übersprungen."},
        AroundCase{
            "one_below", TABLE + "© Statistisches Landesamt, 2025", {0, 1}, "1 Zeile unter der Tabelle übersprungen."},
        AroundCase{"none", TABLE, {0, 0}, ""},
        // Empty lines are no lines of the file's content, here as everywhere.
        AroundCase{"crlf_and_empty_lines",
                   "\r\n" + TITLES + "\r\n\r\n" + TABLE + "\r\n" + NOTES + "\r\n",
                   {5, 3},
                   "5 Zeilen über der Tabelle und 3 darunter übersprungen."},
        // A quoted title over two text lines is one line, as the table's own lines are read.
        AroundCase{"quoted_title_over_two_lines",
                   "\"Bevölkerungsdichte\nnach Kreisen\"\nStand: 28.02.2025\n" + TABLE,
                   {2, 0},
                   "2 Zeilen über der Tabelle übersprungen."},
        // A title with the delimiter but fewer fields than the table, and notes with the
        // delimiter after the rule line.
        AroundCase{"delimiters_in_titles_and_notes",
                   "Tabelle 1; Stand 2025\nKreisfreie Städte\n" + TABLE +
                       "__________\nZeichen: . = unbekannt; – = nichts vorhanden\n",
                   {2, 2},
                   "2 Zeilen über der Tabelle und 2 darunter übersprungen."}),
    [](const testing::TestParamInfo<AroundCase>& info) { return info.param.name; });

// Goes through load_source with a real file, so encoding, delimiter, surrounding lines and number
// reading are checked together.
TEST(LinesAroundTheTable, StatisticsOfficeExportInWindows1252) {
    const std::filesystem::path file = brivano::test::READER_DATA / "genesis_kreise.csv";
    DataSource source = load_source(brivano::test::request_of(file));
    const Table& t = *source.rows;
    EXPECT_EQ(t.fields(), (std::vector<std::string>{"Jahr", "Kreis", "Einwohner je km²"}));
    // Fatal, because rows up to index 8 are read below.
    ASSERT_EQ(t.row_count(), 9u);
    EXPECT_EQ(table_rows(t)[0], (Cells{"2021", "Köln", "5.979,4"}));
    EXPECT_EQ(table_rows(t)[1], (Cells{"2021", "Düsseldorf", "2.869,1"}));
    EXPECT_EQ(table_rows(t)[8], (Cells{"2023", "Münster", "1.052,7"}));
    // German numbers read as numbers, "." as no value.
    EXPECT_EQ(to_number(t.cell(0, 2)), 5979.4);
    // The cell holds ".", the sign the notes of such tables give for an unknown value.
    EXPECT_EQ(to_number(t.cell(2, 2)), std::nullopt);
    EXPECT_EQ(t.skipped_lines(), (SkippedLines{5, 3}));

    // Without the title lines and the notes it is the same table, and nothing is said.
    std::string bytes = brivano::test::read_file(file);
    size_t header = 0;
    // Each round starts at the beginning of a line and moves behind its \r\n. After five rounds
    // the offset is that of the header, in keeping with the five lines skipped above.
    for (int line = 0; line < 5; ++line) header = bytes.find("\r\n", header) + 2;
    // The line of underscores is the first note, so the cut ends right behind the last row.
    std::string table_alone = bytes.substr(header, bytes.find("__________") - header);
    Table alone = delimited_rows_from_bytes(table_alone);
    EXPECT_EQ(alone.fields(), t.fields());
    EXPECT_EQ(table_rows(alone), table_rows(t));
    EXPECT_EQ(alone.skipped_lines(), (SkippedLines{0, 0}));
}

// A file whose first line is its header reads as it always did, short rows included; a row with a
// delimiter is never taken for a note.
TEST(LinesAroundTheTable, ShortRowsOfTheTableStayRows) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> fields;
        std::vector<Cells> rows;
        SkippedLines skipped;
    };
    const std::vector<std::string> jkw = {"Jahr", "Kreis", "Wert"};
    // The first line is the header even where the rows are longer: "a;b" over "1;2;" keeps two
    // fields, the empty third one is dropped and nothing counts as skipped. A title is told apart
    // by having no delimiter, as "Stand: 28.02.2025" has none. At the end "2023;Köln" has one and
    // stays a row with a missing value, while "© Amt" has none and is a note.
    const Case cases[] = {
        {"short_first_row",
         "Jahr;Kreis;Wert\n2021;Köln\n2021;Bonn;2\n2022;Köln;3\n",
         jkw,
         {{"2021", "Köln", std::nullopt}, {"2021", "Bonn", "2"}, {"2022", "Köln", "3"}},
         {0, 0}},
        {"short_first_row_under_a_title",
         "Stand: 28.02.2025\nJahr;Kreis;Wert\n2021;Köln\n2021;Bonn;2\n2022;Köln;3\n",
         jkw,
         {{"2021", "Köln", std::nullopt}, {"2021", "Bonn", "2"}, {"2022", "Köln", "3"}},
         {1, 0}},
        // Rows ending in a delimiter have one field more than their header.
        {"header_shorter_than_its_rows", "a;b\n1;2;\n3;4;\n", {"a", "b"}, {{"1", "2"}, {"3", "4"}}, {0, 0}},
        {"short_last_row",
         "Jahr;Kreis;Wert\n2021;Köln;1\n2022;Köln;2\n2023;Köln\n",
         jkw,
         {{"2021", "Köln", "1"}, {"2022", "Köln", "2"}, {"2023", "Köln", std::nullopt}},
         {0, 0}},
        {"short_last_row_then_a_note",
         "Jahr;Kreis;Wert\n2021;Köln;1\n2022;Köln;2\n2023;Köln\n© Amt\n",
         jkw,
         {{"2021", "Köln", "1"}, {"2022", "Köln", "2"}, {"2023", "Köln", std::nullopt}},
         {0, 1}},
    };
    for (const Case& c : cases) {
        Table t = delimited_rows_from_bytes(c.text);
        EXPECT_EQ(t.fields(), c.fields) << c.name;
        EXPECT_EQ(table_rows(t), c.rows) << c.name;
        EXPECT_EQ(t.skipped_lines(), c.skipped) << c.name;
    }
}

// The only comma stands in the last line, so no delimiter fits the text as a whole. It is refused
// rather than read as an empty table with three skipped lines.
TEST(LinesAroundTheTable, TitlesWithoutATableStillFail) {
    EXPECT_THROW(delimited_rows_from_bytes("GENESIS-Tabelle: 12613-0005\nStand: 28.02.2025\n© Amt, 2025\n"), Error);
}

// ---------------------------------------------------------------- work split in halves

TEST(TextCheck, HalvesGiveTheSameResultWhereverTheySplit) {
    // The first three samples are well-formed UTF-8, the other six are not. Among them are a cut
    // sequence, a surrogate, lone continuation bytes and a sequence broken by a line feed. The
    // literal with four \x80 is split before "abc" because these letters are hex digits.
    for (std::string text : {std::string("a;b\r\nc;d\re\n"), std::string("\xC3\xA4\r\xC3\xB6\xC3\xBC\n\r\n"),
                             std::string("\xF0\x9F\x98\x80x\r\r\n\xE2\x82\xAC"), std::string("a\xC3(b\n"),
                             std::string("x\xE2\x82"), std::string("\xED\xA0\x80\n"),
                             std::string("\x80\x80\x80\x80"
                                         "abc"),
                             std::string("ab\xF0\x9F\x98\x80\x80\n"), std::string("\xC3\n\xA4")}) {
        // Without a split argument this is the result that the splits are measured by; the next
        // two lines tie it to the separate functions for UTF-8 and line ends.
        TextCheck whole = check_text(text.data(), text.size());
        EXPECT_EQ(whole.well_formed, valid_utf8_prefix(text) == text.size());
        EXPECT_EQ(whole.line_ends, count_line_ends(text));
        // Tries each place with at least one byte on both sides, so splits inside a character and
        // between \r and \n are included. With "a;b\r\nc;d" split at 4 the pair is torn apart, yet
        // the sum must not count it twice.
        for (size_t split = 1; split < text.size(); ++split) {
            TextCheck halves = check_text(text.data(), text.size(), split);
            EXPECT_EQ(halves.well_formed, whole.well_formed) << testing::PrintToString(text) << " split " << split;
            EXPECT_EQ(halves.line_ends, whole.line_ends) << testing::PrintToString(text) << " split " << split;
            // split_ends covers the first half on its own, so a \r right before the split is
            // judged without the \n behind it.
            EXPECT_EQ(halves.split_ends, count_line_ends(std::string_view(text).substr(0, split)));
        }
    }
}

// Big texts are read by two threads at once; the table and the reports must be those of the
// reading one after another (a limit forces that).
void expect_same_as_one_after_another(const std::string& text) {
    // Keeps the comparison meaningful: a text that became too small would no longer count as big.
    // Being fatal, it only leaves this function, and the calling test goes on.
    ASSERT_GT(text.size(), 8u << 20);
    ProgressLog halves_log, serial_log;
    Table halves = delimited_rows_from_bytes(text, std::nullopt, halves_log.callback());
    // The limit of 2^40 rows is far above what the texts hold, so it cuts nothing off.
    Table serial = delimited_rows_from_bytes(text, int64_t{1} << 40, serial_log.callback());
    ASSERT_EQ(halves.fields(), serial.fields());
    ASSERT_EQ(halves.row_count(), serial.row_count());
    // Stops at the first difference; with up to a million rows a check that goes on could flood
    // the output.
    for (size_t r = 0; r < serial.row_count(); ++r)
        for (size_t c = 0; c < serial.width(); ++c) {
            const Cell& a = halves.cell(r, c);
            const Cell& b = serial.cell(r, c);
            // The type is compared too, so that a missing value and an empty text cannot pass as
            // equal.
            ASSERT_TRUE(a.type == b.type && a.text() == b.text()) << "row " << r << " column " << c;
        }
    // The totals are part of the reports, so the row count worked out in halves has to match the
    // serial one.
    EXPECT_EQ(halves_log.reports, serial_log.reports);
    EXPECT_EQ(halves.skipped_lines(), serial.skipped_lines());
}

TEST(DelimitedReader, BigTextReadInHalves) {
    // Empty lines in the first half leave a gap that is closed; doubled quotes in the second half
    // are kept in storage of the second thread; a repeated header name; short and long records.
    std::string text = "\xEF\xBB\xBFJahr;Wert;Jahr;Notiz\r\n";
    // Even the plain records add up to about 8.58 million bytes, just above the 8388608 that the
    // helper asks for; clearly fewer rounds would miss it.
    for (int i = 0; i < 400000; ++i) {
        text += std::to_string(2000 + i % 25) + ";" + std::to_string(i) + ",5;" + std::to_string(i);
        // The remainders make the irregular lines overlap in changing ways; i = 0 meets all four
        // conditions. For i = 11 there is no quoted note, so "zu" falls into the column Notiz and
        // "viel" is surplus.
        if (i % 7 == 0) text += ";\"sagt \"\"ja\"\"\"";
        if (i % 11 == 0) text += ";zu;viel";
        text += i % 13 == 0 ? "\r\n\r\n" : "\r\n";
        // A line without any delimiter in the midst of the rows, giving a record with one field.
        if (i % 17 == 0) text += "kurz\r\n";
    }
    expect_same_as_one_after_another(text);
    Table t = delimited_rows_from_bytes(text);
    // The second "Jahr" is merged into the first, so four header cells give three fields.
    EXPECT_EQ(t.fields(), (std::vector<std::string>{"Jahr", "Wert", "Notiz"}));
}

// The same filler of about 4.65 million bytes stands before and after the quoted field. This puts
// the middle of the text inside its 200 lines, where a line end does not end a record.
TEST(DelimitedReader, BigTextWithAQuotedFieldAcrossTheMiddle) {
    std::string filler;
    for (int i = 0; i < 200000; ++i) filler += "Zeile " + std::to_string(i) + ",\"x\"," + std::to_string(i * 3) + "\n";
    std::string quoted = "mitte,\"";
    for (int i = 0; i < 200; ++i) quoted += "eine lange Notiz, Zeile " + std::to_string(i) + "\n";
    quoted += "\",0\n";
    expect_same_as_one_after_another("Name,Text,Zahl\n" + filler + quoted + filler);
}

TEST(DelimitedReader, BigTextWithLinesAroundTheTableReadInHalves) {
    // The middle falls among the table's rows, among short rows with a delimiter after its last
    // full row (which stay rows), and among the notes below it.
    const std::string titles = "GENESIS-Tabelle: 12613-0005\r\nStand: 28.02.2025\r\n";
    const std::string header = "Jahr;Kreis;Wert\r\n";
    // Numbers the rows, so that a row lost, doubled or moved where the halves meet shows up in the
    // cell comparison.
    auto full_rows = [](int n) {
        std::string rows;
        for (int i = 0; i < n; ++i) rows += "2021;Kreis " + std::to_string(i) + ";" + std::to_string(i) + ",5\r\n";
        return rows;
    };
    struct Case {
        const char* name;
        std::string text;
        size_t rows;
        SkippedLines skipped;
    };
    // Each text is about 11 million bytes, and 350 full rows take only about 7500 of them, so in
    // the last two cases the middle lies far behind the full rows. The short rows have a delimiter
    // and count as rows, 350 + 1000000; the notes have none and count as skipped.
    const Case cases[] = {
        {"among_full_rows", titles + header + full_rows(400000) + "__________\r\n© Amt, 2025\r\n", 400000, {2, 2}},
        {"among_short_rows",
         titles + header + full_rows(350) + repeat_lines("2021;kurz\r\n", 1000000) + "© Amt\r\n",
         1000350,
         {2, 1}},
        {"among_notes", titles + header + full_rows(350) + repeat_lines("Anmerkung\r\n", 1000000), 350, {2, 1000000}},
    };
    for (const Case& c : cases) {
        // Adds the case name to failures inside the helper, which does not know it.
        SCOPED_TRACE(c.name);
        expect_same_as_one_after_another(c.text);
        Table t = delimited_rows_from_bytes(c.text);
        EXPECT_EQ(t.fields(), (std::vector<std::string>{"Jahr", "Kreis", "Wert"}));
        EXPECT_EQ(t.row_count(), c.rows);
        EXPECT_EQ(t.skipped_lines(), c.skipped);
    }
}

TEST(DelimitedReader, ReadsAFileAndReportsAMissingOne) {
    brivano::test::TempDir dir;
    brivano::test::write_file(dir / "werte.csv", "Jahr,Wert\n2020,1\n");
    Table t = _load_delimited_rows(brivano::test::request_of((dir / "werte.csv").string()));
    EXPECT_EQ(table_rows(t), (std::vector<Cells>{{"2020", "1"}}));
    try {
        _load_delimited_rows(brivano::test::request_of((dir / "fehlt.csv").string()));
        // Reached only if nothing was thrown.
        FAIL();
    } catch (const Error& e) {
        // Compares the fixed part of the message only; the reason that follows is left open.
        EXPECT_NE(std::string(e.what()).find("Die Datei kann nicht gelesen werden: "), std::string::npos) << e.what();
    }
}

}  // namespace
