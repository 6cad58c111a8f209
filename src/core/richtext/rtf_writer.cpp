// The RTF writer: control words with the separating blank that ordinary text needs after them,
// paragraph formats written where they change, characters escaped into the Windows-1252 code page.
#include "richtext/rtf_writer.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/text.h"

namespace scrivan {
namespace {

class RtfWriter {
public:
    explicit RtfWriter(const RichTextModel& model) : model_(model), cursor_(model) {}

    std::string write() {
        control("{\\rtf\\ansi\\ansicpg1252");
        writeFontTable();
        writeColorTable();
        writeListTables();
        control("\\plain");
        writeParagraphStart(0);
        written_ = defaultCharFormat(model_);
        size_t position = 0;
        for (const RunSpan& span : runSpans(model_)) {
            wanted_ = span.format;
            position = writeText(std::max(position, span.begin), span.end);
        }
        out_ += "\r\n}";
        return std::move(out_);
    }

private:
    // A control word: ordinary text after it needs a blank first.
    void control(std::string_view word) {
        out_ += word;
        blankDue_ = true;
    }
    void control(std::string_view word, int32_t parameter) { control(std::string(word) + std::to_string(parameter)); }
    // Text that ends without a control word (escapes, line ends, braces).
    void plain(std::string_view text) {
        out_ += text;
        blankDue_ = false;
    }
    void ordinary(char c) {
        if (blankDue_)
            out_ += ' ';
        out_ += c;
        blankDue_ = false;
    }

    void writeFontTable() {
        const DocumentFormat& document = model_.document;
        if (model_.fonts.empty() && document.defaultFont == 0)
            return;
        control("\\deff", document.defaultFont);
        plain("\r\n");
        if (model_.fonts.empty())
            return;
        plain("{\\fonttbl\r\n");
        for (const FontEntry& font : model_.fonts) {
            plain("{");
            control("\\f", font.number);
            control("\\fnil\\fcharset0");
            writeEscaped(font.face, 0, font.face.size());
            plain(";}");
        }
        plain("}\r\n");
    }

    // The colours of the runs, each once in the order met, after the automatic colour (index 0).
    void writeColorTable() {
        for (const TextRun& run : model_.runs)
            if (run.format.color != AutomaticColor &&
                std::find(colors_.begin(), colors_.end(), run.format.color) == colors_.end())
                colors_.push_back(run.format.color);
        if (colors_.empty())
            return;
        plain("{\\colortbl;");
        for (int32_t color : colors_) {
            control("\\red", (color >> 16) & 0xFF);
            control("\\green", (color >> 8) & 0xFF);
            control("\\blue", color & 0xFF);
            plain(";");
        }
        plain("}\r\n");
    }
    int32_t colorIndex(int32_t color) const {
        auto found = std::find(colors_.begin(), colors_.end(), color);
        return found == colors_.end() ? 0 : static_cast<int32_t>(found - colors_.begin()) + 1;
    }

    // The list paragraphs' lists, each once in the order met, with the kind, start and levels of its
    // first paragraph: each is a list of the list table with an override of its own, so that every
    // reader numbers it apart from the others.
    struct ListEntry {
        int64_t list;
        int32_t mark;
        int32_t start;
        bool levels;  // a paragraph of the list is nested
    };
    void findLists() {
        ListNumbering numbering;
        const std::string& text = model_.text;
        ParagraphCursor cursor(model_);
        for (size_t start = 0; start < text.size();) {
            const ParagraphFormat& format = cursor.formatAt(static_cast<int32_t>(start));
            ListNumbering::Item item = numbering.next(format);
            if (item.first) {
                listIndexes_[item.list] = lists_.size() + 1;
                lists_.push_back({item.list, format.bullet, format.listStart, false});
            }
            if (format.bullet && format.listLevel > 0)
                lists_[listIndex(item.list) - 1].levels = true;
            size_t end = text.find("\r\n", start);
            start = end == std::string::npos ? text.size() : end + 2;
        }
    }
    size_t listIndex(int64_t list) const {
        auto found = listIndexes_.find(list);
        return found == listIndexes_.end() ? 0 : found->second;
    }

