#include "recompress.h"

#include "jpegquality.h"
#include "placement.h"
#include "scaler.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <turbojpeg.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorrelin::qf {

namespace {

constexpr std::int64_t maxPixels = 100'000'000; // larger images are left alone
std::vector<std::string> filtersof(QPDFObjectHandle dict)
{
    std::vector<std::string> filters;
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (filter.isName()) {
        filters.push_back(filter.getName());
    } else if (filter.isArray()) {
        for (QPDFObjectHandle &item : filter.getArrayAsVector())
            filters.push_back(item.isName() ? item.getName() : std::string("?"));
    }
    return filters;
}

// Components of a colour space qf handles: DeviceGray / DeviceRGB, Cal spaces, ICCBased of 1 or 3.
int componentsof(QPDFObjectHandle space)
{
    if (space.isName()) {
        const std::string name = space.getName();
        if (name == "/DeviceGray" || name == "/G")
            return 1;
        if (name == "/DeviceRGB" || name == "/RGB")
            return 3;
        return 0;
    }
    if (space.isArray() && space.getArrayNItems() == 2 && space.getArrayItem(0).isName()) {
        const std::string family = space.getArrayItem(0).getName();
        if (family == "/CalGray")
            return 1;
        if (family == "/CalRGB")
            return 3;
        if (family == "/ICCBased" && space.getArrayItem(1).isStream()) {
            QPDFObjectHandle n = space.getArrayItem(1).getDict().getKey("/N");
            if (n.isInteger() && (n.getIntValue() == 1 || n.getIntValue() == 3))
                return int(n.getIntValue());
        }
    }
    return 0;
}

struct Pixels
{
    int width = 0;
    int height = 0;
    int components = 0;
    std::vector<unsigned char> data; // rows of width x components bytes, no padding
};

class TurboHandle
{
public:
    explicit TurboHandle(tjhandle handle) : m_handle(handle) {}
    ~TurboHandle()
    {
        if (m_handle)
            tjDestroy(m_handle);
    }
    TurboHandle(const TurboHandle &) = delete;
    TurboHandle &operator=(const TurboHandle &) = delete;
    tjhandle get() const { return m_handle; }

private:
    tjhandle m_handle;
};

// TurboJPEG reports errors through return codes: a bad JPEG never aborts the process.
std::optional<Pixels> decodejpeg(const std::shared_ptr<Buffer> &jpeg, int width, int height, int components)
{
    TurboHandle tj(tjInitDecompress());
    if (!tj.get())
        return std::nullopt;
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.get(), jpeg->getBuffer(), jpeg->getSize(), &w, &h, &subsampling, &colorspace) != 0)
        return std::nullopt;
    if (w != width || h != height)
        return std::nullopt;
    const bool grey = colorspace == TJCS_GRAY;
    const bool colour = colorspace == TJCS_YCbCr || colorspace == TJCS_RGB;
    if ((components == 1 && !grey) || (components == 3 && !colour))
        return std::nullopt; // CMYK, YCCK, or a JPEG that disagrees with its colour space
    Pixels pixels{w, h, components, std::vector<unsigned char>(size_t(w) * size_t(h) * size_t(components))};
    if (tjDecompress2(tj.get(), jpeg->getBuffer(), jpeg->getSize(), pixels.data.data(), w, w * components, h,
                      components == 1 ? TJPF_GRAY : TJPF_RGB, TJFLAG_ACCURATEDCT) != 0)
        return std::nullopt;
    return pixels;
}

std::optional<std::string> encodejpeg(const Pixels &pixels, int quality)
{
    TurboHandle tj(tjInitCompress());
    if (!tj.get())
        return std::nullopt;
    unsigned char *out = nullptr;
    unsigned long size = 0;
    const int subsampling = pixels.components == 1 ? TJSAMP_GRAY : quality >= 90 ? TJSAMP_444 : TJSAMP_420;
    const int rc = tjCompress2(tj.get(), pixels.data.data(), pixels.width, pixels.width * pixels.components,
                               pixels.height, pixels.components == 1 ? TJPF_GRAY : TJPF_RGB, &out, &size, subsampling,
                               quality, TJFLAG_ACCURATEDCT);
    std::optional<std::string> result;
    if (rc == 0 && out)
        result = std::string(reinterpret_cast<const char *>(out), size);
    if (out)
        tjFree(out);
    return result;
}

