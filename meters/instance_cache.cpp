#include "meters/instance_cache.h"

#include <map>
#include <vector>

namespace meters {
namespace {

// 1000 entries made at load, plus entries for other numbers made on first
// use. Both containers keep their elements in place, so a text handed to the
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

IndexedTable<InstanceEntry> instanceCache;
IndexedTable<std::string> guideTextTable;

}  // namespace

void CreateTables() {
    instanceCache.Create();
    guideTextTable.Create();
}

InstanceEntry& InstanceAt(int32_t instanceNumber) {
    return instanceCache.At(static_cast<int16_t>(static_cast<uint32_t>(instanceNumber) & 0xFFFFu));
}

std::string& GuideTextAt(int32_t listingId) { return guideTextTable.At(listingId); }

}  // namespace meters
