// Reading, showing and storing the preference parameters of the game systems.
#include "script/game_system_preferences.h"

#include <algorithm>
#include <memory>

#include "base/messages.h"
#include "base/registry_settings.h"
#include "base/text.h"
#include "files/files.h"
#include "files/path_parts.h"
#include "files/paths.h"
#include "files/profile_file.h"
#include "gamesystem/game_systems.h"
#include "script/script_dialog.h"
#include "script/script_keywords.h"
#include "sheet/game_system_records.h"
#include "sheet/records.h"

namespace scrivan {
namespace {

// Fills the linked parameter lists of the game systems from preference files, shows such a list as
// a script dialog and stores the values that changed. A scan empties the lists, then reads the
// files in name order; a section becomes a parameter in readParam, which takes its value from the
// registry or else from the file's default. The order of the list ties the steps together: the
// dialog gets one control per parameter, and applying it finds the parameter by the control's
// index. The list must therefore stay unchanged between building the dialog and applying it.
constexpr std::string_view ConfigurationSection = "Configuration";
constexpr size_t GameSystemNameChars = 23;
constexpr size_t PromptChars = 511;
constexpr size_t DefaultValueChars = 255;
constexpr size_t ValuesChars = 1023;
constexpr size_t StoredValueChars = 255;

struct PreferenceType {
    std::string_view word;
    int32_t kind;
};

// Serves both directions: kindOfType goes from word to kind, and isPreferenceKind accepts only
// kinds listed here. A new kind needs a row, or its sections are skipped on reading.
constexpr PreferenceType PreferenceTypes[] = {
    {"checkbox", ScCheckbox}, {"prompt", ScText},     {"number", ScNumber},     {"edittext", ScEditText},
    {"dropdown", ScDropdown}, {"listbox", ScListbox}, {"treelist", ScTreeList},
};

// The result 0 means that the word is unknown; readParam relies on it to skip the section.
int32_t kindOfType(std::string_view type) {
    for (const PreferenceType& known : PreferenceTypes)
        if (equalsNoCase(type, known.word))
            return known.kind;
    return 0;
}

bool isPreferenceKind(int32_t kind) {
    return std::any_of(std::begin(PreferenceTypes), std::end(PreferenceTypes),
                       [&](const PreferenceType& known) { return known.kind == kind; });
}

// These are the kinds for which readParam reads "Values"; for the others the list stays empty.
bool isListKind(int32_t kind) { return kind == ScDropdown || kind == ScListbox || kind == ScTreeList; }

// Reading and both ways of storing build the section name here, so a value is looked up where it
// was written.
std::string paramSection(const GameSystem& system) {
    return std::string(setting::ConfigParamsSection) + "\\" + std::string(system.name.view());
}

// Empty pieces are dropped: "a;;b" gives "a" and "b", and an empty text gives no values. When no
// ";" is left, end is the text's size, so start becomes one more than that and the loop ends.
std::vector<std::string> splitValues(std::string_view text) {
    std::vector<std::string> values;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = std::min(text.find(';', start), text.size());
        if (end > start)
            values.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return values;
}

// The section names once each (without case), in file order.
std::vector<std::string> distinctSections(const ProfileFile& file) {
    std::vector<std::string> names;
    for (std::string& name : file.sectionNames())
        if (std::none_of(names.begin(), names.end(), [&](const std::string& seen) { return equalsNoCase(seen, name); }))
            names.push_back(std::move(name));
    return names;
}

// Null means that the section declares no usable parameter; the caller passes on to the next one.
// The section's name is also the name its value is stored under, so renaming a section in the file
// loses the stored value.
std::unique_ptr<PreferenceParam> readParam(const ProfileFile& file, const std::string& section,
                                           const ProgramKey* key, const std::string& storeSection) {
    int32_t kind = kindOfType(file.text(section, "Type", "", 255));
    std::string prompt = file.text(section, "Prompt", "", PromptChars);
    if (kind == 0 || prompt.empty())
        return nullptr;
    auto param = std::make_unique<PreferenceParam>();
    param->name = section;
    param->prompt = std::move(prompt);
    param->kind = kind;
    param->defaultValue = file.text(section, "DefaultValue", "", DefaultValueChars);
    if (isListKind(kind))
        param->values = splitValues(file.text(section, "Values", "", ValuesChars));
    param->value = readRegistryString(key, storeSection, section, param->defaultValue, StoredValueChars + 1);
    return param;
}

// The parameter a dialog control stands for: the controls are made in list order.
PreferenceParam* paramAt(GameSystem& system, size_t index) {
    // Null when the index lies past the end of the list, which the caller has to test.
    PreferenceParam* param = system.preferences;
    for (; param && index > 0; --index)
        param = param->next;
    return param;
}

}  // namespace

void scanGameSystemPreferences() {
    // All lists are freed before any file is read, since readPreferenceFile only appends and a
    // second scan would otherwise double the parameters.
    for (GameSystem* system = allGameSystems(); system; system = system->next) {
        freePreferenceParams(system->preferences);
        system->preferences = nullptr;
    }
    std::vector<std::string> names;
    for (const FoundFile& found : findFiles(joinPath(sourceDirectory(), "*.pref"), false))
        if (!found.isFolder)
            names.push_back(found.name);
    // Names that differ only in case fall back to the exact comparison, so the order of the files,
    // and with it that of the parameters, does not depend on the order in which they were found.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int order = compareNoCaseText(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    for (const std::string& name : names) {
        std::string path = joinPath(sourceDirectory(), name);
        std::optional<ProfileFile> file = ProfileFile::load(path);
        if (!file)
            continue;
        std::string gameSystem = file->text(ConfigurationSection, "GameSystem", "", GameSystemNameChars);
        if (gameSystem.empty())
            continue;
        // A file that names an unknown game system is passed over without a message.
        if (GameSystem* system = getGameSystem(gameSystem, allGameSystems()))
            readPreferenceFile(*system, path);
    }
}

