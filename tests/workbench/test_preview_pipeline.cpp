// The preview's data pipeline: request and cache key, the cache, the quick and the full build,
// the display factor read without copying rows, and stopping a superseded request.
#include "core/brivano_csv.h"
#include "core/error.h"
#include "core/snapshots.h"
#include "support/table_builder.h"
#include "workbench/display_settings.h"
#include "workbench/preview_pipeline.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <string>
#include <vector>

using namespace brivano::workbench;
using brivano::core::DataSource;
using brivano::core::DataSourcePtr;
using brivano::core::SnapshotData;
using brivano::test::make_source;
using brivano::test::make_table;
using brivano::test::V;

namespace {

DataSourcePtr shared_source(std::shared_ptr<brivano::core::Table> table) {
    return std::make_shared<const DataSource>(make_source(std::move(table)));
}

// Aggregate exclusion starts switched off, so the tests build from the rows as they wrote them,
// and the key test below can switch it on as a change.
Settings selection(std::string time = "Jahr", std::string category = "Partei", std::string value = "Wert") {
    Settings settings;
    settings.time_field = std::move(time);
    settings.category_field = std::move(category);
    settings.value_field = std::move(value);
    settings.exclude_aggregates = false;
    return settings;
}

// `count` rows over years 2000.. with categories P0..P4; the last year holds rows 0, 10, 20, ...
DataSourcePtr many_rows(size_t count) {
    // Row 20 becomes 2030, P0, "20,5" and row 31 becomes 2001, P1, "31,5". Every multiple of ten
    // is also a multiple of five, so the last year holds nothing but P0. The values are texts with
    // a decimal comma, which the build has to parse.
    std::vector<std::vector<V>> rows;
    for (size_t i = 0; i < count; ++i)
        rows.push_back({std::to_string(2000 + (i % 10 == 0 ? 30 : i % 30)), "P" + std::to_string(i % 5),
                        std::to_string(i % 97) + ",5"});
    return shared_source(make_table({"Jahr", "Partei", "Wert"}, rows));
}

// Collects what a run hands out, split into quick and full results. The callbacks capture this
// object by pointer, so it must stay in place and outlive the run that uses them. The progress
// callback is left empty; a test that needs it sets it afterwards.
struct Delivered {
    std::vector<PreviewResult> partial;
    std::vector<PreviewResult> full;
    PreviewCallbacks callbacks() {
        return {nullptr, [this](PreviewResult r) { partial.push_back(std::move(r)); },
                [this](PreviewResult r) { full.push_back(std::move(r)); }};
    }
};

// Periods and categories are asserted first, because the loop below looks the rows up by period
// name. A failed ASSERT leaves only this helper, and the calling test goes on. Values are compared
// exactly, without a tolerance.
void expect_same(const SnapshotData& got, const SnapshotData& want) {
    ASSERT_EQ(got.periods(), want.periods());
    ASSERT_EQ(got.categories(), want.categories());
    for (const std::string& period : want.periods())
        EXPECT_EQ(got.snapshot_items(period), want.snapshot_items(period)) << period;
}

}  // namespace

TEST(PhaseTimings, Text) {
    EXPECT_EQ(format_phase_timings({{"Filter", 0.012}, {"Vollaufbau", 1.5}, {"Sortieren/Interpolation", 0.2}}),
              "Filter: 0.01s | Vollaufbau: 1.50s | Sortieren/Interpolation: 0.20s | gesamt: 1.71s");
    // 0.125 is exact in binary, so the tie rounds to the even digit and prints 0.12. The note
    // follows the total.
    EXPECT_EQ(format_phase_timings({{"Neuester Zeitraum", 0.125}}, FULL_BUILD_NOTE),
              "Neuester Zeitraum: 0.12s | gesamt: 0.12s | Vollaufbau laeuft weiter");
    EXPECT_EQ(format_phase_timings({}), "gesamt: 0.00s");
}

TEST(PreviewRequest, RefusedWithoutSourceOrFields) {
    ColumnIndexCache columns;
    EXPECT_EQ(preview_refusal(nullptr, selection()), NO_SOURCE_PREVIEW_MESSAGE);
    EXPECT_EQ(preview_refusal(many_rows(3), selection("Jahr", "", "Wert")), NO_FIELDS_PREVIEW_MESSAGE);
    // An empty time field yields an empty result instead of a request, so callers have to test it
    // before use.
    EXPECT_FALSE(make_preview_request(1, many_rows(3), "k", 1, selection("", "Partei", "Wert"), columns));
    auto request = make_preview_request(7, many_rows(3), "k", 1, selection(), columns);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->id, 7u);
    // Filtering happens while the request is made, so its time is already entered here; this is
    // why the timing texts of a later run begin with the Filter phase.
    ASSERT_EQ(request->timings.size(), 1u);
    EXPECT_EQ(request->timings[0].first, "Filter");
}

