#pragma once

#include <stdexcept>
#include <string>

namespace brivano::core {

// What went wrong, for callers that react differently (a cancelled read is not shown as an error,
// a refused size may suggest a smaller file). The message is always the user's German text.
enum class ErrorKind {
    Input,       // the data cannot be read as what it claims to be (malformed, unsupported)
    NotFound,    // a file, folder, sheet or dataset that is not there
    Io,          // the operating system refused a read or write
    NoSpace,     // the disk or quota is full
    Permission,  // access denied
    TooLarge,    // the work would pass the memory or time budget
    Cancelled,   // the user or a newer request stopped the work
    Internal,    // a fault of the program itself
};

// A failure whose message is meant for the user (German, shown as it stands).
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, ErrorKind kind = ErrorKind::Input)
        : std::runtime_error(message), kind_(kind) {}
    Error(ErrorKind kind, const std::string& message) : Error(message, kind) {}
    ErrorKind kind() const noexcept { return kind_; }

private:
    ErrorKind kind_;
};

// Work stopped on request; callers end quietly instead of showing an error box.
class Cancelled : public Error {
public:
    Cancelled() : Error("Abgebrochen.", ErrorKind::Cancelled) {}
};

}  // namespace brivano::core