    void writeListTables() {
        findLists();
        if (lists_.empty())
            return;
        plain("{\\*\\listtable\r\n");
        for (size_t i = 0; i < lists_.size(); ++i) {
            const ListEntry& entry = lists_[i];
            std::string id = std::to_string(i + 1);
            plain("{");
            control("\\list\\listtemplateid" + id);
            if (!entry.levels)
                control("\\listsimple1");
            for (int level = 0; level <= (entry.levels ? MaxListLevel : 0); ++level) {
                plain("{");
                control(entry.mark == NumberMark ? "\\listlevel\\levelnfc0\\levelnfcn0" : "\\listlevel\\levelnfc23\\levelnfcn23");
                control("\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat", entry.start);
                if (entry.mark == NumberMark) {
                    char number[64];
                    std::snprintf(number, sizeof number, "{\\leveltext\\'02\\'%02X.;}{\\levelnumbers\\'01;}", level);
                    plain(number);
                } else {
                    plain("{\\leveltext\\'01\\'95;}{\\levelnumbers;}");
                }
                control("\\fi-360\\li", 720 * (level + 1));
                plain("}");
            }
            control("\\listid" + id);
            plain("}\r\n");
        }
        plain("}{\\*\\listoverridetable");
        for (size_t i = 0; i < lists_.size(); ++i) {
            std::string id = std::to_string(i + 1);
            plain("{");
            control("\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + id);
            plain("}");
        }
        plain("}\r\n");
    }

    // The format of a paragraph that starts here when it changed, and a list paragraph's number or
    // bullet for readers that do not know lists (an empty paragraph at the very end has none).
    void writeParagraphStart(size_t offset) {
        const ParagraphFormat& format = cursor_.formatAt(static_cast<int32_t>(offset));
        ListNumbering::Item item = numbering_.next(offset < model_.text.size() ? format : ParagraphFormat{});
        // A list paragraph is known by its list (its number may be 0, in a list that starts there).
        writeParagraphFormat(offset, item.list ? listIndex(item.list) : 0);
        if (!item.list)
            return;
        if (format.bullet == NumberMark)
            plain("{\\listtext " + std::to_string(item.number) + ".\\tab}");
        else
            plain("{\\listtext\\'95\\tab}");
    }

    void writeParagraphFormat(size_t offset, size_t list) {
        const ParagraphFormat& format = cursor_.formatAt(static_cast<int32_t>(offset));
        // An empty paragraph at the very end is in no list of its own.
        if (lastWritten_ && *lastWritten_ == format && (lastList_ == list || offset >= model_.text.size()))
            return;
        lastWritten_ = format;
        lastList_ = list;
        control("\\pard");
        switch (format.alignment) {
        case ParagraphRight: control("\\qr"); break;
        case ParagraphCentred: control("\\qc"); break;
        case ParagraphJustified: control("\\qj"); break;
        default: break;
        }
        controlUnlessZero("\\fi", format.firstIndent);
        controlUnlessZero("\\li", format.leftIndent);
        controlUnlessZero("\\ri", format.rightIndent);
        if (format.keepNext)
            control("\\keep");
        controlUnlessZero("\\sa", format.spaceAfter);
        controlUnlessZero("\\sb", format.spaceBefore);
        if (format.lineSpacing > 0) {
            control("\\sl", format.lineSpacing);
            control("\\slmult1");
        }
        if (list) {
            control("\\ls", static_cast<int32_t>(list));
            control("\\ilvl", std::clamp(format.listLevel, 0, MaxListLevel));
        }
        for (int i = 0; i < std::clamp(format.tabCount, 0, MaxTabStops); ++i) {
            switch (tabKind(format.tabs[i])) {
            case TabCentred: control("\\tqc"); break;
            case TabRight: control("\\tqr"); break;
            case TabDecimal: control("\\tqdec"); break;
            default: break;
            }
            control("\\tx", tabPosition(format.tabs[i]));
        }
    }
    void controlUnlessZero(std::string_view word, int32_t value) {
        if (value != 0)
            control(word, value);
    }

    void changeFormat(const CharFormat& previous, const CharFormat& next) {
        if (previous.font != next.font)
            control("\\f", next.font);
        if (previous.size != next.size)
            control("\\fs", next.size);
        if (previous.color != next.color)
            control("\\cf", colorIndex(next.color));
        toggle("\\b", previous.bold, next.bold);
        toggle("\\i", previous.italic, next.italic);
        toggle("\\ul", previous.underline, next.underline);
    }
    // Before a character: the format words of the run it belongs to. A paragraph end carries none,
    // as the reader gives it none, so a run that starts with one reads back where its text starts.
    void syncFormat() {
        if (written_ == wanted_)
            return;
        changeFormat(written_, wanted_);
        written_ = wanted_;
    }
    void toggle(std::string_view word, uint8_t before, uint8_t after) {
        if (before != after)
            control(after ? std::string(word) : std::string(word) + "0");
    }

    // Writes text[from, end) and returns where the text goes on (past a line feed it consumed).
    size_t writeText(size_t from, size_t end) {
        const std::string& text = model_.text;
        size_t i = from;
        while (i < end) {
            char c = text[i];
            if (c == '\0')
                return end;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                plain("\\par\r\n");
                i += 2;
                writeParagraphStart(i);
                continue;
            }
            syncFormat();
            if (c == '\r') {
                plain("\\line\r\n");
                ++i;
                continue;
            }
            if (c == '\t') {
                control("\\tab");
                ++i;
                continue;
            }
            i = writeEscaped(text, i, i + 1);
        }
        return i;
    }

