// Runs the brivano_export binary on small files and checks what a user or a script sees.
#include "core/readers/load_source.h"
#include "core/settings_file.h"
#include "support/temp_dir.h"
#include "workbench/export_csv.h"
#include "workbench/source_selection.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using brivano::core::Json;
using brivano::test::read_file;
using brivano::test::TempDir;
using brivano::test::write_file;

namespace {

// Status stays -1 when the program could not be started or was ended by a signal; otherwise it is
// the exit code. So -1 cannot be mistaken for the 0, 1 or 2 that the tests expect.
struct ProcessResult {
    int status = -1;
    std::string out;
    std::string err;
};

const fs::path DATA = fs::path(BRIVANO_TEST_DATA) / "cli";

// Runs the program with the given arguments and BRIVANO_HOME set to `home`.
ProcessResult run_export(const std::vector<std::string>& args, const fs::path& home) {
    // Output goes to files in a folder of its own for this call. With pipes, waiting for the child
    // before reading could block both sides as soon as a pipe filled up.
    TempDir capture;
    const fs::path out_file = capture / "out", err_file = capture / "err";
    std::vector<std::string> argv_text = {BRIVANO_EXPORT_EXE};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The argument array points into the strings of argv_text, so that vector must be complete
    // before this loop; adding to it later could move the strings. The list ends with a null
    // pointer, as posix_spawn requires.
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child gets this list instead of the environment of the test run. HOME points to the
    // test's folder too, so a lookup through either variable ends there and not in the home of
    // whoever runs the tests.
    std::vector<std::string> env_text = {"BRIVANO_HOME=" + home.string(), "HOME=" + home.string(), "LANG=C.UTF-8"};
    // The sanitizers' settings of the test run hold for the program it starts, too.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) env_text.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened in the child as descriptors 1 and 2, so standard output and standard error are
    // captured apart. Neither is a terminal, which the tests that expect an empty err rely on.
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    ProcessResult run;
    // posix_spawn takes the path as given, without a search through PATH, and returns an error
    // number instead of setting errno. A nonzero result skips the wait, since there is no child to
    // wait for.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = read_file(out_file);
    run.err = read_file(err_file);
    return run;
}

// Splits at line feeds and adds no empty entry for a final one, while a blank line in between is
// kept as an empty string. A carriage return stays at the end of its line, so whoever reads CSV
// output this way must remove it.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

TEST(BrivanoExport, InspectListsTheSuggestionsOfAPollTable) {
    TempDir home;
    ProcessResult run = run_export({"inspect", (DATA / "umfrage.csv").string()}, home.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");  // no terminal, so no progress line
    auto lines = lines_of(run.out);
    // Four lines on the file and at least three suggestions are needed before the fixed indexes
    // below may be used.
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Art: CSV");
    EXPECT_EQ(lines[1], "Datensatz: umfrage.csv");
    EXPECT_EQ(lines[2], "Felder: id, Datum, Institut, Partei, Prozent");
    EXPECT_EQ(lines[3], "Zeilen: 300");
    EXPECT_EQ(lines[4], "Zeit: Datum, Kategorie: Partei, Wert: Prozent  (Score 30.5)");
    EXPECT_EQ(lines[5], "Zeit: Datum, Kategorie: Partei, Wert: id  (Score 24.5)");
    EXPECT_EQ(lines[6], "Zeit: id, Kategorie: Partei, Wert: Prozent  (Score 23.1)");
    EXPECT_LE(lines.size(), 4u + 20u);
    EXPECT_TRUE(fs::is_directory(home.path()));
}

TEST(BrivanoExport, InspectJsonShape) {
    TempDir home;
    ProcessResult run = run_export({"inspect", "--json", (DATA / "umfrage.csv").string()}, home.path());
    ASSERT_EQ(run.status, 0) << run.err;
    Json result = Json::parse(run.out);
    // Collects the members in the order in which Json yields them, so the check covers their order
    // in the output as well as their names.
    std::vector<std::string> keys;
    for (const auto& [key, value] : result.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"kind", "dataset", "fields", "row_count", "suggestions"}));
    EXPECT_EQ(result["kind"], "CSV");
    EXPECT_EQ(result["fields"], Json::parse(R"(["id","Datum","Institut","Partei","Prozent"])"));
    EXPECT_EQ(result["row_count"], 300);
    const Json& best = result["suggestions"][0];
    EXPECT_EQ(best["time"], "Datum");
    EXPECT_EQ(best["category"], "Partei");
    EXPECT_EQ(best["value"], "Prozent");
    // The text output rounds the score to one place, 30.5. The JSON member holds about 30.4667,
    // and only the ready-made line member repeats the rounded form.
    EXPECT_NEAR(best["score"].get<double>(), 30.4667, 0.001);
    EXPECT_NE(best["score"].get<double>(), 30.5);  // full precision, not the rounded text
    EXPECT_EQ(best["line"], "Zeit: Datum, Kategorie: Partei, Wert: Prozent  (Score 30.5)");
}

