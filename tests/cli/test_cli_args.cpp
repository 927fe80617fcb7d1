/*
 * Checks how an argument list for brivano_export becomes options or an exit status with text, and
 * how the progress line is drawn. parse_command_line gets its arguments without the program name
 * and returns a result: options is set on success, otherwise exit_status, out and err say how to
 * end. Help and version end with status 0 and text in out, usage errors with status 2 and a
 * message in err. The German messages and help excerpts are compared literally, so a change of
 * wording or column spacing in the parser has to be repeated here. The progress tests need no
 * terminal, since they write to a memory stream.
 */
#include "cli/cli_args.h"
#include "cli/progress_printer.h"

#include <gtest/gtest.h>

using namespace brivano::cli;
using Args = std::vector<std::string>;

TEST(CliArgs, CommandsAndOptions) {
    // Mixes "--name value" with "--name=value" and puts the file last, after a flag without a
    // value, so --json must not swallow daten.sqlite.
    auto parsed =
        parse_command_line({"csv", "--dataset", "v_poll", "--time=Datum", "--category", "Partei", "--value", "Prozent",
                            "--aggregation", "auto", "--no-accumulate", "--out", "/tmp/x", "--json", "daten.sqlite"});
    // ASSERT leaves the test here when parsing failed; the next line would otherwise dereference
    // an empty optional.
    ASSERT_TRUE(parsed.options) << parsed.err;
    const CliOptions& o = *parsed.options;
    EXPECT_EQ(o.command, "csv");
    EXPECT_EQ(o.file, "daten.sqlite");
    EXPECT_EQ(o.dataset, "v_poll");
    EXPECT_EQ(o.time_field, "Datum");
    EXPECT_EQ(o.category_field, "Partei");
    EXPECT_EQ(o.value_field, "Prozent");
    EXPECT_EQ(o.aggregation, "auto");
    // accumulate has three states: unset, true and false. An unset optional does not equal false,
    // so this passes only if --no-accumulate really stored a value.
    EXPECT_EQ(o.accumulate, false);
    EXPECT_EQ(o.out_dir, "/tmp/x");
    EXPECT_TRUE(o.json);

    auto inspect = parse_command_line({"inspect", "-", "--json"});
    ASSERT_TRUE(inspect.options);
    EXPECT_EQ(inspect.options->file, "-");
    // Without either accumulate flag the field stays unset instead of getting a default, so later
    // code can tell "not given" from "off".
    EXPECT_FALSE(inspect.options->accumulate.has_value());
    // A bare "--" ends the options; what follows is the file even though it looks like an option.
    EXPECT_EQ(parse_command_line({"inspect", "--", "--seltsam.csv"}).options->file, "--seltsam.csv");
    // Values that begin with "-" but are no option: standard input, a negative number, the "=" form.
    auto odd = parse_command_line(
        {"csv", "--out", "-", "--dataset", "-5", "--time=-x", "--category", "K", "--value", "V", "a.csv"});
    // The table of usage errors holds the opposite case: "--out --json" is refused because the
    // next word is a known option, while "-" and "-5" pass as values.
    ASSERT_TRUE(odd.options) << odd.err;
    EXPECT_EQ(odd.options->out_dir, "-");
    EXPECT_EQ(odd.options->dataset, "-5");
    EXPECT_EQ(odd.options->time_field, "-x");
}

TEST(CliArgs, FromSettingsTakesNoFileAndLeavesTheRestOpen) {
    // Both commands share the rule. Naming a file as well is a usage error, see the
    // --from-settings row in the table below.
    for (const char* command : {"inspect", "csv"}) {
        auto parsed = parse_command_line({command, "--from-settings"});
        ASSERT_TRUE(parsed.options.has_value()) << parsed.err;
        EXPECT_TRUE(parsed.options->from_settings);
        EXPECT_EQ(parsed.options->file, "");
        EXPECT_FALSE(parsed.options->aggregation.has_value());  // the remembered one may apply
        EXPECT_FALSE(parsed.options->accumulate.has_value());
    }
}

