#include "recompress.h"

#include "jpegquality.h"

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
constexpr int maxFormDepth = 16;
// Form XObjects walked in one document, every use counted: forms that each draw the next one
// a few times multiply to billions of walks within a few kilobytes. A document of ordinary
// forms, one or a few a page, stays far below.
constexpr int maxFormWalks = 20'000;

struct Matrix
{
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // this followed by `then`: a point goes through this first (PDF's "M x CTM").
    Matrix then(const Matrix &m) const
    {
        return {a * m.a + b * m.c, a * m.b + b * m.d,       c * m.a + d * m.c,
                c * m.b + d * m.d, e * m.a + f * m.c + m.e, e * m.b + f * m.d + m.f};
    }
};

std::optional<Matrix> matrixof(std::vector<QPDFObjectHandle> numbers)
{
    if (numbers.size() != 6)
        return std::nullopt;
    double v[6];
    for (size_t i = 0; i < 6; ++i) {
        if (!numbers[i].isNumber())
            return std::nullopt;
        v[i] = numbers[i].getNumericValue();
    }
    return Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
}

// The largest size, in points, at which each image is placed.
struct Placement
{
    double width = 0;
    double height = 0;
};
using Placements = std::map<QPDFObjGen, Placement>;

class ContentWalker : public QPDFObjectHandle::ParserCallbacks
{
public:
    ContentWalker(Placements &placements, QPDFObjectHandle resources, const Matrix &ctm, int depth,
                  std::set<QPDFObjGen> &activeForms, int &formWalks)
        : m_placements(placements), m_resources(resources), m_ctm(ctm), m_depth(depth), m_activeForms(activeForms),
          m_formWalks(formWalks)
    {
    }

    void handleObject(QPDFObjectHandle object) override
    {
        if (!object.isOperator()) {
            m_operands.push_back(object);
            return;
        }
        const std::string op = object.getOperatorValue();
        if (op == "q") {
            m_stack.push_back(m_ctm);
        } else if (op == "Q") {
            if (!m_stack.empty()) {
                m_ctm = m_stack.back();
                m_stack.pop_back();
            }
        } else if (op == "cm") {
            if (auto m = matrixof(m_operands))
                m_ctm = m->then(m_ctm);
        } else if (op == "Do" && m_operands.size() == 1 && m_operands[0].isName()) {
            place(m_operands[0].getName());
        }
        m_operands.clear();
    }

    void handleEOF() override {}

private:
    void place(const std::string &name)
    {
        if (!m_resources.isDictionary())
            return;
        QPDFObjectHandle xobjects = m_resources.getKey("/XObject");
        if (!xobjects.isDictionary())
            return;
        QPDFObjectHandle xobject = xobjects.getKey(name);
        if (!xobject.isStream() || !xobject.isIndirect())
            return;
        QPDFObjectHandle dict = xobject.getDict();
        QPDFObjectHandle subtype = dict.getKey("/Subtype");
        if (subtype.isNameAndEquals("/Image")) {
            Placement &p = m_placements[xobject.getObjGen()];
            p.width = std::max(p.width, std::hypot(m_ctm.a, m_ctm.b));
            p.height = std::max(p.height, std::hypot(m_ctm.c, m_ctm.d));
        } else if (subtype.isNameAndEquals("/Form") && m_depth < maxFormDepth &&
                   !m_activeForms.count(xobject.getObjGen()) && m_formWalks <= maxFormWalks &&
                   ++m_formWalks <= maxFormWalks) {
            Matrix formMatrix;
            if (dict.getKey("/Matrix").isArray()) {
                if (auto m = matrixof(dict.getKey("/Matrix").getArrayAsVector()))
                    formMatrix = *m;
            }
            QPDFObjectHandle resources = dict.getKey("/Resources");
            m_activeForms.insert(xobject.getObjGen());
            ContentWalker inner(m_placements, resources.isDictionary() ? resources : m_resources,
                                formMatrix.then(m_ctm), m_depth + 1, m_activeForms, m_formWalks);
            try {
                xobject.parseAsContents(&inner);
            } catch (const std::exception &) {
                // A damaged form only hides its own images.
            }
            m_activeForms.erase(xobject.getObjGen());
        }
    }