TEST(BrivanoExport, CsvWithGivenFieldsWritesExactBytes) {
    TempDir home, out;
    // Each case gives an option and the rows expected behind the header. With running totals
    // Österreich's 1.5 and 3 become 1.5 and 4.5, and Deutschland's 2 and 0 become 2 and 2. The
    // name with a comma is quoted so that it stays one field.
    struct Case {
        std::string accumulate;
        std::string body;
    } cases[] = {
        {"--no-accumulate", "Deutschland,2,0\r\n\"Nord, Süd\",0,4\r\nÖsterreich,1.5,3\r\n"},
        {"--accumulate", "Deutschland,2,2\r\n\"Nord, Süd\",0,4\r\nÖsterreich,1.5,4.5\r\n"},
        // Without a choice the workbench's default: no running totals.
        {"", "Deutschland,2,0\r\n\"Nord, Süd\",0,4\r\nÖsterreich,1.5,3\r\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"csv", "--time", "Jahr", "--category", "Land", "--value", "Wert"};
        // An empty choice leaves the option out altogether, since an empty string would reach the
        // program as an argument of its own.
        if (!c.accumulate.empty()) args.push_back(c.accumulate);
        for (const std::string& rest : {std::string("--out"), out.path().string(), (DATA / "klein.csv").string()})
            args.push_back(rest);
        ProcessResult run = run_export(args, home.path());
        ASSERT_EQ(run.status, 0) << run.err;
        // The name is built from the file's stem, the dataset, the category field and the time
        // field; for a CSV file the dataset is the file name, hence klein twice. The three runs
        // share this path, so the later cases pass only if an export replaces the earlier one.
        const fs::path csv = out / "klein_klein.csv_Land_by_Jahr.csv";
        // Compares whole bytes: a UTF-8 byte order mark, then lines ended by carriage return and
        // line feed, the last one included.
        EXPECT_EQ(read_file(csv),
                  "\xEF\xBB\xBF"
                  "name,2020,2021\r\n" +
                      c.body);
        auto lines = lines_of(run.out);
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0], "CSV: " + csv.string());
        EXPECT_EQ(lines[3], "Kategorien: 3");
        EXPECT_EQ(lines[4], "Zeitpunkte: 2");
        Json meta = Json::parse(read_file(out / "klein_klein.csv_Land_by_Jahr.json"));
        EXPECT_EQ(meta["accumulate"], c.accumulate == "--accumulate");
        EXPECT_EQ(meta["aggregation"], "none");
    }
}

TEST(BrivanoExport, RowsThatEinzelwerteDropsAreSaidOnStandardError) {
    TempDir home, out;
    const fs::path table = out / "quartale.csv";
    // Several quarters per year and region: "none" keeps the last one, five rows are dropped.
    write_file(table,
               "Jahr,Region,Wert\n2023,Nord,1\n2023,Nord,2\n2023,Nord,3\n2023,Nord,4\n"
               "2023,Süd,5\n2023,Süd,6\n2024,Nord,7\n2024,Süd,8\n2024,Süd,9\n");
    // Five is the sum over the groups of equal year and region: four rows of 2023 Nord drop three,
    // two of 2023 Süd drop one, one of 2024 Nord drops none and two of 2024 Süd drop one.
    const std::string notice =
        "brivano_export: Hinweis: 5 Zeilen mit gleichem Zeitpunkt und gleicher Kategorie – es "
        "zählt nur die letzte. Aggregation „Summieren“ oder „Mittelwert bilden“ wählen?\n";
    const std::vector<std::string> fields = {"--time", "Jahr", "--category", "Region", "--value", "Wert"};
    // Puts the field options right behind the command, which must therefore be the first argument,
    // and the table at the end. The list is taken by value, so each case gets its own.
    auto with_fields = [&](std::vector<std::string> args) {
        args.insert(args.begin() + 1, fields.begin(), fields.end());
        args.push_back(table.string());
        return args;
    };
    struct Case {
        std::vector<std::string> args;
        bool said;
    };
    // Summing uses all nine rows, so nothing is dropped and the note must stay away. The cases are
    // in a vector because builds with video add one.
    std::vector<Case> cases = {
        {with_fields({"csv", "--aggregation", "none", "--out", out.path().string()}), true},
        {with_fields({"csv", "--aggregation", "sum", "--out", out.path().string()}), false},
    };
#ifdef BRIVANO_CLI_VIDEO
    cases.push_back(
        {with_fields({"video", "--aggregation", "none", "--frame", "0", "--png", (out / "bild.png").string()}), true});
#endif
    for (const Case& c : cases) {
        ProcessResult run = run_export(c.args, home.path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find(notice) != std::string::npos, c.said) << c.args.front() << ": " << run.err;
    }
}

// Deaths per disaster type, 1990 to 2009, with the total as a category of its own and an epidemic
// known only in the first and the last year.
std::string disasters_table() {
    std::string text = "Entity,Year,Deaths\n";
    for (int year = 1990; year < 2010; ++year) {
        // The remainders make the values change from year to year without randomness. For 1990
        // they give 12, 110, 50 and 31, together 203.
        const int drought = 10 + year % 7, earthquake = 100 + year % 11, flood = 50 + year % 5, storm = 30 + year % 3;
        int total = drought + earthquake + flood + storm;
        const std::string y = std::to_string(year);
        text += "Drought," + y + "," + std::to_string(drought) + "\n";
        text += "Earthquake," + y + "," + std::to_string(earthquake) + "\n";
        text += "Flood," + y + "," + std::to_string(flood) + "\n";
        text += "Storm," + y + "," + std::to_string(storm) + "\n";
        // The epidemic is added before the total is written, so the total equals the sum of the
        // listed types in every year: 203 + 1000 = 1203 for 1990. The years 1991 to 2008 get no
        // Epidemic row, which makes a gap of 18.
        if (year == 1990 || year == 2009) {
            const int epidemic = year == 1990 ? 1000 : 2000;
            total += epidemic;
            text += "Epidemic," + y + "," + std::to_string(epidemic) + "\n";
        }
        text += "All natural disasters," + y + "," + std::to_string(total) + "\n";
    }
    return text;
}

