#include "runs_fixture.h"

#include "platform/pause.h"
#include "platform/pdfwriter.h"
#include "support/fixtures.h"
#include "support/pdfchecks.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorrelin;
using namespace sorrelin::testing;
namespace fx = sorrelin::fixtures;

namespace {

struct Final
{
    QString images;               // pdfimages -list
    QStringList stored;           // md5 of each image as stored (decrypted)
    QStringList decoded;          // md5 of each image as pdfimages decodes it
    QString info;                 // pdfinfo without its dates
    QString encryption;           // qpdf --show-encryption
    QByteArray header;            // the file's first line
};

Final finalfile(const QString &pdf, const QString &password)
{
    Final f;
    const QStringList withPassword = password.isEmpty() ? QStringList{} : QStringList{QStringLiteral("-upw"), password};
    f.images = tool(QStringLiteral("pdfimages"), withPassword + QStringList{QStringLiteral("-list"), pdf});
    f.info = tool(QStringLiteral("pdfinfo"), withPassword + QStringList{pdf});
    f.info.remove(QRegularExpression(QStringLiteral("(CreationDate|ModDate):[^\n]*\n")));
    f.encryption = tool(QStringLiteral("qpdf"), {QStringLiteral("--password-file=-"), QStringLiteral("--show-encryption"), pdf},
                        nullptr, password.toUtf8());
    for (const auto &image : checks::imageStreams(pdf, password))
        f.stored << image.filter + QString::number(image.width) + u'x' + QString::number(image.height) + u' '
                         + QString::fromLatin1(QCryptographicHash::hash(image.raw, QCryptographicHash::Md5).toHex());
    QTemporaryDir folder;
    tool(QStringLiteral("pdfimages"), withPassword + QStringList{QStringLiteral("-png"), pdf, folder.filePath("image")});
    for (const QString &name : QDir(folder.path()).entryList(QDir::Files, QDir::Name)) {
        QFile decoded(folder.filePath(name));
        if (decoded.open(QIODevice::ReadOnly))
            f.decoded << name + u' ' + QString::fromLatin1(QCryptographicHash::hash(decoded.readAll(), QCryptographicHash::Md5).toHex());
    }
    QFile file(pdf);
    if (file.open(QIODevice::ReadOnly))
        f.header = file.readLine();
    return f;
}

struct RowCase
{
    const char *name;
    int pages;       // of the TIFF
    const char *range; // empty: all
    int level;       // compression level row
    const char *password;
    fx::TiffPage page;
    int appended; // write steps that only added to the file; -1: as the recompression allows
};

} // namespace

// The final file of a row is the same whether its pages were appended to the file one by
// one or the whole document was written after every page.
TEST(AppendedWrites, TheFinalFileOfARowIsTheSameAsWithWholeWrites)
{
    const fx::TiffPage grey{620, 877, 8, 1};
    const fx::TiffPage fax{1728, 1100, 1, 1};
    const std::vector<RowCase> cases{
        // Every page but the first and the last is appended.
        {"grey scan", 5, "", 0, "", grey, 3},
        {"grey scan, encrypted", 4, "", 0, "open sesame", grey, 2},
        {"fax, highest level", 3, "", 8, "", fax, -1},
        {"encrypted, highest level", 3, "", 8, "open sesame", grey, -1},
        // Pages 2 and 3 are appended; the missing page 4 ends the row with a whole write.
        {"a row that ends early", 3, "1-5", 0, "open sesame", grey, 2},
    };
    for (const RowCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Final> finals;
        for (const bool appends : {true, false}) {
            RunFixture f;
            ASSERT_TRUE(fx::writeTiff(f.inputPath("scan.tif"), c.pages, c.page));
            f.add(QStringLiteral("scan.tif"));
            if (*c.range)
                f.list.setCell(0, FileListModel::RangeColumn, QString::fromUtf8(c.range));
            f.options.pdfcompressionlevel = c.level;
            f.options.pdfpassword = QString::fromUtf8(c.password);
            f.options.pdftitle = QStringLiteral("Scans");
            f.options.pdfversionnumber = 6;
            PdfOutputDocument::setappendsfortests(appends);
            QByteArray before;
            int grown = 0;
            sethandoverhook([&](std::string_view step) {
                if (step != "written")
                    return;
                // The version patch rewrote the first line since; it keeps its length.
                const QByteArray now = fx::fileBytes(f.outPath("scan.PDF"));
                const qsizetype header = before.indexOf('\n') + 1;
                grown += header > 0 && now.size() > before.size() && now.mid(header).startsWith(before.mid(header));
                before = now;
            });
            const bool ended = f.run();
            sethandoverhook(nullptr);
            PdfOutputDocument::setappendsfortests(true);
            ASSERT_TRUE(ended);
            if (c.appended >= 0) {
                EXPECT_EQ(grown, appends ? c.appended : 0);
            }
            finals.push_back(finalfile(f.outPath("scan.PDF"), QString::fromUtf8(c.password)));
        }
        const Final &appended = finals[0], &whole = finals[1];
        EXPECT_EQ(appended.decoded.size(), c.pages);
        EXPECT_EQ(appended.stored.size(), c.pages);
        EXPECT_EQ(appended.images, whole.images);
        EXPECT_EQ(appended.stored, whole.stored);
        EXPECT_EQ(appended.decoded, whole.decoded);
        EXPECT_EQ(appended.info, whole.info);
        EXPECT_EQ(appended.encryption, whole.encryption);
        EXPECT_EQ(appended.header, whole.header);
        EXPECT_TRUE(appended.info.contains(QRegularExpression(QStringLiteral("Pages: +%1\n").arg(c.pages))))
            << appended.info.toStdString();
    }
}
