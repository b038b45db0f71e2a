#include "settings/category_table.h"

namespace settings {

// Danish letters as Windows-1252 escapes: the bytes are the same whatever
// the compiler's execution character set (clang has UTF-8 only).
const std::array<Category, 22> CategoryTable = {{
    {"Alment", 5, "Alment"},
    {"B\xF8rn", 1, "B\xF8rn"},
    {"Debat", 55, "Debat"},
    {"Dokumentar", 38, "Dokumentar"},
    {"Erhverv", 50, "Erhverv"},
    {"Erotik", 61, "Erotik"},
    {"Film", 13, "Film"},
    {"Forbruger", 59, "Forbruger"},
    {"IT", 40, "IT"},
    {"Kultur", 2, "Kultur"},
    {"Lotteri", 51, "Lotteri"},
    {"Madlavning", 46, "Madlavning"},
    {"Musik", 63, "Musik"},
    {"Nyheder", 26, "Nyheder"},
    {"Politik", 48, "Politik"},
    {"Quiz", 53, "Quiz"},
    {"Serier", 28, "Serie"},
    {"Sport", 31, "Sport"},
    {"Underholdning", 3, "Underholdning"},
    {"Undervisning", 57, "Undervisning"},
    {"Ungdom", 42, "Ungdom"},
    {"\xD8konomi", 44, "\xD8konomi"},
}};

const Category* FindCategory(std::string_view name) {
    for (const Category& row : CategoryTable)
        if (row.name == name) return &row;
    return nullptr;
}

}  // namespace settings
