#pragma once

#include <exception>
#include <string>
#include <string_view>

typedef struct XML_ParserStruct* XML_Parser;
struct zip;

namespace brivano::core {

class MemoryBudget;
struct ReadRequest;

// Elements nested deeper than this are refused: no sheet needs it, and every level costs the
// handlers a frame.
inline constexpr size_t XML_MAX_DEPTH = 1000;

// What a streaming XML reader is told. Element names come as "namespace-uri local-name" (a blank
// between), or just the local name outside any namespace. Attributes: name, value, ..., nullptr.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void start(std::string_view name, const char** attributes) = 0;
    // The element that ends is the one most recently started and not yet ended.
    virtual void end() = 0;
    virtual void text(std::string_view chars) = 0;
    // Asked after each element: true ends the reading early (a row limit was reached).
    virtual bool done() const { return false; }
};

// Splits a namespaced element name into namespace and local name.
inline bool xml_name_is(std::string_view name, std::string_view ns, std::string_view local) {
    return name.size() == ns.size() + 1 + local.size() && name.ends_with(local) && name.starts_with(ns) &&
           name[ns.size()] == ' ';
}

// One streaming parse (expat, namespace mode). Document type declarations are refused, so no
// entity can be declared or loaded; expat's own guard against amplification stays on; nesting
// deeper than XML_MAX_DEPTH ends in Error(TooLarge). A parse failure throws Error naming `part`;
// what a handler throws (Cancelled, Error, bad_alloc) comes out unchanged.
class XmlStream {
public:
    XmlStream(std::string part, XmlHandler& handler);
    ~XmlStream();
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    // Feeds the next piece of the document; `last` for the final one. Returns false once the
    // handler said it is done (the rest need not be fed).
    bool feed(const char* data, size_t size, bool last);

private:
    static void on_start(void* self, const char* name, const char** attributes);
    static void on_end(void* self, const char*);
    static void on_text(void* self, const char* chars, int length);
    static void on_doctype(void* self, const char*, const char*, const char*, int);
    template <class Call>
    void deliver(Call call);
    [[noreturn]] void fail(const std::string& reason);
    bool stopped() const { return done_ || refused_ || pending_error_; }

    std::string part_;
    XmlHandler& handler_;
    XML_Parser parser_;
    bool refused_ = false;
    bool done_ = false;
    size_t depth_ = 0;
    std::exception_ptr pending_error_;
};

// Parses a whole document held in memory.
void parse_xml(std::string_view xml, const std::string& part, XmlHandler& handler);

// Parses one member of an open archive as it is unpacked, piece by piece. The unpacked bytes are
// charged to `budget` while the part is read (a small archive may unpack to any size), and each
// piece checks the request's stop.
void parse_zip_member(zip* archive, long long index, const std::string& part, XmlHandler& handler, MemoryBudget& budget,
                      const ReadRequest* request = nullptr);

}  // namespace brivano::core