TEST(PreviewCacheKeys, EveryInputCountsAndTheLoadGeneration) {
    ColumnIndexCache columns;
    // Same row count, same first and last rows, a different value in between: only the load
    // generation tells the edited file from the one loaded before.
    auto before = shared_source(
        make_table({"Jahr", "Partei", "Wert"}, {{"2020", "A", "1"}, {"2021", "A", "2"}, {"2022", "A", "3"}}));
    auto edited = shared_source(
        make_table({"Jahr", "Partei", "Wert"}, {{"2020", "A", "1"}, {"2021", "A", "99"}, {"2022", "A", "3"}}));
    Settings settings = selection();
    auto first = make_preview_request(1, before, "/d/x.csv|x.csv", 1, settings, columns);
    auto reloaded = make_preview_request(2, edited, "/d/x.csv|x.csv", 2, settings, columns);
    ASSERT_TRUE(first && reloaded);
    // The fingerprint joins the cells of the first and the last row only, so the changed 99 in the
    // middle row leaves no trace in it.
    EXPECT_EQ(first->key.fingerprint, "2020|A|1|2022|A|3");
    EXPECT_EQ(first->key.fingerprint, reloaded->key.fingerprint);
    EXPECT_NE(first->key, reloaded->key);

    PreviewCache cache;
    // Run without callbacks, just to fill the cache under load generation 1. The lookup for
    // generation 2 must then miss, or the edited file would still show 2 for 2021 instead of 99.
    run_preview(*first, cache, {});
    EXPECT_FALSE(preview_from_cache(*reloaded, cache, 0.0));
    Delivered delivered;
    run_preview(*reloaded, cache, delivered.callbacks());
    ASSERT_EQ(delivered.full.size(), 1u);
    EXPECT_EQ(delivered.full[0].data->value("2021", "A"), 99.0);

    // A switch toggled off and on again gives the same key, with the same hash.
    const PreviewCacheKey base = preview_cache_key("k", 1, *edited->rows, settings);
    Settings changed = settings;
    changed.spread_duplicate_times = !changed.spread_duplicate_times;
    EXPECT_NE(preview_cache_key("k", 1, *edited->rows, changed), base);
    changed.spread_duplicate_times = !changed.spread_duplicate_times;
    EXPECT_EQ(preview_cache_key("k", 1, *edited->rows, changed), base);
    // Equal keys have to hash alike, or a hashed lookup would miss an entry that is there.
    EXPECT_EQ(PreviewCacheKeyHash{}(preview_cache_key("k", 1, *edited->rows, changed)), PreviewCacheKeyHash{}(base));

    // Lists compare in their own order, not as typed.
    changed.excluded_values = {"b", "A"};
    Settings reordered = settings;
    reordered.excluded_values = {"A", "b"};
    EXPECT_EQ(preview_cache_key("k", 1, *edited->rows, changed), preview_cache_key("k", 1, *edited->rows, reordered));
    changed.excluded_periods = {"2021", "2020"};
    EXPECT_EQ(preview_cache_key("k", 1, *edited->rows, changed).excluded_periods,
              (std::vector<std::string>{"2020", "2021"}));
    // Each function changes one setting on a fresh copy of the same base. A setting that affects
    // the result but is absent from the key would let the cache answer with the data of the old
    // setting, so a new one of that kind belongs in the key and in this list.
    for (auto change : std::vector<void (*)(Settings&)>{
             [](Settings& s) { s.accumulate = true; }, [](Settings& s) { s.aggregation = "Summieren"; },
             [](Settings& s) { s.interpolate_missing_values = !s.interpolate_missing_values; },
             [](Settings& s) { s.time_sort = "Text"; },
             [](Settings& s) { s.quick_preview_only = !s.quick_preview_only; },
             [](Settings& s) { s.conversion_formula = "= Zahl/1000"; }, [](Settings& s) { s.value_factor = "2"; },
             [](Settings& s) { s.filter_field = "Partei"; }, [](Settings& s) { s.exclude_aggregates = true; }}) {
        Settings other = settings;
        change(other);
        EXPECT_NE(preview_cache_key("k", 1, *edited->rows, other), base);
    }
}

