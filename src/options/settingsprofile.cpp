/*
 * Turns an option set into a profile's XML and back. Writing walks the fixed element order,
 * converts each option to text and hands the finished bytes over for one replacement of the file.
 * Reading first collects the attributes of the whole document, then applies them to a copy of the
 * caller's options, and assigns that copy back only at the end. Both directions ask the same
 * helper whether a text is encoded, so what one writes the other can read.
 */
#include "options/settingsprofile.h"

#include "options/popuplists.h"
#include "system/savefile.h"

#include <QFile>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <utility>
#include <vector>

namespace sorrelin {

namespace {

// How a text option is written into a profile.
enum class TextForm { Trimmed, Base64 };

// The options of a profile, in the order of its elements.
constexpr const char *kProfileOrder[] = {
    "picturequality",      "pdfversionnumber", "resizeby",    "pagesize",
    "fileformat",          "onestepcheck",     "resizeto",    "mergealltosinglepdf",
    "pdfauthor",           "pdfsubject",       "pdftitle",    "singlepdfname",
    "pdfcompressionlevel", "hidepassword",     "pdfpassword", "hidepassword1",
    "dotsperinch",         "pdffullpassword",  "allowcopy",   "allowprint",
};

// Used by both writing and reading; moving an option to the other form changes how its value in
// existing profiles is understood.
TextForm textForm(QLatin1String key)
{
    if (ispasswordoption(key) || key == QLatin1String("dotsperinch"))
        return TextForm::Base64;
    return TextForm::Trimmed;
}

QString writtenValue(const OptionSet &options, const OptionField &field)
{
    switch (field.kind) {
    case OptionKind::Popup:
        return QString::number(options.*field.popup);
    case OptionKind::CheckBox:
        return options.*field.checkBox ? QStringLiteral("true") : QStringLiteral("false");
    case OptionKind::Text:
        break;
    }
    // Trimming comes before encoding, so a password typed as " ab " is written as "YWI=" and reads
    // back as "ab".
    const QString text = (options.*field.text).trimmed();
    if (textForm(field.key) == TextForm::Base64)
        return QString::fromLatin1(text.toUtf8().toBase64());
    return text;
}

// Trims as writtenValue does: a password of spaces only is written empty and does not count as
// one.
bool holdsPassword(const OptionSet &options)
{
    return !options.pdfpassword.trimmed().isEmpty() || !options.pdffullpassword.trimmed().isEmpty();
}

// The callers set the error text inside a longer sentence with its own punctuation. One stop at
// most is removed.
QString withoutFullStop(QString text)
{
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// The text a Base64 value stands for; false when it is not Base64 of UTF-8 text.
bool decodeBase64Text(const QString &value, QString &text)
{
    // Without the abort option, characters outside the Base64 alphabet would be skipped and
    // damaged text accepted.
    const auto decoded =
        QByteArray::fromBase64Encoding(value.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a following
    // call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder's call operator converts lazily. Naming QString as the type makes the decoding
    // happen here, before hasError is asked; with auto the check would come too early.
    QString result = utf8(*decoded);
    if (utf8.hasError())
        return false;
    text = std::move(result);
    return true;
}

void applyValue(OptionSet &options, const OptionField &field, const QString &value)
{
    switch (field.kind) {
    case OptionKind::Popup:
        // With the three fileformat rows, "2" gives row 2, "7" gives -1 and a text without a
        // number gives row 0.
        options.*field.popup = popupRowFromText(value, int(popupRows(field.key).size()));
        return;
    case OptionKind::CheckBox:
        // Any other text, "1" and the empty one included, clears the tick.
        options.*field.checkBox = value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        return;
    case OptionKind::Text:
        break;
    }
    // The key lookup does find `savein`, so a profile that carries it has to be stopped here.
    if (field.key == QLatin1String("savein"))
        return;
    if (textForm(field.key) == TextForm::Trimmed) {
        options.*field.text = value;
        return;
    }
    QString decoded;
    // An empty value is valid Base64 for an empty text and would clear the option, so it is tested
    // separately: a profile saved without a password leaves the current one in place.
    if (!value.trimmed().isEmpty() && decodeBase64Text(value, decoded))
        options.*field.text = decoded;
}

} // namespace

QByteArray profileDocument(const OptionSet &options)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("SORRELIN"));
    for (const char *name : kProfileOrder) {
        // The result is used unchecked, so every name in kProfileOrder must be an exact option
        // key.
        const OptionField *field = findOptionField(QLatin1String(name));
        xml.writeEmptyElement(QStringLiteral("HF"));
        xml.writeAttribute(field->key, writtenValue(options, *field));
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

Status writeProfileFile(const QString &path, const OptionSet &options)
{
    // Private before a byte of a password is in it, whatever the file it replaces.
    const Status written =
        replacecontents(path, profileDocument(options),
                        holdsPassword(options) ? BesideFile::Access::OwnerOnly : BesideFile::Access::Kept);
    if (!written.ok())
        return Status::failure(withoutFullStop(written.error()));
    return Status::success();
}

Status readProfile(QIODevice &device, OptionSet &options)
{
    // The whole document is read before any option changes.
    std::vector<std::pair<QString, QString>> attributes;
    QXmlStreamReader xml(&device);
    // Plain XML 1.0: names are taken as written, prefixes included.
    xml.setNamespaceProcessing(false);
    int depth = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            // The root is depth 1 and its children depth 2; attributes of the root or of anything
            // nested deeper are passed over.
            if (++depth == 2) {
                for (const QXmlStreamAttribute &attribute : xml.attributes())
                    attributes.emplace_back(attribute.qualifiedName().toString(), attribute.value().toString());
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // The loop also ends at the first error, which may come after many good elements; returning
    // here drops all that was collected.
    if (xml.hasError())
        return Status::failure(QStringLiteral("it is not a well-formed settings profile (line %1, column %2: %3)")
                                   .arg(xml.lineNumber())
                                   .arg(xml.columnNumber())
                                   .arg(withoutFullStop(xml.errorString())));

    // Starting from the current options keeps the value of each one the profile does not mention.
    OptionSet read = options;
    for (const auto &[name, value] : attributes) {
        if (const OptionField *field = findOptionField(name, Qt::CaseInsensitive))
            applyValue(read, *field, value);
    }
    // Runs on the copy, so a `resizeto` of "999", read as -1, reaches the caller as row 0.
    applyRestoreFallbacks(read);
    options = std::move(read);
    return Status::success();
}

Status readProfileFile(const QString &path, OptionSet &options)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("the file cannot be read (%1)").arg(withoutFullStop(file.errorString())));
    return readProfile(file, options);
}

} // namespace sorrelin
