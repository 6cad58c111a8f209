// The game-system preferences: ".pref" files read into their game systems (every section, skipped
// sections, several files), stored values over defaults, and the dialog built from them answered
// with OK and Cancel through scripted answers.
#include <gtest/gtest.h>

#include <fstream>

#include "base/registry_settings.h"
#include "data_sheet_test_support.h"
#include "script/dialog_answers.h"
#include "script/game_system_preferences.h"
#include "script/script_dialog.h"
#include "script/script_interaction.h"
#include "script/script_keywords.h"
#include "sheet/game_system_records.h"

namespace scrivan::test {
namespace {

// Plays the user for dialogs: it answers from a prepared string and records what it was given, so
// a test can tell whether a dialog appeared at all.
class AnsweringInteraction final : public ScriptInteraction {
public:
    int runDialog(ScriptDialog& dialog) override {
        // The description is taken before the answer is applied, so it holds the values the dialog
        // opened with.
        shown = describeScriptDialog(dialog);
        title = dialog.title;
        return answerScriptDialog(dialog, answer);
    }
    // The first word closes the dialog, and the entries after it, separated by semicolons, set
    // controls by name, as in "ok;Flag=0".
    std::string answer = "ok";
    std::string shown;
    std::string title;
};

class GameSystemPreferencesTest : public DataSheetTest {
protected:
    void SetUp() override {
        DataSheetTest::SetUp();
        // The interaction is installed for the whole program, so the one it displaces is kept for
        // TearDown.
        previousInteraction_ = setScriptInteraction(&interaction);
    }
    void TearDown() override {
        // Must happen before the fixture goes away: the installed object is a member of it, and
        // the pointer would otherwise outlive the object.
        setScriptInteraction(previousInteraction_);
        DataSheetTest::TearDown();
    }