TEST(CliArgs, VideoOptions) {
    auto parsed = parse_command_line(
        {"video",         "a.csv",  "--chart", "pie",        "--size", "641x481", "--fps", "30",
         "--duration=12", "--mode", "3d",      "--format",   "gif",    "--out",   "x.gif", "--background",
         "bg.png",        "--time", "T",       "--category", "C",      "--value", "V",     "--no-accumulate"});
    ASSERT_TRUE(parsed.options.has_value()) << parsed.err;
    const CliOptions& o = *parsed.options;
    EXPECT_EQ(o.command, "video");
    EXPECT_EQ(o.chart, "pie");
    // Width comes first. 641x481 lies just above the lower limit of 640x480, and the odd numbers
    // must come through without rounding.
    EXPECT_EQ(o.size, std::make_pair(641, 481));
    EXPECT_EQ(o.fps, 30);
    EXPECT_EQ(o.duration, 12);
    // The value is normalised: "3d" on the command line is stored as "3D".
    EXPECT_EQ(o.mode, "3D");
    EXPECT_EQ(o.format, "gif");
    EXPECT_EQ(o.out_file, "x.gif");
    // --out depends on the command: csv stores it in out_dir, video in out_file, and the other
    // field stays unset.
    EXPECT_FALSE(o.out_dir.has_value());
    EXPECT_EQ(o.background, "bg.png");
    EXPECT_EQ(o.time_field, "T");
    EXPECT_EQ(o.accumulate, false);
    // --frame and --png belong together; --frame alone is refused in the table below. With no
    // --chart given, the chart falls back to "hist", whereas end pause and scale stay unset.
    auto frame = parse_command_line({"video", "--from-settings", "--frame", "40", "--png", "f.png"});
    ASSERT_TRUE(frame.options.has_value()) << frame.err;
    EXPECT_EQ(frame.options->frame, 40);
    EXPECT_EQ(frame.options->png, "f.png");
    EXPECT_EQ(frame.options->chart, "hist");
    EXPECT_FALSE(frame.options->end_pause.has_value());
    EXPECT_FALSE(frame.options->scale.has_value());

    // The end pause and the scale: the setting's own texts.
    for (const auto& [token, scale] : {std::pair{"gesamt", "Gesamtmaximum"}, std::pair{"frame", "Frame-Maximum"}}) {
        auto race = parse_command_line({"video", "a.csv", "--end-pause", "0", "--scale", token});
        ASSERT_TRUE(race.options.has_value()) << race.err;
        // 0 is the lowest allowed pause and a real value, distinct from the unset state checked
        // above.
        EXPECT_EQ(race.options->end_pause, 0);
        // The short token is translated, e.g. "frame" to "Frame-Maximum". The long text itself is
        // not accepted as input, as a row in the table below shows.
        EXPECT_EQ(race.options->scale, scale);
    }
    // Pictures beside the bars: the folder as given, the shape as the setting's option.
    for (const auto& [token, shape] : {std::pair{"quadrat", "Quadrat"}, std::pair{"kreis", "Kreis"}}) {
        auto pictured = parse_command_line({"video", "a.csv", "--images", "flaggen", "--image-shape", token});
        ASSERT_TRUE(pictured.options.has_value()) << pictured.err;
        EXPECT_EQ(pictured.options->images, "flaggen");
        EXPECT_EQ(pictured.options->image_shape, shape);
    }
    // Giving a folder does not imply a shape; the field stays unset until --image-shape is used.
    EXPECT_FALSE(parse_command_line({"video", "a.csv", "--images", "flaggen"}).options->image_shape.has_value());
    EXPECT_EQ(parse_command_line({"video", "a.csv", "--image-shape", "rund"}).exit_status, 2);
    // Help text is returned in out, not printed by the parser, so it can be searched here.
    const std::string help = parse_command_line({"video", "--help"}).out;
    EXPECT_NE(help.find("--images ORDNER"), std::string::npos);
    EXPECT_NE(help.find("--duration S          Dauer des Verlaufs in Sekunden (1 bis 3600); die Endpause kommt hinzu"),
              std::string::npos)
        << help;
    EXPECT_NE(help.find("--end-pause S"), std::string::npos);
    EXPECT_NE(help.find("Standard 5)"), std::string::npos);
}

