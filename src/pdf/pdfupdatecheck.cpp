/*
 * Re-parses the bytes appended to a PDF and compares them with the facts recorded when they were
 * written; the first mismatch ends the check as a failure Status. One reader supplies tokens and
 * objects, and its calls share a single file position, so each step either seeks or goes on where
 * the last one stopped. The order matters: tail, xref entries and trailer come first, then the
 * objects they lead to, then stream data, whose lengths are objects themselves, and last the page
 * tree.
 */
#include "pdf/pdfupdatecheck.h"

#include "pdf/pdfinputsource.h"
#include "pdf/qpdfsupport.h"

#include <QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace sorrelin::pdfappend {

namespace {

// Carries the text of a failed check up to checkupdate's catch, where failuretext passes it on
// through what().
struct Broken : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

void require(bool holds, const char *what)
{
    if (!holds)
        throw Broken(what);
}

// The update's objects, read at their offsets in the file: the data of a long stream between
// them is passed over.
class UpdateReader
{
public:
    UpdateReader(const QString &path, qint64 from, qint64 size)
        : m_from(from), m_input(std::make_shared<PdfInputSource>(QFile::encodeName(path).toStdString()))
    {
        m_input->seek(0, SEEK_END);
        m_size = m_input->tell();
        // The strict bounds leave at least one byte of update, so the reads that follow have
        // something to work on.
        require(m_size == size && from > 0 && from < size, "the file has another length");
        m_scratch.emptyPDF(); // references parse into it, never resolved
    }

    // The file's last `length` bytes.
    std::string tail(size_t length)
    {
        // An update shorter than `length` gives a shorter string instead of bytes from before it:
        // asked for 30 bytes of a 20-byte update, this returns 20, and the caller's comparison
        // fails.
        length = size_t(std::min<qint64>(qint64(length), m_size - m_from));
        std::string bytes(length, '\0');
        m_input->seek(m_size - qint64(length), SEEK_SET);
        require(m_input->read(bytes.data(), length) == length, "the update cannot be read");
        return bytes;
    }

    void seek(qint64 offset)
    {
        // With an old length of 1000 and a new one of 1500, offsets 1000 to 1499 pass. This keeps
        // an xref entry from leading back into the older part of the file.
        require(offset >= m_from && offset < m_size, "an offset lies outside the update");
        m_input->seek(offset, SEEK_SET);
    }
    qint64 tell() const { return m_input->tell(); }

    QPDFTokenizer::Token token() { return m_tokenizer.readToken(m_input, "appended update"); }
    long long integer()
    {
        const QPDFTokenizer::Token t = token();
        require(t.isInteger(), "a number is missing");
        // A number too long for long long makes stoll throw, which checkupdate reports like a
        // failed check.
        return std::stoll(t.getValue());
    }
    // The expected word doubles as the failure text.
    void word(const char *expected) { require(token().isWord(expected), expected); }

    QPDFObjectHandle object()
    {
        bool empty = false;
        // The scratch document is the context that lets "5 0 R" parse as a reference. The null
        // argument is the string decrypter, so strings of an encrypted file stay as stored.
        // Parsing stops after the object, leaving "stream" or "endobj" for the next token.
        QPDFObjectHandle parsed =
            QPDFObjectHandle::parse(m_input, "appended update", m_tokenizer, empty, nullptr, &m_scratch);
        require(!empty && parsed.isInitialized(), "an object is empty");
        return parsed;
    }

    // Skips stream data of `length` bytes between the end of line that follows "stream" and
    // the one before "endstream".
    void skipdata(long long length)
    {
        char eol = 0;
        require(m_input->read(&eol, 1) == 1, "a stream ends early");
        // "stream" may be followed by LF or CR LF; a lone CR fails the next check.
        if (eol == '\r')
            require(m_input->read(&eol, 1) == 1, "a stream ends early");
        // The strict comparison leaves a byte for the end of line after the data: with data at
        // 1200, a length of 300 and a file of 1501 bytes, the byte at 1500 must be that end of
        // line.
        require(eol == '\n' && length >= 0 && tell() + length < m_size, "a stream's length runs past it");
        m_input->seek(length, SEEK_CUR);
        require(m_input->read(&eol, 1) == 1 && (eol == '\n' || eol == '\r'), "a stream's length is not its data's");
    }

private:
    qint64 m_from;
    qint64 m_size = 0;
    std::shared_ptr<InputSource> m_input;
    QPDFTokenizer m_tokenizer;
    // References returned by object() belong to this document, so the reader has to outlive them.
    QPDF m_scratch;
};

// The highest object number a parsed object refers to; references are not followed.
int highestreference(QPDFObjectHandle object)
{
    // Tested first, because asking a reference for its type would resolve it in the empty scratch
    // document. An object without references gives 0; [3 0 R << /A 9 0 R >>] gives 9.
    if (object.isIndirect())
        return object.getObjectID();
    int highest = 0;
    if (object.isArray()) {
        for (QPDFObjectHandle item : object.aitems())
            highest = std::max(highest, highestreference(item));
    } else if (object.isDictionary()) {
        for (const std::string &key : object.getKeys())
            highest = std::max(highest, highestreference(object.getKey(key)));
    }
    return highest;
}

// A null `og` means the file has no such object: the key must then be absent or direct, and a
// missing key reads as a direct null.
bool refersto(QPDFObjectHandle reference, const QPDFObjGen &og)
{
    return og.isIndirect() ? reference.isIndirect() && reference.getObjGen() == og : !reference.isIndirect();
}

} // namespace

