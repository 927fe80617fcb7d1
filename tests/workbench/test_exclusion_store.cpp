/*
 * Checks how excluded categories and periods are kept in a JSON document, one list per source and
 * field. Keys are built from the source key and the field name, saving writes a sorted list under
 * that key, and loading returns the stored list or a fallback with a flag that asks for an
 * immediate save. Categories and periods live in two separate records of the document, so equal
 * keys cannot collide.
 */
#include "workbench/exclusion_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brivano::workbench;
using brivano::core::Json;

namespace {

using Texts = std::vector<std::string>;

// The source key already contains a "|" between path and name; the field is appended after one
// more.
const std::string SOURCE = "C:\\Daten\\energie.xlsx|energie.xlsx";

// Without a source or a field there is no key, and the functions return nullopt rather than a
// partial key that several selections would share.
TEST(ExclusionKeys, SourceKeyAndField) {
    EXPECT_EQ(exclusion_key(SOURCE, "Land"), "C:\\Daten\\energie.xlsx|energie.xlsx|Land");
    EXPECT_EQ(period_exclusion_key(SOURCE, "Jahr"), "C:\\Daten\\energie.xlsx|energie.xlsx|Jahr");
    EXPECT_EQ(exclusion_key("", "Land"), std::nullopt);
    EXPECT_EQ(exclusion_key(SOURCE, ""), std::nullopt);
    EXPECT_EQ(period_exclusion_key(SOURCE, ""), std::nullopt);
}

// Repeats are dropped but case twins are kept. Categories sort without regard to case, with
// "Ägypten" after "world" because no language rules apply; periods put the years before "Q1".
TEST(ExclusionStore, SavesSortedListsPerKeyWithoutTouchingOthers) {
    Json document = Json::parse(R"({"ui": {"top_count": 12},
        "exclusions_by_source": {"other|x.csv|Land": ["Bern"]}})");
    ASSERT_TRUE(save_exclusions(document, "a|a.csv|Land", Texts{"world", "Ägypten", "Berlin", "berlin", "world"}));
    ASSERT_TRUE(save_period_exclusions(document, "a|a.csv|Jahr", Texts{"2021", "Q1", "1999", "2000", "2021"}));
    ASSERT_TRUE(save_exclusions(document, "b|b.csv|Land", Texts{"Welt"}));
    EXPECT_EQ(document["exclusions_by_source"]["a|a.csv|Land"],
              Json::parse(R"(["Berlin", "berlin", "world", "Ägypten"])"));
    EXPECT_EQ(document["exclusions_by_source"]["other|x.csv|Land"], Json::parse(R"(["Bern"])"));
    EXPECT_EQ(document["exclusions_by_source"]["b|b.csv|Land"], Json::parse(R"(["Welt"])"));
    EXPECT_EQ(document["period_exclusions_by_source"]["a|a.csv|Jahr"],
              Json::parse(R"(["1999", "2000", "2021", "Q1"])"));
    EXPECT_EQ(document["ui"]["top_count"], 12);
}

// A record that is no object is replaced at the next save, so that a frame hidden with Delete
// is still hidden after the refresh that reloads the period exclusions.
TEST(ExclusionStore, RecordOfTheWrongShapeIsLeftAloneAndNothingSaved) {
    // A record that exists but is no object makes the save return false, and the document stays as
    // it was. An explicit null counts as such a record, unlike a missing one.
    for (const char* broken : {R"("kaputt")", "[1, 2]", "null", "17"}) {
        Json document = Json::object();
        document["period_exclusions_by_source"] = Json::parse(broken);
        document["exclusions_by_source"] = Json::parse(broken);
        const Json before = document;
        EXPECT_FALSE(save_period_exclusions(document, "a|a.csv|Jahr", Texts{"2020"})) << broken;
        EXPECT_FALSE(save_exclusions(document, "a|a.csv|Land", Texts{"Welt"})) << broken;
        EXPECT_EQ(document, before) << broken;
    }
    // A missing record is made.
    Json document = Json::object();
    ASSERT_TRUE(save_period_exclusions(document, "a|a.csv|Jahr", Texts{"2020"}));
    EXPECT_EQ(load_period_exclusions(document, "a|a.csv|Jahr").values, Texts{"2020"});
    Json not_a_document = Json::array();
    // The same holds one level up: a document that is no object is refused and not converted.
    EXPECT_FALSE(save_exclusions(not_a_document, "a|a.csv|Land", Texts{"x"}));
    EXPECT_EQ(not_a_document, Json::array());
}

// save_now is true just when the fallback was used and is not empty, so remembered values reach
// the document without an extra write for lists that are already stored.
TEST(ExclusionStore, LoadingTakesTheStoredListOrTheFallback) {
    const Json document = Json::parse(R"({"exclusions_by_source": {
        "k|Land": ["Welt", "", "Welt", 2020, 1.5, null, {"a": 1}, ["x"], true],
        "k|Leer": [],
        "k|Text": "Welt"}})");
    const Texts fallback = {"Berlin", "Berlin"};
    struct Case {
        const char* key;
        // nullopt selects the call without a fallback, while an empty list passes a fallback with
        // nothing in it. Both must give an empty result and no save.
        std::optional<Texts> fallback;
        Texts values;
        bool save_now;
    };
    const std::vector<Case> cases = {
        // texts and numbers in their text form, other and empty elements and repeats dropped
        {"k|Land", fallback, {"Welt", "2020", "1.5"}, false},
        // an empty stored list wins over the remembered selection's
        {"k|Leer", fallback, {}, false},
        // no entry or an entry that is no list: the fallback, saved at once when not empty
        {"k|Text", fallback, {"Berlin"}, true},
        {"k|Fehlt", fallback, {"Berlin"}, true},
        {"k|Fehlt", std::nullopt, {}, false},
        {"k|Fehlt", Texts{}, {}, false},
    };
    for (const Case& c : cases) {
        LoadedExclusions loaded = c.fallback
                                      ? load_exclusions(document, c.key, std::span<const std::string>(*c.fallback))
                                      : load_exclusions(document, c.key);
        EXPECT_EQ(loaded.values, c.values) << c.key;
        EXPECT_EQ(loaded.save_now, c.save_now) << c.key;
    }
}

// Loading does not fail on a malformed document or record: it behaves as if nothing were stored,
// so the fallback comes back with save_now set, and without a fallback the list is empty.
TEST(ExclusionStore, RecordOfTheWrongShapeLoadsAsAbsent) {
    for (const char* broken : {R"({"exclusions_by_source": ["k|Land"]})", R"({"exclusions_by_source": null})",
                               R"({"exclusions_by_source": 3})", "[]", "null"}) {
        const Json document = Json::parse(broken);
        const Texts fallback = {"Welt"};
        LoadedExclusions loaded = load_exclusions(document, "k|Land", std::span<const std::string>(fallback));
        EXPECT_EQ(loaded.values, fallback) << broken;
        EXPECT_TRUE(loaded.save_now) << broken;
        EXPECT_TRUE(load_exclusions(document, "k|Land").values.empty()) << broken;
    }
}

}  // namespace
