// The filter-output reader: lines up to CR (an LF after it belongs to the line), formatting lines
// applied to the formats in force, text lines appended as paragraphs.
#include "richtext/filter_text_reader.h"

#include <string>

#include "base/text.h"
#include "richtext/char_source.h"
#include "richtext/format_commands.h"

namespace scrivan {
namespace {

// Turns filter output into a model's paragraphs by carrying the formats in force from one line to
// the next. The reader's read collects a line together with its end and hands it to takeLine,
// where a formatting line changes character_ or paragraph_ and another line is appended with both
// as they stand then. A formatting line therefore acts only on text after it. The constructor
// pushes a font before any text is read, because character_ starts out with font number 0.
int32_t halfPoints(int16_t twips) { return twips * 2 / 20; }

int32_t modelTabKind(int16_t kind) {
    switch (kind) {
    case 1: return TabRight;
    case 2: return TabCentred;
    case 3: return TabDecimal;
    default: return TabLeft;
    }
}

// Filter output is UTF-8; a byte that is not part of a UTF-8 character is read as Windows-1252.
std::string asUtf8(std::string_view bytes) {
    if (isValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    for (size_t at = 0; at < bytes.size();) {
        Utf8Char ch = decodeUtf8(bytes, at);
        if (ch.valid)
            out.append(bytes.substr(at, ch.length));
        else
            appendUtf8(out, windows1252Code(static_cast<unsigned char>(bytes[at])));
        // A byte that fits no character moves on by one only, so a character starting right after
        // it is still found: a lone E9 becomes U+00E9 and the next byte is decoded afresh.
        at += ch.valid ? ch.length : 1;
    }
    return out;
}

class FilterTextReader {
public:
    FilterTextReader(const PageSetup* pageSetup, RichTextModel& model) : model_(model) {
        if (pageSetup)
            startFrom(pageSetup->textProperties);
        else
            model_.fonts.push_back({"Courier New", 0});
    }

    void read(std::string_view text) {
        CharSource source(text);
        std::string line;
        for (int c = source.get(); c >= 0; c = source.get()) {
            line += static_cast<char>(c);
            if (c == '\n') {
                // A line that ends in a line feed alone ends its paragraph as CR LF does.
                line.insert(line.size() - 1, 1, '\r');
            } else if (c == '\r') {
                // One byte is read ahead to see whether an LF belongs to this CR. At the end of
                // the text unget does nothing, and the loop's next get returns -1 again.
                int next = source.get();
                if (next == '\n')
                    line += '\n';
                else
                    source.unget();
            } else {
                continue;
            }
            takeLine(line);
            line.clear();
        }
        // What follows the last line end is a line too, and it is passed on even when empty.
        takeLine(line);
    }

private:
    void startFrom(const TextProperties& properties) {
        model_.fonts.push_back({properties.face.str(), 0});
        // 20 twips make a point, so a size of 240 becomes 24 half points, and 205 is cut to 20.
        character_.size = properties.size > 0 ? halfPoints(properties.size) : DefaultFontSize;
        setStyle(properties.style);
        paragraph_.leftIndent = properties.leftIndent;
        // The model counts the first indent from the left indent: 720 with a left indent of 1440
        // gives -720, a hanging first line.
        paragraph_.firstIndent = properties.firstIndent - properties.leftIndent;
        tabsToParagraph(properties, paragraph_);
    }

    void setStyle(int16_t style) {
        character_.bold = (style & TextBold) != 0;
        character_.italic = (style & TextItalic) != 0;
        character_.underline = (style & TextUnderline) != 0;
    }

    void takeLine(const std::string& line) {
        if (isFormattingLine(line)) {
            applyFormatLine(line);
            model_.formatted = true;
            return;
        }
        model_.appendText(asUtf8(line), character_);  // a line that does not fit is left out
        model_.endParagraph(paragraph_);
        // The flag holds for one text line; formatting lines in between leave it set.
        paragraph_.keepNext = 0;
    }

    void applyFormatLine(std::string_view line) {
        // Starts fresh for each line, so it holds what this line gave and not the formats in
        // force. That is why each case copies just the fields its command sets.
        TextProperties parsed;
        switch (parseFormatCommand(line, parsed)) {
        case CmdBold: character_.bold = 1; break;
        case CmdBoldItalic: character_.bold = character_.italic = 1; break;
        case CmdItalic: character_.italic = 1; break;
        case CmdPlain: character_.bold = character_.italic = character_.underline = 0; break;
        case CmdFace: character_.font = model_.fontNumberForFace(asUtf8(parsed.face.view())); break;
        case CmdFont:
            character_.font = model_.fontNumberForFace(asUtf8(parsed.face.view()));
            if (parsed.size > 0)  // a font line without a size keeps the size
                character_.size = halfPoints(parsed.size);
            setStyle(parsed.style);
            break;
        case CmdFirstIndent: paragraph_.firstIndent = parsed.firstIndent - paragraph_.leftIndent; break;
        case CmdLeftIndent: paragraph_.leftIndent = parsed.leftIndent; break;
        case CmdParInfo:
            paragraph_.firstIndent = parsed.firstIndent - paragraph_.leftIndent;
            // A number outside the model's alignments leaves the current one in place.
            if (parsed.alignment >= ParagraphLeft && parsed.alignment <= ParagraphJustified)
                paragraph_.alignment = parsed.alignment;
            break;
        case CmdKeepNext:
        case CmdNeed: paragraph_.keepNext = 1; break;
        case CmdTabs: tabsToParagraph(parsed, paragraph_); break;
        default: break;  // layout on paper only, or a line the parser refused
        }
    }

    RichTextModel& model_;
    CharFormat character_{0, 0, 0, 0, DefaultFontSize};
    ParagraphFormat paragraph_;
};

}  // namespace

int readFilterText(std::string_view text, const PageSetup* pageSetup, RichTextModel& model) {
    FilterTextReader reader(pageSetup, model);
    reader.read(text);
    return 0;
}

void tabsToParagraph(const TextProperties& properties, ParagraphFormat& paragraph) {
    int count = 0;
    for (const TabStop& stop : properties.tabs) {
        if (count == MaxTabStops)
            break;
        // A skipped stop uses no slot: 720, -720, 1440 gives two stops, 720 and 1440.
        if (stop.position < 0)
            continue;
        paragraph.tabs[count++] = makeTabStop(stop.position, modelTabKind(stop.kind));
    }
    // Clears the slots left from a longer earlier list.
    for (int i = count; i < MaxTabStops; ++i)
        paragraph.tabs[i] = 0;
    paragraph.tabCount = count;
}

}  // namespace scrivan
