#include "workbench/aggregates.h"

#include <gtest/gtest.h>

#include <string>

using brivano::workbench::is_aggregate_label;

namespace {

struct AggregateCase {
    const char* label;
    bool aggregate;
};

class AggregateLabel : public ::testing::TestWithParam<AggregateCase> {};

TEST_P(AggregateLabel, Detected) {
    EXPECT_EQ(is_aggregate_label(GetParam().label), GetParam().aggregate) << GetParam().label;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, AggregateLabel,
    ::testing::Values(
        // exact labels, case and blanks do not matter
        AggregateCase{"World", true}, AggregateCase{"Welt", true}, AggregateCase{"  SUMME ", true},
        AggregateCase{"European Union (27)", true}, AggregateCase{"all   countries", true},
        // a prefix needs a blank behind it
        AggregateCase{"Europe and Central Asia", true}, AggregateCase{"Africa Eastern and Southern", true},
        AggregateCase{"Northern America", false}, AggregateCase{"Latin America", false},
        AggregateCase{"Latin America & Caribbean", true}, AggregateCase{"Asian Development Bank", false},
        AggregateCase{"South Africa", false},
        // contained tokens; the blank-led ones need a word before them
        AggregateCase{"Gesamtwert", true}, AggregateCase{"Grand Total", true}, AggregateCase{"Summer", true},
        AggregateCase{"Totals", false}, AggregateCase{"Total", true}, AggregateCase{"Region aggregated", true},
        AggregateCase{"EU aggregate", true}, AggregateCase{"Aggregate", false},
        // phrases and the OWID start
        AggregateCase{"High income countries", true}, AggregateCase{"World Bank income group", true},
        AggregateCase{"OWID_WRL", true}, AggregateCase{"x OWID_WRL", false},
        // case folding is the full one: "GESAMTSTRASSE" and "Straße" fold alike
        AggregateCase{"GESAMTSTRASSE", true}, AggregateCase{"Deutschland", false}, AggregateCase{"", false},
        AggregateCase{"   ", false},
        // the portals' codes of the European Union and the euro area, not countries or other codes
        AggregateCase{"EU27_2020", true}, AggregateCase{"EU28", true}, AggregateCase{"EA20", true},
        AggregateCase{"ea19", true}, AggregateCase{"EU", false}, AggregateCase{"EA", false}, AggregateCase{"EE", false},
        AggregateCase{"EUR", false}, AggregateCase{"EU27X", false}, AggregateCase{"ES", false}));

}  // namespace
