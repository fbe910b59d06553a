#include "filtersettings.h"

#include <QVariant>
#include <QVariantMap>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace sorrelin::qf {

namespace {

// A property list value: dict, string, real, integer, true or false (arrays are read and dropped).
QVariant readvalue(QXmlStreamReader &xml);

QVariantMap readdict(QXmlStreamReader &xml)
{
    QVariantMap map;
    QString key;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"key") {
            key = xml.readElementText();
        } else {
            map.insert(key, readvalue(xml));
            key.clear();
        }
    }
    return map;
}

QVariant readvalue(QXmlStreamReader &xml)
{
    const QStringView name = xml.name();
    if (name == u"dict")
        return readdict(xml);
    if (name == u"true" || name == u"false") {
        const bool value = name == u"true";
        xml.skipCurrentElement();
        return value;
    }
    if (name == u"real" || name == u"integer") {
        bool ok = false;
        const double value = xml.readElementText().trimmed().toDouble(&ok);
        return ok ? QVariant(value) : QVariant();
    }
    if (name == u"string")
        return xml.readElementText();
    xml.skipCurrentElement();
    return QVariant();
}

int resolutionof(const QVariantMap &settings)
{
    const QVariant value = settings.value(QStringLiteral("ImageResolution"));
    return value.isValid() ? int(std::lround(value.toDouble())) : 0;
}

} // namespace

std::optional<FilterSettings> parsefiltersettings(const QByteArray &plist, QString *error)
{
    QXmlStreamReader xml(plist);
    QVariantMap root;
    if (xml.readNextStartElement() && xml.name() == u"plist" && xml.readNextStartElement() && xml.name() == u"dict")
        root = readdict(xml);
    if (xml.hasError() || root.isEmpty()) {
        if (error)
            *error = xml.hasError() ? xml.errorString() : QStringLiteral("not a property list");
        return std::nullopt;
    }
    const QVariantMap image = root.value(QStringLiteral("FilterData")).toMap()
                                  .value(QStringLiteral("ColorSettings")).toMap()
                                  .value(QStringLiteral("ImageSettings")).toMap();
    if (image.isEmpty()) {
        if (error)
            *error = QStringLiteral("no ImageSettings");
        return std::nullopt;
    }
    FilterSettings settings;
    const QVariant quality = image.value(QStringLiteral("Compression Quality"));
    if (quality.isValid())
        settings.compressionQuality = quality.toDouble();
    const QString compression = image.value(QStringLiteral("ImageCompression")).toString();
    if (compression != u"ImageJPEGCompress" && compression != u"ImageUncompressed") {
        if (error)
            *error = QStringLiteral("unknown ImageCompression \"%1\"").arg(compression);
        return std::nullopt;
    }
    settings.jpeg = compression == u"ImageJPEGCompress";
    const QVariantMap scale = image.value(QStringLiteral("ImageScaleSettings")).toMap();
    settings.resolution = resolutionof(scale);
    settings.interpolate = scale.value(QStringLiteral("ImageScaleInterpolate"), 1).toDouble() != 0;
    settings.monoResolution = resolutionof(image.value(QStringLiteral("MonoImageScaleSettings")).toMap());
    settings.name = root.value(QStringLiteral("Name")).toString();
    return settings;
}

int jpegquality(double compressionQuality)
{
    return int(std::clamp<long>(std::lround(50.0 + 50.0 * compressionQuality), 10, 95));
}

} // namespace sorrelin::qf
