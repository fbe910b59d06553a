#pragma once

// Checks of written files through real tools (qpdf, pdfinfo, pdftotext, exiftool) and qpdf.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

namespace sorrelin::checks {

struct ToolRun
{
    int exitCode = -1;
    QByteArray output; // stdout and stderr
};

// Runs a program with an argument list and waits for it.
ToolRun runTool(const QString &program, const QStringList &arguments);

// `qpdf --check` (with a password when given) exits 0.
bool qpdfCheck(const QString &path, const QString &password = QString());
int pageCount(const QString &path, const QString &password = QString());
QString pdfText(const QString &path, const QString &password = QString());

struct ImageStream
{
    QString filter; // "/DCTDecode", "/FlateDecode", or empty
    int width = 0;
    int height = 0;
    QByteArray raw; // the stream as stored (decrypted)
};

// The image XObjects of the document, in object-number order.
std::vector<ImageStream> imageStreams(const QString &path, const QString &password = QString());

QByteArray readAll(const QString &path);
qint64 fileSize(const QString &path);
// Writes an executable shell script.
bool writeScript(const QString &path, const QByteArray &body);
// Files and folders directly inside `folder`.
QStringList entries(const QString &folder);

} // namespace sorrelin::checks
