// A sheet's details through the built-ins that read them: stored RTF, plain text and HTML.
#include <gtest/gtest.h>

#include "richtext/sheet_details.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

TEST(SheetDetails, BuiltinsGiveTheDetailsAsStoredAsTextAndAsHtml) {
    FileInfo sheet;
    EXPECT_FALSE(sheetHasDetails(sheet));
    EXPECT_EQ(detailsBuiltin(sheet, "detailstext"), "");
    EXPECT_EQ(detailsBuiltin(sheet, "detailshtml"), "");

    sheet.details = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Serif;}}\\b Bold\\b0  text\\par caf\\'e9}";
    EXPECT_TRUE(sheetHasDetails(sheet));
    EXPECT_EQ(detailsBuiltin(sheet, "detailsrtf"), sheet.details);
    EXPECT_EQ(detailsBuiltin(sheet, "DetailsText"), "Bold text\r\ncaf\xC3\xA9");
    EXPECT_EQ(detailsBuiltin(sheet, "detailsHTML"), "<p><b>Bold</b> text</p>\r\n<p>caf\xC3\xA9</p>\r\n");
    EXPECT_EQ(detailsBuiltin(sheet, "notes"), std::nullopt);
    EXPECT_EQ(detailsBuiltin(sheet, "details"), std::nullopt);

    sheet.details = "{\\rtf1 unfinished";  // details that do not read give no text
    EXPECT_EQ(detailsBuiltin(sheet, "detailstext"), "");
    EXPECT_EQ(detailsBuiltin(sheet, "detailshtml"), "");
    EXPECT_EQ(detailsBuiltin(sheet, "detailsrtf"), sheet.details);
    EXPECT_EQ(rtfToPlainText(sheet.details), std::nullopt);
    EXPECT_EQ(rtfToPlainText("a\\tab b"), "a\tb");
}

}  // namespace
}  // namespace scrivan
