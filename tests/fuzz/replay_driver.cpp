// Replays a seed corpus and then a bounded number of mutated inputs through a libFuzzer entry
// point, so that every test run exercises the fuzz targets without libFuzzer itself.
// Usage: <program> <seed folder> [mutations]
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// Loads the seed files into memory, hands each one unchanged to the entry point, then feeds it
// variants that mutate makes from randomly picked seeds. All inputs run in one process and the
// entry point's result is ignored, so a target's static state carries over between inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Applies one to four random edits to a copy of the input. The corpus must not be empty, since its
// size is used as a divisor. An edit adds at most 32 bytes, so the result is at most 128 bytes
// longer than the input.
std::string mutate(const std::string& input, std::mt19937_64& rng, const std::vector<std::string>& corpus) {
    std::string out = input;
    static const char* tokens[] = {"\"",   ";",    ",",        "\t",    "|",   "\n",    "\r\n", "\xEF\xBB\xBF",
                                   "\xFF", "\xC3", "<",        ">",     "&",   "&amp;", "-",    "+",
                                   "e",    "E",    ".",        "%",     "0",   "9",     " ",    "\xC2\xA0",
                                   "Q",    "KW",   "\xD9\xA3", "1e308", "nan", "inf"};
    int steps = 1 + static_cast<int>(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        // The position may equal the length: for "abc" it is 0 to 3, where 3 lets an insertion
        // append. Edits that need an existing byte check for this and then do nothing.
        size_t pos = out.empty() ? 0 : rng() % (out.size() + 1);
        switch (rng() % 6) {
            case 0:
                if (!out.empty() && pos < out.size()) out[pos] = static_cast<char>(rng());
                break;
            case 1:
                if (!out.empty() && pos < out.size()) out.erase(pos, 1 + rng() % 8);
                break;
            case 2: out.insert(pos, tokens[rng() % (sizeof(tokens) / sizeof(*tokens))]); break;
            case 3: {
                const std::string& other = corpus[rng() % corpus.size()];
                if (!other.empty()) {
                    size_t from = rng() % other.size();
                    // substr stops at the end of the other seed, so the piece may be shorter than
                    // drawn.
                    out.insert(pos, other.substr(from, 1 + rng() % 32));
                }
                break;
            }
            case 4:
                // Only ever cuts the tail or keeps the length, possibly leaving nothing.
                if (!out.empty()) out.resize(rng() % (out.size() + 1));
                break;
            case 5:
                // substr makes a separate copy first, so inserting into the same string is fine.
                if (!out.empty() && pos < out.size()) out.insert(pos, out.substr(pos, 1 + rng() % 16));
                break;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> corpus;
    if (argc > 1 && std::filesystem::is_directory(argv[1])) {
        for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream buffer;
            buffer << in.rdbuf();
            corpus.push_back(buffer.str());
        }
    }
    // Without seeds, one empty input keeps the modulo by the corpus size valid.
    if (corpus.empty()) corpus.push_back("");
    // Text that is not a number gives 0, so only the seeds run.
    long runs = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 10000;
    for (const std::string& seed : corpus)
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
    // The fixed seed repeats the same random sequence, but the picked files also depend on the
    // directory's listing order, which is unspecified.
    std::mt19937_64 rng(20261215);
    for (long i = 0; i < runs; ++i) {
        // Each variant starts from a seed, not from the previous variant, so edits do not pile up.
        std::string input = mutate(corpus[rng() % corpus.size()], rng, corpus);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
    std::cout << "replayed " << corpus.size() << " seeds and " << runs << " mutations\n";
    return 0;
}
