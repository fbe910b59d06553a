/*
 * Adds pages to a PDF on disk as an incremental update, leaving the bytes already there in place.
 * readwritten() fills a WrittenFile with the trailer, page tree and key, and recordfile() adds the
 * file's identity and end; unchangedondisk() and appendpages() compare the disk with these facts.
 * In appendpages(), NewObjects numbers and queues objects as they are met, and their text and
 * stream data pass through one Pl_Count, whose count gives the offsets for the xref table. The
 * facts change only once the update is written and its end read back, so until then a failure can
 * truncate to the old size.
 */
#include "pdf/pdfappend.h"

#include "pdf/pdfinputsource.h"
#include "pdf/qpdfsupport.h"
#include "system/filesink.h"

#include <QFile>

#include <qpdf/Pl_Count.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFCryptoProvider.hh>
#include <qpdf/QUtil.hh>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorrelin::pdfappend {

namespace {

constexpr qint64 tailLength = 256;

// Closes its descriptor on every way out of a scope, exceptions included. It must not be copied,
// as both copies would close the same descriptor.
struct Fd
{
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Reads up to the last tailLength bytes: for a size of 1000 it reads 256 from offset 744, for a
// size of 100 all of them from offset 0. An error or a short read gives an empty array, so the
// uninitialized buffer is never handed out half filled. An empty file gives the same result.
QByteArray readtail(int fd, qint64 size)
{
    const qint64 length = std::min(size, tailLength);
    QByteArray tail(length, Qt::Uninitialized);
    if (::pread(fd, tail.data(), size_t(length), off_t(size - length)) != ssize_t(length))
        return {};
    return tail;
}

// The offset after the file's last "startxref", or -1.
qint64 laststartxref(const QByteArray &tail)
{
    // The last match counts, since each update adds a startxref of its own. For
    // "startxref\n1234\n%%EOF\n", mid() skips the nine letters, split() cuts before the first '%',
    // and trimming leaves "1234".
    const qsizetype at = tail.lastIndexOf("startxref");
    if (at < 0)
        return -1;
    bool ok = false;
    const qint64 offset = tail.mid(at + 9).split('%').first().trimmed().toLongLong(&ok);
    return ok ? offset : -1;
}

std::string hexstring(const std::string &bytes)
{
    return "<" + QUtil::hex_encode(bytes) + ">";
}

std::string reference(const QPDFObjGen &og)
{
    return std::to_string(og.getObj()) + " " + std::to_string(og.getGen()) + " R";
}

// Stream data on its way to the file: encrypted with AES-256 in CBC mode (a random IV first,
// PKCS#5 padding) when the document has a key, counted either way. finish() ends the stream
// only, not the file below it.
class StreamOut : public Pipeline
{
public:
    // An empty key leaves m_crypto null, which is how write() and finish() know to pass data
    // through unchanged. With a key the IV goes out here, before any data, and is counted because
    // it is part of the stream's length.
    StreamOut(Pipeline *next, const std::string &key) : Pipeline("append stream", next)
    {
        if (key.empty())
            return;
        m_crypto = QPDFCryptoProvider::getImpl();
        QUtil::initializeWithRandomBytes(m_iv.data(), m_iv.size());
        next->write(m_iv.data(), m_iv.size());
        m_count += qint64(m_iv.size());
        m_crypto->rijndael_init(true, reinterpret_cast<const unsigned char *>(key.data()), key.size(), true,
                                m_iv.data());
    }

    void write(unsigned char const *data, size_t len) override
    {
        if (!m_crypto) {
            getNext()->write(data, len);
            m_count += qint64(len);
            return;
        }
        // Data arrives in pieces of any size, so an incomplete block stays in m_block until a
        // later write() or finish() fills it. After this loop m_fill is between 0 and 15.
        while (len > 0) {
            const size_t take = std::min(len, m_block.size() - m_fill);
            std::memcpy(m_block.data() + m_fill, data, take);
            m_fill += take;
            data += take;
            len -= take;
            if (m_fill == m_block.size())
                emitblock();
        }
    }

    void finish() override
    {
        // A second call must add nothing, or the stream would end in a further block of padding.
        if (!m_crypto || m_finished)
            return;
        m_finished = true;
        // The padding is 1 to 16 bytes, each holding that number; data that ends on a block
        // boundary gets a whole block of 16. For 20 bytes of data, 16 are already out and 4 wait,
        // so pad is 12 and count() ends at 16 + 16 + 16 = 48.
        const auto pad = static_cast<unsigned char>(m_block.size() - m_fill);
        std::memset(m_block.data() + m_fill, pad, pad);
        emitblock();
        m_crypto->rijndael_finalize();
    }