// The workbench's data switches on the command line, and the notes on what the data holds.
TEST(BrivanoExport, DataSwitchesAndNotesOnSumsAndGaps) {
    TempDir home, out;
    const fs::path table = out / "disasters.csv";
    write_file(table, disasters_table());
    // Expected when the total is recognised and dropped. In the gap years the total equals the sum
    // without any epidemic, so the comparison has to go by the values as read; interpolated ones
    // would break it.
    const std::string sums = "„All natural disasters“ ist die Summe der übrigen Kategorien und wird ausgeschlossen.";
    const std::string gaps =
        "Hinweis: 18 fehlende Werte interpoliert, längste Lücke 18 Zeitpunkte (Epidemic). „Fehlende Zeitwerte "
        "interpolieren“ abschalten?";
    // A run is checked on its note, its row names and its Epidemic cell for 1991. The formula
    // divides by 1000, so 1052.6316 becomes 1.0526 with four decimals. Without interpolation the
    // missing cell is written as 0.
    struct Case {
        std::vector<std::string> switches;
        std::string err;                      // the note on standard error, empty for none
        std::vector<std::string> categories;  // the export's rows, in order
        std::string epidemic_1991;            // the Epidemic row's value for 1991
    } cases[] = {
        {{},
         "brivano_export: " + sums + " " + gaps + "\n",
         {"Drought", "Earthquake", "Epidemic", "Flood", "Storm"},
         "1052.6316"},  // 1000 + 1000 / 19
        {{"--no-interpolate"},
         "brivano_export: " + sums + "\n",
         {"Drought", "Earthquake", "Epidemic", "Flood", "Storm"},
         "0"},
        {{"--keep-aggregates"},
         "brivano_export: " + gaps + "\n",
         {"All natural disasters", "Drought", "Earthquake", "Epidemic", "Flood", "Storm"},
         "1052.6316"},
        {{"--exclude", "Flood", "--exclude", "Storm"},
         "brivano_export: " + gaps + "\n",  // with two types gone, the total is no sum of the rest: shown
         {"All natural disasters", "Drought", "Earthquake", "Epidemic"},
         "1052.6316"},
        {{"--formula", "= Zahl/1000 Tsd."},
         "brivano_export: " + sums + " " + gaps + "\n",
         {"Drought", "Earthquake", "Epidemic", "Flood", "Storm"},
         "1.0526"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"csv", "--time", "Year", "--category", "Entity", "--value", "Deaths"};
        args.insert(args.end(), c.switches.begin(), c.switches.end());
        for (const std::string& rest : {std::string("--out"), out.path().string(), table.string()})
            args.push_back(rest);
        ProcessResult run = run_export(args, home.path());
        const std::string name = c.switches.empty() ? "(Standard)" : c.switches.front();
        ASSERT_EQ(run.status, 0) << name << ": " << run.err;
        if (c.err.empty()) {
            EXPECT_EQ(run.err.find("Hinweis"), std::string::npos) << name << ": " << run.err;
        } else {
            EXPECT_EQ(run.err, c.err) << name;
        }
        // The switches do not change the file name, so each run writes to the same path and the
        // file has to be read before the next run.
        const std::vector<std::string> rows = lines_of(read_file(out / "disasters_disasters.csv_Entity_by_Year.csv"));
        std::vector<std::string> categories;
        std::string epidemic;
        // Starts at 1 to pass over the header. Cutting at the first comma works because no name in
        // this table contains one; quoted names would need real parsing.
        for (size_t i = 1; i < rows.size(); ++i) {
            std::string row = rows[i];
            if (!row.empty() && row.back() == '\r') row.pop_back();
            categories.push_back(row.substr(0, row.find(',')));
            if (categories.back() == "Epidemic") {
                // name, 1990, 1991, ...
                const size_t first = row.find(',', row.find(',') + 1);
                // The position in first is that of the row's second comma, so this takes the third
                // field: 1052.6316 from a row that begins with Epidemic,1000,1052.6316.
                epidemic = row.substr(first + 1, row.find(',', first + 1) - first - 1);
            }
        }
        EXPECT_EQ(categories, c.categories) << name;
        EXPECT_EQ(epidemic, c.epidemic_1991) << name;
    }
    // A division by zero makes the formula itself invalid and counts as a usage error, status 2,
    // unlike a file that cannot be read, which gives 1.
    ProcessResult bad = run_export({"csv", "--formula", "= Zahl/0", table.string()}, home.path());
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("ungültige Formel: = Zahl/0 (Division durch 0 ist nicht erlaubt.)"), std::string::npos)
        << bad.err;
    // csv does not know --top and must refuse it, instead of ignoring it and exporting all
    // categories.
    ProcessResult top_for_csv = run_export({"csv", "--top", "5", table.string()}, home.path());
    EXPECT_EQ(top_for_csv.status, 2);
    EXPECT_NE(top_for_csv.err.find("unbekannte Option: --top"), std::string::npos) << top_for_csv.err;
}