    // Binary mode keeps the line feeds as written. The temporary stream closes at the end of the
    // statement, so the file is complete before a scan reads it.
    void writeFile(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // Searches without creating anything and returns null for an unknown name, so it can show that
    // a scan made no record.
    GameSystem* system(const std::string& name) {
        for (GameSystem* found = allGameSystems(); found; found = found->next)
            if (equalsNoCase(found->name.view(), name))
                return found;
        return nullptr;
    }
    // Lists the parameters in chain order as "name=value". A null system gives an empty list.
    static std::vector<std::string> names(const GameSystem* system) {
        std::vector<std::string> result;
        for (const PreferenceParam* param = system ? system->preferences : nullptr; param; param = param->next)
            result.push_back(param->name + "=" + param->value);
        return result;
    }
    static std::string stored(const std::string& gameSystem, const std::string& name) {
        auto key = openProgramKey();
        return readRegistryString(key.get(), "ConfigParams\\" + gameSystem, name, "<none>", 256);
    }

    AnsweringInteraction interaction;

private:
    ScriptInteraction* previousInteraction_ = nullptr;
};

// A file whose section names run far past 256 bytes: every section is read.
std::string longFile() {
    std::string text = "[Configuration]\nGameSystem=Testland\n";
    // The defaults alternate between 0 and 1, so the last section, number 19, has the value 1.
    for (int i = 0; i < 20; ++i)
        text += "[AVeryLongPreferenceParameterName" + std::to_string(i) + "]\nType=checkbox\nPrompt=P\nDefaultValue=" +
                std::to_string(i % 2) + "\n";
    return text;
}

TEST_F(GameSystemPreferencesTest, ScanReadsEverySectionOfEveryFileInOrderAndSkipsBadOnes) {
    // Section and key names vary in case to show that case does not matter. "Bad" has an unknown
    // type and "NoPrompt" lacks its prompt, so neither becomes a parameter.
    writeFile("b.pref",
              "[configuration]\ngamesystem=Testland\n"
              "[Mode]\ntype=DropDown\nprompt=Mode\nDefaultValue=Fast\nValues=Slow;;Fast;\n"
              "[Bad]\nType=slider\nPrompt=Nope\n"
              "[NoPrompt]\nType=checkbox\n"
              "[Note]\nType=prompt\nPrompt=Just words\n");
    // Written after b.pref but read before it, since the files are taken by name and not in the
    // order they were made.
    writeFile("A.pref", "[Configuration]\nGameSystem=Testland\n[Name]\nType=edittext\nPrompt=Name\nDefaultValue=Ann\n");
    // This file has no configuration section and so belongs to no game system; its parameter must
    // turn up nowhere.
    writeFile("c.pref", "[Other]\nType=checkbox\nPrompt=Orphan\n");
    writeFile("d.pref", longFile());
    {
        auto key = openProgramKey();
        // The value has to be stored before the scan, which is when stored values replace
        // defaults. Its name is in lower case while the parameter is "Name", so the match ignores
        // case.
        writeRegistryString(key.get(), "ConfigParams\\Testland", "name", "Bea");
    }
    scanGameSystemPreferences();
    GameSystem* testland = system("Testland");
    ASSERT_NE(testland, nullptr);
    std::vector<std::string> found = names(testland);
    // Name, Mode and Note make 3, and the long file adds 20. Its last section is therefore at
    // index 3 + 19 = 22.
    ASSERT_EQ(found.size(), 3u + 20u);
    EXPECT_EQ(found[0], "Name=Bea");  // the stored value over the default
    EXPECT_EQ(found[1], "Mode=Fast");
    EXPECT_EQ(found[2], "Note=");
    EXPECT_EQ(found[22], "AVeryLongPreferenceParameterName19=1");
    // The second parameter is Mode. "Slow;;Fast;" gives two entries, because empty ones are left
    // out.
    EXPECT_EQ(testland->preferences->next->values, (std::vector<std::string>{"Slow", "Fast"}));
    EXPECT_EQ(testland->preferences->next->kind, ScDropdown);
    EXPECT_EQ(system("Orphan"), nullptr);
}

TEST_F(GameSystemPreferencesTest, DialogShowsValuesAndOkStoresTheChangedParameters) {
    // The defaults cover different matches: "Fa" is the beginning of the entry "Fast", while "Zed"
    // fits no entry and selects nothing. The braces in Values nest A1 and A2 under A.
    writeFile("t.pref",
              "[Configuration]\nGameSystem=Testland\n"
              "[Flag]\nType=checkbox\nPrompt=Flag\nDefaultValue=1\n"
              "[Count]\nType=number\nPrompt=Count\nDefaultValue=3\n"
              "[Mode]\nType=listbox\nPrompt=Mode\nDefaultValue=Fa\nValues=Slow;Fast\n"
              "[Pick]\nType=dropdown\nPrompt=Pick\nDefaultValue=Zed\nValues=One;Two\n"
              "[Region]\nType=treelist\nPrompt=Region\nDefaultValue=B\nValues=A;{;A1;A2;};B\n");
    scanGameSystemPreferences();
    GameSystem* testland = system("Testland");
    ASSERT_NE(testland, nullptr);

    // Mode and Pick are left out of the answer, so their results come only from what the dialog
    // selected on opening.
    interaction.answer = "ok;Flag=0;Count=2+2;Region=A2";
    EXPECT_TRUE(editGameSystemPreferences(*testland, "testland.hlp"));
    EXPECT_EQ(interaction.title, "Testland Preferences");
    // Number fields keep the text as typed; the unselected drop-down keeps its old value.
    EXPECT_EQ(names(testland), (std::vector<std::string>{"Flag=0", "Count=2+2", "Mode=Fast", "Pick=Zed", "Region=A2"}));
    EXPECT_EQ(stored("Testland", "Flag"), "0");
    EXPECT_EQ(stored("Testland", "Count"), "2+2");
    // Mode is written although the answer did not touch it, since the selected entry "Fast"
    // differs from the old value "Fa".
    EXPECT_EQ(stored("Testland", "Mode"), "Fast") << "the list shows the entry the value begins";
    EXPECT_EQ(stored("Testland", "Pick"), "<none>") << "a default left as it was stays unwritten";
    EXPECT_EQ(stored("Testland", "Region"), "A2");
}

TEST_F(GameSystemPreferencesTest, CancelChangesNothingAndNoParametersShowsNoDialog) {
    writeFile("t.pref", "[Configuration]\nGameSystem=Testland\n[Flag]\nType=checkbox\nPrompt=Flag\nDefaultValue=1\n");
    scanGameSystemPreferences();
    GameSystem* testland = system("Testland");
    ASSERT_NE(testland, nullptr);
    // The answer changes the flag and then cancels, so the edit must reach neither the chain nor
    // the registry.
    interaction.answer = "cancel;Flag=0";
    EXPECT_FALSE(editGameSystemPreferences(*testland, ""));
    EXPECT_EQ(names(testland), (std::vector<std::string>{"Flag=1"}));
    EXPECT_EQ(stored("Testland", "Flag"), "<none>");

    // This look-up makes the record when the name is new, and such a record has no parameters.
    GameSystem* empty = getGameSystem("Emptyland", allGameSystems());
    ASSERT_NE(empty, nullptr);
    // The dialog cancelled above left its title here; without clearing it the last check could not
    // show that no second dialog ran.
    interaction.title.clear();
    EXPECT_FALSE(editGameSystemPreferences(*empty, ""));
    EXPECT_TRUE(interaction.title.empty());
}

TEST_F(GameSystemPreferencesTest, AnUnknownKindIsReportedAndNoDialogShows) {
    GameSystem* testland = getGameSystem("Testland", allGameSystems());
    ASSERT_NE(testland, nullptr);
    // Put into the chain by hand because reading a file skips unknown types, so a file could not
    // bring this kind as far as the dialog.
    testland->preferences = new PreferenceParam{nullptr, "X", "X", 12345, "", "", {}};
    ScriptDialog dialog;
    EXPECT_FALSE(buildPreferencesDialog(*testland, "", dialog));
    EXPECT_FALSE(editGameSystemPreferences(*testland, ""));
    EXPECT_TRUE(interaction.title.empty());
}

TEST_F(GameSystemPreferencesTest, TheSampleDeclaresDravikPreferences) {
    GameSystem* dravik = getGameSystem("Dravik", allGameSystems());
    ASSERT_NE(dravik, nullptr);
    // Reads one file straight into the given record, without a scan of the directory.
    ASSERT_TRUE(readPreferenceFile(*dravik, std::string(SCRIVAN_SAMPLE_DIR) + "/dravik.pref"));
    std::vector<std::string> found = names(dravik);
    EXPECT_EQ(found.size(), 7u);
    ScriptDialog dialog;
    ASSERT_TRUE(buildPreferencesDialog(*dravik, "", dialog));
    ASSERT_TRUE(openScriptDialog(dialog));
    // The test takes the last control for the region list, so a preference added to the end of the
    // sample changes this check as well as the count of 7.
    const ScriptControl& region = dialog.controls.back();
    ASSERT_EQ(region.selectedRows.size(), 1u);
    EXPECT_EQ(region.rows[static_cast<size_t>(region.selectedRows[0])].text, "Greywater");
    // Depth 1 is an entry nested one level below the top of the tree, so the default is found
    // inside a branch too.
    EXPECT_EQ(region.rows[static_cast<size_t>(region.selectedRows[0])].depth, 1);
}

}  // namespace
}  // namespace scrivan::test
