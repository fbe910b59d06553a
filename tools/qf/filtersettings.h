#pragma once

// No Qt here: qf starts on every write step and loads only what it needs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorrelin::qf {

// What qf takes from a filter description (an XML property list).
struct FilterSettings
{
    double compressionQuality = 0.8; // "Compression Quality", about -1 (smallest) to 1 (best)
    bool jpeg = true;                // "ImageCompression": ImageJPEGCompress, or lossless for ImageUncompressed
    int resolution = 0;              // ImageScaleSettings' ImageResolution (0: no limit)
    bool interpolate = true;         // ImageScaleInterpolate
    int monoResolution = 0;          // MonoImageScaleSettings' ImageResolution
    std::string name;
};

// Reads a filter description; nothing when it is not a property list holding the image settings.
std::optional<FilterSettings> parsefiltersettings(std::string_view plist, std::string *error = nullptr);

// The JPEG quality (10..95) for a "Compression Quality": 50 + 50 x quality, rounded, clamped;
// it grows strictly with the quality between -0.8 and 0.9.
int jpegquality(double compressionQuality);

} // namespace sorrelin::qf
