// The program's preferences as the Preferences dialog edits them: read from the settings store,
// the loading delay's seconds and milliseconds, the check of the source directory, and writing
// them back (with the program values that keep a copy for the run).
#pragma once

#include <string>
#include <string_view>

namespace scrivan {

struct Preferences {
    bool showNamesOnly = false;
    bool checkRequirements = true;
    bool disallowIfNotSatisfied = false;
    bool noBadValueDialog = false;
    int measure = 0;  // 0 metric, 1 English
    bool dialogBackground = false;
    long dialogColour = 0xC0C0C0;  // 0x00BBGGRR
    bool makeBackups = true;
    bool showButtonBar = true;
    bool showStatusBar = true;
    bool askForFilters = true;
    bool showHourGlass = true;
    bool binarySave = true;
    bool editAddedOptions = true;
    bool useFractions = true;
    bool showRules = true;
    bool confirmMultipleDeletions = true;
    std::string delaySeconds;  // the loading delay as the field shows it ("%3.1f")
    std::string editor;
    std::string sourceDirectory;
};

// The light grey that dialogs take while the background colour is off.
constexpr long DefaultDialogColour = 0xC0C0C0;

Preferences readPreferences();
// The field's seconds as stored milliseconds: at most 60 seconds, cut to whole milliseconds, a
// negative result 0.
long delayMilliseconds(std::string_view seconds);
// Stored milliseconds as the field's "%3.1f" seconds.
std::string delaySecondsText(long milliseconds);
// The source directory must be an existing folder; false after "The source directory %s does not exist.".
bool checkSourceDirectory(std::string_view folder);
// Checks the source directory, then stores the values in the settings and the program's copies
// (the measure only in the program: it is written at exit). A setting is written only when its
// value differs from `before`, so a delay of milliseconds the field cannot show stays. False when
// the check refused (nothing written).
bool writePreferences(const Preferences& chosen, const Preferences& before);

}  // namespace scrivan
