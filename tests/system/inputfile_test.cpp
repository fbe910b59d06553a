// Every reader of an input reads regular files only: a FIFO, a device or a folder with an
// accepted name is refused at once, never waited on or read without end.
#include "imaging/jpegcodec.h"
#include "imaging/pngcodec.h"
#include "imaging/pngidat.h"
#include "imaging/tiffdecoder.h"
#include "imaging/tiffreader.h"
#include "pdf/pdfdocument.h"
#include "support/fixtures.h"
#include "support/foldertest.h"
#include "support/notregular.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

namespace {

// What a reader made of a file: nothing (it read it), or why not (empty when it says nothing).
using Reading = std::optional<QString>;

// An ok result becomes an empty optional and a failure becomes its error text. A failure with an
// empty message therefore still has a value and counts as a refusal.
template <typename T>
Reading resultof(const Result<T> &result)
{
    return result.ok() ? Reading() : Reading(result.error());
}

// One row of the table both tests loop over. The suffix ends the names of the files made for the
// reader, and writeinput() also chooses the format of a readable file by it.
struct InputReader
{
    const char *name;
    const char *suffix;
    std::function<Reading(const QString &path)> read;
};

// The readers report failure in different ways, and each entry brings its own to a Reading.
// pngimagedata() gives only data, so an empty result becomes Reading(QString()), a refusal without
// a reason, and not Reading(), which would mean that the file was read.
const InputReader readers[] = {
    {"TiffReader", ".tif",
     [](const QString &path) {
         TiffReader reader;
         return reader.open(path) ? Reading() : Reading(reader.errors().join(u' '));
     }},
    {"TiffDecoder", ".tif",
     [](const QString &path) {
         TiffDecoder decoder;
         return decoder.open(path) ? Reading() : Reading(decoder.openError());
     }},
    {"PdfDocument", ".pdf",
     [](const QString &path) {
         const Result<std::shared_ptr<PdfDocument>> opened = PdfDocument::open(path);
         return opened.ok() ? Reading() : Reading(opened.error());
     }},
    {"jpegheader", ".jpg", [](const QString &path) { return resultof(jpegheader(path)); }},
    {"decodejpeg", ".jpg", [](const QString &path) { return resultof(decodejpeg(path)); }},
    {"decodejpegreduced", ".jpg", [](const QString &path) { return resultof(decodejpegreduced(path, 4)); }},
    {"pngheader", ".png", [](const QString &path) { return resultof(pngheader(path)); }},
    {"decodepng", ".png", [](const QString &path) { return resultof(decodepng(path)); }},
    {"pngimagedata", ".png",
     [](const QString &path) { return pngimagedata(path).isEmpty() ? Reading(QString()) : Reading(); }},
};

// Writes a small valid file of the format that the suffix names. Whatever is not .tif, .pdf or
// .png is written as a JPEG, so a reader with a new suffix needs a branch here as well as its row
// in the table.
bool writeinput(const QString &path, const char *suffix)
{
    const QString kind = QString::fromLatin1(suffix);
    if (kind == u".tif")
        return fx::writeTiff(path, 1);
    if (kind == u".pdf")
        return fx::writePdf(path);
    QImage image(8, 6, QImage::Format_RGB888);
    image.fill(qRgb(200, 40, 90));
    const Picture picture = Picture::fromImage(image, 72, 72);
    return kind == u".png" ? writepng(picture, path).ok() : writejpeg(picture, path, {}).ok();
}

class InputFileTest : public fx::FolderTest
{
};

} // namespace

TEST_F(InputFileTest, EveryReaderRefusesWhatIsNotARegularFileAtOnce)
{
    for (const InputReader &reader : readers) {
        for (const fx::NotRegularCase &c : fx::notregularcases()) {
            // The name holds both the reader and the case, so no two rounds of the loops meet at
            // the same path in the test's folder.
            const QString trap = path(QStringLiteral("%1 %2%3").arg(reader.name, c.trap, reader.suffix));
            ASSERT_TRUE(fx::makenotregular(trap, c.kind)) << c.trap;
            // The closure below shares ownership of the result and holds copies of the function
            // and the path. A read that is still blocked when the assertion ends the test thus
            // needs nothing from this stack frame.
            auto reading = std::make_shared<Reading>();
            const auto read = reader.read;
            ASSERT_TRUE(fx::returnswithin([reading, read, trap] { *reading = read(trap); }))
                << reader.name << " on " << c.trap << " has not returned";
            ASSERT_TRUE(reading->has_value()) << reader.name << " read " << c.trap;
            // An empty reason passes because pngimagedata() has none to give; a reader that does
            // give one must say that the file is not regular.
            EXPECT_TRUE(reading->value().isEmpty() || reading->value().contains(u"not a regular file"))
                << reader.name << " on " << c.trap << ": " << reading->value().toStdString();
        }
    }
}

TEST_F(InputFileTest, ALinkToARegularFileIsReadAsThatFile)
{
    for (const InputReader &reader : readers) {
        const QString real = path(QStringLiteral("%1%2").arg(reader.name, reader.suffix));
        const QString link = path(QStringLiteral("link to %1%2").arg(reader.name, reader.suffix));
        ASSERT_TRUE(writeinput(real, reader.suffix)) << reader.name;
        ASSERT_TRUE(QFile::link(real, link));
        // Only the link is handed over, so a reader that judged the link itself and not its target
        // would refuse here.
        const Reading reading = reader.read(link);
        EXPECT_FALSE(reading.has_value()) << reader.name << ": " << reading.value_or(QString()).toStdString();
    }
}
