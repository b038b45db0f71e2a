#include "settings/category_table.h"

namespace settings {

const std::array<Category, 22> CategoryTable = {{
    {"Alment", 5, "Alment"},
    {"Børn", 1, "Børn"},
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
    {"Økonomi", 44, "Økonomi"},
}};

const Category* FindCategory(std::string_view name) {
    for (const Category& row : CategoryTable)
        if (row.name == name) return &row;
    return nullptr;
}

}  // namespace settings