#ifdef BRIVANO_CLI_VIDEO
TEST(BrivanoExport, VideoOutputsNeverOverwriteAndMatchTheirFormat) {
    TempDir home, out;
    const std::string data = (DATA / "klein.csv").string();
    const std::vector<std::string> small = {"--time", "Jahr", "--category", "Land", "--value", "Wert"};
    // Both insertions go to the front, so the last one, video, ends up first, followed by the
    // fields, the given options and the file.
    auto video = [&](std::vector<std::string> args) {
        args.insert(args.begin(), small.begin(), small.end());
        args.insert(args.begin(), "video");
        args.push_back(data);
        return run_export(args, home.path());
    };
    // A picture never replaces a file; a folder takes it under a name of its own.
    write_file(out / "bild.png", "alt");
    // The name is taken by the file just written, so the picture goes to bild_2.png and the old
    // content has to survive. This differs from the CSV export, which writes over its earlier
    // file.
    ProcessResult png = video({"--frame", "0", "--png", (out / "bild.png").string()});
    ASSERT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(read_file(out / "bild.png"), "alt");
    EXPECT_EQ(png.out, "Bild: " + (out / "bild_2.png").string() + "\n");
    EXPECT_TRUE(fs::exists(out / "bild_2.png"));
    ProcessResult into = video({"--frame", "1", "--png", out.path().string()});
    ASSERT_EQ(into.status, 0) << into.err;
    EXPECT_TRUE(fs::exists(out / "bild_1.png")) << into.out;

    // With pictures: Österreich's bar carries its flag, Deutschland's broken file is named on
    // standard error, and the picture is still written. VGA frames have no watermark, whose path
    // is new on every run, so that equal pictures are equal files.
    fs::create_directories(out / "flaggen");
    // The picture for Österreich lies under the file name oesterreich, so the matching has to
    // treat Ö as oe and ignore case.
    write_file(out / "flaggen" / "oesterreich.svg",
               R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20"><rect width="30" height="20" )"
               R"(fill="#ed2939"/><rect y="7" width="30" height="6" fill="#fff"/></svg>)");
    write_file(out / "flaggen" / "deutschland.png", "kein Bild");
    // Fixes size and frame so that the pictures differ only through the options passed in. The
    // list is a copy, so appending to it does not touch the caller's.
    auto frame = [&](const std::string& name, std::vector<std::string> args) {
        args.insert(args.end(), {"--size", "640x480", "--frame", "1", "--png", (out / name).string()});
        return video(args);
    };
    ProcessResult plain = frame("ohne_ordner.png", {});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ProcessResult flagged = frame("flaggen.png", {"--images", (out / "flaggen").string()});
    ASSERT_EQ(flagged.status, 0) << flagged.err;
    EXPECT_NE(flagged.err.find("brivano_export: Hinweis: Bild übersprungen, nicht lesbar: deutschland.png\n"),
              std::string::npos)
        << flagged.err;
    // Compared inside EXPECT_TRUE so that a failure does not print two whole PNG files. The
    // difference shows that the readable flag was drawn although the other one is broken.
    EXPECT_TRUE(read_file(out / "flaggen.png") != read_file(out / "ohne_ordner.png"));
    // An unreadable picture folder is worth only a note: the run ends with 0 and the picture
    // equals the one made without a folder.
    ProcessResult missing = frame("fehlt.png", {"--images", (out / "fehlt").string()});
    ASSERT_EQ(missing.status, 0) << missing.err;
    EXPECT_NE(missing.err.find("Bilder-Ordner kann nicht gelesen werden: " + (out / "fehlt").string()),
              std::string::npos)
        << missing.err;
    EXPECT_TRUE(read_file(out / "fehlt.png") == read_file(out / "ohne_ordner.png"));

    // A GIF asked for under an .mp4 name is written as .gif; a folder as --out takes the default name.
    const std::vector<std::string> tiny = {"--format", "gif", "--duration", "1", "--fps", "2", "--size", "640x480"};
    std::vector<std::string> gif = tiny;
    gif.insert(gif.end(), {"--out", (out / "film.mp4").string()});
    ProcessResult as_gif = video(gif);
    ASSERT_EQ(as_gif.status, 0) << as_gif.err;
    // The chosen format decides the ending: nothing may be left under the .mp4 name, and the note
    // names the file really written.
    EXPECT_FALSE(fs::exists(out / "film.mp4"));
    EXPECT_TRUE(fs::exists(out / "film.gif"));
    EXPECT_NE(as_gif.err.find("Ein GIF wird als film.gif geschrieben."), std::string::npos) << as_gif.err;
    fs::create_directories(out / "ordner");
    std::vector<std::string> folder = tiny;
    folder.insert(folder.end(), {"--out", (out / "ordner").string()});
    ProcessResult in_folder = video(folder);
    ASSERT_EQ(in_folder.status, 0) << in_folder.err;
    int gifs = 0;
    for (const auto& entry : fs::directory_iterator(out / "ordner")) gifs += entry.path().extension() == ".gif";
    EXPECT_EQ(gifs, 1);
}
#endif

TEST(BrivanoExport, CsvDefaultsToTheBestSuggestionIntoTheExportFolder) {
    TempDir home;
    // Neither fields nor a folder are given: the best suggestion supplies Datum, Partei and
    // Prozent, and the export lands under BRIVANO_HOME.
    ProcessResult run =
        run_export({"csv", "--json", "--aggregation", "auto", (DATA / "umfrage.csv").string()}, home.path());
    ASSERT_EQ(run.status, 0) << run.err;
    Json result = Json::parse(run.out);
    std::vector<std::string> keys;
    for (const auto& [key, value] : result.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"csv_path", "meta_path", "rows_written", "periods", "categories"}));
    // The program reports a resolved path, while the temporary folder may be reached through a
    // symbolic link, so its path is resolved here before the two are compared.
    const fs::path expected =
        fs::weakly_canonical(home.path()) / "brivano_exports" / "umfrage_umfrage.csv_Partei_by_Datum.csv";
    EXPECT_EQ(result["csv_path"], expected.string());
    EXPECT_TRUE(fs::exists(expected));
    // Counts the category rows of the export, not the 300 rows read.
    EXPECT_EQ(result["rows_written"], 6);
    EXPECT_EQ(result["periods"].size(), 50u);
    EXPECT_EQ(result["periods"][0], "2024-01-03");
    EXPECT_EQ(result["categories"], Json::parse(R"(["AfD","CDU/CSU","FDP","Grüne","Linke","SPD"])"));
    Json meta = Json::parse(read_file(result["meta_path"].get<std::string>()));
    EXPECT_EQ(meta["aggregation"], "average");  // "auto" on a percentage field
    EXPECT_EQ(meta["accumulate"], false);       // the workbench's default
}

// Wide tables: one row per year or one row per country give the same long data.
const fs::path WIDE = fs::path(BRIVANO_TEST_DATA) / "wide";

