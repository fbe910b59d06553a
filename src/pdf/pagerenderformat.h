#pragma once

// What the pagerender tool and its caller agree on: its exit codes, the picture file it
// writes and the request lines it serves. Header only, without Qt, so the tool needs nothing
// of ours.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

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

// A request to the serving tool is one line, "INDEX XDPI YDPI WIDTH HEIGHT PAGES FILE": the page
// of the PDF file FILE, which has PAGES pages. FILE is the bytes of the file's absolute name in
// hexadecimal, so no byte of a name (a space, a line end) can break the line.
constexpr std::size_t kMaxRequestBytes = 16384;

inline std::string hexname(std::string_view name)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(name.size() * 2);
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xf];
    }
    return hex;
}

// The name `hex` spells; false for anything but pairs of hexadecimal digits, or no name.
inline bool fromhexname(std::string_view hex, std::string &name)
{
    const auto digit = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    if (hex.empty() || hex.size() % 2 != 0)
        return false;
    name.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]), low = digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        name += static_cast<char>(high * 16 + low);
    }
    return name.find('\0') == std::string::npos;
}

} // namespace sorrelin::pagerender
