#include "guide/guide_text_table.h"

#include <utility>

#include "core/indexed_table.h"

namespace guide {
namespace {

struct GuideTextElement {
    std::string text;
    uint64_t revision = 0;
};

core::IndexedTable<GuideTextElement> guideTextTable;
core::IndexedTable<uint32_t> reloads;
// Never reset: a revision given once is never given again, through any
// number of loads.
uint64_t lastRevision = 0;

}  // namespace

void CreateGuideTextTable() {
    guideTextTable.Create();
    reloads.Create();
}

const std::string& GuideTextAt(int32_t listingId) { return guideTextTable.At(listingId).text; }

void SetGuideText(int32_t listingId, std::string guideText) {
    GuideTextElement& element = guideTextTable.At(listingId);
    element.text = std::move(guideText);
    element.revision = ++lastRevision;
}

uint64_t GuideTextRevision(int32_t listingId) { return guideTextTable.At(listingId).revision; }

uint32_t GuideReloads(int32_t listingId) { return reloads.At(listingId); }

void CountGuideReload(int32_t listingId) { ++reloads.At(listingId); }

}  // namespace guide
