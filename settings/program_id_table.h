// The channel program-ID table: channel key to listing id, in the registry.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

struct ProgramIdRow {
    std::string_view channelKey;
    std::string_view listingId;
};

// The 67 built-in rows in the order in which they are written.
extern const std::array<ProgramIdRow, 67> ProgramIdTable;

// One row of the table as the store holds it.
struct StoredProgramId {
    std::string channelKey;  // spelled as stored
    std::string listingId;
};

// Every row in the store: the built-in ones in the table's order, then the
// ones added by hand in the store's order; a row whose listing id reads
// empty is left out, as GetProgramID finds no id for it either.
std::vector<StoredProgramId> StoredProgramIds();

// The listing id text stored for `channelKey` (the registry matches names
// without regard to letter case), unchanged; "999" when it reads empty.
std::string GetProgramID(const std::string& channelKey);

// The listing id text as a number, as the in-memory tables index it: its
// leading number rounded to a whole one; 0 for a text that is not a number.
int32_t ListingIdNumber(const std::string& listingId);

// The built-in row whose presence tells a load that the table is written:
// it protects every row, hand-edited ones included.
inline constexpr std::string_view WrittenMark = "TV2CHARLIE";

// Writes the 67 built-in rows together (WriteRegistryTexts), the row of
// WrittenMark last, then logs at level 2 and above.
void WriteProgramIdTable();

}  // namespace settings
