// Reading and writing the program's settings, with the defaults of missing ones.
#include "base/registry_settings.h"

#include <charconv>
#include <optional>

#include "base/host.h"
#include "base/message_style.h"
#include "base/messages.h"
#include "base/text.h"

namespace scrivan {
namespace {

// Reads and writes settings as text through a ProgramKey, which holds the settings store that was
// installed when the key was opened. Reads pass through readStored, which treats a null key, an
// overlong key or a text too long for the buffer as a missing setting, so the caller's default
// takes over. Number reads and writes are layered on the text ones, and the readSetting and
// writeSetting overloads unpack a named setting into those calls. Closing the key flushes the
// store. The measurement unit is cached between calls, so a changed setting shows after
// setMeasureUnit(-1).
bool keyFits(std::string_view section, std::string_view name) {
    return utf8Length(section) + 1 + utf8Length(name) <= MaxSettingKeyChars;
}

// The stored text when it exists and fits a buffer of size characters with its ending zero.
std::optional<std::string> readStored(const ProgramKey* key, std::string_view section, std::string_view name,
                                      size_t size) {
    if (!key || !keyFits(section, name))
        return std::nullopt;
    std::optional<std::string> text = key->store().read(std::string(section), std::string(name));
    // Length is counted in characters, not bytes, and a length equal to size is refused because
    // the ending zero needs a place: size 64 admits 63 characters.
    if (text && size != NoSizeLimit && utf8Length(*text) >= size)
        return std::nullopt;
    return text;
}

// Leading blanks, a sign and the leading digits, as the C library reads a decimal number;
// a number beyond the range is held at its end.
long leadingNumber(std::string_view text) {
    size_t i = text.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string_view::npos)
        return 0;
    bool negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-')
        ++i;
    size_t end = i;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    // The text is rebuilt without blanks or a plus sign because std::from_chars accepts a leading
    // minus but neither of those. For example "  +42px" becomes "42" and gives 42.
    std::string digits = (negative ? "-" : "") + std::string(text.substr(i, end - i));
    long value = 0;
    // With no digits, as in "-" or "abc", from_chars reports an invalid argument and leaves value
    // at its initial 0.
    auto [ptr, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range)
        return negative ? std::numeric_limits<long>::min() : std::numeric_limits<long>::max();
    return value;
}

void reportWriteFailure(std::string_view section, std::string_view name) {
    // The views need not end in a zero, so "%.*s" gets their lengths, which must be passed as int.
    std::string text = formatText("Error writing [%.*s]%.*s to registry", static_cast<int>(section.size()),
                                  section.data(), static_cast<int>(name.size()), name.data());
    host().systemMessageBox("Error", text, MsgIconWarning);
}

}  // namespace

// The key keeps a reference to the store installed now. Installing another store later does not
// redirect an open key, and the store must outlive the key, whose destructor flushes it.
std::unique_ptr<ProgramKey> openProgramKey() { return std::make_unique<ProgramKey>(settingsStore()); }

// Leaves the caller's pointer null, so later reads through it give defaults and later writes give
// false.
void closeProgramKey(std::unique_ptr<ProgramKey>& key) { key.reset(); }

std::string readRegistryString(const ProgramKey* key, std::string_view section, std::string_view name,
                               std::string_view defaultText, size_t size) {
    if (std::optional<std::string> text = readStored(key, section, name, size))
        return *text;
    if (size == NoSizeLimit)
        return std::string(defaultText);
    // Size 0 is handled apart because size - 1 would wrap round to a huge unsigned number.
    return utf8Cut(defaultText, size == 0 ? 0 : size - 1);
}

long readRegistryInt(const ProgramKey* key, std::string_view section, std::string_view name, long defaultValue) {
    std::optional<std::string> text = readStored(key, section, name, MaxSettingNumberChars + 1);
    if (!text || text->empty())
        return defaultValue;
    return leadingNumber(*text);
}

bool writeRegistryString(const ProgramKey* key, std::string_view section, std::string_view name,
                         std::string_view text) {
    if (!key)
        return false;
    // The length test comes first, so an overlong key does not reach the store and is reported
    // like a refused write.
    if (keyFits(section, name) && key->store().write(std::string(section), std::string(name), std::string(text)))
        return true;
    reportWriteFailure(section, name);
    return false;
}

bool writeRegistryInt(const ProgramKey* key, std::string_view section, std::string_view name, long value) {
    // A 64-bit long needs at most 20 characters with its sign, so 24 are enough. to_chars writes
    // no ending zero, hence the view built from the end pointer.
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    return writeRegistryString(key, section, name, std::string_view(digits, static_cast<size_t>(end - digits)));
}

long readSetting(const ProgramKey* key, const IntSetting& setting) {
    return readRegistryInt(key, setting.section, setting.name, setting.defaultValue);
}

std::string readSetting(const ProgramKey* key, const TextSetting& setting, size_t size) {
    return readRegistryString(key, setting.section, setting.name, setting.defaultText, size);
}

bool writeSetting(const ProgramKey* key, const IntSetting& setting, long value) {
    return writeRegistryInt(key, setting.section, setting.name, value);
}

bool writeSetting(const ProgramKey* key, const TextSetting& setting, std::string_view text) {
    return writeRegistryString(key, setting.section, setting.name, text);
}

long settingValue(const IntSetting& setting) {
    std::unique_ptr<ProgramKey> key = openProgramKey();
    return readSetting(key.get(), setting);
}

bool settingOn(const IntSetting& setting) { return settingValue(setting) != 0; }

namespace {
int theMeasureUnit = -1;  // -1: not read yet
}  // namespace

int measureUnit() {
    if (theMeasureUnit < 0) {
        long unit = settingValue(setting::Measure);
        if (unit < 0) {
            std::unique_ptr<ProgramKey> key = openProgramKey();
            unit = readRegistryInt(key.get(), "intl", "iMeasure", 1);
        }
        // Folds other values into the two units: 0 stays metric, anything else becomes 1. The
        // cache is thereby non-negative and the settings are not read again.
        theMeasureUnit = unit == 0 ? 0 : 1;
    }
    return theMeasureUnit;
}

void setMeasureUnit(int unit) { theMeasureUnit = unit < 0 ? -1 : (unit == 0 ? 0 : 1); }

}  // namespace scrivan