    Placements &m_placements;
    QPDFObjectHandle m_resources;
    Matrix m_ctm;
    int m_depth;
    std::set<QPDFObjGen> &m_activeForms;
    int &m_formWalks;
    std::vector<Matrix> m_stack;
    std::vector<QPDFObjectHandle> m_operands;
};

void placepageimages(QPDFPageObjectHelper &page, Placements &placements, int &formWalks)
{
    std::set<QPDFObjGen> activeForms;
    ContentWalker walker(placements, page.getAttribute("/Resources", false), Matrix(), 0, activeForms, formWalks);
    try {
        page.parseContents(&walker);
    } catch (const std::exception &) {
        // Images of a page whose content cannot be read keep an unknown placement: left alone.
    }
}

Placements placeimages(QPDF &pdf)
{
    Placements placements;
    int formWalks = 0;
    for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages())
        placepageimages(page, placements, formWalks);
    // Past the budget some placements are unknown, and an image could be downsampled below
    // the size it is shown at: every image stays as it is.
    if (formWalks > maxFormWalks)
        return {};
    return placements;
}

// Adds the masks the stream `object` uses to `masks`.
void addmasks(QPDFObjectHandle object, std::set<QPDFObjGen> &masks)
{
    if (!object.isStream())
        return;
    QPDFObjectHandle dict = object.getDict();
    for (const char *key : {"/SMask", "/Mask"}) {
        QPDFObjectHandle mask = dict.getKey(key);
        if (mask.isStream() && mask.isIndirect())
            masks.insert(mask.getObjGen());
    }
}

// Objects used as soft masks or masks of other images: recompressing them would break the pair.
std::set<QPDFObjGen> maskobjects(QPDF &pdf)
{
    std::set<QPDFObjGen> masks;
    for (QPDFObjectHandle &object : pdf.getAllObjects())
        addmasks(object, masks);
    return masks;
}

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

