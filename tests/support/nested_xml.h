#pragma once

#include <string>

// Elements named "x" nested the given number of levels deep, for documents that must be refused.
inline std::string nestedElements (size_t depth)
{
    std::string text;
    text.reserve (7 * depth);
    for (size_t i = 0; i < depth; ++i)
        text += "<x>";
    for (size_t i = 0; i < depth; ++i)
        text += "</x>";
    return text;
}