// Each row gives arguments, status, the start of out and the end of err. Numeric rows sit one step
// outside the range: width 639 for 640, 121 for 120 frames, 301 for a 300 second pause. Others use
// an option that exists, but for a different command, such as --scale with csv. "--dataset -h"
// must end as a usage error, not as help, because -h stands where a value is expected.
TEST(CliArgs, HelpVersionAndUsageErrors) {
    struct Case {
        Args args;
        int status;
        std::string out_start;
        std::string err_end;
    } cases[] = {
        {{"--version"}, 0, "Brivano Kavunde 0.9.7\n", ""},
        {{"--help"}, 0, "usage: brivano_export [-h] [--version] {inspect,csv,video} ...\n", ""},
        {{"video", "--help"}, 0, "usage: brivano_export video", ""},
        {{"inspect", "-h"}, 0, "usage: brivano_export inspect", ""},
        {{"csv", "--help"}, 0, "usage: brivano_export csv", ""},
        {{}, 2, "", "Fehler: kein Befehl angegeben (inspect, csv oder video)\n"},
        {{"render", "x.csv"}, 2, "", "Fehler: unbekannter Befehl: render (inspect, csv oder video)\n"},
        {{"video", "a.csv", "--size", "639x480"},
         2,
         "",
         "Fehler: ungültige Größe: 639x480 (BREITExHÖHE, 640x480 bis 10000x10000)\n"},
        {{"video", "a.csv", "--size", "1280*720"},
         2,
         "",
         "Fehler: ungültige Größe: 1280*720 (BREITExHÖHE, 640x480 bis 10000x10000)\n"},
        {{"video", "a.csv", "--fps", "121"}, 2, "", "Fehler: ungültiger Wert für --fps: 121 (erlaubt: 1 bis 120)\n"},
        {{"video", "a.csv", "--duration", "2,5"},
         2,
         "",
         "Fehler: ungültiger Wert für --duration: 2,5 (erlaubt: 1 bis 3600)\n"},
        {{"video", "a.csv", "--end-pause", "301"},
         2,
         "",
         "Fehler: ungültiger Wert für --end-pause: 301 (erlaubt: 0 bis 300)\n"},
        {{"video", "a.csv", "--scale", "Frame-Maximum"},
         2,
         "",
         "Fehler: ungültiger Wert für --scale: Frame-Maximum (erlaubt: gesamt, frame)\n"},
        {{"csv", "a.csv", "--scale", "frame"}, 2, "", "Fehler: unbekannte Option: --scale\n"},
        {{"video", "a.csv", "--chart", "bar"},
         2,
         "",
         "Fehler: ungültiger Wert für --chart: bar (erlaubt: hist, pie)\n"},
        {{"video", "a.csv", "--frame", "3"}, 2, "", "Fehler: --frame und --png nur zusammen angeben\n"},
        {{"inspect", "a.csv", "--chart", "pie"}, 2, "", "Fehler: unbekannte Option: --chart\n"},
        {{"inspect"}, 2, "", "Fehler: keine Datei angegeben\n"},
        {{"inspect", "a.csv", "b.csv"}, 2, "", "Fehler: mehr als eine Datei angegeben: b.csv\n"},
        {{"csv", "--from-settings", "a.csv"},
         2,
         "",
         "Fehler: --from-settings liest die Datei aus den Einstellungen; keine DATEI angeben\n"},
        {{"inspect", "--time", "Datum", "a.csv"}, 2, "", "Fehler: unbekannte Option: --time\n"},
        {{"csv", "--aggregation", "median", "a.csv"},
         2,
         "",
         "Fehler: ungültige Zusammenführung: median (erlaubt: none, average, sum, latest, auto)\n"},
        {{"csv", "--time", "Datum", "a.csv"}, 2, "", "Fehler: --time, --category und --value nur zusammen angeben\n"},
        {{"csv", "--accumulate", "--no-accumulate", "a.csv"},
         2,
         "",
         "Fehler: --accumulate und --no-accumulate schließen sich aus\n"},
        {{"csv", "a.csv", "--out"}, 2, "", "Fehler: Option --out erwartet einen Wert\n"},
        {{"csv", "--out", "--json", "a.csv"},
         2,
         "",
         "Fehler: Option --out erwartet einen Wert, nicht die Option --json (ein Wert, der mit - beginnt, als "
         "--out=WERT angeben)\n"},
        {{"inspect", "--dataset", "-h", "a.csv"},
         2,
         "",
         "Fehler: Option --dataset erwartet einen Wert, nicht die Option -h (ein Wert, der mit - beginnt, als "
         "--dataset=WERT angeben)\n"},
    };
    for (const auto& c : cases) {
        auto parsed = parse_command_line(c.args);
        EXPECT_FALSE(parsed.options.has_value());
        EXPECT_EQ(parsed.exit_status, c.status);
        EXPECT_EQ(parsed.out.substr(0, c.out_start.size()), c.out_start);
        // Guards the subtraction below: with err shorter than err_end the unsigned difference
        // would wrap and substr would throw.
        ASSERT_GE(parsed.err.size(), c.err_end.size());
        // Only the end is compared, since the usage text comes before the message.
        EXPECT_EQ(parsed.err.substr(parsed.err.size() - c.err_end.size()), c.err_end);
        // rfind with position 0 can match only at the very start, so this means "err begins with
        // the usage line".
        if (c.status == 2) {
            EXPECT_EQ(parsed.err.rfind("usage: brivano_export", 0), 0u);
        }
    }
}

