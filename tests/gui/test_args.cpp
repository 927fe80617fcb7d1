/*
 * Checks parse_args through the three results it returns: an exit status, text for out and text
 * for err. An empty status comes from an empty argument list, 0 follows a request for help or the
 * version, and 2 follows unknown arguments. A table of argument lists covers these outcomes, and a
 * second test checks pieces of the help text.
 */
#include "gui/args.h"

#include <gtest/gtest.h>

using namespace brivano::gui;

TEST(ParseArgs, HelpVersionAndUnknown) {
    struct Case {
        std::vector<std::string> args;
        std::optional<int> status;
        std::string out_start;
        std::string err_end;
    } cases[] = {
        {{}, std::nullopt, "", ""},
        {{"--version"}, 0, "Brivano Kavunde 0.9.7\n", ""},
        {{"-h"}, 0, "usage: brivano_gui [-h] [--version]\n", ""},
        {{"--help", "--bogus"}, 0, "usage: brivano_gui", ""},
        {{"--bogus"}, 2, "", "unbekannte Argumente: --bogus\n"},
        {{"datei.csv", "-x"}, 2, "", "unbekannte Argumente: datei.csv -x\n"},
    };
    for (const auto& c : cases) {
        ParsedArgs parsed = parse_args(c.args);
        EXPECT_EQ(parsed.exit_status, c.status);
        EXPECT_EQ(parsed.out.substr(0, c.out_start.size()), c.out_start);
        // Has to stop the test when err is too short: the subtraction below would wrap around and
        // substr would throw.
        ASSERT_GE(parsed.err.size(), c.err_end.size());
        EXPECT_EQ(parsed.err.substr(parsed.err.size() - c.err_end.size()), c.err_end);
        if (c.status == 2) {
            EXPECT_EQ(parsed.err.rfind("usage: brivano_gui [-h] [--version]\n", 0), 0u);
        }
    }
}

TEST(ParseArgs, HelpHoldsDescriptionAndClosingText) {
    std::string help = parse_args({"--help"}).out;
    EXPECT_NE(help.find("\nBrivano Kavunde: GUI zum Erkennen und Exportieren von Brivano-CSV-Dateien.\n"),
              std::string::npos);
    EXPECT_NE(help.find("--version"), std::string::npos);
    EXPECT_NE(help.find("-h, --help"), std::string::npos);
    const std::string closing =
        "Ohne Parameter startet die grafische Oberfläche. CLI-Exporte laufen über brivano_export.\n";
    EXPECT_EQ(help.substr(help.size() - closing.size()), closing);
}