TEST(PreviewCacheStore, LimitOrderAndBudget) {
    PreviewCache cache(SNAPSHOT_CACHE_LIMIT);
    // The keys differ in their source key alone, which is enough to make them distinct entries.
    auto key = [](int n) {
        PreviewCacheKey k;
        k.source_key = "s" + std::to_string(n);
        return k;
    };
    auto data = std::make_shared<const SnapshotData>();
    for (int n = 1; n <= 8; ++n) cache.store(key(n), {data, ""});
    EXPECT_TRUE(cache.find(key(1)));  // a hit does not move the key
    // After this the order is 1, 3, 4, 5, 6, 7, 8, 2. Storing 9 pushes out 1 in spite of its
    // recent hit, which leaves 3 at the front and 9 at the back: age counts from the last store,
    // not from the last use.
    cache.store(key(2), {data, ""});  // storing again makes it the newest
    cache.store(key(9), {data, ""});  // the ninth evicts the oldest stored
    EXPECT_EQ(cache.size(), 8u);
    EXPECT_FALSE(cache.find(key(1)));
    EXPECT_TRUE(cache.find(key(2)));
    std::vector<PreviewCacheKey> order = cache.keys();
    EXPECT_EQ(order.front(), key(3));
    EXPECT_EQ(order.back(), key(9));
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.bytes(), 0u);

    // The byte budget evicts the oldest, but keeps the newest even when it alone is too big.
    auto big =
        std::make_shared<const SnapshotData>(std::vector<std::string>{"2020"}, std::vector<brivano::core::Snapshot>(1),
                                             std::vector<std::string>{}, brivano::core::Aggregation::None);
    // The budget is derived from the measured size of one entry, so the test does not depend on
    // the platform's object sizes. Two entries fit exactly and the third pushes out the first.
    const size_t one = snapshot_data_bytes(*big);
    PreviewCache small(8, 2 * one);
    small.store(key(1), {big, ""});
    small.store(key(2), {big, ""});
    EXPECT_EQ(small.size(), 2u);
    small.store(key(3), {big, ""});
    EXPECT_EQ(small.size(), 2u);
    EXPECT_FALSE(small.find(key(1)));
    // With a budget of one byte no entry fits. Storing the second still removes the first and then
    // stops, so the cache never drops what was just stored.
    PreviewCache tiny(8, 1);
    tiny.store(key(1), {big, ""});
    tiny.store(key(2), {big, ""});
    EXPECT_EQ(tiny.keys(), (std::vector<PreviewCacheKey>{key(2)}));
}

TEST(RunPreview, QuickPassOnlyAboveTheRowLimitAndWithoutAccumulation) {
    struct Case {
        size_t rows;
        bool accumulate;
        size_t partials;
    };
    // The cases sit on both sides of the limit: 2500 rows give no quick result, 2501 give one, and
    // accumulation suppresses it even at 2501.
    for (Case c : {Case{2500, false, 0}, Case{2501, false, 1}, Case{2501, true, 0}}) {
        SCOPED_TRACE(std::to_string(c.rows) + (c.accumulate ? " accumulated" : ""));
        ColumnIndexCache columns;
        PreviewCache cache;
        Settings settings = selection();
        settings.accumulate = c.accumulate;
        // With 2501 rows the year 2030 gets 251 of them (0, 10, up to 2500), all in P0. Summing
        // makes the value depend on each of these rows, so a quick pass that read only some of
        // them would differ from the full build.
        settings.aggregation = "Summieren";
        auto request = make_preview_request(3, many_rows(c.rows), "k", 1, settings, columns);
        ASSERT_TRUE(request);
        Delivered delivered;
        run_preview(*request, cache, delivered.callbacks());
        ASSERT_EQ(delivered.partial.size(), c.partials);
        ASSERT_EQ(delivered.full.size(), 1u);
        const PreviewResult& full = delivered.full[0];
        EXPECT_FALSE(full.partial);
        EXPECT_EQ(full.request_id, 3u);
        // Only the phase names are checked, since the measured durations differ from run to run.
        EXPECT_NE(full.timing_text.find("Vollaufbau: "), std::string::npos);
        EXPECT_NE(full.timing_text.find("Sortieren/Interpolation: "), std::string::npos);
        if (c.partials) {
            const PreviewResult& quick = delivered.partial[0];
            EXPECT_TRUE(quick.partial);
            EXPECT_EQ(quick.data->periods(), (std::vector<std::string>{"2030"}));
            // The newest period is built from all of its rows: its values are already final.
            EXPECT_EQ(quick.data->snapshot_items("2030"), full.data->snapshot_items("2030"));
            EXPECT_EQ(quick.partial_message,
                      "Neuester Zeitpunkt 2030 ist vollständig aus allen Zeilen sichtbar. Die restlichen Zeitpunkte "
                      "und der Slider werden im Hintergrund berechnet.");
            // rfind with position 0 can match only at the start, so this tests for a prefix.
            EXPECT_EQ(quick.timing_text.rfind("Filter: ", 0), 0u);
            EXPECT_NE(quick.timing_text.find("Neuester Zeitraum: "), std::string::npos);
            EXPECT_NE(quick.timing_text.find(" | Vollaufbau laeuft weiter"), std::string::npos);
        }
        // The full result was stored; asking again is answered from the cache.
        auto hit = preview_from_cache(*request, cache, 0.004);
        ASSERT_TRUE(hit);
        // Comparing the pointers shows that the hit shares the stored data rather than a rebuilt
        // copy, and that the entry is the full result even where a quick one was delivered before
        // it.
        EXPECT_EQ(hit->data.get(), full.data.get());
        EXPECT_NE(hit->timing_text.find("Cache: 0.00s"), std::string::npos);
    }
}