TEST(BrivanoExport, InspectMarksWideReadings) {
    TempDir home;
    ProcessResult text = run_export({"inspect", (WIDE / "spalten.csv").string()}, home.path());
    ASSERT_EQ(text.status, 0) << text.err;
    auto lines = lines_of(text.out);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "Felder: Land, 2019, 2020, 2021");
    // Finding the text at position 0 means that the line starts with it, which leaves the score
    // open. Zeitraum and Wert are names given by the wide reading; the table itself has only Land
    // and the years.
    EXPECT_EQ(
        lines[4].rfind("Zeit: Zeitraum, Kategorie: Land, Wert: Wert; breite Tabelle: Zeiträume in Spalten  (Score ", 0),
        0u)
        << lines[4];

    struct Case {
        fs::path file;
        std::string wide;  // empty: no member
    } cases[] = {{WIDE / "zeilen.csv", "periods_in_rows"},
                 {WIDE / "spalten.csv", "periods_in_columns"},
                 {DATA / "umfrage.csv", ""}};
    for (const Case& c : cases) {
        ProcessResult run = run_export({"inspect", "--json", c.file.string()}, home.path());
        ASSERT_EQ(run.status, 0) << run.err;
        // Copied, not bound by reference, because the parsed document is a temporary that ends
        // with this line.
        const Json best = Json::parse(run.out)["suggestions"][0];
        if (c.wide.empty()) {
            EXPECT_FALSE(best.contains("wide")) << c.file;
        } else {
            EXPECT_EQ(best["wide"], c.wide) << c.file;
        }
    }
}

TEST(BrivanoExport, CsvReadsWideTables) {
    TempDir home, out;
    // Italy's missing 2020 is interpolated, as the workbench's default does.
    const std::string body =
        "\xEF\xBB\xBF"
        "name,2019,2020,2021\r\nDeutschland,83.1,83.2,83.2\r\n"
        "Frankreich,67.2,67.4,67.6\r\nItalien,60.3,59.7,59.1\r\n";
    // Both files hold the same figures, one turned on its side and with an extra row for Spanien,
    // so they share the expected body. Italien's 59.7 for 2020 is the middle between 60.3 and
    // 59.1.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string csv_name;
        std::string expected;
        std::string reading;
    } cases[] = {
        {"periods in columns, best suggestion",
         {(WIDE / "spalten.csv").string()},
         "spalten_spalten.csv_Land_by_Zeitraum.csv",
         body + "Spanien,47.1,47.4,47.3\r\n",
         "Lesart: breite Tabelle: Zeiträume in Spalten"},
        {"periods in rows, fields named",
         {"--time", "Jahr", "--category", "Kategorie", "--value", "Wert", (WIDE / "zeilen.csv").string()},
         "zeilen_zeilen.csv_Kategorie_by_Jahr.csv",
         body,
         "Lesart: breite Tabelle: Zeiträume in Zeilen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"csv", "--no-accumulate", "--out", out.path().string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProcessResult run = run_export(args, home.path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(read_file(out / c.csv_name), c.expected);
        auto lines = lines_of(run.out);
        // A wide reading adds its Lesart line before the two counts, so there are six lines
        // instead of five.
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[3], c.reading);
    }
    // The workbench remembers the fields of a wide reading: --from-settings reads the file so.
    const std::string file = (WIDE / "zeilen.csv").string();
    // The remembered selection holds field names, aggregation and running totals, but nothing that
    // says the table is wide. The program has to find the reading from the names Jahr, Kategorie
    // and Wert.
    Json doc = Json::object();
    doc["last_source"] = {{"path", file},
                          {"dataset", "zeilen.csv"},
                          {"selection",
                           {{"time_field", "Jahr"},
                            {"category_field", "Kategorie"},
                            {"value_field", "Wert"},
                            {"aggregation", "none"},
                            {"accumulate", false}}}};
    fs::create_directories(home / "cache");
    write_file(home / "cache" / "brivano_settings.json", brivano::core::dump_json(doc));
    ProcessResult remembered = run_export({"csv", "--from-settings", "--out", (home / "aus").string()}, home.path());
    ASSERT_EQ(remembered.status, 0) << remembered.err;
    // No "fields are missing" warning; only the note on Italy's empty 2020 cell, filled in.
    EXPECT_EQ(remembered.err,
              "brivano_export: Hinweis: 1 fehlender Wert interpoliert, längste Lücke 1 Zeitpunkt (Italien). "
              "„Fehlende Zeitwerte interpolieren“ abschalten?\n");
    // The same file as without the remembered settings: both are the workbench's export.
    EXPECT_EQ(read_file(home / "aus" / "zeilen_zeilen.csv_Kategorie_by_Jahr.csv"), body);

    // A name that neither the table nor a wide reading has.
    ProcessResult wrong = run_export({"csv", "--time", "Jahr", "--category", "Land", "--value", "Wert", "--out",
                                      out.path().string(), (WIDE / "zeilen.csv").string()},
                                     home.path());
    // The reading offers Jahr, Kategorie and Wert, so Land fits neither it nor the table. The
    // status is 1 because the options are well formed and only the data does not match.
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("Feld nicht gefunden: Land"), std::string::npos) << wrong.err;
}

