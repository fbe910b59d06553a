#include "pdf/pdfpagecheck.h"

#include "pdf/pdfdocument.h"
#include "system/inputfile.h"

#include <QFile>

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <charconv>
#include <climits>
#include <cmath>
#include <optional>
#include <set>
#include <string_view>

namespace sorrelin {

namespace {

using Token = QPDFTokenizer::Token;

constexpr qint64 kMaxObjectText = 64 * 1024;
constexpr int kMaxTokens = 10000;
constexpr int kMaxTreeLevels = 64;

QString boxtoolarge()
{
    return QStringLiteral("The page's media box is too large");
}

// The tokens of one object's text as the file holds it, bounded.
class ObjectTokens
{
public:
    explicit ObjectTokens(const std::string &text, int maxTokens = kMaxTokens)
        : m_input(std::make_shared<BufferInputSource>("object", text)), m_maxTokens(maxTokens)
    {
        m_tokenizer.allowEOF();
    }

    Token next()
    {
        if (++m_count > m_maxTokens)
            return Token(QPDFTokenizer::tt_eof, std::string());
        return m_tokenizer.readToken(m_input, "object", true);
    }

private:
    std::shared_ptr<InputSource> m_input;
    QPDFTokenizer m_tokenizer;
    int m_maxTokens;
    int m_count = 0;
};

bool ended(const Token &token)
{
    return token.getType() == QPDFTokenizer::tt_eof || (token.getType() == QPDFTokenizer::tt_word &&
                                                        (token.getValue() == "endobj" || token.getValue() == "stream"));
}

std::optional<long long> integer(const Token &token)
{
    if (token.getType() != QPDFTokenizer::tt_integer)
        return std::nullopt;
    std::string_view text = token.getValue();
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    long long value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        return std::nullopt;
    return value;
}

bool beyond64bits(const Token &token)
{
    return token.getType() == QPDFTokenizer::tt_integer && !integer(token);
}

// After an array's "[": whether one of its numbers is an integer beyond 64 bits.
bool arraybeyond64bits(ObjectTokens &tokens)
{
    for (Token t = tokens.next(); t.getType() != QPDFTokenizer::tt_array_close && !ended(t); t = tokens.next())
        if (beyond64bits(t))
            return true;
    return false;
}

// Whether the media box a page dictionary's text gives the page itself (its own key, not a
// nested one) holds an integer beyond 64 bits.
bool rawpageboxbeyond64bits(const std::string &text)
{
    ObjectTokens tokens(text);
    int depth = 0; // of << and [
    for (Token t = tokens.next(); !ended(t); t = tokens.next()) {
        switch (t.getType()) {
        case QPDFTokenizer::tt_dict_open:
        case QPDFTokenizer::tt_array_open:
            ++depth;
            break;
        case QPDFTokenizer::tt_dict_close:
        case QPDFTokenizer::tt_array_close:
            if (--depth <= 0)
                return false;
            break;
        case QPDFTokenizer::tt_name:
            if (depth == 1 && t.getValue() == "/MediaBox")
                return tokens.next().getType() == QPDFTokenizer::tt_array_open && arraybeyond64bits(tokens);
            break;
        default:
            break;
        }
    }
    return false;
}

// Whether the text of an array object ("n g obj [ ... ]") holds an integer beyond 64 bits.
bool rawarraybeyond64bits(const std::string &text)
{
    ObjectTokens tokens(text);
    for (Token t = tokens.next(); !ended(t); t = tokens.next()) {
        if (t.getType() == QPDFTokenizer::tt_array_open)
            return arraybeyond64bits(tokens);
        if (t.getType() != QPDFTokenizer::tt_integer &&
            !(t.getType() == QPDFTokenizer::tt_word && t.getValue() == "obj"))
            return false;
    }
    return false;
}

// The text of object `og` as the file holds it (at most 64 KiB), for an object qpdf could
// not read: from its offset, or from its place in the object stream that holds it.
std::optional<std::string> objecttext(QPDF &pdf, const QString &path, QPDFObjGen og)
{
    const auto xref = pdf.getXRefTable();
    const auto entry = xref.find(og);
    if (entry == xref.end())
        return std::nullopt;
    if (entry->second.getType() == 1) {
        // Read again by name: refused at once when it is no longer a regular file.
        QFile file;
        if (!openinput(file, path).ok() || !file.seek(entry->second.getOffset()))
            return std::nullopt;
        return file.read(kMaxObjectText).toStdString();
    }
    if (entry->second.getType() != 2)
        return std::nullopt;
    QPDFObjectHandle stream = pdf.getObjectByID(entry->second.getObjStreamNumber(), 0);
    if (!stream.isStream())
        return std::nullopt;
    QPDFObjectHandle first = stream.getDict().getKey("/First");
    if (!first.isInteger())
        return std::nullopt;
    const std::shared_ptr<Buffer> data = stream.getStreamData();
    const std::string all(reinterpret_cast<const char *>(data->getBuffer()), data->getSize());
    // The header's pairs: object number, offset after /First.
    const int index = entry->second.getObjStreamIndex();
    if (index < 0 || index >= kMaxTokens)
        return std::nullopt;
    ObjectTokens header(all, 2 * (index + 1));
    std::optional<long long> offset;
    for (int i = 0; i <= index; ++i) {
        (void)header.next();
        offset = integer(header.next());
        if (!offset)
            return std::nullopt;
    }
    const long long at = first.getIntValue();
    if (at < 0 || *offset < 0 || *offset >= qint64(all.size()) - at)
        return std::nullopt;
    return all.substr(size_t(at + *offset), size_t(kMaxObjectText));
}

// Whether a box qpdf reads has a side no page has (past INT_MAX points, or not finite).
bool readableboxtoolarge(QPDFObjectHandle box)
{
    if (!box.isRectangle())
        return false; // measured as Letter
    const auto r = box.getArrayAsRectangle();
    const double width = std::abs(r.urx - r.llx);
    const double height = std::abs(r.ury - r.lly);
    return !std::isfinite(width) || !std::isfinite(height) || width > INT_MAX || height > INT_MAX;
}

// The page's media box, its own or the nearest one above it in the page tree.
bool mediaboxtoolarge(QPDF &pdf, const QString &path, QPDFObjectHandle node)
{
    std::set<QPDFObjGen> seen;
    for (int level = 0; level < kMaxTreeLevels && node.isDictionary(); ++level) {
        if (node.isIndirect() && !seen.insert(node.getObjGen()).second)
            return false;
        QPDFObjectHandle box = node.getKey("/MediaBox");
        if (box.isIndirect() && box.isNull()) { // an object qpdf could not read
            const auto text = objecttext(pdf, path, box.getObjGen());
            return text && rawarraybeyond64bits(*text);
        }
        if (!box.isNull())
            return readableboxtoolarge(box);
        node = node.getKey("/Parent");
    }
    return false;
}

// Why a page object that is no dictionary cannot be used.
QString unreadablereason(QPDF &pdf, const QString &path, QPDFObjectHandle page, int index)
{
    if (page.isIndirect()) {
        const auto text = objecttext(pdf, path, page.getObjGen());
        if (text && rawpageboxbeyond64bits(*text))
            return boxtoolarge();
    }
    return QStringLiteral("Page %1 cannot be read").arg(index + 1);
}

} // namespace

Result<QPDFPageObjectHelper> usablepdfpage(const PdfDocument &document, int index)
{
    using Outcome = Result<QPDFPageObjectHelper>;
    try {
        QPDF &pdf = *document.qpdf();
        const auto &pages = pdf.getAllPages();
        if (index < 0 || static_cast<size_t>(index) >= pages.size())
            return Outcome::failure(QStringLiteral("The document has no page %1").arg(index + 1));
        QPDFObjectHandle page = pages[static_cast<size_t>(index)];
        if (!page.isDictionary())
            return Outcome::failure(unreadablereason(pdf, document.path(), page, index));
        if (mediaboxtoolarge(pdf, document.path(), page))
            return Outcome::failure(boxtoolarge());
        return Outcome::success(QPDFPageObjectHelper(page));
    } catch (const std::exception &) {
        return Outcome::failure(QStringLiteral("Page %1 cannot be read").arg(index + 1));
    }
}

} // namespace sorrelin
