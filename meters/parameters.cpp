#include "meters/parameters.h"

#include "text/text.h"

namespace meters {

std::string NormalisedName(std::string_view parameter) {
    return text::TrimBlanks(text::UpperAscii(parameter));
}

std::string ChannelKey(std::string_view kanal) {
    std::string key = NormalisedName(kanal);
    return key.empty() ? "TV2" : key;
}

int32_t ShowNumber(std::string_view nummer) {
    // An empty Nummer stands for "0", which reads as 0 like any text without
    // a leading number.
    return text::RoundHalfEven(text::ReadLeadingNumber(NormalisedName(nummer), " \t\n"));
}

}  // namespace meters
