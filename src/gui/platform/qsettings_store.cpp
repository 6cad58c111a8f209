// Settings in QSettings, with sections and names found without case as the program expects.
#include "gui/platform/qsettings_store.h"

#include <QLocale>

#include "base/text.h"

namespace scrivan {
namespace {

// Both separators split the key and empty parts vanish: section "A/B\\C" with name "x" gives A, B,
// C, x. The last part is the setting's name and those before it are nested groups.
QStringList partsOf(const std::string& section, const std::string& name) {
    QString key = QString::fromStdString(section) + QLatin1Char('\\') + QString::fromStdString(name);
    key.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// The entry among the existing ones that is the wanted name without case; the name itself when none.
QString matchNoCase(const QStringList& existing, const QString& wanted) {
    // An exact match wins over one that differs in case, so two entries that differ only in case
    // can each still be reached by their own spelling.
    if (existing.contains(wanted))
        return wanted;
    std::string wantedText = wanted.toStdString();
    for (const QString& entry : existing)
        if (equalsNoCase(entry.toStdString(), wantedText))
            return entry;
    return wanted;
}

// The system's number separators and measurement unit, for the "intl" values the settings do not hold.
std::optional<std::string> systemProfileValue(const std::string& section, const std::string& name) {
    // Only the section "intl" falls back to the system; any other missing setting stays missing.
    if (!equalsNoCase(section, "intl"))
        return std::nullopt;
    QLocale locale = QLocale::system();
    if (equalsNoCase(name, "sThousand"))
        return locale.groupSeparator().toStdString();
    if (equalsNoCase(name, "sDecimal"))
        return locale.decimalPoint().toStdString();
    // "0" stands for metric and "1" for every other system, so both the US and the UK imperial
    // settings give "1".
    if (equalsNoCase(name, "iMeasure"))
        return locale.measurementSystem() == QLocale::MetricSystem ? "0" : "1";
    return std::nullopt;
}

}  // namespace

QSettingsStore::QSettingsStore()
    : settings_(std::make_unique<QSettings>(QStringLiteral("Brindlecove Software"), QStringLiteral("Quillstone Reri"))) {}

QSettingsStore::QSettingsStore(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

// Walks down one group at a time, because childGroups and childKeys list only what lies directly
// in the current group. With "window/main/left" stored, section "Window\Main" and name "Left"
// resolve to that stored key. Where a part has no match it is kept as given, so a new setting gets
// the caller's spelling.
QString QSettingsStore::keyOf(const std::string& section, const std::string& name) {
    QStringList parts = partsOf(section, name);
    QStringList found;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        QString part = matchNoCase(last ? settings_->childKeys() : settings_->childGroups(), parts[i]);
        found << part;
        if (!last)
            settings_->beginGroup(part);
    }
    // Leaves as many groups as were entered, one fewer than the parts. An unbalanced count would
    // make every later key relative to the wrong group.
    for (qsizetype i = 1; i < parts.size(); ++i)
        settings_->endGroup();
    return found.join(QLatin1Char('/'));
}

std::optional<std::string> QSettingsStore::read(const std::string& section, const std::string& name) {
    // A stored value wins over the system's, even when it is an empty string; only an absent key
    // gives an invalid QVariant.
    QVariant value = settings_->value(keyOf(section, name));
    if (!value.isValid())
        return systemProfileValue(section, name);
    return value.toString().toStdString();
}

bool QSettingsStore::write(const std::string& section, const std::string& name, const std::string& text) {
    if (!settings_->isWritable())
        return false;
    settings_->setValue(keyOf(section, name), QString::fromStdString(text));
    // setValue only changes QSettings' memory, so the sync comes before the status is asked;
    // otherwise a failure to reach the storage would not show in the result.
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

bool QSettingsStore::remove(const std::string& section, const std::string& name) {
    if (!settings_->isWritable())
        return false;
    settings_->remove(keyOf(section, name));
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

void QSettingsStore::flush() { settings_->sync(); }

}  // namespace scrivan
