/*
 * Checks the installation identity, a UUID kept in a file in a given folder. parse_uuid is lenient
 * about spelling and reports the version; ensure_installation_identity keeps a stored version 4
 * and puts a fresh one in place of anything else, always returning the canonical form.
 */
#include "runtime/identity.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <regex>

namespace fs = std::filesystem;
using namespace brivano::runtime;
using brivano::test::read_file;
using brivano::test::TempDir;
using brivano::test::write_file;

namespace {
// Lower case with hyphens, the version digit 4 opening the third group and the variant digit 8, 9,
// a or b opening the fourth. regex_match compares the whole text, so a trailing line feed would
// fail.
const std::regex CANONICAL_V4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
}

TEST(Uuid, FreshUuidsAreCanonicalVersion4AndDistinct) {
    std::string a = make_uuid4(), b = make_uuid4();
    EXPECT_TRUE(std::regex_match(a, CANONICAL_V4)) << a;
    EXPECT_NE(a, b);
}

TEST(Uuid, ParseAcceptsBracesCaseAndMissingHyphens) {
    struct Case {
        std::string text;
        // Empty when the text must not parse. Version 1 does parse; turning it down is left to the
        // identity code.
        std::optional<int> version;
    } cases[] = {
        {"{6F9619FF-8B86-4D01-B42D-00C04FC964FF}", 4},
        {"6f9619ff8b864d01b42d00c04fc964ff", 4},
        {"6f9619ff-8b86-1d01-b42d-00c04fc964ff", 1},
        {"6f9619ff-8b86-4d01-b42d-00c04fc964f", std::nullopt},
        {"6f9619ff-8b8-64d01-b42d-00c04fc964ff", std::nullopt},
        {"kein uuid", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto parsed = parse_uuid(c.text);
        // Has to be an ASSERT: the version below is read from both optionals.
        ASSERT_EQ(parsed.has_value(), c.version.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->version, *c.version) << c.text;
        }
    }
}

TEST(Identity, MissingFileIsCreatedWithLineFeed) {
    TempDir dir;
    fs::path folder = dir / "a" / "b";
    std::string id = ensure_installation_identity(folder);
    EXPECT_TRUE(std::regex_match(id, CANONICAL_V4));
    EXPECT_EQ(read_file(folder / IDENTITY_FILE), id + "\n");
    // The second call has to read the stored id instead of making another.
    EXPECT_EQ(ensure_installation_identity(folder), id);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(Identity, Version4InUpperCaseWithBracesIsKeptUntouched) {
    TempDir dir;
    const std::string stored = "  {6F9619FF-8B86-4D01-B42D-00C04FC964FF}\r\n";
    write_file(dir / IDENTITY_FILE, stored);
    EXPECT_EQ(ensure_installation_identity(dir.path()), "6f9619ff-8b86-4d01-b42d-00c04fc964ff");
    // Blanks, braces, upper case and line end stay in the file byte for byte; only the returned id
    // is normalised.
    EXPECT_EQ(read_file(dir / IDENTITY_FILE), stored);
}

TEST(Identity, OtherVersionsAndGarbageAreReplaced) {
    // The length 10 is given because the garbage starts with a zero byte, which would otherwise
    // end the text at once.
    for (std::string stored : {std::string("6f9619ff-8b86-1d01-b42d-00c04fc964ff\n"),
                               std::string("\x00\xff garbage", 10), std::string("")}) {
        TempDir dir;
        write_file(dir / IDENTITY_FILE, stored);
        std::string id = ensure_installation_identity(dir.path());
        EXPECT_TRUE(std::regex_match(id, CANONICAL_V4));
        EXPECT_EQ(read_file(dir / IDENTITY_FILE), id + "\n");
    }
}
