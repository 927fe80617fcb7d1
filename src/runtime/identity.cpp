/*
 * Gives an installation a lasting identity: a random UUID kept as one line of text in a folder.
 * The stored text is trimmed and parsed first; only when that yields no version-4 UUID is a new
 * one made and written. Callers get the canonical spelling even if the file uses capitals, braces
 * or no hyphens.
 */
#include "runtime/identity.h"

#include "runtime/atomic_file.h"
#include "runtime/folders.h"

#include <array>
#include <fstream>
#include <random>
#include <sstream>

namespace brivano::runtime {

namespace fs = std::filesystem;

std::string make_uuid4() {
    static thread_local std::random_device device;
    std::array<unsigned char, 16> bytes{};
    // Each draw fills four bytes, lowest byte first, so four draws make the 16 bytes.
    for (size_t i = 0; i < bytes.size(); i += 4) {
        unsigned int r = device();
        for (size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<unsigned char>(r >> (8 * k));
    }
    // The version goes in the high half of byte 6 (0xAB becomes 0x4B), the variant in the top two
    // bits of byte 8 (0xFF becomes 0xBF). ensure_installation_identity accepts a stored id only if
    // this version digit is 4.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(hex[bytes[i] >> 4]);
        out.push_back(hex[bytes[i] & 0x0F]);
    }
    return out;
}

std::optional<ParsedUuid> parse_uuid(std::string_view text) {
    if (text.size() >= 2 && text.front() == '{' && text.back() == '}') text = text.substr(1, text.size() - 2);
    std::string digits;
    for (char c : text) {
        if (c == '-') continue;
        if (c >= '0' && c <= '9')
            digits.push_back(c);
        else if (c >= 'a' && c <= 'f')
            digits.push_back(c);
        else if (c >= 'A' && c <= 'F')
            digits.push_back(static_cast<char>(c - 'A' + 'a'));
        else
            return std::nullopt;
    }
    if (digits.size() != 32) return std::nullopt;
    // Only the canonical 8-4-4-4-12 grouping or no hyphens at all count as a UUID.
    if (text.find('-') != std::string_view::npos) {
        // With 32 digits already counted, a length of 36 leaves exactly four hyphens, so checking
        // these four places is enough.
        if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
            return std::nullopt;
    }
    ParsedUuid parsed;
    parsed.canonical = digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" +
                       digits.substr(16, 4) + "-" + digits.substr(20, 12);
    // Digit 12 opens the third group and is the version; letters are already lower case, so 'a'
    // gives 10.
    char v = digits[12];
    parsed.version = (v >= 'a') ? v - 'a' + 10 : v - '0';
    return parsed;
}

namespace {

std::string trim_ascii(std::string s) {
    const char* ws = " \t\r\n\f\v";
    auto b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

}  // namespace

std::string ensure_installation_identity(const fs::path& folder) {
    fs::path file = folder / IDENTITY_FILE;
    {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::ostringstream buffer;
            buffer << in.rdbuf();
            auto parsed = parse_uuid(trim_ascii(buffer.str()));
            if (parsed && parsed->version == 4) return parsed->canonical;
        }
    }
    // The inner block has closed the input stream by now, so the file is not held open while it is
    // replaced.
    fs::create_directories(folder);
    std::string id = make_uuid4();
    write_file_atomically(file, id + "\n", ".installation-id-");
    return id;
}

std::string ensure_installation_identity() { return ensure_installation_identity(identity_root()); }

}  // namespace brivano::runtime
