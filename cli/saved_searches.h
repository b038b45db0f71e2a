// The saved searches of `remind`: one setting each ("Remind1", "Remind2",
// ...) in the settings store, beside the meters' settings. A value holds the
// minutes, the channels and the text, each piece percent-encoded, so that
// whatever a text holds (a line break, "=", "[", ";") stays inside its own
// value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

inline constexpr int DefaultMinutesBefore = 10;
inline constexpr int MostMinutesBefore = 1440;
inline constexpr int MostSavedSearches = 99;

// Texts in Windows-1252, as typed.
struct SavedSearch {
    int number = 0;  // its setting's number, which `remind list` shows and `remind remove` takes
    std::string text;
    std::vector<std::string> channels;  // none: the channels `find` searches when none are named
    int minutesBefore = DefaultMinutesBefore;
    friend bool operator==(const SavedSearch&, const SavedSearch&) = default;
};

// The setting's name of a number: "Remind3".
std::string SavedSearchName(int number);

// The value stored for a search: "10;DR1,TV2;Bonder%C3%B8ven"-like, every
// byte that could end a piece, a line or a setting as %XX (the number is
// left out of it).
std::string EncodedSearch(const SavedSearch& search);

// The search of a stored value, or nothing for one that was not written by
// EncodedSearch (a hand-edited or damaged value) or is empty (removed).
std::optional<SavedSearch> DecodedSearch(std::string_view value);

// The saved searches in number order; unreadable values are left out.
std::vector<SavedSearch> SavedSearches();

// Saves the search under the lowest free number and returns it; 0 when all
// are taken or the store did not keep the value.
int SaveSearch(const SavedSearch& search);

// Empties the search's setting; false when it holds none or could not be
// written.
bool RemoveSearch(int number);

}  // namespace cli
