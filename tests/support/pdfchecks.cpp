/*
 * Runs the qpdf and poppler command-line tools on a written PDF and turns their printed text or
 * output files into values a test can compare. The tools differ in how they take a password, so
 * each family has its helper, and an empty password means that none is passed. Only the image
 * streams are read through the qpdf library, in this process, because their stored bytes are
 * wanted. Failures mostly come back as empty or null results instead of exceptions.
 */
#include "pdfchecks.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFLogger.hh>

namespace sorrelin::checks {

namespace {

// qpdf reads the password from standard input, so that it stays off the command line.
ToolRun runQpdf(const QString &password, QStringList arguments)
{
    // The "-" in the option makes qpdf take the password from the first line of standard input,
    // hence the newline after it.
    ToolOptions options;
    if (!password.isEmpty()) {
        arguments.prepend(QStringLiteral("--password-file=-"));
        options.standardInput = password.toUtf8() + '\n';
    }
    return runTool(QStringLiteral("qpdf"), arguments, options);
}

// Gives the password as poppler's user password, or an empty list, so that callers can put it in
// front of their arguments without a case of their own.
QStringList popplerPassword(const QString &password)
{
    return password.isEmpty() ? QStringList() : QStringList{QStringLiteral("-upw"), password};
}

// pdfinfo prints each value from column 17, or one space after a longer key.
constexpr qsizetype kPdfInfoValueColumn = 17;

} // namespace

bool qpdfCheck(const QString &path, const QString &password)
{
    // qpdf exits with a non-zero code for warnings as well as errors, so 0 rules out both; the
    // sentence must also be there as its stated verdict.
    const ToolRun check = runQpdf(password, {QStringLiteral("--check"), path});
    return check.exitCode == 0 && check.out.contains("No syntax or stream encoding errors");
}

QString showEncryption(const QString &path, const QString &password)
{
    // The exit code is not looked at: when qpdf refuses the file, its complaint is part of the
    // returned text.
    const ToolRun shown = runQpdf(password, {QStringLiteral("--show-encryption"), path});
    return QString::fromUtf8(shown.out + shown.err);
}

int pageCount(const QString &path, const QString &password)
{
    const ToolRun run = runQpdf(password, {QStringLiteral("--show-npages"), path});
    // -1 keeps a failed run apart from a count; a run that ends with warnings also exits non-zero
    // and gives -1.
    return run.exitCode == 0 ? run.out.trimmed().toInt() : -1;
}

QString pdfText(const QString &path, const QString &password)
{
    return runTool(QStringLiteral("pdftotext"), popplerPassword(password) + QStringList{path, QStringLiteral("-")})
        .text();
}

QMap<QString, QString> pdfInfo(const QString &path, bool perPage, const QString &password)
{
    QStringList arguments = popplerPassword(password) + QStringList{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    // Naming a page range makes pdfinfo print a size line for each page; 9999 is just an upper
    // bound for the last one.
    if (perPage)
        arguments << QStringLiteral("-f") << QStringLiteral("1") << QStringLiteral("-l") << QStringLiteral("9999");
    arguments << path;
    QMap<QString, QString> values;
    const ToolRun info = runTool(QStringLiteral("pdfinfo"), arguments);
    for (const QString &line : info.text().split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        // Skips lines without a colon and lines with nothing before it. Only the first colon
        // splits, so a value may contain more of them.
        if (colon <= 0)
            continue;
        // With the colon at 5, as in "Title:", the value starts at 17; with it at 20, the value
        // starts at 22, after one space.
        const qsizetype start = std::max(kPdfInfoValueColumn, colon + 2);
        const QString padding = line.mid(colon + 1, start - colon - 1);
        // Text between the colon and the expected start means that the value began earlier than
        // the column, so everything after the colon is taken instead of losing its beginning.
        QString value = padding.trimmed().isEmpty() ? line.mid(start) : line.mid(colon + 1).trimmed();
        // Cut from the end only, since trimmed() would also remove leading spaces that belong to
        // the value.
        while (!value.isEmpty() && value.back().isSpace())
            value.chop(1);
        // simplified() closes up the padding around page numbers, so "Page    1 size" is stored as
        // "Page 1 size", the key that pageSize() builds. A repeated key keeps its last value.
        values.insert(line.left(colon).simplified(), value);
    }
    return values;
}

QSizeF pageSize(const QMap<QString, QString> &info, int page)
{
    const QString key = page > 0 ? QStringLiteral("Page %1 size").arg(page) : QStringLiteral("Page size");
    // Anchored at the start only, so a paper name after the numbers is ignored: "612 x 792 pts
    // (letter)" gives 612 by 792.
    static const QRegularExpression size(QStringLiteral("^([0-9.]+) x ([0-9.]+) pts"));
    const QRegularExpressionMatch match = size.match(info.value(key));
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QSizeF();
}

std::vector<ImageRow> imageList(const QString &path, const QString &password)
{
    std::vector<ImageRow> rows;
    const ToolRun list =
        runTool(QStringLiteral("pdfimages"), popplerPassword(password) + QStringList{QStringLiteral("-list"), path});
    if (list.exitCode != 0)
        return rows;
    const QStringList lines = list.text().split(u'\n');
    // Two heading lines, then one row an image.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(u' ', Qt::SkipEmptyParts);
        // Guards the indexing up to f[15], and drops the empty string that split() leaves after
        // the final newline.
        if (f.size() != 16)
            continue;
        rows.push_back(ImageRow{f[0].toInt(), f[1].toInt(), f[2], f[3].toInt(), f[4].toInt(), f[5], f[6].toInt(),
                                f[7].toInt(), f[8], f[9], f[10].toInt(), f[11].toInt(), f[12].toInt(), f[13].toInt(),
                                f[14], f[15]});
    }
    return rows;
}

QImage extractedImage(const QString &pdf, const QString &folder)
{
    QDir().mkpath(folder);
    // Only page 1 is extracted, and only its first image, number 000, is returned. If the tool
    // writes no such file, loading it gives a null image.
    runTool(QStringLiteral("pdfimages"),
            {QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
             QStringLiteral("1"), pdf, folder + QStringLiteral("/im")});
    return QImage(folder + QStringLiteral("/im-000.png"));
}

QByteArray extractedJpeg(const QString &pdf, const QString &folder)
{
    QDir().mkpath(folder);
    // With -j, pdfimages writes .jpg files just for images stored as JPEG; another kind gets a
    // different extension, so the open fails and the result is empty.
    runTool(QStringLiteral("pdfimages"),
            {QStringLiteral("-j"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
             pdf, folder + QStringLiteral("/im")});
    QFile file(folder + QStringLiteral("/im-000.jpg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage renderedGreyPage(const QString &pdf, const QString &folder, int dpi, QByteArray *messages)
{
    QDir().mkpath(folder);
    // -singlefile draws one page and leaves the page number out of the name, so the output is
    // page.png however many pages there are.
    const ToolRun run = runTool(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                 QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, folder + "/page"});
    // Filled before the exit code is tested, so the caller has the messages of a failed run too.
    if (messages)
        *messages = run.err;
    if (run.exitCode != 0)
        return QImage();
    return QImage(folder + QStringLiteral("/page.png")).convertToFormat(QImage::Format_Grayscale8);
}

std::vector<ImageStream> imageStreams(const QString &path, const QString &password)
{
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    auto logger = QPDFLogger::create();
    logger->setWarn(logger->discard());
    pdf.setLogger(logger);
    const QByteArray name = QFile::encodeName(path);
    const QByteArray pw = password.toUtf8();
    // processFile() throws when the file cannot be opened or the password is wrong, and the
    // exception goes on to the caller. The encoded name and password are named variables so that
    // their pointers stay valid during the call.
    pdf.processFile(name.constData(), password.isEmpty() ? nullptr : pw.constData());
    std::vector<ImageStream> images;
    for (QPDFObjectHandle &object : pdf.getAllObjects()) {
        // Goes through all objects, not the pages' resources, so a soft mask, itself an image
        // stream, is listed as an entry of its own.
        if (!object.isStream() || !object.getDict().getKey("/Subtype").isNameAndEquals("/Image"))
            continue;
        QPDFObjectHandle dict = object.getDict();
        ImageStream image;
        QPDFObjectHandle filter = dict.getKey("/Filter");
        // A one-element array means the same as the bare name, so [/DCTDecode] is reported as
        // "/DCTDecode"; a longer chain leaves the filter empty.
        if (filter.isArray() && filter.getArrayNItems() == 1)
            filter = filter.getArrayItem(0);
        image.filter = filter.isName() ? QString::fromStdString(filter.getName()) : QString();
        image.width = int(dict.getKey("/Width").getIntValue());
        image.height = int(dict.getKey("/Height").getIntValue());
        auto raw = object.getRawStreamData();
        // Copies the bytes, because the buffer is released at the end of each round while the
        // result outlives it.
        image.raw = QByteArray(reinterpret_cast<const char *>(raw->getBuffer()), qsizetype(raw->getSize()));
        images.push_back(image);
    }
    return images;
}

} // namespace sorrelin::checks