TEST(BrivanoExport, LinesAroundTheTableAreSaidOnStandardError) {
    TempDir home, out;
    // Five title lines above the table, three notes below it, as statistics offices publish.
    const std::string file = (fs::path(BRIVANO_TEST_DATA) / "readers" / "genesis_kreise.csv").string();
    // Compared with the whole of standard error, for inspect as well as for csv, so no other note
    // may appear beside it.
    const std::string notice = "brivano_export: Hinweis: 5 Zeilen über der Tabelle und 3 darunter übersprungen.\n";

    ProcessResult inspect = run_export({"inspect", file}, home.path());
    ASSERT_EQ(inspect.status, 0) << inspect.err;
    EXPECT_EQ(inspect.err, notice);
    std::vector<std::string> lines = lines_of(inspect.out);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[2], "Felder: Jahr, Kreis, Einwohner je km²");
    EXPECT_EQ(lines[3], "Zeilen: 9");
    EXPECT_EQ(lines[4].rfind("Zeit: Jahr, Kategorie: Kreis, Wert: Einwohner je km²", 0), 0u) << lines[4];

    ProcessResult csv = run_export({"csv", "--out", out.path().string(), file}, home.path());
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.err, notice);
}

TEST(BrivanoExport, FailuresAndUsageErrors) {
    TempDir home;
    // The refusals go by the ending, so one byte is enough as content. The file without an ending
    // holds valid CSV text and is refused all the same.
    write_file(home / "alt.xls", "x");
    write_file(home / "ohne_endung", "a;b\n1;2\n");
    write_file(home / "daten.parquet", "x");
    // Status 1 stands for a file or its data that cannot be used, 2 for a command line that is
    // wrong in itself. Whether a field exists shows only in the file, so an unknown field gives 1,
    // while an unknown aggregation gives 2.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err_contains;
    } cases[] = {
        {{"inspect", (home / "alt.xls").string()},
         1,
         "brivano_export: Alte .xls-Dateien werden ohne Zusatzbibliothek nicht gelesen. Bitte als .xlsx, .csv oder "
         ".sqlite speichern.\n"},
        {{"inspect", (home / "daten.parquet").string()}, 1, "brivano_export: Nicht unterstützter Dateityp: .parquet\n"},
        {{"inspect", (home / "ohne_endung").string()},
         1,
         "brivano_export: Nicht unterstützter Dateityp: (ohne Endung)\n"},
        {{"inspect", (home / "fehlt.csv").string()}, 1, "brivano_export: Datei nicht gefunden: "},
        {{"inspect", (DATA / "eine_spalte.csv").string()}, 1, "Das Trennzeichen der Datei lässt sich nicht bestimmen."},
        {{"csv", (DATA / "nur_text.csv").string()}, 1, "brivano_export: Keine geeignete Feldkombination gefunden.\n"},
        {{"csv", "--time", "Jahr", "--category", "Land", "--value", "Menge", (DATA / "klein.csv").string()},
         1,
         "brivano_export: Feld nicht gefunden: Menge (vorhanden: Jahr, Land, Wert)\n"},
        {{"csv", "--aggregation", "median", (DATA / "klein.csv").string()}, 2, "ungültige Zusammenführung: median"},
        {{"inspect"}, 2, "Fehler: keine Datei angegeben"},
        {{}, 2, "Fehler: kein Befehl angegeben"},
    };
    for (const auto& c : cases) {
        ProcessResult run = run_export(c.args, home.path());
        EXPECT_EQ(run.status, c.status) << c.err_contains << "\n" << run.err;
        EXPECT_NE(run.err.find(c.err_contains), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // Nothing was exported by any failure.
    EXPECT_FALSE(fs::exists(home / "brivano_exports"));
}

// What the workbench remembers: its last source and that source's selection.
void remember_last_source(const fs::path& home, const Json& last_source) {
    // Builds the whole document anew, so a second call in the same test leaves only the later
    // source remembered. A path is enough for the program to look for the file; dataset and
    // selection may be absent.
    Json doc = Json::object();
    doc["last_source"] = last_source;
    fs::create_directories(home / "cache");
    write_file(home / "cache" / "brivano_settings.json", brivano::core::dump_json(doc));
}

TEST(BrivanoExport, FromSettingsUsesTheWorkbenchsLastSourceAndSelection) {
    TempDir home;
    const std::string file = (DATA / "umfrage.csv").string();
    // Institut and sum differ from what the program picks when left alone, Partei as category and
    // no summing, so finding them in the output proves that the memory was used.
    Json selection = {{"time_field", "Datum"},
                      {"category_field", "Institut"},
                      {"value_field", "Prozent"},
                      {"aggregation", "sum"},
                      {"accumulate", false}};
    remember_last_source(home.path(), {{"path", file}, {"dataset", "umfrage.csv"}, {"selection", selection}});

    ProcessResult inspect = run_export({"inspect", "--from-settings"}, home.path());
    ASSERT_EQ(inspect.status, 0) << inspect.err;
    std::vector<std::string> lines = lines_of(inspect.out);
    ASSERT_GE(lines.size(), 6u);
    // With --from-settings a line naming the file comes first and moves the others down by one;
    // the remembered selection follows the row count.
    EXPECT_EQ(lines[0], "Datei: " + file);
    EXPECT_EQ(lines[1], "Art: CSV");
    EXPECT_EQ(lines[5], "Gespeicherte Auswahl: Zeit=Datum, Kategorie=Institut, Wert=Prozent");

    ProcessResult csv = run_export({"csv", "--json", "--from-settings", "--out", (home / "aus").string()}, home.path());
    ASSERT_EQ(csv.status, 0) << csv.err;
    Json result = Json::parse(csv.out);
    EXPECT_NE(result["csv_path"].get<std::string>().find("_Institut_by_Datum.csv"), std::string::npos);
    Json meta = Json::parse(read_file(result["meta_path"].get<std::string>()));
    EXPECT_EQ(meta["aggregation"], "sum");
    EXPECT_EQ(meta["accumulate"], false);

    // Options on the command line go before the remembered ones.
    ProcessResult own = run_export({"csv", "--json", "--from-settings", "--accumulate", "--time", "Datum", "--category",
                                    "Partei", "--value", "Prozent", "--out", (home / "aus2").string()},
                                   home.path());
    ASSERT_EQ(own.status, 0) << own.err;
    Json own_meta = Json::parse(read_file(Json::parse(own.out)["meta_path"].get<std::string>()));
    EXPECT_EQ(own_meta["accumulate"], true);
    EXPECT_NE(Json::parse(own.out)["csv_path"].get<std::string>().find("_Partei_by_Datum.csv"), std::string::npos);
}

TEST(BrivanoExport, FromSettingsWritesWhatTheWorkbenchExports) {
    // A remembered selection with a filter, an excluded category and period (kept in the
    // per-source records) and a value factor: the command line writes the workbench's bytes.
    TempDir home;
    const std::string file = (DATA / "umfrage.csv").string();
    // Exclusions are kept per source and field: the key of file and dataset, a bar, then the field
    // name. Taking the key from the workbench's own function keeps the test in step with its form.
    const std::string key = brivano::workbench::source_key(file, "umfrage.csv");
    // The filter_value is only the text shown for several values; the choice itself stands in
    // filter_values.
    Json selection = {{"time_field", "Datum"},       {"category_field", "Partei"},
                      {"value_field", "Prozent"},    {"aggregation", "none"},
                      {"accumulate", false},         {"filter_field", "Institut"},
                      {"filter_value", "(2 Werte)"}, {"filter_values", {"Forsa", "INSA"}},
                      {"value_factor", "10"}};
    Json doc = Json::object();
    doc["last_source"] = {{"path", file}, {"dataset", "umfrage.csv"}, {"selection", selection}};
    doc["exclusions_by_source"] = {{key + "|Partei", {"FDP"}}};
    doc["period_exclusions_by_source"] = {{key + "|Datum", {"2024-01-10"}}};
    fs::create_directories(home / "cache");
    write_file(home / "cache" / "brivano_settings.json", brivano::core::dump_json(doc));

    ProcessResult csv = run_export({"csv", "--json", "--from-settings", "--out", (home / "aus").string()}, home.path());
    ASSERT_EQ(csv.status, 0) << csv.err;
    Json result = Json::parse(csv.out);
    const std::string written = read_file(result["csv_path"].get<std::string>());

    // The same selection as the workbench holds it after opening the file.
    brivano::workbench::Settings settings;
    // Set by hand, without going through the settings file. Aggregation and running totals stay at
    // their defaults, so equal bytes also require these to match the remembered none and false.
    settings.time_field = "Datum";
    settings.category_field = "Partei";
    settings.value_field = "Prozent";
    settings.filter_field = "Institut";
    settings.filter_values = {"Forsa", "INSA"};
    settings.excluded_values = {"FDP"};
    settings.excluded_periods = {"2024-01-10"};
    settings.value_factor = "10";
    auto source = std::make_shared<const brivano::core::DataSource>(
        brivano::core::load_source({file, std::nullopt, std::nullopt, nullptr, {}}));
    brivano::workbench::ExportRequest request = brivano::workbench::export_request(source, settings);
    // Both exports get the same file name, so they need different folders.
    request.folder = home / "werkbank";
    brivano::workbench::ColumnIndexCache columns;
    brivano::core::ExportResult own = brivano::workbench::export_current(request, columns);
    EXPECT_EQ(written, read_file(own.csv_path));
    EXPECT_EQ(result["csv_path"].get<std::string>(), (home / "aus" / own.csv_path.filename()).string());
    Json meta = Json::parse(read_file(result["meta_path"].get<std::string>()));
    Json own_meta = Json::parse(read_file(own.meta_path));
    // The time of writing differs between the two runs; everything else in the descriptions has to
    // agree.
    meta.erase("created_at");
    own_meta.erase("created_at");
    EXPECT_EQ(meta, own_meta);

    // And what that is: only Forsa and INSA, no FDP, no 2024-01-10, values times ten.
    std::vector<std::string> lines = lines_of(written);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].find("2024-01-10"), std::string::npos);
    EXPECT_EQ(lines[0].rfind("\xEF\xBB\xBFname,2024-01-03,", 0), 0u) << lines[0];
    // The line end before the name and the comma behind it make this match a whole first field,
    // not FDP inside another text.
    EXPECT_EQ(written.find("\r\nFDP,"), std::string::npos);
    EXPECT_NE(written.find("\r\nCDU/CSU,300,"), std::string::npos);
    EXPECT_EQ(meta["excluded_periods"], Json({"2024-01-10"}));
    EXPECT_EQ(meta["period_count"], 19);  // the 20 days of Forsa and INSA polls but one (of 50)
    EXPECT_EQ(meta["rows_written"], 5);   // six parties but FDP
}