Status checkupdate(const WrittenFile &facts, const BeforeUpdate &before)
{
    try {
        UpdateReader update(facts.path, before.size, facts.size);
        const std::string end = "\nstartxref\n" + std::to_string(facts.startxref) + "\n%%EOF\n";
        require(update.tail(end.size()) == end, "the file does not end with its last xref section");

        // The xref section: subsections of entries in use, then the trailer.
        update.seek(facts.startxref);
        update.word("xref");
        std::map<int, std::pair<qint64, int>> entries; // number: offset, generation
        // The end of the file is no integer token, so a section without a trailer fails here
        // instead of looping on.
        for (QPDFTokenizer::Token t = update.token(); !t.isWord("trailer"); t = update.token()) {
            require(t.isInteger(), "a subsection has no first number");
            const long long first = std::stoll(t.getValue());
            const long long count = update.integer();
            // Object 0, the head of the free list, is refused. With an /Size of 12, a subsection
            // "10 2" just fits: it covers 10 and 11.
            require(first > 0 && count > 0 && first + count <= facts.objectCount, "a subsection lies outside /Size");
            for (long long n = first; n < first + count; ++n) {
                const long long offset = update.integer();
                const long long generation = update.integer();
                update.word("n");
                require(entries.emplace(int(n), std::make_pair(offset, int(generation))).second, "an entry repeats");
            }
        }
        QPDFObjectHandle trailer = update.object();
        require(trailer.isDictionary(), "the trailer is no dictionary");
        require(trailer.getKey("/Size").isInteger() && trailer.getKey("/Size").getIntValue() == facts.objectCount,
                "the trailer's /Size is wrong");
        // A reader finds the older objects through /Prev; a wrong value would lose them.
        require(trailer.getKey("/Prev").isInteger() && trailer.getKey("/Prev").getIntValue() == before.startxref,
                "the trailer's /Prev does not lead to the section before");
        require(refersto(trailer.getKey("/Root"), facts.root) && refersto(trailer.getKey("/Info"), facts.info) &&
                    refersto(trailer.getKey("/Encrypt"), facts.encrypt),
                "the trailer names other objects than the file's");
        QPDFObjectHandle id = trailer.getKey("/ID");
        require(id.isArray() && id.getArrayNItems() == 2 && id.getArrayItem(0).isString() &&
                    id.getArrayItem(0).getStringValue() == facts.id0 && id.getArrayItem(1).isString() &&
                    id.getArrayItem(1).getStringValue() == facts.id1,
                "the trailer's /ID is not the file's");

        // Exactly the page tree and the new objects.
        require(entries.count(facts.pagesNode.getObj()) &&
                    entries.at(facts.pagesNode.getObj()).second == facts.pagesNode.getGen(),
                "the page tree is not in the update");
        // Together with the range check below and the map's unique keys, this count proves that no
        // new number is left out: from 40 objects to 45, the six entries must be the page tree and
        // 40 to 44.
        require(int(entries.size()) == 1 + facts.objectCount - before.objectCount,
                "the update lists other objects than its own");
        for (const auto &entry : entries)
            require(entry.first == facts.pagesNode.getObj() || entry.first >= before.objectCount,
                    "the update lists an object of the file before it");

        // Every object, whole; streams after their lengths are known.
        std::map<int, QPDFObjectHandle> objects;
        // Stream data waits for a second pass, since a stream's length may be an object with a
        // higher number, not yet read.
        std::map<int, qint64> streams; // number: where its data starts
        for (const auto &[number, place] : entries) {
            update.seek(place.first);
            // && reads left to right, so the object number is taken before the generation.
            require(update.integer() == number && update.integer() == place.second, "an entry leads elsewhere");
            update.word("obj");
            QPDFObjectHandle object = update.object();
            require(highestreference(object) < facts.objectCount, "an object refers past /Size");
            const QPDFTokenizer::Token end = update.token();
            if (end.isWord("stream")) {
                require(object.isDictionary() && object.getKey("/Length").isIndirect(), "a stream has no length");
                // The position is just after the keyword, with its end of line unread; skipdata
                // expects to start there.
                streams.emplace(number, update.tell());
            } else {
                require(end.isWord("endobj"), "an object does not end");
            }
            objects.emplace(number, object);
        }
        for (const auto &[number, start] : streams) {
            const auto length = objects.find(objects.at(number).getKey("/Length").getObjectID());
            require(length != objects.end() && length->second.isInteger(), "a stream's length is not in the update");
            update.seek(start);
            update.skipdata(length->second.getIntValue());
            update.word("endstream");
            update.word("endobj");
        }

        // at() cannot miss: the page tree was found among the entries, and the loop stored an
        // object for each entry.
        QPDFObjectHandle pages = objects.at(facts.pagesNode.getObj());
        require(pages.isDictionary() && pages.getKey("/Type").isNameAndEquals("/Pages") &&
                    pages.getKey("/Count").isInteger() &&
                    pages.getKey("/Count").getIntValue() == int(facts.kids.size()),
                "the page tree does not count the pages");
        QPDFObjectHandle kids = pages.getKey("/Kids");
        // /Count was held to the same number, so the tree is flat, its pages being direct children
        // of this node.
        require(kids.isArray() && kids.getArrayNItems() == int(facts.kids.size()), "the page tree lacks pages");
        // Order counts as well as membership; generations are not compared.
        for (size_t i = 0; i < facts.kids.size(); ++i)
            require(kids.getArrayItem(int(i)).isIndirect() && kids.getArrayItem(int(i)).getObjectID() == facts.kids[i],
                    "the page tree holds other pages");
        return Status::success();
    } catch (const std::exception &e) {
        return Status::failure(QStringLiteral("The appended pages cannot be read back: ") +
                               qpdfsupport::failuretext(e));
    }
}

} // namespace sorrelin::pdfappend
