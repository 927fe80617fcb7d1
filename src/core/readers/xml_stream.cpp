/*
 * Runs expat over XML that arrives whole or in pieces and passes its elements and text to an
 * XmlHandler. The element and text callbacks go through deliver, which turns an exception or a
 * handler that is done into a flag and a stopped parser. feed looks at those flags once XML_Parse
 * has returned, and only then throws or returns false. parse_xml feeds a document in one call;
 * parse_zip_member feeds what zip_fread unpacks, piece by piece.
 */
#include "core/readers/xml_stream.h"
#include "core/readers/zip_archive.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <memory>

#include "core/error.h"
#include "core/memory_budget.h"
#include "core/readers/read_request.h"

namespace brivano::core {

namespace {

// expat's own texts are English; the user reads German.
std::string xml_reason(XML_Error code) {
    switch (code) {
        case XML_ERROR_NO_MEMORY: return "nicht genug Arbeitsspeicher";
        case XML_ERROR_SYNTAX: return "Syntaxfehler";
        case XML_ERROR_NO_ELEMENTS: return "kein Element";
        case XML_ERROR_INVALID_TOKEN: return "ungültiges Zeichen oder nicht wohlgeformtes XML";
        case XML_ERROR_UNCLOSED_TOKEN: return "unvollständiges Element";
        case XML_ERROR_PARTIAL_CHAR: return "unvollständiges Zeichen";
        case XML_ERROR_TAG_MISMATCH: return "Elemente falsch verschachtelt";
        case XML_ERROR_DUPLICATE_ATTRIBUTE: return "doppeltes Attribut";
        case XML_ERROR_JUNK_AFTER_DOC_ELEMENT: return "Daten nach dem Dokumentende";
        case XML_ERROR_UNDEFINED_ENTITY: return "unbekannte Entität";
        case XML_ERROR_UNBOUND_PREFIX: return "unbekanntes Namensraum-Präfix";
        case XML_ERROR_INCORRECT_ENCODING:
        case XML_ERROR_UNKNOWN_ENCODING: return "unbekannte oder falsche Zeichenkodierung";
        default: return "XML-Fehler Nr. " + std::to_string(static_cast<int>(code));
    }
}

}  // namespace

XmlStream::XmlStream(std::string part, XmlHandler& handler) : part_(std::move(part)), handler_(handler) {
    // The blank is the separator that xml_name_is expects; with another character here no
    // namespaced name would match.
    parser_ = XML_ParserCreateNS(nullptr, ' ');
    if (!parser_) throw Error("Kein Speicher für das Lesen von " + part_ + ".");
    // expat keeps this raw address and hands it to the callbacks as `self`, so the object must
    // stay where it is.
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &XmlStream::on_start, &XmlStream::on_end);
    XML_SetCharacterDataHandler(parser_, &XmlStream::on_text);
    XML_SetStartDoctypeDeclHandler(parser_, &XmlStream::on_doctype);
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlStream::~XmlStream() { XML_ParserFree(parser_); }

// Runs one handler call for expat. Exceptions must not cross the C library: the message is kept
// and the parser stopped; a handler that has read enough also stops it.
template <class Call>
void XmlStream::deliver(Call call) {
    if (stopped()) return;  // expat may still deliver a call after being stopped
    try {
        call(handler_);
        // Asked after text and end calls too, so a handler can end the parse in the middle of an
        // element.
        if (handler_.done()) {
            done_ = true;
            XML_StopParser(parser_, XML_FALSE);
        }
    } catch (...) {
        pending_error_ = std::current_exception();
        XML_StopParser(parser_, XML_FALSE);
    }
}

void XmlStream::on_start(void* self, const char* name, const char** attributes) {
    auto* s = static_cast<XmlStream*>(self);
    s->deliver([&](XmlHandler& h) {
        // Counted before the handler sees the element: level 1000 is still delivered, level 1001
        // throws. deliver catches that and feed rethrows it.
        if (++s->depth_ > XML_MAX_DEPTH)
            throw Error("Die Datei ist beschädigt: " + s->part_ + " ist tiefer als " + std::to_string(XML_MAX_DEPTH) +
                            " Ebenen verschachtelt.",
                        ErrorKind::TooLarge);
        h.start(name, attributes);
    });
}

void XmlStream::on_end(void* self, const char*) {
    auto* s = static_cast<XmlStream*>(self);
    s->deliver([&](XmlHandler& h) {
        --s->depth_;
        h.end();
    });
}

void XmlStream::on_text(void* self, const char* chars, int length) {
    // expat may split one run of text over several calls, for instance where a fed piece ends, so
    // a handler has to join them.
    static_cast<XmlStream*>(self)->deliver(
        [&](XmlHandler& h) { h.text(std::string_view(chars, static_cast<size_t>(length))); });
}

void XmlStream::on_doctype(void* self, const char*, const char*, const char*, int) {
    auto* s = static_cast<XmlStream*>(self);
    // Bypasses deliver because the handler is told nothing; feed turns the flag into the error.
    s->refused_ = true;
    XML_StopParser(s->parser_, XML_FALSE);
}

void XmlStream::fail(const std::string& reason) {
    throw Error("Die Datei ist beschädigt: " + part_ + " lässt sich nicht lesen (" + reason + ").");
}

bool XmlStream::feed(const char* data, size_t size, bool last) {
    if (done_) return false;
    // expat takes int lengths: hand over large pieces in parts.
    constexpr size_t MAX_PIECE = 1 << 30;
    // The body runs once even for size 0: an empty last piece must still reach expat, or it would
    // never learn that the document has ended.
    do {
        size_t piece = std::min(size, MAX_PIECE);
        // Only the piece that uses up the input may be final. With 2.5 GiB and `last`, two pieces
        // of 1 GiB go in as not final, then 0.5 GiB as final.
        bool final_piece = last && piece == size;
        XML_Status status = XML_Parse(parser_, data, static_cast<int>(piece), final_piece ? XML_TRUE : XML_FALSE);
        // These three checks must come before the status: a stopped parser also returns an error
        // status, so a row limit that was reached would otherwise be reported as a damaged file.
        if (pending_error_) std::rethrow_exception(pending_error_);
        if (refused_) fail("Dokumenttyp-Deklarationen sind nicht erlaubt");
        if (done_) return false;
        if (status != XML_STATUS_OK) {
            XML_Error code = XML_GetErrorCode(parser_);
            fail(xml_reason(code) + ", Zeile " + std::to_string(XML_GetCurrentLineNumber(parser_)));
        }
        data += piece;
        size -= piece;
    } while (size > 0);
    return true;
}

void parse_xml(std::string_view xml, const std::string& part, XmlHandler& handler) {
    XmlStream stream(part, handler);
    stream.feed(xml.data(), xml.size(), true);
}

namespace {
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
}  // namespace

void parse_zip_member(zip* archive, long long index, const std::string& part, XmlHandler& handler, MemoryBudget& budget,
                      const ReadRequest* request) {
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
    if (!file)
        throw Error("Die Datei ist beschädigt: " + part + " lässt sich nicht entpacken (" +
                    zip_reason(zip_get_error(archive)) + ").");
    XmlStream stream(part, handler);
    constexpr size_t PIECE = 256 * 1024;
    std::unique_ptr<char[]> buffer(new char[PIECE]);
    // The unpacked bytes count while this part is read; what the handlers keep is charged by them.
    struct Unpacked {
        MemoryBudget& budget;
        size_t bytes = 0;
        // Runs on each way out, also when the handler throws or is done early.
        ~Unpacked() { budget.release(bytes); }
    } unpacked{budget};
    for (;;) {
        if (request) request->check_stop();
        zip_int64_t got = zip_fread(file.get(), buffer.get(), PIECE);
        if (got < 0)
            throw Error("Die Datei ist beschädigt: " + part + " lässt sich nicht entpacken (" +
                        zip_reason(zip_file_get_error(file.get())) + ").");
        budget.charge(static_cast<size_t>(got), "entpackte Daten");
        // Added only after charge has returned, so that the destructor gives back just what was
        // charged. The sum grows over the whole part, not only by the buffer: a member of 1 MiB
        // stands at 1 MiB by its end.
        unpacked.bytes += static_cast<size_t>(got);
        // A read of 0 bytes marks the end and is fed as the empty last piece; an element left open
        // is noticed only there.
        if (!stream.feed(buffer.get(), static_cast<size_t>(got), got == 0)) return;
        if (got == 0) return;
    }
}

}  // namespace brivano::core
