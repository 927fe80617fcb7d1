// The conversion formula and its number reader on arbitrary bytes: a result is a finite factor
// with a trimmed unit, a failure carries one of the German messages; the factor's stored text
// reads back to 12 significant digits and every factor formats without fault.
#include "charts/conversion_formula.h"
#include "charts/number_format.h"
#include "core/unicode.h"
#include "fuzz/fuzz_check.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

using namespace brivano::charts;
namespace unicode = brivano::core::unicode;

namespace {

bool is_known_error(const std::string& error) {
    return error == FORMULA_SYNTAX_MESSAGE || error == FORMULA_DIVISION_BY_ZERO_MESSAGE ||
           error == FORMULA_NUMBER_MISSING_MESSAGE || error == FORMULA_NUMBER_NOT_FINITE_MESSAGE ||
           error.starts_with("Die Formelzahl ist nicht lesbar: ");
}

void check_number(std::string_view text) {
    auto number = parse_formula_number(text);
    if (number) {
        FUZZ_CHECK(std::isfinite(*number.value));
        FUZZ_CHECK(number.error.empty());
    } else {
        FUZZ_CHECK(is_known_error(number.error));
        FUZZ_CHECK(unicode::is_valid_utf8(number.error));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    brivano::fuzz::HangGuard guard;
    std::string_view text(reinterpret_cast<const char*>(data), size);

    check_number(text);
    auto formula = parse_conversion_formula(text);
    // The same bytes as the number of a formula, so that the scanner's number rules are reached.
    auto with_number = parse_conversion_formula("Zahl*" + std::string(text));
    for (const auto* parsed : {&formula, &with_number}) {
        if (!*parsed) {
            FUZZ_CHECK(is_known_error(parsed->error));
            continue;
        }
        const ConversionFormula& f = *parsed->value;
        FUZZ_CHECK(std::isfinite(f.factor));
        FUZZ_CHECK(unicode::trim(f.unit) == f.unit);
        std::string stored = factor_text(f.factor);
        auto again = parse_real(stored);
        FUZZ_CHECK(again);
        FUZZ_CHECK(*again == f.factor || std::fabs(*again - f.factor) <= 1e-11 * std::fabs(f.factor));
        FUZZ_CHECK(conversion_active_message(f).starts_with("Umrechnung aktiv: Faktor " + stored + ", Einheit "));
        for (Grouping g : {Grouping::none, Grouping::dot, Grouping::blank}) {
            std::string shown = format_value(f.factor, {g, std::nullopt, f.unit});
            FUZZ_CHECK(!shown.empty());
            FUZZ_CHECK(!format_value(f.factor * 1e300, {g, static_cast<int>(size % 7), ""}).empty());
        }
    }
    std::string period = format_period_label(text, Grouping::dot);
    FUZZ_CHECK(unicode::is_valid_utf8(period));
    return 0;
}