TEST(ProgressPrinter, BarLineAndSilenceOffTerminal) {
    // The arguments after the label are done, total, elapsed seconds and bar width. 50 of 100
    // fills 5 of 10 cells; 30 s for the first half leaves an estimated 30 s for the second.
    EXPECT_EQ(ProgressPrinter::render("CSV/Text-Zeilen laden", 50, 100, 30, 10),
              "CSV/Text-Zeilen laden [#####.....] 50% Restzeit: 30s");
    // Without a total there is no share to draw, so the elapsed time replaces bar and estimate.
    // 7.5 s appears as 7s: the fraction is cut off, not rounded up.
    EXPECT_EQ(ProgressPrinter::render("SQLite-Tabellen lesen", 0, std::nullopt, 7.5, 10),
              "SQLite-Tabellen lesen ... 7s");
    // More done than announced is capped: 250 of 100 gives a full bar, 100% and no remaining time,
    // not 250% or a negative estimate.
    EXPECT_EQ(ProgressPrinter::render("x", 250, 100, 1, 4), "x [####] 100% Restzeit: 0s");

    // open_memstream keeps the addresses of both variables and updates them on flush and close, so
    // they must outlive the stream.
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    {
        // The inner block destroys the printer before the check, so output from its destructor
        // would be noticed too.
        ProgressPrinter off(stream, false);
        off.report("a", 1, 2);
    }
    // size is only up to date after a flush; without it, text still held in the stream would go
    // unseen and the check would pass wrongly.
    std::fflush(stream);
    EXPECT_EQ(size, 0u);
    {
        // The same stream can be reused because nothing was written to it so far. The block ends
        // before fclose, so the printer never outlives its stream.
        ProgressPrinter on(stream, true);
        on.report("Lade", 1, 2);
        on.report("Lade", 2, 2);
    }
    // Closing completes buffer and size. The memory then belongs to the caller, hence the copy
    // into a string before free.
    std::fclose(stream);
    std::string written(buffer, size);
    std::free(buffer);
    // The carriage return lets each report overwrite the previous one on the same line; the final
    // newline keeps later output off the finished bar.
    EXPECT_EQ(written.front(), '\r');
    EXPECT_EQ(written.back(), '\n');
    EXPECT_NE(written.find("100%"), std::string::npos);
}

TEST(CliArgs, VideoMusicFromAFileOrALibraryNeverBoth) {
    // The "=" form splits off the name only; spaces, colon and comma in the licence text must
    // survive unchanged.
    auto direct = parse_command_line({"video", "--audio", "ton.wav", "--licence=Musik: X, CC BY.", "a.csv"});
    ASSERT_TRUE(direct.options) << direct.err;
    EXPECT_EQ(direct.options->audio, "ton.wav");
    EXPECT_EQ(direct.options->licence, "Musik: X, CC BY.");
    EXPECT_FALSE(direct.options->music_db);
    auto library = parse_command_line({"video", "--music-db", "music_library.sqlite", "a.csv"});
    ASSERT_TRUE(library.options) << library.err;
    EXPECT_EQ(library.options->music_db, "music_library.sqlite");

    // No status column is needed, as each row here is a usage error with status 2. The music
    // options are also tied to video: csv treats --audio as unknown.
    struct Case {
        Args args;
        std::string err_end;
    } cases[] = {
        {{"video", "--licence", "X", "a.csv"}, "Fehler: --licence nur zusammen mit --audio angeben\n"},
        {{"video", "--audio", "a.wav", "--music-db", "m.db", "a.csv"},
         "Fehler: --audio und --music-db schließen sich aus\n"},
        {{"csv", "--audio", "a.wav", "a.csv"}, "Fehler: unbekannte Option: --audio\n"},
    };
    for (const auto& c : cases) {
        auto parsed = parse_command_line(c.args);
        EXPECT_FALSE(parsed.options.has_value());
        EXPECT_EQ(parsed.exit_status, 2);
        ASSERT_GE(parsed.err.size(), c.err_end.size());
        EXPECT_EQ(parsed.err.substr(parsed.err.size() - c.err_end.size()), c.err_end);
    }
    // Reads the help text directly, without going through parse_command_line.
    EXPECT_NE(video_help().find("--music-db DB"), std::string::npos);
}
