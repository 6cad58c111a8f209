// Reading, checking and writing the program's preferences.
#include "files/preferences.h"

#include <cmath>
#include <filesystem>

#include "base/messages.h"
#include "base/numbers.h"
#include "base/registry_settings.h"
#include "files/paths.h"

namespace scrivan {
namespace {

// Moves the preferences between the settings store, the program's own values and the struct that a
// dialog edits. Reading fills a whole struct; writing takes the edited struct and the one it
// started from, and stores the settings that differ. The source directory is checked before
// anything is stored, so a refusal leaves all values as they were. The loading delay is stored in
// milliseconds but edited as text in seconds, and two functions convert between the forms.
constexpr long MaxDelayMilliseconds = 60000;

bool on(const ProgramKey* key, const IntSetting& setting) { return readSetting(key, setting) != 0; }

}  // namespace

// The measure and the source directory come from the program's current values, while the other
// fields are read through the key.
Preferences readPreferences() {
    auto key = openProgramKey();
    // Borrowed from `key`, which has to stay alive until the last read below.
    const ProgramKey* k = key.get();
    Preferences p;
    p.showNamesOnly = on(k, setting::ShowNamesOnly);
    p.checkRequirements = on(k, setting::CheckReq);
    p.disallowIfNotSatisfied = on(k, setting::DisallowIfNotSatisfied);
    p.noBadValueDialog = on(k, setting::NoBadValueDlg);
    p.measure = measureUnit();
    p.dialogBackground = on(k, setting::SetDlgBGColor);
    long colour = readSetting(k, setting::DlgBGColor);
    // A negative stored colour counts as not set and gives the default.
    p.dialogColour = colour < 0 ? DefaultDialogColour : colour;
    p.makeBackups = on(k, setting::MakeBackups);
    p.showButtonBar = on(k, setting::ShowButtonBar);
    p.showStatusBar = on(k, setting::ShowStatusBar);
    p.askForFilters = on(k, setting::AskForFilters);
    p.showHourGlass = on(k, setting::ShowHourGlass);
    p.binarySave = on(k, setting::Binary);
    p.editAddedOptions = on(k, setting::EditAddedOptions);
    p.useFractions = on(k, setting::UseFractions);
    p.showRules = on(k, setting::ShowRules);
    p.confirmMultipleDeletions = on(k, setting::ConfirmMultipleDeletions);
    p.delaySeconds = delaySecondsText(readSetting(k, setting::CopyrightDelay));
    p.editor = readSetting(k, setting::Editor, 261);
    p.sourceDirectory = sourceDirectory();
    return p;
}

long delayMilliseconds(std::string_view seconds) {
    double value = std::min(parseLeadingDouble(seconds), 60.0) * 1000.0;
    // Written as a negated test so that a NaN also ends here, along with zero and negative input;
    // the cast below then sees positive numbers only.
    if (!(value > 0))
        return 0;
    // "2.5" gives 2500, "75" is first cut to 60 and gives 60000, and "0.0004" gives 0.4, which
    // floors to 0.
    return std::min(static_cast<long>(std::floor(value)), MaxDelayMilliseconds);
}

std::string delaySecondsText(long milliseconds) {
    // 2540 milliseconds become "2.5", so the text cannot be turned back into the exact stored
    // number.
    std::string text = formatFixed(milliseconds / 1000.0, 1);
    return text.size() < 3 ? std::string(3 - text.size(), ' ') + text : text;
}

bool checkSourceDirectory(std::string_view folder) {
    // The error code overload reports a failed lookup as false instead of throwing.
    std::error_code error;
    if (!folder.empty() && std::filesystem::is_directory(locateFile(folder), error))
        return true;
    // A string view need not end in a null character, which "%s" requires, hence the copy.
    std::string shown(folder);
    showMessage("The source directory %s does not exist.", shown.c_str());
    return false;
}

bool writePreferences(const Preferences& p, const Preferences& before) {
    if (!checkSourceDirectory(p.sourceDirectory))
        return false;
    // These three update the running program whether or not the value changed; the measure has no
    // `put` below.
    setSourceDirectory(p.sourceDirectory);
    setMeasureUnit(p.measure);
    setUseFractions(p.useFractions);
    auto key = openProgramKey();
    const ProgramKey* k = key.get();
    // A value the dialog left as it found it stays as stored: the delay keeps milliseconds its one
    // decimal cannot show, and a setting never written stays unwritten.
    auto put = [k](const auto& setting, const auto& now, const auto& was) {
        if (now != was)
            writeSetting(k, setting, now);
    };
    put(setting::ShowNamesOnly, p.showNamesOnly, before.showNamesOnly);
    put(setting::CheckReq, p.checkRequirements, before.checkRequirements);
    put(setting::DisallowIfNotSatisfied, p.disallowIfNotSatisfied, before.disallowIfNotSatisfied);
    put(setting::NoBadValueDlg, p.noBadValueDialog, before.noBadValueDialog);
    put(setting::MakeBackups, p.makeBackups, before.makeBackups);
    put(setting::ShowButtonBar, p.showButtonBar, before.showButtonBar);
    put(setting::ShowStatusBar, p.showStatusBar, before.showStatusBar);
    put(setting::AskForFilters, p.askForFilters, before.askForFilters);
    put(setting::ShowHourGlass, p.showHourGlass, before.showHourGlass);
    put(setting::Binary, p.binarySave, before.binarySave);
    put(setting::EditAddedOptions, p.editAddedOptions, before.editAddedOptions);
    put(setting::UseFractions, p.useFractions, before.useFractions);
    put(setting::ShowRules, p.showRules, before.showRules);
    put(setting::ConfirmMultipleDeletions, p.confirmMultipleDeletions, before.confirmMultipleDeletions);
    // Compares the shown texts, not milliseconds: with 2540 stored and "2.5" left alone nothing is
    // written, whereas converting it would store 2500.
    if (p.delaySeconds != before.delaySeconds)
        writeSetting(k, setting::CopyrightDelay, delayMilliseconds(p.delaySeconds));
    put(setting::Editor, p.editor, before.editor);
    put(setting::SourceDirectory, p.sourceDirectory, before.sourceDirectory);
    // Colour and switch are written together when either changes. Turning the background off also
    // stores the default colour, so the chosen one is not kept for later.
    if (p.dialogBackground != before.dialogBackground || p.dialogColour != before.dialogColour) {
        writeSetting(k, setting::DlgBGColor, p.dialogBackground ? p.dialogColour : DefaultDialogColour);
        writeSetting(k, setting::SetDlgBGColor, p.dialogBackground);
    }
    return true;
}

}  // namespace scrivan
