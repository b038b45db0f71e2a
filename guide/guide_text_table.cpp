#include "guide/guide_text_table.h"

#include "core/indexed_table.h"

namespace guide {
namespace {

core::IndexedTable<std::string> guideTextTable;

}  // namespace

void CreateGuideTextTable() { guideTextTable.Create(); }

std::string& GuideTextAt(int32_t listingId) { return guideTextTable.At(listingId); }

}  // namespace guide
