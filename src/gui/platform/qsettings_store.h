// The program's settings store over QSettings ("Brindlecove Software" / "Quillstone Reri"): a
// setting (section, name) is the key "section/name", a "\" in either nesting it further. The "intl"
// values it does not hold (number separators, measurement unit) come from the system's locale.
#pragma once

#include <QSettings>
#include <memory>

#include "base/settings.h"

namespace scrivan {

class QSettingsStore final : public SettingsStore {
public:
    // The program's own settings.
    QSettingsStore();
    // Settings kept in an INI file (tests, portable installs).
    explicit QSettingsStore(const QString& iniFile);

    std::optional<std::string> read(const std::string& section, const std::string& name) override;
    bool write(const std::string& section, const std::string& name, const std::string& text) override;
    bool remove(const std::string& section, const std::string& name) override;
    void flush() override;

private:
    // The stored key a setting means: the existing one that equals it without case, if any.
    QString keyOf(const std::string& section, const std::string& name);

    std::unique_ptr<QSettings> settings_;
};

}  // namespace scrivan