bool recompressimage(QPDFObjectHandle image, const Placement &placement, const FilterSettings &filter,
                     const std::string &mark, RecompressCounts &counts)
{
    QPDFObjectHandle dict = image.getDict();
    QPDFObjectHandle widthObject = dict.getKey("/Width");
    QPDFObjectHandle heightObject = dict.getKey("/Height");
    QPDFObjectHandle bpc = dict.getKey("/BitsPerComponent");
    if (!widthObject.isInteger() || !heightObject.isInteger() || !bpc.isInteger() || bpc.getIntValue() != 8)
        return false; // 1-bit and 16-bit images stay as they are
    if (dict.getKey("/ImageMask").isBool() && dict.getKey("/ImageMask").getBoolValue())
        return false;
    for (const char *key : {"/SMask", "/Mask", "/Decode", "/SMaskInData", "/Alternates", "/OPI"}) {
        if (dict.hasKey(key))
            return false;
    }
    const int components = componentsof(dict.getKey("/ColorSpace"));
    if (components == 0)
        return false; // indexed, CMYK, separation and other unusual colour spaces
    const long long width = widthObject.getIntValue();
    const long long height = heightObject.getIntValue();
    // Each side on its own first: the product of two huge sides would overflow.
    if (width < 1 || height < 1 || width > maxPixels || height > maxPixels || width * height > maxPixels)
        return false;

    const std::vector<std::string> filters = filtersof(dict);
    const bool dct = filters.size() == 1 && filters[0] == "/DCTDecode";
    if (dct) {
        QPDFObjectHandle parms = dict.getKey("/DecodeParms");
        if (!parms.isNull() && !(parms.isDictionary() && parms.getKeys().empty()))
            return false; // a ColorTransform override is not something to second-guess
    } else {
        for (const std::string &name : filters) {
            if (name != "/FlateDecode" && name != "/LZWDecode" && name != "/ASCII85Decode" && name != "/ASCIIHexDecode")
                return false; // JPX, JBIG2, CCITT, run length ...
        }
    }

    const int targetWidth = targetpixels(int(width), placement.width, filter.resolution);
    const int targetHeight = targetpixels(int(height), placement.height, filter.resolution);
    const bool downsample = targetWidth < width || targetHeight < height;
    // Brought to these settings before: coding it again would give the same result or a
    // second generation of it. An image now shown smaller than then is scaled anew.
    if (!downsample && dict.getKey(settingsMarkKey).isNameAndEquals(mark)) {
        ++counts.marked;
        return false;
    }
    // Lossless Flate data that keeps its size and stays lossless would only come out the
    // same again: the write step runs this after every page, so decoding it is wasted. Rows
    // under PNG's predictors (a PNG file's own data) count alike: deflate without them does
    // not beat them.
    QPDFObjectHandle decodeParms = dict.getKey("/DecodeParms");
    const bool pngRows = decodeParms.isDictionary() && decodeParms.getKey("/Predictor").isInteger() &&
                         decodeParms.getKey("/Predictor").getIntValue() >= 10;
    const bool flate = filters.size() == 1 && filters[0] == "/FlateDecode" && (!dict.hasKey("/DecodeParms") || pngRows);
    if (flate && !downsample && !filter.jpeg)
        return false;

    const std::shared_ptr<Buffer> raw = image.getRawStreamData();
    const int quality = jpegquality(filter.compressionQuality);
    // A JPEG already at or below the resolution is encoded again only when it is of a higher
    // quality than the level's. At or below it, it stays byte for byte: another pass would
    // lose detail and gain nothing, and qf's own output is at the level's quality.
    if (dct && !downsample) {
        if (!filter.jpeg)
            return false;
        const std::optional<int> own = estimatedjpegquality(raw->getBuffer(), raw->getSize());
        if (!own || *own <= quality)
            return false;
    }
    std::optional<Pixels> pixels;
    if (dct) {
        pixels = decodejpeg(raw, int(width), int(height), components);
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
        pixels = Pixels{int(width), int(height), components,
                        std::vector<unsigned char>(decoded->getBuffer(), decoded->getBuffer() + expected)};
    }
    if (!pixels)
        return false;
    if (downsample)
        pixels = scale(*pixels, targetWidth, targetHeight, filter.interpolate);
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

// Applies the filter to the placed images but masks and those already `visited` (when given).
RecompressCounts recompressplaced(QPDF &pdf, const Placements &placements, const std::set<QPDFObjGen> &masks,
                                  const FilterSettings &filter, std::set<QPDFObjGen> *visited,
                                  std::vector<QPDFObjectHandle> *replaced)
{
    RecompressCounts counts;
    const std::string mark = settingsmark(filter);
    for (const auto &[objgen, placement] : placements) {
        if (masks.count(objgen) || (visited && !visited->insert(objgen).second))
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

} // namespace

RecompressCounts recompressimages(QPDF &pdf, const FilterSettings &filter)
{
    return recompressplaced(pdf, placeimages(pdf), maskobjects(pdf), filter, nullptr, nullptr);
}

RecompressCounts recompresspage(QPDFPageObjectHelper page, const FilterSettings &filter, std::set<QPDFObjGen> &visited,
                                std::vector<QPDFObjectHandle> &replaced)
{
    Placements placements;
    int formWalks = 0;
    placepageimages(page, placements, formWalks);
    QPDF *pdf = page.getObjectHandle().getOwningQPDF();
    if (formWalks > maxFormWalks || !pdf)
        return {};
    // The masks the page's own images use: the masks of other pages' images were left with them.
    std::set<QPDFObjGen> masks;
    for (const auto &entry : placements)
        addmasks(pdf->getObjectByObjGen(entry.first), masks);
    return recompressplaced(*pdf, placements, masks, filter, &visited, &replaced);
}

} // namespace sorrelin::qf