    // Writes the characters that start in text[from, end) with braces, backslashes and characters
    // from 0x80 escaped; returns the position after the last character written.
    size_t writeEscaped(std::string_view text, size_t from, size_t end) {
        size_t i = from;
        while (i < end) {
            unsigned char byte = static_cast<unsigned char>(text[i]);
            if (byte < 0x80) {
                if (byte == '\\' || byte == '{' || byte == '}')
                    plain(std::string{'\\', static_cast<char>(byte)});
                else if (byte < 0x20)
                    writeCharacter(byte, byte);  // a reader passes over control bytes written as they are
                else
                    ordinary(static_cast<char>(byte));
                ++i;
                continue;
            }
            Utf8Char ch = decodeUtf8(text, i);
            writeCharacter(ch.valid ? windows1252Byte(ch.code) : byte, ch.code);
            i += ch.length;
        }
        return i;
    }

    void writeCharacter(int byte, char32_t code) {
        char escape[16];
        if (byte >= 0) {
            std::snprintf(escape, sizeof escape, "\\'%02X", byte);
            plain(escape);
            return;
        }
        // "\u" takes a signed 16-bit number; characters past U+FFFF go as a surrogate pair.
        auto unit = [&](uint32_t value) {
            std::snprintf(escape, sizeof escape, "\\u%d?", static_cast<int>(static_cast<int16_t>(value)));
            plain(escape);
        };
        if (code > 0xFFFF) {
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            unit(code);
        }
    }

    const RichTextModel& model_;
    ParagraphCursor cursor_;
    std::optional<ParagraphFormat> lastWritten_;
    CharFormat written_;  // the character format the output is in
    CharFormat wanted_;   // the format of the run being written
    std::string out_;
    bool blankDue_ = false;
    std::vector<int32_t> colors_;  // the colour table after its automatic entry
    std::vector<ListEntry> lists_;  // the list table
    std::unordered_map<int64_t, size_t> listIndexes_;  // the number of each list in it
    ListNumbering numbering_;
    size_t lastList_ = 0;           // the list of the paragraph format written last
};

}  // namespace

std::string writeRtf(const RichTextModel& model) { return RtfWriter(model).write(); }

}  // namespace scrivan