    qint64 count() const { return m_count; }

private:
    void emitblock()
    {
        std::array<unsigned char, 16> out{};
        m_crypto->rijndael_process(m_block.data(), out.data());
        getNext()->write(out.data(), out.size());
        m_count += qint64(out.size());
        m_fill = 0;
    }

    std::shared_ptr<QPDFCryptoImpl> m_crypto;
    std::array<unsigned char, 16> m_iv{};
    std::array<unsigned char, 16> m_block{};
    size_t m_fill = 0;
    bool m_finished = false;
    qint64 m_count = 0;
};

// A string as it goes into the file: encrypted like stream data when the document has a key.
std::string stringtext(QPDFObjectHandle string, const std::string &key)
{
    if (key.empty())
        return string.unparse();
    // The encrypted bytes are binary, so they are written in hexadecimal. "abc" becomes 16 bytes
    // of IV and one padded block, that is 64 digits between the angle brackets.
    const std::string value = string.getStringValue();
    std::string data;
    Pl_String collected("string", nullptr, data);
    StreamOut encrypted(&collected, key);
    encrypted.write(reinterpret_cast<const unsigned char *>(value.data()), value.size());
    encrypted.finish();
    return hexstring(data);
}

// The objects of one update: those the file holds already keep their numbers, the others get
// the next free ones in the order they are met, and are queued to be written.
class NewObjects
{
public:
    // /Size is one more than the highest object number in use, so it is the first free number.
    // `facts` is held by reference and must outlive this object unchanged.
    NewObjects(const WrittenFile &facts) : m_facts(facts), m_next(facts.objectCount) {}

    // A page of the update; any other page the update reaches is refused.
    int addpage(QPDFObjectHandle page)
    {
        // All pages of the update must be added before the first unparse(): a page may refer to a
        // later one, for example through a link, and numberof() refuses a page that is not in this
        // set.
        m_pages.insert(page.getObjGen());
        return numberof(page);
    }

    int numberof(QPDFObjectHandle object)
    {
        const QPDFObjGen og = object.getObjGen();
        // Numbers already in the file come first, so a font or image shared with earlier pages is
        // referred to and not written again. The second lookup gives an object met twice in this
        // update the same number, which also ends cycles.
        if (const auto found = m_facts.numbers.find(og); found != m_facts.numbers.end())
            return found->second;
        if (const auto found = m_fresh.find(og); found != m_fresh.end())
            return found->second;
        if (object.isDictionaryOfType("/Page") && !m_pages.count(og))
            throw std::runtime_error("the pages refer to a page the file does not hold");
        const int number = reserve();
        m_fresh.emplace(og, number);
        m_queue.push_back(object);
        return number;
    }

    // Hands out a number without queueing an object. The caller must write an object under it,
    // because the xref table looks up an offset for each number up to next().
    int reserve() { return m_next++; }
    int next() const { return m_next; }

    // The next object to write, in the order they were numbered; false once all are out.
    bool take(QPDFObjectHandle &object, int &number)
    {
        if (m_taken == m_queue.size())
            return false;
        // The queue can grow between two calls, since writing one object may number others, so the
        // end is only reached when nothing new turned up.
        object = m_queue[m_taken++];
        number = m_fresh.at(object.getObjGen());
        return true;
    }

    const std::map<QPDFObjGen, int> &fresh() const { return m_fresh; }

