#include "guide/element_text.h"

#include "text/text.h"

namespace guide {

ElementText CutElementText(std::string_view page, std::string_view marker, long from) {
    long m = text::Find(page, marker, from);
    // The start-time element follows "<div>" directly; the title and the
    // description markers are attributes inside the element's own tag.
    long g = text::Find(page, ">", marker == "<div>" ? m + 5 : m);
    long s = g + 1;
    long e = text::Find(page, "<", s);
    // With e at 0 the length is negative, which cuts to the end of the page.
    return {text::Cut(page, s, e - s), e};
}

}  // namespace guide