TEST(BrivanoExport, FromSettingsWithoutOrWithStaleMemory) {
    TempDir home;
    ProcessResult none = run_export({"inspect", "--from-settings"}, home.path());
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("Es ist noch keine Datei gespeichert."), std::string::npos) << none.err;

    // Remembered names the file no longer has: the best suggestion, and a word about it.
    remember_last_source(
        home.path(),
        {{"path", (DATA / "umfrage.csv").string()},
         {"selection", {{"time_field", "Datum"}, {"category_field", "Institut"}, {"value_field", "Menge"}}}});
    // Datum and Institut do exist, only Menge does not. The remembered fields are dropped
    // together: the export goes by Partei from the best suggestion, not by Institut, and still
    // ends with 0.
    ProcessResult csv = run_export({"csv", "--json", "--from-settings", "--out", (home / "aus").string()}, home.path());
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_NE(csv.err.find("Die gespeicherten Felder fehlen in der Datei; es gilt der beste Vorschlag."),
              std::string::npos);
    EXPECT_NE(Json::parse(csv.out)["csv_path"].get<std::string>().find("_Partei_by_Datum.csv"), std::string::npos);

    // A remembered file that is gone.
    remember_last_source(home.path(), {{"path", (home / "weg.csv").string()}});
    // A remembered file has no stand-by: when it is gone the run fails with the same words as for
    // a path given on the command line.
    ProcessResult gone = run_export({"csv", "--from-settings"}, home.path());
    EXPECT_EQ(gone.status, 1);
    EXPECT_NE(gone.err.find("Datei nicht gefunden: "), std::string::npos);
}

