#pragma once

#include <string>

// Names each case of a typed test over blocks by its block's own name (a static "name" member),
// so a failure says which block it was.
struct BlockName
{
    template <typename Block>
    static std::string GetName (int)
    {
        return Block::name;
    }
};
