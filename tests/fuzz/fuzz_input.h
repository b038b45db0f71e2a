// Splitting one fuzz input into the pieces a target needs: a few leading
// control bytes, then texts separated by zero bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

// Ends the run with a finding where a property of the input does not hold.
inline void Require(bool holds) {
    if (!holds) std::abort();
}

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // The next control byte, 0 once the input is used up.
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

    // The next text up to a zero byte (or the end).
    std::string Text() {
        size_t start = at_;
        while (at_ < size_ && data_[at_] != 0) ++at_;
        std::string text(reinterpret_cast<const char*>(data_ + start), at_ - start);
        if (at_ < size_) ++at_;
        return text;
    }

    // Everything that is left.
    std::string Rest() {
        std::string text(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
        at_ = size_;
        return text;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace fuzz