TEST(RunPreview, ASupersededRequestStopsAndStoresNothing) {
    ColumnIndexCache columns;
    PreviewCache cache;
    auto request = make_preview_request(1, many_rows(12000), "k", 1, selection(), columns);
    ASSERT_TRUE(request);
    std::stop_source stop;
    // The token has to be on the request before the run starts, because the run checks this one
    // for a stop.
    request->stop = stop.get_token();
    Delivered delivered;
    PreviewCallbacks callbacks = delivered.callbacks();
    // The newer request arrives while the first one is reading its rows.
    callbacks.progress = [&](const std::string&, std::optional<int64_t> current, std::optional<int64_t>) {
        // Progress can also be reported without a row count, hence the check of the optional.
        // Stopping at 5000 of 12000 rows lands in the middle of the reading.
        if (current && *current >= 5000) stop.request_stop();
    };
    // The stop leaves the run as an exception. Neither a full result nor a cache entry may remain,
    // or a later request with the same key would be answered from an unfinished build. Quick
    // results are not checked, as 12000 rows are above the limit for the quick pass.
    EXPECT_THROW(run_preview(*request, cache, callbacks), brivano::core::Cancelled);
    EXPECT_TRUE(delivered.full.empty());
    EXPECT_EQ(cache.size(), 0u);
}

TEST(BuildPreviewData, FactorReadInPlaceEqualsConvertedCopies) {
    // The cells cover a text with decimal comma, an integer, a text that is no number, a real near
    // the top of the range and a negative text with a thousands point. 1e306 times 1000 exceeds
    // the largest double, so both paths must also agree on overflow. The two rows for 2020 and A
    // give the spreading something to separate.
    auto table = make_table({"Jahr", "Partei", "Wert", "Station"}, {{"2020", "A", "2,5", "x"},
                                                                    {"2020", "A", V::i(3), "y"},
                                                                    {"2021", "B", "n/a", "x"},
                                                                    {"2021", "B", V::r(1e306), "x"},
                                                                    {"2021", "C", "-1.234,5", "y"}});
    for (const char* factor : {"1000", "0,001", "1.0000000001"}) {
        for (bool spread : {false, true}) {
            SCOPED_TRACE(std::string(factor) + (spread ? " spread" : ""));
            Settings settings = selection();
            settings.value_factor = factor;
            auto copied = converted_rows(settings, table, "Wert");
            if (std::string(factor) == "1.0000000001") {
                // A factor this close to 1 counts as no conversion: the same table comes back, not
                // a copy. The build that reads in place must then leave the values alone as well.
                EXPECT_EQ(copied.get(), table.get());
            }
            PreviewBuild in_place =
                build_preview_data(*table, "Jahr", "Partei", "Wert", false, "sum", spread, value_factor(settings));
            // No factor is passed here, because the copied rows already carry it; passing it again
            // would apply it twice.
            PreviewBuild from_copy = build_preview_data(*copied, "Jahr", "Partei", "Wert", false, "sum", spread);
            expect_same(*in_place.data, *from_copy.data);
        }
    }
    // The value field as the category too: its labels change with the factor as well.
    PreviewBuild same_field = build_preview_data(*table, "Jahr", "Wert", "Wert", false, "none", false, 2.0);
    // "2,5" times 2 gives 5, so the category is now labelled 5.0 and the label from the file would
    // no longer find it.
    EXPECT_EQ(same_field.data->value("2020", "5.0"), 5.0);
}

