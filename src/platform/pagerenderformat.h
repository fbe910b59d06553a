#pragma once

// What the pagerender tool and its caller agree on: its exit codes and the picture file it
// writes. Header only, without Qt, so the tool needs nothing of ours.

#include <cstdint>
#include <cstring>

namespace sorrelin::pagerender {

enum ExitCode {
    Done = 0,
    Usage = 1,
    Unreadable = 2, // poppler cannot open the file (a password missing, damage) or counts other pages
    Unrendered = 3, // the page cannot be drawn
    Unwritten = 4,  // the picture file cannot be written
};

// The largest picture the tool draws, as the decoders bound theirs.
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 28;

// The picture file: this header, then `height` rows of `width` x 3 bytes (red, green, blue),
// nothing between them. Both ends run on one machine, so the numbers are in its byte order.
struct Header
{
    char magic[8];
    std::uint32_t width;
    std::uint32_t height;
};
static_assert(sizeof(Header) == 16);

constexpr char kMagic[8] = {'S', 'R', 'P', 'A', 'G', 'E', '1', '\n'};

inline Header makeheader(int width, int height)
{
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.width = std::uint32_t(width);
    header.height = std::uint32_t(height);
    return header;
}

inline bool isheader(const Header &header, int width, int height)
{
    return std::memcmp(header.magic, kMagic, sizeof kMagic) == 0 && header.width == std::uint32_t(width) &&
           header.height == std::uint32_t(height);
}

} // namespace sorrelin::pagerender
