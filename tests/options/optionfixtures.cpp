/*
 * Builds the option set that tests write out and read back, and moves JSON objects between memory
 * and disk so that tests can prepare or inspect a preferences file.
 */
#include "optionfixtures.h"

#include "support/fixtures.h"

#include <QFile>
#include <QJsonDocument>

namespace sorrelin::fixtures {

OptionSet distinctOptions()
{
    OptionSet o;
    o.fileformat = 2;
    o.mergealltosinglepdf = true;
    o.singlepdfname = QStringLiteral(" All.pdf ");
    o.savein = QStringLiteral("/tmp/out dir/");
    o.onestepcheck = true;
    o.pdfauthor = QStringLiteral(" Ann ");
    o.pdfsubject = QStringLiteral("\tSubject\t");
    o.pdftitle = QStringLiteral(" Title ");
    o.picturequality = 5;
    o.pagesize = 6;
    o.resizeby = 1;
    o.resizeto = 25;
    o.dotsperinch = QStringLiteral(" 300 ");
    o.pdfcompressionlevel = 8;
    o.allowcopy = true;
    o.allowprint = true;
    o.pdfpassword = QStringLiteral(" view pw ");
    o.pdffullpassword = QStringLiteral("m\u00e4ster");
    o.hidepassword = true;
    o.hidepassword1 = true;
    o.pdfversionnumber = 17;
    return o;
}

QJsonObject readJsonObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A file that cannot be opened, text that does not parse and a document whose top level is no
    // object all come back as an empty object, so callers cannot tell these cases apart.
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool writeJsonObject(const QString &path, const QJsonObject &object)
{
    return writeBytes(path, QJsonDocument(object).toJson());
}

} // namespace sorrelin::fixtures