TEST(BuildPreviewData, ALimitedSpreadingIsReportedWithTheResult) {
    std::vector<std::vector<V>> rows;
    // The loop includes the limit itself, so it makes 10000 rows, one more than can be spread.
    // Each has its own station, which keeps the rows apart as separate records.
    for (size_t i = 0; i <= SPREAD_SLOT_LIMIT; ++i) rows.push_back({"2020", "A", "1", "S" + std::to_string(i)});
    auto source = shared_source(make_table({"Jahr", "Partei", "Wert", "Station"}, rows));
    Settings settings = selection();
    settings.spread_duplicate_times = true;
    settings.interpolate_missing_values = false;
    ColumnIndexCache columns;
    PreviewCache cache;
    auto request = make_preview_request(1, source, "k", 1, settings, columns);
    ASSERT_TRUE(request);
    Delivered delivered;
    run_preview(*request, cache, delivered.callbacks());
    ASSERT_EQ(delivered.full.size(), 1u);
    const PreviewResult& full = delivered.full[0];
    EXPECT_EQ(full.spread_message,
              "Verteilen begrenzt: Zeitpunkt 2020 mit mehr als 9999 Datensätzen; 1 Zeilen bleiben unverteilt.");
    // 9999 frames and the plain period for the one group beyond them; no group merged into another.
    EXPECT_EQ(full.data->periods().size(), SPREAD_SLOT_LIMIT + 1);
    // 10000 rows also trigger the quick pass. The warning has to be in the quick result, the full
    // result and the cache entry, or it would vanish when the preview is answered from the cache.
    ASSERT_EQ(delivered.partial.size(), 1u);
    EXPECT_EQ(delivered.partial[0].spread_message, full.spread_message);
    EXPECT_EQ(cache.find(request->key)->spread_message, full.spread_message);
}

// The signs statistics offices write for missing values give no value: between two known values
// the interpolation fills the period, at the first period the export writes 0.
TEST(MissingValueSigns, FilledBetweenKnownValuesAndZeroAtTheEdge) {
    for (const char* sign : {".", "..", "...", ":", "x", "/", "…", ": c"}) {
        SCOPED_TRACE(sign);
        // DE has a number in all four years, so 2019 and 2021 exist as periods whatever the signs
        // of AT yield.
        auto table = make_table({"Jahr", "Land", "Wert"}, {{"2019", "AT", sign},
                                                           {"2020", "AT", "2"},
                                                           {"2021", "AT", sign},
                                                           {"2022", "AT", "4"},
                                                           {"2019", "DE", "5"},
                                                           {"2020", "DE", "6"},
                                                           {"2021", "DE", "7"},
                                                           {"2022", "DE", "8"}});
        PreviewSwitches switches;
        switches.interpolate = true;
        PreviewBuild build = build_full_preview(*table, "Jahr", "Land", "Wert", switches, 1.0);
        ASSERT_EQ(build.data->periods(), (std::vector<std::string>{"2019", "2020", "2021", "2022"}));
        // AT is a known category through its other years, so its index can be dereferenced, yet
        // the first snapshot has no entry for it. The gap stays distinct from a zero until the
        // export.
        EXPECT_FALSE(build.data->snapshot(0).contains(*build.data->category_index("AT")));
        // Halfway between 2 in 2020 and 4 in 2022. It is the only value filled, since 2019 has no
        // known value before it.
        EXPECT_EQ(build.data->value("2021", "AT"), 3.0);
        EXPECT_EQ(build.interpolation.filled, 1u);
        const std::vector<std::string> headers = build.data->periods();
        // The expected text starts with the UTF-8 byte order mark and ends its lines with CR LF.
        // The last hex escape stops at the n of "name" because n is no hex digit; a header
        // starting with a to f would be swallowed by it.
        EXPECT_EQ(brivano::core::brivano_csv_text(*build.data, headers),
                  "\xEF\xBB\xBFname,2019,2020,2021,2022\r\nAT,0,2,3,4\r\nDE,5,6,7,8\r\n");
    }
}
