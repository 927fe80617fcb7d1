// A whole small workbook made from the input, so that the lookup of the first sheet through the
// workbook's sheet list and its relationships is fuzzed together with the sheet. The input holds
// up to four parts separated by "\n--part--\n": xl/workbook.xml, xl/_rels/workbook.xml.rels,
// xl/worksheets/sheet1.xml and xl/worksheets/sheet2.xml; a part left out is not in the archive.
// The workbook read from the archive must be the sheet the lookup names, read as the in-memory
// reader reads that sheet's XML.
#include <zip.h>

#include <unistd.h>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/readers/read_request.h"
#include "core/readers/xlsx_reader.h"
#include "core/readers/zip_archive.h"
#include "fuzz_check.h"
#include "fuzz_reader_checks.h"

namespace {

namespace fs = std::filesystem;
using namespace brivano::core;

constexpr std::string_view SHARED =
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>Jahr</t></si>"
    "<si><r><t>Par</t></r><r><t>tei</t></r></si><si><t>Wert</t></si></sst>";
constexpr std::array<const char*, 4> MEMBERS = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                                "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"};

class WorkbookFile {
public:
    WorkbookFile()
        : path_(fs::temp_directory_path() / ("brivano_fuzz_workbook_" + std::to_string(::getpid()) + ".xlsx")) {}
    ~WorkbookFile() { ::unlink(path_.c_str()); }

    // Members are stored, not packed: the reader's unpacking is not what this target is about.
    const std::string& write(const std::array<std::optional<std::string_view>, 4>& parts) {
        // A fresh file each time: replacing one makes some file systems flush it.
        ::unlink(path_.c_str());
        int error = 0;
        zip_t* archive = zip_open(path_.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        FUZZ_CHECK(archive != nullptr);
        add(archive, "xl/sharedStrings.xml", SHARED);
        for (size_t i = 0; i < parts.size(); ++i)
            if (parts[i]) add(archive, MEMBERS[i], *parts[i]);
        FUZZ_CHECK(zip_close(archive) == 0);
        return path_;
    }

    const std::string& path() const { return path_; }

private:
    static void add(zip_t* archive, const char* name, std::string_view bytes) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        FUZZ_CHECK(source != nullptr);
        zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_OVERWRITE);
        FUZZ_CHECK(index >= 0);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }

    std::string path_;
};

bool same(const Table& a, const Table& b) {
    if (a.fields() != b.fields() || a.row_count() != b.row_count()) return false;
    for (size_t r = 0; r < a.row_count(); ++r)
        for (size_t c = 0; c < a.width(); ++c)
            if (a.cell(r, c).type != b.cell(r, c).type || a.cell(r, c).text() != b.cell(r, c).text()) return false;
    return true;
}

// The sheet the workbook names first, as its in-memory reading; nothing when the lookup fails or
// names a part the archive lacks (the read must then fail too).
std::optional<std::string_view> expected_sheet(const std::string& path,
                                               const std::array<std::optional<std::string_view>, 4>& parts) {
    MemoryBudget budget(size_t{64} << 20);
    ZipArchive archive = open_zip(path, "Excel-Datei");
    std::optional<std::string> listed = xlsx_first_sheet_part(archive.get(), budget);
    if (!listed) return parts[2] ? parts[2] : parts[3];
    for (size_t i = 2; i < parts.size(); ++i)
        if (*listed == MEMBERS[i]) return parts[i];
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static WorkbookFile file;
    brivano::fuzz::HangGuard guard;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::array<std::optional<std::string_view>, 4> parts;
    constexpr std::string_view SEPARATOR = "\n--part--\n";
    for (size_t i = 0, at = 0; i < parts.size() && at <= input.size(); ++i) {
        size_t end = std::min(input.find(SEPARATOR, at), input.size());
        std::string_view part = input.substr(at, end - at);
        // "-" alone stands for a part the archive leaves out.
        if (part != "-") parts[i] = part;
        at = end + SEPARATOR.size();
    }
    file.write(parts);

    std::optional<std::string_view> expected;
    bool lookup_failed = false;
    try {
        expected = expected_sheet(file.path(), parts);
    } catch (const Error&) {
        lookup_failed = true;
    }

    ReadRequest request;
    request.path = file.path();
    std::optional<Table> read;
    try {
        // A small budget: mutated row numbers and repeats must end in TooLarge, not in a long run.
        MemoryBudget budget(size_t{64} << 20);
        read = _load_xlsx_rows(request, budget);
        volatile uint64_t sink = touch_table(*read);
        (void)sink;
    } catch (const Error&) {
    }
    if (lookup_failed || (!expected && !parts[2] && !parts[3])) return 0;
    // A sheet list naming a part that is not there is a damaged file, never another sheet.
    if (!expected) {
        FUZZ_CHECK(!read);
        return 0;
    }
    std::optional<Table> direct;
    try {
        MemoryBudget budget(size_t{64} << 20);
        direct = xlsx_table_from_xml(SHARED, *expected, std::nullopt, &budget);
    } catch (const Error&) {
    }
    FUZZ_CHECK(read.has_value() == direct.has_value());
    if (read) FUZZ_CHECK(same(*read, *direct));
    return 0;
}
