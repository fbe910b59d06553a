/*
 * Turns the XML of a filter description into a FilterSettings, and a compression quality into a
 * JPEG quality. Expat pushes element and text events into Reader, whose stack of open elements
 * grows a tree of Value under `root`. Once the whole text has parsed, parsefiltersettings walks
 * that tree by key and copies out what it finds. Only a non-empty ImageSettings dict and a known
 * ImageCompression are required; other absent entries leave the defaults of FilterSettings or an
 * equivalent value.
 */
#include "filtersettings.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace sorrelin::qf {

namespace {

// A property list value: dict, string, real, integer, true or false (arrays are read and dropped).
struct Value
{
    enum Kind { None, Dict, String, Number } kind = None;
    std::map<std::string, Value> dict;
    std::string text;
    double number = 0;

    // A missing key, or a lookup in something that is no dict, gives the shared None value, so
    // lookups can be chained without a check at each level. The reference otherwise points into
    // this tree and lives no longer than it.
    const Value &at(const std::string &key) const
    {
        static const Value none;
        const auto found = kind == Dict ? dict.find(key) : dict.end();
        return found == dict.end() ? none : found->second;
    }
    bool valid() const { return kind != None; }
};

std::optional<double> parsenumber(std::string_view text)
{
    // std::from_chars does not skip leading blanks, and the check for leftover text below would
    // refuse trailing ones, so both ends are trimmed first.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "0.5x" is refused, not read as 0.5, and so is an empty
    // text.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

double tonumber(const Value &value)
{
    if (value.kind == Value::Number)
        return value.number;
    if (value.kind == Value::String)
        return parsenumber(value.text).value_or(0);
    return 0;
}

// Builds the values of <plist><dict> ... as expat reports the elements.
class Reader
{
public:
    Value root;
    bool plist = false; // the document element is <plist> and its first child a <dict>

    static void start(void *self, const XML_Char *name, const XML_Char **) { static_cast<Reader *>(self)->open(name); }
    static void end(void *self, const XML_Char *) { static_cast<Reader *>(self)->close(); }
    // Expat may deliver one element's text in several pieces, so each is appended to the innermost
    // open element.
    static void text(void *self, const XML_Char *s, int length)
    {
        auto *reader = static_cast<Reader *>(self);
        if (!reader->m_frames.empty())
            reader->m_frames.back().text.append(s, size_t(length));
    }

private:
    struct Frame
    {
        std::string element;
        // Stays valid while siblings are added, because std::map does not move its nodes.
        Value *target = nullptr; // the dict this element fills, or the value it becomes
        bool skip = false;       // an array, an unknown element, or anything inside them
        std::string text;
        std::string key; // a dict's key waiting for its value
    };

    void open(std::string_view element)
    {
        Frame frame;
        frame.element = element;
        if (m_depth++ == 0) {
            plist = element == "plist";
            frame.skip = !plist;
        } else if (m_frames.back().skip) {
            // Skipping is inherited, so nothing inside an array can reach the dict around it.
            frame.skip = true;
        } else if (m_frames.size() > 1 && (!m_frames.back().target || m_frames.back().target->kind != Value::Dict)) {
            // A key has no target, and a plain value stays None until it closes, so a target that
            // is a Dict marks a parent able to hold entries. The plist element has no target
            // either, hence the size test.
            frame.skip = true; // elements inside a key or a plain value
        } else if (m_frames.size() == 1) {
            // The plist's first element is the root; anything after it is not read.
            frame.skip = m_rootSeen || element != "dict";
            if (!frame.skip)
                frame.target = &root;
            m_rootSeen = true;
            root.kind = Value::Dict;
        } else if (element == "key") {
        } else {
            Frame &parent = m_frames.back();
            Value &value = parent.target->dict[parent.key];
            // A repeated key starts afresh, so its last value wins.
            value = Value();
            // The key is used up here: a value without its own key lands under the empty key
            // instead of overwriting the previous entry.
            parent.key.clear();
            if (element == "dict")
                value.kind = Value::Dict;
            else if (element != "true" && element != "false" && element != "real" && element != "integer" &&
                     element != "string")
                frame.skip = true;
            frame.target = &value;
        }
        m_frames.push_back(std::move(frame));
    }

    void close()
    {
        --m_depth;
        Frame frame = std::move(m_frames.back());
        m_frames.pop_back();
        // The plist element stops here too: it leaves the stack empty and has no target to fill.
        if (frame.skip || m_frames.empty())
            return;
        if (frame.element == "key") {
            m_frames.back().key = frame.text;
            return;
        }
        Value &value = *frame.target;
        if (frame.element == "true" || frame.element == "false") {
            value.kind = Value::Number;
            value.number = frame.element == "true" ? 1 : 0;
        } else if (frame.element == "real" || frame.element == "integer") {
            const auto number = parsenumber(frame.text);
            // An unreadable number becomes None and so counts as absent, unlike an unreadable
            // string, which tonumber turns into 0.
            value.kind = number ? Value::Number : Value::None;
            value.number = number.value_or(0);
        } else if (frame.element == "string") {
            value.kind = Value::String;
            value.text = frame.text;
        }
    }

    std::vector<Frame> m_frames;
    int m_depth = 0;
    bool m_rootSeen = false;
};

int resolutionof(const Value &settings)
{
    const Value &value = settings.at("ImageResolution");
    return value.valid() ? int(std::lround(tonumber(value))) : 0;
}

} // namespace

std::optional<FilterSettings> parsefiltersettings(std::string_view plist, std::string *error)
{
    const auto fail = [&](const std::string &why) -> std::optional<FilterSettings> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    Reader reader;
    // No handler for external entities: the DOCTYPE's DTD is never fetched.
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"),
                                                                              &XML_ParserFree);
    if (!parser)
        return fail("no memory for the XML reader");
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(parser.get(), &Reader::start, &Reader::end);
    XML_SetCharacterDataHandler(parser.get(), &Reader::text);
    // XML_Parse takes its length as an int; this bound keeps the cast below from overflowing.
    if (plist.size() > size_t(1) << 30)
        return fail("too large for a filter description");
    // XML_TRUE marks this as the final piece, so a truncated document is an error.
    if (XML_Parse(parser.get(), plist.data(), int(plist.size()), XML_TRUE) != XML_STATUS_OK)
        return fail(XML_ErrorString(XML_GetErrorCode(parser.get())));
    if (!reader.plist || reader.root.dict.empty())
        return fail("not a property list");

