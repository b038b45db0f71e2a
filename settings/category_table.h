// The 22 programme categories, in their fixed order.
#pragma once

#include <array>
#include <string_view>

namespace settings {

struct Category {
    std::string_view name;   // the setting that enables it, and what the scraper passes
    int number;              // the site's category number
    std::string_view label;  // what the guide text shows
};

extern const std::array<Category, 22> CategoryTable;

// The row of `name` (exact, case-sensitive), or nullptr.
const Category* FindCategory(std::string_view name);

}  // namespace settings
