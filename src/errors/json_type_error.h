#pragma once

#include <stdexcept>
#include <string>

namespace quarnel {

// A JSON member is absent or of the wrong type where a record requires it.
// Reading a record fails as a whole with this error; there is no partial result.
class JsonTypeError : public std::runtime_error {
public:
    explicit JsonTypeError(const std::string& what) : std::runtime_error("type error: " + what) {}
};

}  // namespace quarnel
