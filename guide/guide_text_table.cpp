#include "guide/guide_text_table.h"

#include "core/indexed_table.h"

namespace guide {
namespace {

core::IndexedTable<std::string> guideTextTable;
core::IndexedTable<uint32_t> reloads;

}  // namespace

void CreateGuideTextTable() {
    guideTextTable.Create();
    reloads.Create();
}

std::string& GuideTextAt(int32_t listingId) { return guideTextTable.At(listingId); }

uint32_t GuideReloads(int32_t listingId) { return reloads.At(listingId); }

void CountGuideReload(int32_t listingId) { ++reloads.At(listingId); }

}  // namespace guide
