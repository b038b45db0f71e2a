#include "meters/instance_cache.h"

#include "core/indexed_table.h"

namespace meters {
namespace {

core::IndexedTable<InstanceEntry> instanceCache;

}  // namespace

void CreateInstanceTable() { instanceCache.Create(); }

InstanceEntry& InstanceAt(int32_t instanceNumber) {
    return instanceCache.At(static_cast<int16_t>(static_cast<uint32_t>(instanceNumber) & 0xFFFFu));
}

}  // namespace meters