// The Flate data of the pixels, or nothing once it reaches `limit` bytes: it is kept only when
// smaller than the other candidate and the stream as it is, and a JPEG is usually a tenth of it,
// so deflate stops early instead of running through the whole picture.
std::optional<std::string> encodeflate(const Pixels &pixels, size_t limit)
{
    z_stream zs{};
    if (deflateInit(&zs, Z_BEST_COMPRESSION) != Z_OK)
        return std::nullopt;
    zs.next_in = const_cast<Bytef *>(pixels.data.data());
    zs.avail_in = uInt(pixels.data.size()); // at most maxPixels x 3 bytes
    std::string out;
    constexpr size_t chunk = 1 << 16;
    int rc = Z_OK;
    while (rc == Z_OK || rc == Z_BUF_ERROR) {
        if (zs.total_out >= limit)
            break;
        const size_t have = size_t(zs.total_out);
        out.resize(have + chunk);
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + have);
        zs.avail_out = uInt(chunk);
        rc = deflate(&zs, Z_FINISH);
    }
    const bool done = rc == Z_STREAM_END && zs.total_out < limit;
    out.resize(size_t(zs.total_out));
    deflateEnd(&zs);
    if (!done)
        return std::nullopt;
    return out;
}

std::optional<Pixels> scale(const Pixels &pixels, int width, int height, bool smooth)
{
    Pixels result{width, height, pixels.components, {}};
    result.data.resize(size_t(width) * size_t(height) * size_t(pixels.components));
    if (!scalepixels(pixels.data.data(), pixels.width, pixels.height, pixels.components, result.data.data(), width,
                     height, smooth))
        return std::nullopt;
    return result;
}

// Pixels needed on one side for the placed size at the filter's resolution; a hair of
// tolerance keeps an image that is exactly at the resolution from being scaled again.
int targetpixels(int pixels, double points, int resolution)
{
    if (resolution <= 0 || points <= 0)
        return pixels;
    const double wanted = std::ceil(points / 72.0 * resolution - 0.01);
    return int(std::clamp<double>(wanted, 1, pixels));
}

// The shape of an image qf can decode and code again.
struct ImageShape
{
    int width = 0;
    int height = 0;
    int components = 0;
    std::vector<std::string> filters;
    bool dct = false;
};

// The shape of an image qf can rework, from its dictionary; nothing for one it leaves as it is
// wherever it is shown.
std::optional<ImageShape> reworkable(QPDFObjectHandle dict)
{
    QPDFObjectHandle widthObject = dict.getKey("/Width");
    QPDFObjectHandle heightObject = dict.getKey("/Height");
    QPDFObjectHandle bpc = dict.getKey("/BitsPerComponent");
    if (!widthObject.isInteger() || !heightObject.isInteger() || !bpc.isInteger() || bpc.getIntValue() != 8)
        return std::nullopt; // 1-bit and 16-bit images stay as they are
    if (dict.getKey("/ImageMask").isBool() && dict.getKey("/ImageMask").getBoolValue())
        return std::nullopt;
    for (const char *key : {"/SMask", "/Mask", "/Decode", "/SMaskInData", "/Alternates", "/OPI"}) {
        if (dict.hasKey(key))
            return std::nullopt;
    }
    ImageShape shape;
    shape.components = componentsof(dict.getKey("/ColorSpace"));
    if (shape.components == 0)
        return std::nullopt; // indexed, CMYK, separation and other unusual colour spaces
    const long long width = widthObject.getIntValue();
    const long long height = heightObject.getIntValue();
    // Each side on its own first: the product of two huge sides would overflow.
    if (width < 1 || height < 1 || width > maxPixels || height > maxPixels || width * height > maxPixels)
        return std::nullopt;
    shape.width = int(width);
    shape.height = int(height);

    shape.filters = filtersof(dict);
    shape.dct = shape.filters.size() == 1 && shape.filters[0] == "/DCTDecode";
    if (shape.dct) {
        QPDFObjectHandle parms = dict.getKey("/DecodeParms");
        if (!parms.isNull() && !(parms.isDictionary() && parms.getKeys().empty()))
            return std::nullopt; // a ColorTransform override is not something to second-guess
    } else {
        for (const std::string &name : shape.filters) {
            if (name != "/FlateDecode" && name != "/LZWDecode" && name != "/ASCII85Decode" && name != "/ASCIIHexDecode")
                return std::nullopt; // JPX, JBIG2, CCITT, run length ...
        }
    }
    return shape;
}

// What qf is to do with an image shown at a placement.
struct ImagePlan
{
    ImageShape shape;
    int targetWidth = 0;
    int targetHeight = 0;
    bool downsample = false;
};

