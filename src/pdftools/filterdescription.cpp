/*
 * Turns a compression level into the one-line XML property list that describes its filter. The
 * level is first brought into 1..9 and picks a row of a constant table; the row's quality, image
 * compression, resolution and name are then written between fixed keys. The pieces pass through a
 * small builder that gathers them in call order and joins them at the end. It checks no nesting,
 * so each dictionary opened must be closed at the same depth, and each key must be followed
 * directly by its value.
 */
#include "pdftools/pdftools.h"

#include <array>
#include <vector>

namespace sorrelin::qpdfencryptor {

namespace {

// Levels 1..9; the filter name runs the other way from the level.
constexpr std::array<LevelFilter, 9> levelFilters{{
    {0.91655439138412476, false, 600, 9},
    {0.81721442937850952, true, 600, 8},
    {0.61159753799438477, true, 600, 7},
    {0.37021821737289429, true, 300, 6},
    {0.092066280543804169, true, 300, 5},
    {-0.21558459103107452, true, 300, 4},
    {-0.29573005437850952, true, 150, 3},
    {-0.48383620381355286, true, 150, 2},
    {-0.82953935861587524, true, 150, 1},
}};

// A property list written as a conventionally indented one would be, with each line break
// turned into one blank.
class PlistLine
{
public:
    // The tabs stay in the joined text: a piece at depth 2 follows the previous one after a blank
    // and two tabs.
    void add(int depth, const QString &piece) { m_pieces.push_back(QString(depth, QLatin1Char('\t')) + piece); }
    void key(int depth, const char *name) { add(depth, QStringLiteral("<key>%1</key>").arg(QLatin1String(name))); }
    // The text goes in as it stands, without XML escaping; the callers here pass only numbers and
    // fixed words.
    void value(int depth, const char *type, const QString &text)
    {
        add(depth, QStringLiteral("<%1>%2</%1>").arg(QLatin1String(type), text));
    }
    // "<key>name</key>" and the opening of the dictionary it names; enddict closes it.
    void begindict(int depth, const char *name)
    {
        // Key and dictionary stand at the same depth; the entries inside belong one deeper.
        key(depth, name);
        add(depth, QStringLiteral("<dict>"));
    }
    void enddict(int depth) { add(depth, QStringLiteral("</dict>")); }
    QString text() const { return m_pieces.join(QLatin1Char(' ')); }

private:
    QStringList m_pieces;
};

void scalesettings(PlistLine &plist, int depth, const char *name, int resolution)
{
    plist.begindict(depth, name);
    plist.key(depth + 1, "ImageResolution");
    plist.value(depth + 1, "integer", QString::number(resolution));
    plist.key(depth + 1, "ImageScaleFactor");
    plist.value(depth + 1, "real", QStringLiteral("0.0"));
    plist.key(depth + 1, "ImageScaleInterpolate");
    // The flag is written as a number, so true becomes "1" in an integer element.
    plist.value(depth + 1, "integer", QString::number(int(LevelFilter::interpolate)));
    plist.key(depth + 1, "ImageSizeMax");
    plist.value(depth + 1, "integer", QStringLiteral("0"));
    plist.key(depth + 1, "ImageSizeMin");
    plist.value(depth + 1, "integer", QStringLiteral("0"));
    plist.enddict(depth);
}

} // namespace

int compressionlevel(int level)
{
    return level >= 1 && level <= 9 ? level : 2;
}

const LevelFilter &levelfilter(int level)
{
    // Clamping first keeps the index within 0..8: level 9 reads row 8, while level 0 or 12 becomes
    // 2 and reads row 1.
    return levelFilters[size_t(compressionlevel(level) - 1)];
}

QString filterdescription(int level)
{
    const LevelFilter &filter = levelfilter(level);
    PlistLine plist;
    plist.add(0, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    plist.add(0, QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    plist.add(0, QStringLiteral("<plist version=\"1.0\">"));
    plist.add(0, QStringLiteral("<dict>"));
    plist.begindict(1, "Domains");
    plist.key(2, "Applications");
    plist.add(2, QStringLiteral("<true/>"));
    plist.key(2, "Printing");
    plist.add(2, QStringLiteral("<true/>"));
    plist.enddict(1);
    plist.begindict(1, "FilterData");
    plist.begindict(2, "ColorSettings");
    plist.begindict(3, "ImageSettings");
    plist.key(4, "Compression Quality");
    // Seventeen digits give the quality back exactly, as the table's literal writes it.
    plist.value(4, "real", QString::number(filter.quality, 'g', 17));
    plist.key(4, "ImageCompression");
    // Level 1 is the only row without JPEG; its quality is written all the same.
    plist.value(4, "string", filter.jpeg ? QStringLiteral("ImageJPEGCompress") : QStringLiteral("ImageUncompressed"));
    scalesettings(plist, 4, "ImageScaleSettings", filter.resolution);
    scalesettings(plist, 4, "MonoImageScaleSettings", filter.resolution);
    plist.enddict(3);
    plist.enddict(2);
    plist.enddict(1);
    plist.key(1, "FilterType");
    plist.value(1, "integer", QStringLiteral("1"));
    plist.key(1, "Name");
    // The name counts down as the level goes up: level 3 gives "7".
    plist.value(1, "string", QString::number(filter.name));
    plist.enddict(0);
    plist.add(0, QStringLiteral("</plist>"));
    return plist.text();
}

} // namespace sorrelin::qpdfencryptor