bool readPreferenceFile(GameSystem& system, std::string_view path) {
    std::optional<ProfileFile> file = ProfileFile::load(path);
    if (!file)
        return false;
    std::unique_ptr<ProgramKey> key = openProgramKey();
    std::string storeSection = paramSection(system);
    // Here end points at the link to fill next: the list's head when it is empty, else the next
    // field of the last parameter. Several files for one game system thus join into one list.
    PreferenceParam** end = &system.preferences;
    while (*end)
        end = &(*end)->next;
    for (const std::string& section : distinctSections(*file)) {
        if (equalsNoCase(section, ConfigurationSection))
            continue;
        // Ownership passes to the game system's list, which freePreferenceParams releases at the
        // next scan.
        if (std::unique_ptr<PreferenceParam> param = readParam(*file, section, key.get(), storeSection)) {
            *end = param.release();
            end = &(*end)->next;
        }
    }
    return true;
}

bool savePreferenceValues(GameSystem& system) {
    std::unique_ptr<ProgramKey> key = openProgramKey();
    std::string section = paramSection(system);
    bool written = true;
    // The write stands before "&& written" so that it still runs after an earlier failure; the
    // other way round, the first failure would skip the remaining parameters.
    for (PreferenceParam* param = system.preferences; param; param = param->next)
        written = writeRegistryString(key.get(), section, param->name, param->value) && written;
    return written;
}

bool buildPreferencesDialog(const GameSystem& system, const std::string& helpFile, ScriptDialog& dialog) {
    dialog.title = formatText("%s Preferences", std::string(system.name.view()).c_str());
    dialog.table = nullptr;
    dialog.helpFile = helpFile;
    dialog.controls.clear();
    for (const PreferenceParam* param = system.preferences; param; param = param->next) {
        // The dialog is left half filled here, so a caller must not run it after false.
        if (!isPreferenceKind(param->kind)) {
            showMessage("%s", "Missing case in editGameSystemPreferences");
            return false;
        }
        ScriptControl control;
        control.kind = param->kind;
        control.label = param->prompt;
        control.variable = param->name;  // names the control in answers given in advance
        // A ScText control shows its prompt alone; applyPreferencesDialog leaves out the same
        // kind, so its value is not overwritten.
        if (param->kind != ScText)
            control.text = param->value;
        for (const std::string& value : param->values)
            control.entries.push_back({value, 0});
        // A control is added for ScText as well. Skipping one would shift the indexes by which
        // applyPreferencesDialog finds the parameters.
        dialog.controls.push_back(std::move(control));
    }
    return true;
}

void applyPreferencesDialog(GameSystem& system, const ScriptDialog& dialog) {
    // A value the dialog gives back as it was stays as stored: a default never chosen stays unwritten.
    std::unique_ptr<ProgramKey> key = openProgramKey();
    std::string section = paramSection(system);
    for (size_t i = 0; i < dialog.controls.size(); ++i) {
        const ScriptControl& control = dialog.controls[i];
        PreferenceParam* param = paramAt(system, i);
        if (param && control.kind != ScText && control.text != param->value) {
            param->value = control.text;
            writeRegistryString(key.get(), section, param->name, param->value);
        }
    }
}

// The parameters are touched only after the dialog has run and was not cancelled, because the
// controls hold copies of the values until applyPreferencesDialog takes them over.
bool editGameSystemPreferences(GameSystem& system, const std::string& helpFile) {
    if (!system.preferences)
        return false;
    ScriptDialog dialog;
    if (!buildPreferencesDialog(system, helpFile, dialog))
        return false;
    if (runScriptDialog(dialog) == 0 || dialog.cancelled)
        return false;
    applyPreferencesDialog(system, dialog);
    return true;
}

}  // namespace scrivan