// The plan for an image, from its dictionary and placement; nothing when it stays as it is
// without its data being read (a marked one is counted).
std::optional<ImagePlan> planimage(QPDFObjectHandle dict, const Placement &placement, const FilterSettings &filter,
                                   const std::string &mark, RecompressCounts &counts)
{
    std::optional<ImageShape> shape = reworkable(dict);
    if (!shape)
        return std::nullopt;
    ImagePlan plan{std::move(*shape)};
    plan.targetWidth = targetpixels(plan.shape.width, placement.width, filter.resolution);
    plan.targetHeight = targetpixels(plan.shape.height, placement.height, filter.resolution);
    plan.downsample = plan.targetWidth < plan.shape.width || plan.targetHeight < plan.shape.height;
    // Brought to these settings before: coding it again would give the same result or a
    // second generation of it. An image now shown smaller than then is scaled anew.
    if (!plan.downsample && dict.getKey(settingsMarkKey).isNameAndEquals(mark)) {
        ++counts.marked;
        return std::nullopt;
    }
    // Lossless Flate data that keeps its size and stays lossless would only come out the
    // same again: the write step runs this after every page, so decoding it is wasted. Rows
    // under PNG's predictors (a PNG file's own data) count alike: deflate without them does
    // not beat them. A JPEG stays as it is at a lossless level.
    QPDFObjectHandle decodeParms = dict.getKey("/DecodeParms");
    const bool pngRows = decodeParms.isDictionary() && decodeParms.getKey("/Predictor").isInteger() &&
                         decodeParms.getKey("/Predictor").getIntValue() >= 10;
    const bool flate = plan.shape.filters.size() == 1 && plan.shape.filters[0] == "/FlateDecode" &&
                       (!dict.hasKey("/DecodeParms") || pngRows);
    if (!plan.downsample && !filter.jpeg && (flate || plan.shape.dct))
        return std::nullopt;
    return plan;
}

// A JPEG already at or below the resolution is encoded again only when it is of a higher
// quality than the level's. At or below it, it stays byte for byte: another pass would lose
// detail and gain nothing, and qf's own output is at the level's quality.
bool abovequality(const Buffer &jpeg, int quality)
{
    const std::optional<int> own = estimatedjpegquality(jpeg.getBuffer(), jpeg.getSize());
    return own && *own > quality;
}

bool recompressimage(QPDFObjectHandle image, const Placement &placement, const FilterSettings &filter,
                     const std::string &mark, RecompressCounts &counts)
{
    QPDFObjectHandle dict = image.getDict();
    const std::optional<ImagePlan> plan = planimage(dict, placement, filter, mark, counts);
    if (!plan)
        return false;
    const auto &[width, height, components, filters, dct] = plan->shape;
    const bool downsample = plan->downsample;
    const std::shared_ptr<Buffer> raw = image.getRawStreamData();
    const int quality = jpegquality(filter.compressionQuality);
    if (dct && !downsample && !abovequality(*raw, quality))
        return false;
    std::optional<Pixels> pixels;
    if (dct) {
        pixels = decodejpeg(raw, width, height, components);
    } else {
        std::shared_ptr<Buffer> decoded;
        try {
            decoded = image.getStreamData(qpdf_dl_generalized);
        } catch (const std::exception &) {
            return false;
        }
        const size_t expected = size_t(width) * size_t(height) * size_t(components);
        if (!decoded || decoded->getSize() < expected)
            return false;
        pixels = Pixels{width, height, components,
                        std::vector<unsigned char>(decoded->getBuffer(), decoded->getBuffer() + expected)};
    }
    if (!pixels)
        return false;
    if (downsample)
        pixels = scale(*pixels, plan->targetWidth, plan->targetHeight, filter.interpolate);
    if (!pixels)
        return false;

    // The smallest candidate, and only when it is smaller than the stream as it is.
    std::optional<std::string> best;
    std::string bestFilter;
    if (filter.jpeg) {
        if (auto jpeg = encodejpeg(*pixels, quality)) {
            best = std::move(jpeg);
            bestFilter = "/DCTDecode";
        }
    }
    // A stream without a filter of its own, or under LZW or ASCII ones, is Flate-coded by the
    // writer: the JPEG must beat that coding, not the data as it stands.
    const bool writerFlates = !dct && !(filters.size() == 1 && filters[0] == "/FlateDecode");
    if (downsample || !filter.jpeg || writerFlates) {
        const size_t limit = best ? std::min(best->size(), raw->getSize()) : raw->getSize();
        if (auto flate = encodeflate(*pixels, limit)) {
            best = std::move(flate);
            bestFilter = "/FlateDecode";
        }
    }
    if (!best)
        return false;
    if (best->size() >= raw->getSize()) {
        // Not worth replacing at these settings, now or at the next pass.
        dict.replaceKey(settingsMarkKey, QPDFObjectHandle::newName(mark));
        return false;
    }

    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(pixels->width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(pixels->height));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    dict.removeKey("/DecodeParms");
    image.replaceStreamData(*best, QPDFObjectHandle::newName(bestFilter), QPDFObjectHandle::newNull());
    dict.replaceKey(settingsMarkKey, QPDFObjectHandle::newName(mark));
    if (downsample)
        ++counts.downsampled;
    ++counts.recompressed;
    return true;
}

} // namespace

