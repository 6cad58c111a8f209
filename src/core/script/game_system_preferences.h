// The preference parameters a game system declares in its ".pref" files of the data folder: read at
// start into the game system, shown in a script dialog built from them, and stored under
// "ConfigParams\<game system>".
#pragma once

#include <string>
#include <string_view>

namespace scrivan {

struct GameSystem;
struct ScriptDialog;

// Reads every "*.pref" file of the data folder (in name order, without case) into the game system
// that its "[Configuration] GameSystem" names, replacing what an earlier scan read; a file without
// that value is passed over.
void scanGameSystemPreferences();

// Appends the parameters of every section of the file (other than "Configuration") to the game
// system's list; each takes its stored value, else its default. A section of an unknown Type or
// without Prompt is skipped. False when the file cannot be read.
bool readPreferenceFile(GameSystem& system, std::string_view path);

// Writes every parameter's current value to "ConfigParams\<game system>". False when a write failed.
bool savePreferenceValues(GameSystem& system);

// The dialog "<game system> Preferences": one control per parameter showing its current value.
// False after "Missing case in editGameSystemPreferences" (a kind outside the seven).
bool buildPreferencesDialog(const GameSystem& system, const std::string& helpFile, ScriptDialog& dialog);
// The values of a dialog ended with OK become the parameters' current values; those that changed are stored.
void applyPreferencesDialog(GameSystem& system, const ScriptDialog& dialog);

// Shows the dialog through the script interaction (nothing without parameters) and stores the values
// on OK; Cancel changes nothing. True when the values were taken.
bool editGameSystemPreferences(GameSystem& system, const std::string& helpFile);

}  // namespace scrivan
