// Stored files written by older programs hold their texts in Windows-1252: a sheet read from such a
// file holds UTF-8 throughout (names, field values, cost modifiers), filters match it with their
// own translations, and it is written back as UTF-8.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "filters/filter_file.h"
#include "filters/filter_record.h"
#include "filters/filter_run.h"
#include "item_values_test_support.h"
#include "items/item_values.h"
#include "sheet/records.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_writer.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;

// Bytes as an older program stored them: é is 0xE9, ½ is 0xBD, × is 0xD7.
const char* const OldSheet = R"(
dialog "Main" 200 100
  edittext "Ren)" "\xE9" R"(e" 1 1 10 10 CharName
  edittext "Caf)" "\xE9" R"( au lait" 1 1 10 10 Drink
end
list "Gear"
  var GearCost 0
  item "Caf)" "\xE9" R"( Lamp"
    cost 4
    opt
      frac "Fine Make" "+)" "\xBD" R"("
    end
  item "Reed Cloak"
    cost 5
    opt
      mult "Heirloom" ")" "\xD7" R"(2"
    end
end)";

test::EngineSheet readWithEngine(const fs::path& path) {
    SheetReadHooks saved = sheetReadHooks();
    installItemValueEngine();
    auto loaded = loadSheetFile(path);
    sheetReadHooks() = saved;
    return test::EngineSheet(loaded.release());
}

// What the sheet holds: its field texts, items, option values, costs and total.
std::string contents(FileInfo& sheet) {
    std::string out;
    for (const DialogField* f = sheet.dialogs[0].fields; f; f = f->next)
        out += f->name + "=" + f->text + "\n";
    ListWindow& gear = sheet.lists[0];
    for (const ListItem* item = gear.items; item; item = item->next) {
        out += item->name + " " + std::to_string(item->totalCost);
        for (const ItemOption* o = item->options; o; o = o->next)
            out += " " + o->name + ":" + o->value;
        out += "\n";
    }
    return out + "total " + std::to_string(gear.total) + "\n";
}

TEST(Windows1252StoredText, ASheetOfOlderBytesReadsAsUtf8FiltersAndSavesTheSame) {
    test::ScriptedHost host;
    test::EngineSheet sheet = test::readEngineSheet(test::sheetText(OldSheet));
    ASSERT_TRUE(sheet) << host.lastText();
    // The modifiers count: 4 × 1.5 = 6 and 5 × 2 = 10.
    const std::string expected = "CharName=Renée\nDrink=Café au lait\n"
                                 "Café Lamp 6.000000 Fine Make:+½\nReed Cloak 10.000000 Heirloom:×2\n"
                                 "total 16.000000\n";
    EXPECT_EQ(contents(*sheet), expected);

    // A filter stored in Windows-1252 whose translation takes é to e.
    fs::path folder = fs::temp_directory_path() / ("scrivan_1252_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::path filterPath = folder / "plain.flt";
    std::ofstream(filterPath, std::ios::binary)
        << "@description plain letters\n@trans \xE9 e\n%@Main.CharName% %@Main.Drink%\n";
    Filter filter;
    ASSERT_TRUE(loadFilter(sheet.get(), filterPath.string(), filter, true)) << host.lastText();
    EXPECT_EQ(runFilter(sheet.get(), filter, false), std::optional<std::string>("Renee Cafe au lait\r\n"));

    for (TokenForm form : {TokenForm::Binary, TokenForm::Text}) {
        fs::path saved = folder / (form == TokenForm::Binary ? "binary.chr" : "text.chr");
        ASSERT_TRUE(saveSheet(*sheet, saved.string(), form));
        test::EngineSheet reread = readWithEngine(saved);
        ASSERT_TRUE(reread) << host.lastText();
        EXPECT_EQ(contents(*reread), expected);
    }
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
    fs::remove_all(folder);
}

}  // namespace
}  // namespace scrivan
