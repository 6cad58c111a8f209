// The program's settings below its program key: opening the key, reading and writing texts and
// numbers by section and name, and the named settings with their defaults.
#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "base/settings.h"

namespace scrivan {

// Section and name joined by "\" make a setting's key: at most 255 characters.
constexpr size_t MaxSettingKeyChars = 255;
// A number setting is read as a text of at most 63 characters.
constexpr size_t MaxSettingNumberChars = 63;
// The buffer size of a read that takes the stored text whatever its length.
constexpr size_t NoSizeLimit = std::numeric_limits<size_t>::max();

// The open program key: one group of reads and writes on the installed settings store. Closing it
// (or destroying it) makes the writes lasting.
class ProgramKey {
public:
    explicit ProgramKey(SettingsStore& store) : store_(store) {}
    ~ProgramKey() { store_.flush(); }
    ProgramKey(const ProgramKey&) = delete;
    ProgramKey& operator=(const ProgramKey&) = delete;
    SettingsStore& store() const { return store_; }

private:
    SettingsStore& store_;
};

// Opens the program key over the installed store.
std::unique_ptr<ProgramKey> openProgramKey();
void closeProgramKey(std::unique_ptr<ProgramKey>& key);

// The setting's text. A missing setting, or one whose text does not fit a buffer of size characters
// (with its ending zero; a path in any script counts as long as it reads), gives the default cut to
// size - 1 characters; a stored empty text stays empty.
// A null key reads every setting as missing.
std::string readRegistryString(const ProgramKey* key, std::string_view section, std::string_view name,
                               std::string_view defaultText, size_t size = NoSizeLimit);
// The setting as a decimal number (its leading digits; 0 for a text without them); a missing or
// empty setting gives the default.
long readRegistryInt(const ProgramKey* key, std::string_view section, std::string_view name, long defaultValue);
// Stores the text. A failure shows "Error writing [section]name to registry" in the system's own
// message box and gives false; a null key writes nothing and gives false.
bool writeRegistryString(const ProgramKey* key, std::string_view section, std::string_view name, std::string_view text);
bool writeRegistryInt(const ProgramKey* key, std::string_view section, std::string_view name, long value);

// A named setting and its default.
struct IntSetting {
    std::string_view section;
    std::string_view name;
    long defaultValue;
};
struct TextSetting {
    std::string_view section;
    std::string_view name;
    std::string_view defaultText;
};

long readSetting(const ProgramKey* key, const IntSetting& setting);
std::string readSetting(const ProgramKey* key, const TextSetting& setting, size_t size = NoSizeLimit);
bool writeSetting(const ProgramKey* key, const IntSetting& setting, long value);
bool writeSetting(const ProgramKey* key, const TextSetting& setting, std::string_view text);
// One read with a key of its own, for a single preference.
long settingValue(const IntSetting& setting);
bool settingOn(const IntSetting& setting);

// The unit the program shows lengths in: 0 metric, 1 English. Read on first use from "Measure",
// whose -1 takes the system's unit (section "intl", "iMeasure", 1 when missing); setMeasureUnit
// changes it for the run (-1: read again at the next use).
int measureUnit();
void setMeasureUnit(int unit);

namespace setting {

// Sections. The main section is the short product word.
inline constexpr std::string_view MainSection = "scrivan";
inline constexpr std::string_view PreferencesSection = "Preferences";
inline constexpr std::string_view RecentFilesSection = "Recent Files";      // "File%d", 0 to 7
inline constexpr std::string_view DataSheetsSection = "Data Sheets";        // "datasheet%d"
inline constexpr std::string_view GameSystemsSection = "GameSystems";       // "system%d"
inline constexpr std::string_view AltFormatSection = "AltFormat";           // "game system\list"
inline constexpr std::string_view ConfigParamsSection = "ConfigParams";     // "ConfigParams\game system"
inline constexpr std::string_view RulesSection = "Rules";                   // "Rules\system", "Rules\system\category"
inline constexpr std::string_view DieRollerSection = "Die Roller";
inline constexpr std::string_view TipsSection = "Tips";
inline constexpr std::string_view ShortcutsSection = "Shortcuts";
inline constexpr std::string_view PictureLibrarySection = "Picture Library";
inline constexpr std::string_view TextEditFontSection = "TextEditFont";
inline constexpr std::string_view TextFileFormatSection = "TextFileFormat";
// The folders where help files were last found, one value per help-file name.
inline constexpr std::string_view HelpFoldersSection = "HelpFolders";

// The main section. "Source Directory" defaults to the program directory, which callers supply.
inline constexpr TextSetting SourceDirectory{MainSection, "Source Directory", ""};
inline constexpr TextSetting ScreenPos{MainSection, "screenPos", ""};  // "%d %d %d %d": x y width height
inline constexpr IntSetting Maximized{MainSection, "maximized", 0};
inline constexpr TextSetting SelectItemDlgRect{MainSection, "selectItemDlgRect", ""};
inline constexpr TextSetting GameSystem{MainSection, "gameSystem", ""};
inline constexpr TextSetting CurDir{MainSection, "curDir", ""};
inline constexpr IntSetting MaxUndo{MainSection, "MaxUndo", 50};
inline constexpr IntSetting Binary{MainSection, "binary", 1};
inline constexpr IntSetting EditAddedOptions{MainSection, "editAddedOptions", 1};
inline constexpr IntSetting SnapToGrid{MainSection, "SnapToGrid", 0};
inline constexpr IntSetting ShowRuler{MainSection, "ShowRuler", 1};
inline constexpr IntSetting OverlappingWindows{MainSection, "OverlappingWindows", 0};
inline constexpr IntSetting PrintAssociatedFiles{MainSection, "PrintAssociatedFiles", 1};
inline constexpr IntSetting ApplyRules{MainSection, "ApplyRules", 0};
inline constexpr IntSetting Measure{MainSection, "Measure", -1};  // -1: the system's unit; 0 metric, 1 English
inline constexpr TextSetting DefTemplate{MainSection, "defTemplate", ""};
inline constexpr TextSetting NewFileGameSystem{MainSection, "NewFileGameSystem", ""};
inline constexpr IntSetting CopyrightDelay{MainSection, "CopyrightDelay", 0};  // 0 keeps 1500 ms
inline constexpr IntSetting MultiFilterType{MainSection, "MultiFilterType", 200};
inline constexpr IntSetting MultiFilterSamePage{MainSection, "MultiFilterSamePage", 0};
// Its default is the value of "PrintAssociatedFiles"; 1 here is that setting's own default.
inline constexpr IntSetting IncludeAssociatedFiles{MainSection, "IncludeAssociatedFiles", 1};
inline constexpr TextSetting MultiFilterExtension{MainSection, "MultiFilterExtension", ""};
inline constexpr TextSetting MultiFilterFilterName{MainSection, "MultiFilterFilterName", ""};
inline constexpr TextSetting MultiFilterGameSystem{MainSection, "MultiFilterGameSystem", ""};
inline constexpr TextSetting NameFile{MainSection, "NameFile", "first.nam"};
inline constexpr IntSetting ConversionWait{MainSection, "ConversionWait", 60};  // seconds

// Preferences.
inline constexpr IntSetting ShowButtonBar{PreferencesSection, "showButtonBar", 1};
inline constexpr IntSetting ShowStatusBar{PreferencesSection, "showStatusBar", 1};
inline constexpr IntSetting ShowTipWindow{PreferencesSection, "showTipWindow", 1};
inline constexpr IntSetting ShowRules{PreferencesSection, "ShowRules", 1};
inline constexpr IntSetting ConfirmMultipleDeletions{PreferencesSection, "ConfirmMultipleDeletions", 1};
inline constexpr IntSetting ShortFileNames{PreferencesSection, "Short File Names", 0};
inline constexpr IntSetting ShowNamesOnly{PreferencesSection, "ShowNamesOnly", 0};
inline constexpr IntSetting CheckReq{PreferencesSection, "CheckReq", 1};
inline constexpr IntSetting DisallowIfNotSatisfied{PreferencesSection, "DisallowIfNotSatisfied", 0};
inline constexpr IntSetting NoBadValueDlg{PreferencesSection, "NoBadValueDlg", 0};
inline constexpr IntSetting MakeBackups{PreferencesSection, "MakeBackups", 1};
inline constexpr IntSetting ShowHourGlass{PreferencesSection, "ShowHourGlass", 1};
inline constexpr IntSetting AskForFilters{PreferencesSection, "AskForFilters", 1};
inline constexpr IntSetting UseFractions{PreferencesSection, "UseFractions", 1};
inline constexpr IntSetting SetDlgBGColor{PreferencesSection, "setDlgBGColor", 0};
inline constexpr IntSetting DlgBGColor{PreferencesSection, "DlgBGColor", -1};
inline constexpr TextSetting Editor{PreferencesSection, "Editor", ""};  // "notepad.exe" counts as empty

// Other sections.
inline constexpr IntSetting ShortcutsShow{ShortcutsSection, "Show", 1};
inline constexpr IntSetting ShortcutsWidth{ShortcutsSection, "Width", 200};  // pixels
inline constexpr TextSetting TipsLocation{TipsSection, "Location", ""};
inline constexpr TextSetting PictureLibraryDirectory{PictureLibrarySection, "Directory", ""};
inline constexpr TextSetting PictureLibraryLocation{PictureLibrarySection, "Location", ""};
// The program that shows a game system's help file (started with the file and the keyword); empty: none.
inline constexpr TextSetting HelpViewer{PreferencesSection, "HelpViewer", ""};

// The page setup of printed text windows and details (twips).
inline constexpr IntSetting TextFileLeftMargin{TextFileFormatSection, "LeftMargin", 1080};
inline constexpr IntSetting TextFileRightMargin{TextFileFormatSection, "RightMargin", 1080};
inline constexpr IntSetting TextFileTopMargin{TextFileFormatSection, "TopMargin", 1080};
inline constexpr IntSetting TextFileBottomMargin{TextFileFormatSection, "BottomMargin", 1440};
inline constexpr IntSetting TextFileShowFooters{TextFileFormatSection, "ShowFooters", 1};

// The die roller's options and its window rectangle ("%d %d %d %d": left top right bottom); its
// preset captions are "dierollbutton%d" and its history "dieroll%d" (N = 1 to 10) in its section.
inline constexpr IntSetting DieShowRolls{DieRollerSection, "Show Rolls", 1};
inline constexpr IntSetting DieShowBody{DieRollerSection, "Show BODY", 0};
inline constexpr IntSetting DieDrawDice{DieRollerSection, "Draw Dice", 1};
inline constexpr IntSetting DieDrawPips{DieRollerSection, "Draw D6 Pips", 1};
inline constexpr IntSetting DieUseBitmaps{DieRollerSection, "Use Die Bitmaps", 1};
inline constexpr IntSetting DieFontSize{DieRollerSection, "Die Font Size", 16};
inline constexpr IntSetting DieAlwaysOnTop{DieRollerSection, "Always On Top", 0};
inline constexpr IntSetting DiePlaySounds{DieRollerSection, "Play Sound Effects", 1};
inline constexpr TextSetting DieScreenPosition{DieRollerSection, "Screen Position", "-1 -1 -1 -1"};

}  // namespace setting
}  // namespace scrivan
