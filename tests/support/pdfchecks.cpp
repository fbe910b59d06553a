#include "pdfchecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFLogger.hh>

namespace sorrelin::checks {

ToolRun runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForStarted(30000))
        return run;
    process.closeWriteChannel();
    process.waitForFinished(300000);
    run.output = process.readAll();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

bool qpdfCheck(const QString &path, const QString &password)
{
    QStringList arguments{QStringLiteral("--check")};
    if (!password.isEmpty())
        arguments << QStringLiteral("--password=") + password;
    arguments << path;
    return runTool(QStringLiteral("qpdf"), arguments).exitCode == 0;
}

int pageCount(const QString &path, const QString &password)
{
    QStringList arguments;
    if (!password.isEmpty())
        arguments << QStringLiteral("--password=") + password;
    arguments << QStringLiteral("--show-npages") << path;
    const ToolRun run = runTool(QStringLiteral("qpdf"), arguments);
    return run.exitCode == 0 ? run.output.trimmed().toInt() : -1;
}

QString pdfText(const QString &path, const QString &password)
{
    QStringList arguments;
    if (!password.isEmpty())
        arguments << QStringLiteral("-upw") << password;
    arguments << path << QStringLiteral("-");
    return QString::fromUtf8(runTool(QStringLiteral("pdftotext"), arguments).output);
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
    pdf.processFile(name.constData(), password.isEmpty() ? nullptr : pw.constData());
    std::vector<ImageStream> images;
    for (QPDFObjectHandle &object : pdf.getAllObjects()) {
        if (!object.isStream() || !object.getDict().getKey("/Subtype").isNameAndEquals("/Image"))
            continue;
        QPDFObjectHandle dict = object.getDict();
        ImageStream image;
        QPDFObjectHandle filter = dict.getKey("/Filter");
        if (filter.isArray() && filter.getArrayNItems() == 1)
            filter = filter.getArrayItem(0);
        image.filter = filter.isName() ? QString::fromStdString(filter.getName()) : QString();
        image.width = int(dict.getKey("/Width").getIntValue());
        image.height = int(dict.getKey("/Height").getIntValue());
        auto raw = object.getRawStreamData();
        image.raw = QByteArray(reinterpret_cast<const char *>(raw->getBuffer()), qsizetype(raw->getSize()));
        images.push_back(image);
    }
    return images;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 fileSize(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

bool writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(body) != body.size())
        return false;
    file.close();
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace sorrelin::checks