TEST(BrivanoExport, NothingFitsNamesTheOptionsAndTheColumns) {
    TempDir home;
    // The same text ends both outputs. For inspect, finding nothing is a valid answer, given on
    // standard output with status 0. For csv it is a failure, given on standard error with the
    // program's name in front and status 1.
    const std::string hint =
        "Keine geeignete Feldkombination gefunden.\n"
        "Felder selbst angeben mit brivano_export csv --time FELD --category FELD --value FELD; vorhandene Spalten: a, "
        "b\n";
    ProcessResult inspect = run_export({"inspect", (DATA / "nur_text.csv").string()}, home.path());
    EXPECT_EQ(inspect.status, 0) << inspect.err;
    EXPECT_NE(inspect.out.find("Zeilen: "), std::string::npos);
    EXPECT_TRUE(inspect.out.ends_with(hint)) << inspect.out;
    ProcessResult csv = run_export({"csv", (DATA / "nur_text.csv").string()}, home.path());
    EXPECT_EQ(csv.status, 1);
    EXPECT_EQ(csv.err, "brivano_export: " + hint);
    EXPECT_EQ(csv.out, "");

    // Twenty text columns, the first with a long name whose 40th byte is inside an umlaut: twelve
    // names, the long one cut before that character, and the count of the rest.
    std::string header = std::string(39, 'x') + "ääää" + std::string(18, 'y'), row = "t0";
    // The comma operator extends the header and the row in one pass, which gives both twenty
    // columns, with s1 to s19 behind the long name.
    for (int i = 1; i < 20; ++i) header += ";s" + std::to_string(i), row += ";t" + std::to_string(i);
    write_file(home / "breit.csv", header + "\n" + row + "\n" + row + "\n");
    ProcessResult wide = run_export({"csv", (home / "breit.csv").string()}, home.path());
    EXPECT_EQ(wide.status, 1);
    // Twelve names are listed, the long one and s1 to s11, and 20 - 12 = 8 remain. An ä takes two
    // bytes, so cutting strictly at byte 40 would leave half a character.
    EXPECT_NE(wide.err.find("vorhandene Spalten: " + std::string(39, 'x') +
                            "…, s1, s2, s3, s4, s5, s6, s7, s8, s9, s10, s11 "
                            "und 8 weitere\n"),
              std::string::npos)
        << wide.err;
}

TEST(BrivanoExport, DatasetMustNameATableOrViewOfTheDatabase) {
    TempDir home;
    const std::string polls = (fs::path(BRIVANO_TEST_DATA) / "readers" / "polls.sqlite").string();
    struct Case {
        // Added before the file. In a failing case the second entry must be the name asked for,
        // because the expected message repeats it.
        std::vector<std::string> extra;
        std::string dataset;  // what is read, or "" for a failure
    } cases[] = {
        {{}, "v_poll_values"},  // the best dataset
        {{"--dataset", "a_raw"}, "a_raw"},
        {{"--dataset", "A_Raw"}, "a_raw"},  // names compare ignoring ASCII case
        {{"--dataset", "POLL_VALUES"}, "poll_values"},
        {{"--dataset", "Stocks"}, ""},
        {{"--dataset", "a_ra"}, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"inspect", "--json"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        args.push_back(polls);
        ProcessResult run = run_export(args, home.path());
        // An unknown name must not fall back to the best dataset, and a_ra shows that the
        // beginning of a name is not enough. The message lists the names that would have worked.
        if (c.dataset.empty()) {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "brivano_export: Datensatz nicht gefunden: " + c.extra[1] +
                                   " (vorhanden: a_raw, leer, poll_values, v_poll_values)\n");
            EXPECT_EQ(run.out, "");
            continue;
        }
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Json::parse(run.out)["dataset"], c.dataset);
    }
    // A file without datasets reads as always and says that the option had no effect.
    ProcessResult text = run_export({"inspect", "--dataset", "Stocks", (DATA / "klein.csv").string()}, home.path());
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.err,
              "brivano_export: Hinweis: --dataset gilt nur für SQLite-Dateien und wird hier nicht beachtet.\n");
    EXPECT_NE(text.out.find("Datensatz: klein.csv\n"), std::string::npos);
}

TEST(BrivanoExport, FolderGivenAsFile) {
    TempDir home;
    // One ending of a text file, one of a database, and none at all. The folder check has to come
    // before the check of the ending, which would otherwise refuse ordner, and before the dataset
    // is looked up.
    for (const char* name : {"daten.csv", "daten.sqlite", "ordner"}) {
        fs::create_directory(home / name);
        ProcessResult run = run_export({"inspect", "--dataset", "x", (home / name).string()}, home.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "brivano_export: " + (home / name).string() + " ist ein Ordner, keine Datei.\n");
    }
}

TEST(BrivanoExport, HelpAndVersion) {
    TempDir home;
    ProcessResult version = run_export({"--version"}, home.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Brivano Kavunde 0.9.7\n");
    for (const char* command : {"inspect", "csv"}) {
        ProcessResult help = run_export({command, "--help"}, home.path());
        EXPECT_EQ(help.status, 0);
        // Position 0 means that the help starts with the usage line of the command itself, not
        // with that of the program as a whole.
        EXPECT_EQ(help.out.rfind(std::string("usage: brivano_export ") + command, 0), 0u) << help.out;
    }
}
