/*
 * Runs the command-line tools qpdf, pdfinfo and pdfimages on a PDF and turns their output into
 * values a test can compare. The tool helpers go through run(), so a tool that can't start or
 * takes too long looks like empty output, and they answer with false or an empty result.
 * writeboxedpdf() instead builds its input with the qpdf library, and the image helpers below it
 * compare pictures or probe single pixels.
 */
#include "pdfchecks.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace sorrelin::pdfchecks {

// The defaults of ToolRun, exit code -1 and empty output, are also the answer when the program
// can't start or isn't finished after 60 seconds. A crash gives -1 as well, but keeps what was
// printed.
ToolRun run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    ToolRun result;
    // Returning here destroys `process`, and QProcess kills a program that is still running.
    if (!process.waitForFinished(60000))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Needs both exit code 0 and the sentence on standard output. qpdf exits with a different code
// when it has only warnings, so these count as a failure too.
bool qpdfcheck(const QString &path, const QString &password)
{
    QStringList arguments{QStringLiteral("--check")};
    if (!password.isEmpty())
        arguments << QStringLiteral("--password=") + password;
    arguments << path;
    const ToolRun check = run(QStringLiteral("qpdf"), arguments);
    return check.exitCode == 0 && check.out.contains(QStringLiteral("No syntax or stream encoding errors"));
}

// Joins both outputs and ignores the exit code, so when qpdf refuses the file its error message is
// in the returned text.
QString showencryption(const QString &path, const QString &password)
{
    QStringList arguments{QStringLiteral("--show-encryption")};
    if (!password.isEmpty())
        arguments << QStringLiteral("--password=") + password;
    arguments << path;
    const ToolRun shown = run(QStringLiteral("qpdf"), arguments);
    return shown.out + shown.err;
}

QMap<QString, QString> pdfinfo(const QString &path, bool perPage)
{
    QStringList arguments{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    // pdfinfo lowers a last page beyond the end to the real one, so 9999 covers shorter documents
    // without knowing their length.
    if (perPage)
        arguments << QStringLiteral("-f") << QStringLiteral("1") << QStringLiteral("-l") << QStringLiteral("9999");
    arguments << path;
    QMap<QString, QString> values;
    const ToolRun info = run(QStringLiteral("pdfinfo"), arguments);
    for (const QString &line : info.out.split(u'\n')) {
        // Splits at the first colon only, so a time such as 12:30:00 stays whole in the value.
        // simplified() closes up padded keys: "Page    1 size: 200 x 100 pts" becomes "Page 1
        // size" with "200 x 100 pts". If a key repeats, its last line wins.
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0)
            values.insert(line.left(colon).simplified(), line.mid(colon + 1).trimmed());
    }
    return values;
}

std::vector<ImageRow> imagelist(const QString &path)
{
    std::vector<ImageRow> rows;
    const ToolRun list = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    const QStringList lines = list.out.split(u'\n');
    // The first two lines are the column titles and a dashed rule. Failed runs leave a single
    // empty line, so the loop doesn't start.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // Drops the empty piece after the last newline and keeps the indexes up to 8 below in
        // range.
        if (f.size() < 10)
            continue;
        // Columns 1, 2 and 6 (number, type and components) are left out. toInt() gives 0 for text
        // that is no number.
        rows.push_back(ImageRow{f[0].toInt(), f[3].toInt(), f[4].toInt(), f[5], f[7].toInt(), f[8]});
    }
    return rows;
}

// The run's result isn't looked at: the image is null if no im-000.png can be read. Use a new
// folder for each call, as a file already there would be read instead.
QImage extractedimage(const QString &pdf, const QString &folder)
{
    QDir().mkpath(folder);
    run(QStringLiteral("pdfimages"), {QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"),
                                      QStringLiteral("-l"), QStringLiteral("1"), pdf, folder + QStringLiteral("/im")});
    return QImage(folder + QStringLiteral("/im-000.png"));
}

// With -j only images stored as JPEG become .jpg files. Others get another extension, so the
// result is then empty.
QByteArray extractedjpeg(const QString &pdf, const QString &folder)
{
    QDir().mkpath(folder);
    run(QStringLiteral("pdfimages"), {QStringLiteral("-j"), QStringLiteral("-f"), QStringLiteral("1"),
                                      QStringLiteral("-l"), QStringLiteral("1"), pdf, folder + QStringLiteral("/im")});
    QFile file(folder + QStringLiteral("/im-000.jpg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Box strings are parsed as PDF syntax, so a test can pass odd arrays. Malformed syntax or a
// failed write throws inside and comes back as false.
bool writeboxedpdf(const QString &path, const std::vector<BoxedPage> &pages, const std::string &parentMediaBox)
{
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFPageDocumentHelper helper(pdf);
        for (const BoxedPage &spec : pages) {
            auto page = QPDFObjectHandle::parse("<< /Type /Page /Resources << >> >>");
            if (!spec.mediaBox.empty())
                page.replaceKey("/MediaBox", QPDFObjectHandle::parse(spec.mediaBox));
            if (!spec.cropBox.empty())
                page.replaceKey("/CropBox", QPDFObjectHandle::parse(spec.cropBox));
            if (spec.rotate)
                page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(spec.rotate));
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, spec.content));
            helper.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
        }
        // Pages without a MediaBox of their own inherit this one; a page's own box takes
        // precedence.
        if (!parentMediaBox.empty())
            pdf.getRoot().getKey("/Pages").replaceKey("/MediaBox", QPDFObjectHandle::parse(parentMediaBox));
        const QByteArray name = QFile::encodeName(path); // the writer keeps the pointer
        QPDFWriter writer(pdf, name.constData());
        writer.write();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool samegrey(const QImage &a, const QImage &b)
{
    // Two null images have equal sizes, so without the second test a pair of failed loads would
    // count as the same.
    if (a.size() != b.size() || a.isNull())
        return false;
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
    // Compares row by row and only the pixel bytes, because QImage pads rows to a multiple of four
    // bytes and the padding isn't part of the picture.
    for (int y = 0; y < ga.height(); ++y)
        if (memcmp(ga.constScanLine(y), gb.constScanLine(y), size_t(ga.width())) != 0)
            return false;
    return true;
}

bool samergb(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return false;
    const QImage ra = a.convertToFormat(QImage::Format_RGB888);
    const QImage rb = b.convertToFormat(QImage::Format_RGB888);
    // Three bytes a pixel: at width 150 a row has 450 bytes of colour in a 452-byte line, and the
    // last two are left out.
    for (int y = 0; y < ra.height(); ++y)
        if (memcmp(ra.constScanLine(y), rb.constScanLine(y), size_t(ra.width()) * 3) != 0)
            return false;
    return true;
}

// The margins allow for small colour shifts in rendering: (201, 59, 59) passes, (200, 0, 0)
// doesn't. Outside the image pixelColor() is invalid with zero components, so the answer is false.
bool isred(const QImage &image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

bool iswhite(const QImage &image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return c.red() == 255 && c.green() == 255 && c.blue() == 255;
}

} // namespace sorrelin::pdfchecks
