#pragma once

#include <stdexcept>
#include <string>

namespace brivano::core {

// A failure whose message is meant for the user (German, shown as it stands).
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace brivano::core