    // One object in PDF syntax, its references by number, a dictionary's `skip` key left out.
    void unparse(QPDFObjectHandle object, std::string &out, bool top = false, const std::string &skip = std::string())
    {
        // Anything indirect below the top level becomes a reference, so the recursion stays within
        // one object. `top` makes the object itself be written out, as its own number would
        // otherwise be all that appears.
        if (!top && object.isIndirect()) {
            out += std::to_string(numberof(object)) + " 0 R";
        } else if (object.isDictionary()) {
            out += "<<";
            for (const auto &key : object.getKeys()) {
                if (key == skip)
                    continue;
                // newName() escapes what a name cannot hold as it is: a key "/A B" is written
                // "/A#20B".
                out += QPDFObjectHandle::newName(key).unparse() + " ";
                // `skip` is not passed on, so a key of the same name in a nested dictionary is
                // kept.
                unparse(object.getKey(key), out);
                out += " ";
            }
            out += ">>";
        } else if (object.isArray()) {
            out += "[";
            for (const auto &item : object.aitems()) {
                unparse(item, out);
                out += " ";
            }
            out += "]";
        } else if (object.isString()) {
            out += stringtext(object, m_facts.fileKey);
        } else if (object.isStream() || object.isReserved()) {
            // A stream cannot stand inside another object; the caller writes it from its
            // dictionary and data.
            throw std::runtime_error("the pages hold an object that cannot be appended");
        } else {
            out += object.unparse();
        }
    }

private:
    const WrittenFile &m_facts;
    int m_next;
    std::set<QPDFObjGen> m_pages;
    std::map<QPDFObjGen, int> m_fresh;
    std::vector<QPDFObjectHandle> m_queue;
    size_t m_taken = 0;
};

// A stream whose raw data would still be encrypted by a filter of its own is not copied.
bool cryptfiltered(QPDFObjectHandle dict)
{
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (filter.isName())
        return filter.getName() == "/Crypt";
    if (filter.isArray())
        for (QPDFObjectHandle item : filter.aitems())
            if (item.isName() && item.getName() == "/Crypt")
                return true;
    return false;
}

} // namespace

// Fills what can be learned by parsing the file; path, device, inode, size, tail and startxref are
// left to others. When it returns false, `facts` may be partly filled and must not be used for an
// append.
bool readwritten(const char *name, const QString &owner, WrittenFile &facts)
{
    try {
        auto pdf = qpdfsupport::quietqpdf();
        processpdffile(*pdf, name, owner.isEmpty() ? nullptr : owner.toUtf8().constData());
        QPDFObjectHandle trailer = pdf->getTrailer();
        QPDFObjectHandle root = trailer.getKey("/Root");
        QPDFObjectHandle pagesNode = root.getKey("/Pages");
        QPDFObjectHandle id = trailer.getKey("/ID");
        QPDFObjectHandle size = trailer.getKey("/Size");
        // The update names the catalog and page tree by reference and repeats both /ID strings, so
        // all of these must be there in that form.
        if (!root.isIndirect() || !pagesNode.isIndirect() || !size.isInteger() || !id.isArray() ||
            id.getArrayNItems() != 2 || !id.getArrayItem(0).isString() || !id.getArrayItem(1).isString())
            return false;
        // Only a flat page tree is replaced whole.
        QPDFObjectHandle kids = pagesNode.getKey("/Kids");
        const auto pages = pdf->getAllPages();
        // In a flat tree /Kids has one entry per page. A root with 3 kids over 120 pages is nested
        // and refused, because the update writes a single /Kids list of pages.
        if (!kids.isArray() || kids.getArrayNItems() != int(pages.size()))
            return false;
        facts.kids.clear();
        for (QPDFObjectHandle kid : kids.aitems()) {
            if (!kid.isIndirect() || !kid.isDictionaryOfType("/Page"))
                return false;
            facts.kids.push_back(kid.getObjGen().getObj());
        }
        facts.objectCount = int(size.getIntValue());
        facts.root = root.getObjGen();
        facts.pagesNode = pagesNode.getObjGen();
        // A missing or direct /Info leaves an empty QPDFObjGen, whose isIndirect() is false, and
        // the new trailer then has no /Info.
        facts.info = trailer.getKey("/Info").isIndirect() ? trailer.getKey("/Info").getObjGen() : QPDFObjGen();
        facts.id0 = id.getArrayItem(0).getStringValue();
        facts.id1 = id.getArrayItem(1).getStringValue();
        facts.encrypt = QPDFObjGen();
        facts.fileKey.clear();
        if (pdf->isEncrypted()) {
            int r = 0, p = 0, v = 0;
            QPDF::encryption_method_e stream = QPDF::e_none, string = QPDF::e_none, file = QPDF::e_none;
            // With AESv3 the file key encrypts every object directly, which is what StreamOut
            // does; the older methods derive a key from each object's number. /Encrypt must be
            // indirect because the new trailer refers to it by number.
            if (!trailer.getKey("/Encrypt").isIndirect() || !pdf->isEncrypted(r, p, v, stream, string, file) ||
                r != 6 || stream != QPDF::e_aesv3 || string != QPDF::e_aesv3)
                return false;
            facts.encrypt = trailer.getKey("/Encrypt").getObjGen();
            facts.fileKey = pdf->getEncryptionKey();
            if (facts.fileKey.size() != 32)
                return false;
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool recordfile(WrittenFile &facts)
{
    Fd file;
    file.fd = ::open(QFile::encodeName(facts.path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    facts.device = info.st_dev;
    facts.inode = info.st_ino;
    facts.size = info.st_size;
    facts.tail = readtail(file.fd, facts.size);
    facts.startxref = laststartxref(facts.tail);
    // An empty file fails on its empty tail, and a tail without a readable startxref fails on -1.
    // The offset becomes /Prev of the next update, so it has to lie inside the file.
    return !facts.tail.isEmpty() && facts.startxref > 0 && facts.startxref < facts.size;
}

bool unchangedondisk(const WrittenFile &facts)
{
    // The path is opened anew each time, so a file put in its place shows up as another inode.
    // Comparing the end also catches a rewrite in place that kept the length but changed the last
    // bytes.
    Fd file;
    file.fd = ::open(QFile::encodeName(facts.path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    return file.fd >= 0 && ::fstat(file.fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == facts.device &&
           info.st_ino == facts.inode && info.st_size == facts.size && readtail(file.fd, facts.size) == facts.tail;
}

Status appendpages(const std::vector<QPDFPageObjectHelper> &pages, WrittenFile &facts)
{
    const QByteArray name = QFile::encodeName(facts.path);
    Fd file;
    file.fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    struct stat info;
    // lseek() does more than check the length: it leaves the descriptor at the end of the file,
    // where the new bytes have to go, as the file is not opened for appending.
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || info.st_ino != facts.inode || info.st_dev != facts.device ||
        info.st_size != facts.size || ::lseek(file.fd, 0, SEEK_END) != facts.size)
        return Status::failure(QStringLiteral("The file is no longer the one written"));

    // Relies on facts.size still being the old length, so nothing may update it before the last
    // failure is ruled out.
    const auto cutback = [&](const QString &why) {
        if (::ftruncate(file.fd, off_t(facts.size)) != 0)
            return Status::failure(why + QStringLiteral("; the file could not be cut back: ") +
                                   QString::fromLocal8Bit(std::strerror(errno)));
        return Status::failure(why);
    };

    // What the update makes of `facts`, taken over once it is on disk; the file's numbers are
    // not copied: a long document has thousands.
    std::vector<int> kids = facts.kids;
    int objectCount = 0;
    qint64 startxref = 0;
    std::map<QPDFObjGen, int> fresh;
    std::map<int, qint64> offsets; // object number, offset
    try {
        FileSink sink(file.fd);
        Pl_Count counted("append", &sink);
        const auto position = [&] { return facts.size + counted.getCount(); };
        const auto text = [&](const std::string &s) {
            counted.write(reinterpret_cast<const unsigned char *>(s.data()), s.size());
        };
        // Each object starts after the newline that ends the one before.
        const auto begin = [&](int number, int generation = 0) {
            // The offset has to point at the object number, one byte past the newline. In a file
            // of 1000 bytes the newline lands at 1000 and the first object is recorded at 1001.
            offsets.emplace(number, position() + 1);
            text("\n" + std::to_string(number) + " " + std::to_string(generation) + " obj\n");
        };

        NewObjects objects(facts);
        for (QPDFPageObjectHelper page : pages)
            kids.push_back(objects.addpage(page.getObjectHandle()));
        QPDFObjectHandle object;
        int number = 0;
        while (objects.take(object, number)) {
            if (!object.isStream()) {
                std::string out;
                // Unparsed before begin() so that an object that cannot be written throws before
                // its header goes out.
                objects.unparse(object, out, true);
                begin(number);
                text(out + "\nendobj");
                continue;
            }
            // Streams go out as their raw data, straight to the file, their length given after.
            QPDFObjectHandle dict = object.getDict();
            if (cryptfiltered(dict))
                throw std::runtime_error("a stream has a crypt filter of its own");
            std::string out;
            objects.unparse(dict, out, true, "/Length");
            // The length is known only after the data has passed through, IV and padding included,
            // so it becomes an object of its own, written right after the stream. The source's
            // /Length is dropped because it may count other bytes.
            const int lengthNumber = objects.reserve();
            // The dictionary text ends in ">>", so two characters from the end is just inside it:
            // "<</Filter /FlateDecode >>" becomes "<</Filter /FlateDecode /Length 41 0 R>>".
            out.insert(out.size() - 2, "/Length " + std::to_string(lengthNumber) + " 0 R");
            begin(number);
            text(out + "\nstream\n");
            StreamOut stream(&counted, facts.fileKey);
            bool filtered = false;
            // qpdf_dl_none keeps the stream's own filters in place, so the data still matches the
            // /Filter that was copied with the dictionary.
            if (!object.pipeStreamData(&stream, &filtered, 0, qpdf_dl_none))
                throw std::runtime_error("the stream data cannot be read back");
            stream.finish();
            text("\nendstream\nendobj");
            begin(lengthNumber);
            text(std::to_string(stream.count()) + "\nendobj");
        }
        number = objects.next();

        // The page tree, in place of the written one.
        std::string kidlist;
        for (const int kid : kids)
            kidlist += std::to_string(kid) + " 0 R ";
        // Reuses the number and generation of the old node, so the catalog's reference to it stays
        // valid and the later xref section takes precedence.
        begin(facts.pagesNode.getObj(), facts.pagesNode.getGen());
        text("<</Type /Pages /Count " + std::to_string(kids.size()) + " /Kids [" + kidlist + "]>>\nendobj\n");

        // The text before ends in a newline, so the table starts exactly here, with no byte to
        // add.
        const qint64 xref = position();
        char entry[32];
        std::string table = "xref\n" + std::to_string(facts.pagesNode.getObj()) + " 1\n";
        // An xref entry must be exactly 20 bytes, which is why a space stands before the newline.
        std::snprintf(entry, sizeof entry, "%010lld %05d n \n",
                      static_cast<long long>(offsets.at(facts.pagesNode.getObj())), facts.pagesNode.getGen());
        table += entry;
        // The second subsection covers the new numbers without a gap. With /Size 40, a page tree
        // at 2 and one page with one new content stream, the page is 40, the stream 41 and its
        // length 42; the headers are "2 1" and "40 3", and the new /Size is 43.
        table += std::to_string(facts.objectCount) + " " + std::to_string(number - facts.objectCount) + "\n";
        for (int n = facts.objectCount; n < number; ++n) {
            std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offsets.at(n)));
            table += entry;
        }
        table += "trailer\n<</Size " + std::to_string(number) + " /Root " + reference(facts.root);
        if (facts.info.isIndirect())
            table += " /Info " + reference(facts.info);
        if (facts.encrypt.isIndirect())
            table += " /Encrypt " + reference(facts.encrypt);
        // The /ID strings are written plainly even in an encrypted file, since strings in the
        // trailer are not encrypted. /Prev leads readers to the older sections for the objects not
        // listed here.
        table += " /ID [" + hexstring(facts.id0) + hexstring(facts.id1) + "] /Prev " + std::to_string(facts.startxref) +
                 ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        text(table);
        sink.finish();
        if (sink.error() != 0)
            return cutback(QStringLiteral("The pages cannot be appended: ") +
                           QString::fromLocal8Bit(std::strerror(sink.error())));
        objectCount = number;
        startxref = xref;
        fresh = objects.fresh();
    } catch (const std::exception &e) {
        return cutback(QStringLiteral("The pages cannot be appended: ") + QString::fromUtf8(e.what()));
    }
    // Not synced: the row's last page or row writes the file whole and syncs it before it is
    // saved, so an update only has to be whole on disk for readers meanwhile.
    if (::fstat(file.fd, &info) != 0)
        return cutback(QStringLiteral("The appended file cannot be examined"));
    QByteArray tail;
    {
        // The writing descriptor cannot read, so the end is read through a second one.
        Fd reader;
        reader.fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        tail = reader.fd >= 0 ? readtail(reader.fd, info.st_size) : QByteArray();
    }
    if (tail.isEmpty())
        return cutback(QStringLiteral("The appended file cannot be read back"));
    facts.kids = std::move(kids);
    facts.objectCount = objectCount;
    facts.startxref = startxref;
    // Lets the next update refer to these objects by number. numberof() makes an entry in `fresh`
    // only for an object missing from `numbers`, so no key is in both.
    facts.numbers.merge(fresh);
    facts.size = info.st_size;
    facts.tail = std::move(tail);
    facts.pages += int(pages.size());
    ++facts.updates;
    return Status::success();
}

} // namespace sorrelin::pdfappend