std::string settingsmark(const FilterSettings &filter)
{
    // The coding's own version first: a change to how qf codes images invalidates old marks.
    char settings[160];
    std::snprintf(settings, sizeof settings, "qf 1;%.17g;%d;%d;%d;%d", filter.compressionQuality, int(filter.jpeg),
                  filter.resolution, int(filter.interpolate), filter.monoResolution);
    // 64-bit FNV-1a: a name for the settings, not a secret.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char *c = settings; *c; ++c)
        hash = (hash ^ std::uint8_t(*c)) * 1099511628211ull;
    char name[20];
    std::snprintf(name, sizeof name, "/%016llx", static_cast<unsigned long long>(hash));
    return name;
}

namespace {

// The filter applied to the shown images but masks and those already `visited` (when given).
RecompressCounts recompressshown(QPDF &pdf, const ShownImages &shown, const FilterSettings &filter,
                                 std::set<QPDFObjGen> *visited, std::vector<QPDFObjectHandle> *replaced)
{
    RecompressCounts counts;
    if (!shown.complete())
        return counts;
    const std::string mark = settingsmark(filter);
    for (const auto &[objgen, placement] : shown.placements) {
        if (shown.masks.count(objgen) || (visited && !visited->insert(objgen).second))
            continue;
        ++counts.images;
        QPDFObjectHandle image = pdf.getObjectByObjGen(objgen);
        if (!image.isStream())
            continue;
        try {
            if (recompressimage(image, placement, filter, mark, counts) && replaced)
                replaced->push_back(image);
        } catch (const std::exception &) {
            // An image that cannot be read stays as it is.
        }
    }
    return counts;
}

bool placementfree(QPDFObjectHandle dict)
{
    return !reworkable(dict);
}

} // namespace

RecompressCounts recompressimages(QPDF &pdf, const FilterSettings &filter)
{
    ShownImages shown;
    for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages())
        addpageimages(page, shown, placementfree);
    return recompressshown(pdf, shown, filter, nullptr, nullptr);
}

RecompressCounts recompresspage(QPDFPageObjectHelper page, const FilterSettings &filter, std::set<QPDFObjGen> &visited,
                                std::vector<QPDFObjectHandle> &replaced)
{
    QPDF *pdf = page.getObjectHandle().getOwningQPDF();
    if (!pdf)
        return {};
    // The masks the page's own images use: the masks of other pages' images were left with them.
    ShownImages shown;
    addpageimages(page, shown, placementfree);
    return recompressshown(*pdf, shown, filter, &visited, &replaced);
}

bool pagemaychange(QPDFPageObjectHelper page, const FilterSettings &filter)
{
    QPDF *pdf = page.getObjectHandle().getOwningQPDF();
    ShownImages shown;
    addpageimages(page, shown, placementfree);
    // Past the walk's budget on one page it is past it over the whole document: qf changes nothing.
    if (!pdf || !shown.complete())
        return false;
    const std::string mark = settingsmark(filter);
    const int quality = jpegquality(filter.compressionQuality);
    RecompressCounts counts;
    for (const auto &[objgen, placement] : shown.placements) {
        if (shown.masks.count(objgen))
            continue;
        QPDFObjectHandle image = pdf->getObjectByObjGen(objgen);
        if (!image.isStream())
            continue;
        try {
            const std::optional<ImagePlan> plan = planimage(image.getDict(), placement, filter, mark, counts);
            if (plan && (!plan->shape.dct || plan->downsample || abovequality(*image.getRawStreamData(), quality)))
                return true;
        } catch (const std::exception &) {
            return true;
        }
    }
    return false;
}

} // namespace sorrelin::qf
