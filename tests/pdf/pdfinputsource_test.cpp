/*
 * Runs PdfInputSource side by side with qpdf's own input sources and requires the same answers.
 * The first test drives it and a BufferInputSource over identical bytes through one random
 * sequence of operations, comparing positions after every step. The second lets qpdf parse a whole
 * and a damaged file through processpdffile and through its own processFile, then compares what
 * was found.
 */
#include "pdf/pdfinputsource.h"
#include "pdf/qpdfsupport.h"
#include "support/fixtures.h"

#include <QTemporaryDir>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

namespace {

void writebytes(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs of end-of-line characters, also across the 64 KiB blocks, amid other bytes.
std::string eolheavy(size_t length, unsigned seed)
{
    // Seeded, so a failing length gives the same bytes on the next run.
    std::mt19937 rng(seed);
    std::string bytes(length, 'x');
    for (char &c : bytes) {
        const unsigned r = rng() % 16;
        // Of 16 values, 0 becomes a line feed and 1 a carriage return; 2 to 15 become the letters
        // c to p.
        c = r == 0 ? '\n' : r == 1 ? '\r' : char('a' + r);
    }
    // Sets bytes 65533 to 65538 to carriage returns, so that one run crosses the block edge at
    // 65536. A length of 65536 gets only the first three of them, and shorter data none.
    for (size_t i = 65536 - 3; i < 65536 + 3 && i < length; ++i)
        bytes[i] = '\r';
    return bytes;
}

} // namespace

// Every operation qpdf uses answers as qpdf's own source over the same bytes does, at the
// ends, inside one block and across blocks.
TEST(PdfInputSourceTest, AnswersAsQpdfsMemorySourceDoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Empty, a single byte, inside one block, exactly one block, and three full blocks with a part
    // of a fourth.
    for (const size_t length : {size_t(0), size_t(1), size_t(5000), size_t(65536), size_t(200001)}) {
        SCOPED_TRACE(length);
        const std::string bytes = eolheavy(length, unsigned(length));
        const std::string path = dir.filePath(QStringLiteral("bytes")).toStdString();
        writebytes(path, bytes);
        PdfInputSource ours(path);
        // This Buffer does not own its memory, so bytes must outlive it and stay unchanged; the
        // cast is there because the constructor takes a non-const pointer.
        Buffer buffer(reinterpret_cast<unsigned char *>(const_cast<char *>(bytes.data())), bytes.size());
        BufferInputSource reference("reference", &buffer);

        std::mt19937 rng(7);
        for (int step = 0; step < 3000; ++step) {
            const unsigned op = rng() % 5;
            if (op == 0) {
                // Goes up to nine bytes past the end, since seeking there is allowed and later
                // reads must cope with it.
                const auto to = qpdf_offset_t(rng() % (length + 10));
                ours.seek(to, SEEK_SET);
                reference.seek(to, SEEK_SET);
            } else if (op == 1) {
                ASSERT_EQ(ours.findAndSkipNextEOL(), reference.findAndSkipNextEOL());
            } else if (op == 2) {
                // A third of the reads ask for 70000 bytes or more, which is longer than a block;
                // the others ask for 0 to 299.
                const size_t want = rng() % 3 == 0 ? 70000 + rng() % 100 : rng() % 300;
                std::string a(want, '\0'), b(want, '\0');
                const size_t got = ours.read(a.data(), want);
                ASSERT_EQ(got, reference.read(b.data(), want));
                // Both strings start as zeros, so comparing them whole also shows that a short
                // read leaves the rest untouched.
                ASSERT_EQ(a, b);
                ASSERT_EQ(ours.getLastOffset(), reference.getLastOffset());
            } else if (op == 3) {
                ours.unreadCh('x');
                reference.unreadCh('x');
            } else {
                const auto back = -qpdf_offset_t(rng() % 100);
                // A seek to before the start throws, so such a step is skipped here and tested
                // once after the loop.
                if (ours.tell() + back >= 0) {
                    ours.seek(back, SEEK_CUR);
                    reference.seek(back, SEEK_CUR);
                }
            }
            ASSERT_EQ(ours.tell(), reference.tell());
        }
        ours.seek(0, SEEK_END);
        reference.seek(0, SEEK_END);
        EXPECT_EQ(ours.tell(), reference.tell());
        EXPECT_ANY_THROW(ours.seek(-1, SEEK_SET));
        EXPECT_ANY_THROW(reference.seek(-1, SEEK_SET));
    }
}

// qpdf opens files through it as through its own, damaged ones too (reconstructed by
// scanning for objects), and a missing file fails with a message.
TEST(PdfInputSourceTest, QpdfOpensWholeAndDamagedFilesThroughIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString whole = dir.filePath(QStringLiteral("whole.pdf"));
    ASSERT_TRUE(fx::writeBoxedPdf(whole, {{}, {}, {}}));
    std::string bytes;
    {
        std::ifstream in(whole.toStdString(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string noxref = dir.filePath(QStringLiteral("noxref.pdf")).toStdString();
    // The last "xref" in a PDF is the tail of startxref, so the copy ends in "start" and lacks the
    // offset that leads to the cross-reference table. qpdf then has to rebuild the table by
    // scanning.
    writebytes(noxref, bytes.substr(0, bytes.rfind("xref")));

    for (const std::string &path : {whole.toStdString(), noxref}) {
        SCOPED_TRACE(path);
        auto reference = qpdfsupport::quietqpdf();
        reference->processFile(path.c_str());
        auto ours = qpdfsupport::quietqpdf();
        processpdffile(*ours, path);
        EXPECT_EQ(ours->getAllPages().size(), 3u);
        EXPECT_EQ(ours->getAllPages().size(), reference->getAllPages().size());
        EXPECT_EQ(ours->getObjectCount(), reference->getObjectCount());
    }
    auto missing = qpdfsupport::quietqpdf();
    EXPECT_THROW(processpdffile(*missing, dir.filePath(QStringLiteral("none.pdf")).toStdString()), std::runtime_error);
}
