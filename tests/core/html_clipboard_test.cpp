// The "HTML Format" clipboard text: its offsets point at the fragment and the end, whatever the size.
#include <gtest/gtest.h>

#include <string>

#include "filters/html_clipboard.h"
#include "support/scripted_host.h"

namespace scrivan::test {
namespace {

// The number after "NAME:" in the header.
size_t offset(const std::string& block, const std::string& name) {
    size_t at = block.find(name + ":");
    return at == std::string::npos ? std::string::npos : std::stoul(block.substr(at + name.size() + 1, 10));
}

TEST(HtmlClipboard, OffsetsMarkTheFragmentOfTheBody) {
    ScriptedHost host;
    std::string html = "<html><BODY class=\"x\">\r\nAb\r\n</body></html>";
    std::optional<std::string> block = makeHtmlClipboardData(html);
    ASSERT_TRUE(block);
    size_t start = offset(*block, "StartHTML");
    EXPECT_EQ(block->substr(0, 12), "Version:0.9\r");
    EXPECT_EQ(block->substr(start), "<html><BODY class=\"x\">\r\n<!--StartFragment-->\r\nAb\r\n<!--EndFragment-->\r\n</body></html>");
    EXPECT_EQ(offset(*block, "EndHTML"), block->size());
    EXPECT_EQ(block->substr(offset(*block, "StartFragment"), offset(*block, "EndFragment") - offset(*block, "StartFragment")),
              "Ab\r\n");
    EXPECT_TRUE(host.messages.empty());
    // A body that ends in a tag keeps the tag whole in the fragment.
    block = makeHtmlClipboardData("<body><p>x</p></body>");
    ASSERT_TRUE(block);
    EXPECT_EQ(block->substr(offset(*block, "StartFragment"), offset(*block, "EndFragment") - offset(*block, "StartFragment")),
              "<p>x</p>");
}

TEST(HtmlClipboard, TextOutsideUtf8IsReadAsWindows1252AndLargeTextsFit) {
    ScriptedHost host;
    std::optional<std::string> block = makeHtmlClipboardData("<body>caf\xE9 \x80</body>");
    ASSERT_TRUE(block);
    // é and the euro sign, both in the fragment.
    EXPECT_NE(block->find("caf\xC3\xA9 \xE2\x82\xAC<!--EndFragment-->\r\n</body>"), std::string::npos);

    std::string large = "<body>" + std::string(2'000'000, 'x') + "y</body>";
    block = makeHtmlClipboardData(large);
    ASSERT_TRUE(block);
    EXPECT_EQ(offset(*block, "EndHTML"), block->size());
    EXPECT_EQ((*block)[offset(*block, "EndFragment") - 1], 'y');
    EXPECT_EQ(block->substr(offset(*block, "EndFragment"), 4), "<!--");
}

TEST(HtmlClipboard, AMissingBodyIsReported) {
    ScriptedHost host;
    for (const char* html : {"<html>no body</html>", "<body>open only", "<body"}) {
        host.messages.clear();
        EXPECT_FALSE(makeHtmlClipboardData(html)) << html;
        EXPECT_EQ(host.lastText(), "HTML is not properly formatted. <body> or </body> missing.");
    }
}

}  // namespace
}  // namespace scrivan::test
