#pragma once

#include <cstdint>

// What pemika_play writes to pemika: a header, then `size` bytes of data. Both ends are built
// together and run on the same machine, so the numbers go in the machine's own order.
namespace pemika::play {

struct Header {
    char tag[4];
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t stride;
    std::uint32_t size;
};
static_assert(sizeof(Header) == 20);

} // namespace pemika::play
