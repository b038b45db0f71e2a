// A table of 1000 entries, indices 0 to 999, that also gives other indices
// entries of their own, made on first use.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace core {

// Both containers keep their elements in place, so a text handed to the
// host stays where it is while other entries are added.
template <typename T>
class IndexedTable {
public:
    // A new load starts every entry empty, the ones made on first use too.
    void Create() {
        inRange_.assign(1000, T{});
        outOfRange_.clear();
    }
    T& At(int32_t index) {
        if (index >= 0 && index < static_cast<int32_t>(inRange_.size())) return inRange_[index];
        return outOfRange_[index];
    }

private:
    std::vector<T> inRange_;
    std::map<int32_t, T> outOfRange_;
};

}  // namespace core