    const Value &image = reader.root.at("FilterData").at("ColorSettings").at("ImageSettings");
    if (image.dict.empty())
        return fail("no ImageSettings");
    FilterSettings settings;
    const Value &quality = image.at("Compression Quality");
    if (quality.valid())
        settings.compressionQuality = tonumber(quality);
    const Value &compression = image.at("ImageCompression");
    const std::string method = compression.kind == Value::String ? compression.text : std::string();
    // A missing or non-string entry gives an empty method and is refused here as well.
    if (method != "ImageJPEGCompress" && method != "ImageUncompressed")
        return fail("unknown ImageCompression \"" + method + "\"");
    settings.jpeg = method == "ImageJPEGCompress";
    const Value &scale = image.at("ImageScaleSettings");
    settings.resolution = resolutionof(scale);
    const Value &interpolate = scale.at("ImageScaleInterpolate");
    // Absent means true. Booleans are stored as 1 and 0, so <false/>, an integer 0 and the string
    // "0" all turn it off.
    settings.interpolate = !interpolate.valid() || tonumber(interpolate) != 0;
    settings.monoResolution = resolutionof(image.at("MonoImageScaleSettings"));
    const Value &name = reader.root.at("Name");
    settings.name = name.kind == Value::String ? name.text : std::string();
    return settings;
}

int jpegquality(double compressionQuality)
{
    // 0.8 gives 90, from which encodejpeg keeps full colour resolution; -1 gives 0, raised to 10,
    // and 1 gives 100, lowered to 95.
    return int(std::clamp<long>(std::lround(50.0 + 50.0 * compressionQuality), 10, 95));
}

} // namespace sorrelin::qf
