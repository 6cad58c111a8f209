// Font matching of printed pages.
#include "gui/print/paint/font_matching.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <cmath>

namespace scrivan {
namespace {

// Pitch-and-family bits of a logical font.
constexpr uint8_t FixedPitch = 0x01;
constexpr uint8_t FamilyRoman = 0x10;
constexpr uint8_t FamilyModern = 0x30;
constexpr int DefaultPoints = 12;

// One row of the table: the face name, compared without regard to case, the family preferred for
// it, and the family used when that one is not installed.
struct Stand {
    const char* face;
    const char* liberation;
    const char* dejavu;
};

// Faces of the data files and the installed families with the same advance widths.
constexpr Stand Stands[] = {
    {"arial", "Liberation Sans", "DejaVu Sans"},
    {"helvetica", "Liberation Sans", "DejaVu Sans"},
    {"ms sans serif", "Liberation Sans", "DejaVu Sans"},
    {"arial narrow", "Liberation Sans Narrow", "DejaVu Sans Condensed"},
    {"times new roman", "Liberation Serif", "DejaVu Serif"},
    {"times", "Liberation Serif", "DejaVu Serif"},
    {"ms serif", "Liberation Serif", "DejaVu Serif"},
    {"courier new", "Liberation Mono", "DejaVu Sans Mono"},
    {"courier", "Liberation Mono", "DejaVu Sans Mono"},
};

bool installed(const QString& family) { return QFontDatabase::hasFamily(family); }

// The fallback is returned without a check, so the result may name a family that is not installed;
// Qt then substitutes one.
QString firstInstalled(const char* preferred, const char* fallback) {
    QString first = QString::fromLatin1(preferred);
    return installed(first) ? first : QString::fromLatin1(fallback);
}

// The high four bits hold the family, the low two the pitch. Fixed pitch is tested before roman,
// so 0x11 gives the monospaced family and 0x12 the serif one.
QString byFamily(uint8_t pitchAndFamily) {
    uint8_t family = pitchAndFamily & 0xF0;
    if (family == FamilyModern || (pitchAndFamily & 0x03) == FixedPitch)
        return firstInstalled("Liberation Mono", "DejaVu Sans Mono");
    if (family == FamilyRoman)
        return firstInstalled("Liberation Serif", "DejaVu Serif");
    return firstInstalled("Liberation Sans", "DejaVu Sans");
}

}  // namespace

QString matchedFamily(const std::string& face, uint8_t pitchAndFamily) {
    // Answers are kept until the program ends, without a lock, so calls must not run at the same
    // time on several threads.
    static QHash<QString, QString> matched;
    // The separator keeps face and number apart: "Arial1" with 2 and "Arial" with 12 would
    // otherwise share a key.
    QString key = QString::fromStdString(face) + QChar(0x1F) + QString::number(pitchAndFamily);
    auto found = matched.constFind(key);
    if (found != matched.constEnd())
        return *found;
    QString wanted = QString::fromStdString(face).trimmed();
    QString family;
    for (const Stand& stand : Stands)
        if (wanted.compare(QLatin1String(stand.face), Qt::CaseInsensitive) == 0)
            family = firstInstalled(stand.liberation, stand.dejavu);
    if (family.isEmpty())
        family = !wanted.isEmpty() && installed(wanted) ? wanted : byFamily(pitchAndFamily);
    matched.insert(key, family);
    return family;
}

QFont fontOfRequest(const FontRequest& request, int resolutionY) {
    QFont font(matchedFamily(request.face, request.pitchAndFamily));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::PreferQuality));
    font.setKerning(false);
    font.setWeight(request.weight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(request.italic);
    font.setUnderline(request.underline);
    font.setStrikeOut(request.strikeout);
    // At 96 dots per inch a height of 0 gives 96 * 12 / 72 = 16 pixels.
    int pixels = request.height == 0 ? resolutionY * DefaultPoints / 72 : std::abs(request.height);
    // Qt refuses a pixel size of 0 or less, hence at least 1.
    font.setPixelSize(std::max(1, pixels));
    // The font is measured at the requested size and then scaled: if 20 pixels give a cell of 23,
    // the em becomes 20 * 20 / 23, rounded to 17.
    if (request.height > 0) {
        // A cell height: the em that gives cells of that height.
        QFontMetricsF metrics(font);
        qreal cell = metrics.ascent() + metrics.descent();
        if (cell > 0)
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels * pixels / cell))));
    }
    return font;
}

}  // namespace scrivan
