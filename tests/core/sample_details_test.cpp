// The sample characters' details: formatted rich text that reads as RTF with bold, italic, fonts,
// sizes, indents, bullets, tab stops and a Windows-1252 character, and that a saved sheet keeps byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "base/text.h"
#include "richtext/rich_text_model.h"
#include "richtext/rtf_reader.h"
#include "richtext/rtf_writer.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_writer.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

namespace fs = std::filesystem;

// Loads each sample sheet, reads its details into a model and gathers what the runs, paragraphs
// and characters contain. The model then goes through the RTF writer and reader, where only its
// text is compared, and the sheet goes through both token forms, where the details string must
// come back identical. One host lives through the whole loop, so a message raised for any of the
// sheets fails the final check.
TEST(SampleDetails, EachCharacterHasFormattedDetailsThatSurviveASave) {
    test::ScriptedHost host;
    for (const char* file : {"tamsin_reedwater.chr", "osric_fenmoor.chr", "wenna_ash.chr"}) {
        SCOPED_TRACE(file);
        auto sheet = loadSheetFile(fs::path(SCRIVAN_SAMPLE_DIR) / "Examples" / "Dravik" / file);
        ASSERT_NE(sheet, nullptr);
        RichTextModel model;
        ASSERT_EQ(readRtf(sheet->details, model), RtfOk);

        // Sets drop repeats, so the size checks below count distinct fonts and sizes, however many
        // runs share them.
        std::set<int32_t> fonts, sizes;
        bool bold = false, italic = false;
        for (const TextRun& run : model.runs) {
            fonts.insert(run.format.font);
            sizes.insert(run.format.size);
            bold |= run.format.bold != 0;
            italic |= run.format.italic != 0;
        }
        // The flags add up over the runs, so bold and italic may come from different runs.
        EXPECT_TRUE(bold && italic);
        EXPECT_GE(fonts.size(), 3u);
        EXPECT_GE(sizes.size(), 3u);
        bool indented = false, bulleted = false, tabbed = false;
        for (const ParagraphEntry& paragraph : model.paragraphs) {
            indented |= paragraph.format.leftIndent > 0;
            bulleted |= paragraph.format.bullet != 0;
            tabbed |= paragraph.format.tabCount > 0;
        }
        EXPECT_TRUE(indented);
        EXPECT_TRUE(bulleted);
        // An equality, not a minimum: tab stops must be absent from Tamsin's details and present
        // in the other two.
        EXPECT_EQ(tabbed, std::string_view(file) != "tamsin_reedwater.chr");
        bool windows1252 = false;  // a character above ASCII that the code page holds
        // Stepping by character boundary keeps the position on a lead byte, which decodeUtf8
        // needs. For example, é is stored as C3 A9: C3 passes the first test, and its code page
        // byte E9 passes the second.
        for (size_t at = 0; at < model.text.size(); at = nextCharBoundary(model.text, at))
            windows1252 |= static_cast<unsigned char>(model.text[at]) >= 0x80 &&
                           windows1252Byte(decodeUtf8(model.text, at).code) >= 0x80;
        EXPECT_TRUE(windows1252);

        RichTextModel again;
        ASSERT_EQ(readRtf(writeRtf(model), again), RtfOk);
        EXPECT_EQ(again.text, model.text);

        for (TokenForm form : {TokenForm::Text, TokenForm::Binary}) {
            auto bytes = writeSheetBytes(*sheet, form);
            ASSERT_TRUE(bytes);
            auto saved = loadSheetBytes(*bytes, file);
            ASSERT_NE(saved, nullptr);
            EXPECT_EQ(saved->details, sheet->details);
        }
    }
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace scrivan
