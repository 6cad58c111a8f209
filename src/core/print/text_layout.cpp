// The formatted text layout: one TextLayout per call walks the text unit by unit (a word, or the
// text up to a tab), fits units on lines, ends lines with their alignment, moves through columns
// and applies the formatting lines it meets after line ends.
#include "print/text_layout.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "base/text.h"
#include "print/text_format.h"
#include "richtext/format_commands.h"

namespace scrivan {
namespace {

constexpr int16_t DefaultTabTwips = 720;
constexpr int32_t RuleGapTwips = 80;  // a broken rule stops this far before a left tab stop
constexpr std::string_view Ellipsis = "...";

enum TabKind { TabLeft = 0, TabRight = 1, TabCentred = 2, TabDecimal = 3 };

class TextLayout {
public:
    TextLayout(Canvas& canvas, const LayoutRequest& request) : c_(canvas), r_(request) {}

    const char* run();

private:
    bool setUp();
    bool setUpColumns(int32_t width);
    void nextUnit();
    void fitted(const char* unitEnd, int32_t unitWidth);
    void notFitted(const char* unitEnd);
    const char* cutUnit(const char* from, const char* to) const;
    bool roomLeft() const;
    bool nextColumn();
    void endLine(const char* from, const char* to, bool lastOfParagraph);
    void layoutTab(const char* tab);
    void applyFormattingLines();
    void applyFormattingLine();
    void actOnCommand(int id);

    int32_t width(const char* from, const char* to) const {
        return to > from ? c_.textWidth(font_, std::string_view(from, static_cast<size_t>(to - from))) : 0;
    }
    int32_t toX(int64_t twips) const { return twipsToDevice(twips, resX_); }
    // A stop or rule position in the current column; a negative one counts from its right edge.
    int32_t positionX(int16_t position) const {
        return position >= 0 ? colLeft_ + toX(position) : colRight_ - toX(-static_cast<int32_t>(position));
    }
    DevicePoint turned(int32_t x, int32_t y) const;
    void fillLineBackground();
    void drawPiece(int32_t x, std::string_view text, int32_t justifyExtra = 0, int32_t justifyBreaks = 0);
    int32_t drawClipped(int32_t x, const char* from, const char* to, int32_t boxWidth);
    void drawVerticalRules(int32_t endY);
    void drawHorizontalRule();

    Canvas& c_;
    const LayoutRequest& r_;
    TextProperties temporary_;
    TextProperties* w_ = nullptr;
    bool draw_ = false;
    int32_t resX_ = 0;
    int32_t resY_ = 0;
    int q_ = 0;  // rotation quarter
    DeviceRect rect_;
    int32_t frameRight_ = 0;  // the unrotated frame: lines from the left edge to here, stacked down to frameBottom_
    int32_t frameBottom_ = 0;

    const char* text_ = nullptr;
    const char* lineStart_ = nullptr;  // the current line's text not yet drawn
    const char* fitEnd_ = nullptr;     // the end of the text fitted so far
    int32_t x_ = 0;                    // where the line start will be drawn
    int32_t y_ = 0;                    // top of the current line
    int32_t fitWidth_ = 0;
    int32_t breakCount_ = 0;
    int linesEnded_ = 0;

    int32_t colLeft_ = 0;
    int32_t colRight_ = 0;
    int32_t contStart_ = 0;  // where continuation lines start: column left plus the left indent
    int32_t colWidth_ = 0;
    int32_t colSpacing_ = 0;
    int32_t columns_ = 1;
    int32_t column_ = 0;
    int32_t startY_ = 0;

    int32_t lineHeight_ = 1;
    int32_t defTab_ = 1;
    int32_t firstIndent_ = 0;
    int32_t leftIndent_ = 0;
    bool wrapPending_ = false;
    int32_t reserved_ = 0;

    FontRequest font_;
    uint32_t color_ = 0;
    std::optional<uint32_t> background_;
    int32_t filledY_ = 0;
    bool rulesActive_ = false;
    int32_t rulesStartY_ = 0;
};

const char* TextLayout::run() {
    if (!r_.text || !r_.base)
        return r_.text;
    text_ = lineStart_ = fitEnd_ = r_.text;
    if (!setUp())
        return text_;
    applyFormattingLines();
    // The room for a line is asked before each unit, so that formatting lines that begin a box too
    // short for a line leave the text after them to the next box.
    while (*lineStart_) {
        if (!roomLeft() && !nextColumn())
            break;
        nextUnit();
    }
    if (r_.position)
        *r_.position = {x_, y_};
    drawVerticalRules(frameBottom_);
    return lineStart_;
}

bool TextLayout::setUp() {
    if (r_.working) {
        w_ = r_.working;
        if (!r_.resume || w_->size == 0)
            *w_ = *r_.base;
    } else {
        temporary_ = *r_.base;
        w_ = &temporary_;
    }
    draw_ = r_.draw;
    resX_ = c_.resolutionX();
    resY_ = c_.resolutionY();
    q_ = w_->rotation / 900;
    rect_ = r_.rect;
    if (q_ < 0 || q_ > 3)
        return false;
    int32_t width = q_ % 2 == 0 ? rect_.width() : rect_.height();
    int32_t height = q_ % 2 == 0 ? rect_.height() : rect_.width();
    if (width <= 0)
        return false;
    frameRight_ = rect_.left + width;
    frameBottom_ = rect_.top + height;
    firstIndent_ = toX(w_->firstIndent);
    leftIndent_ = toX(w_->leftIndent);
    defTab_ = std::max(1, toX(w_->defTab ? w_->defTab : DefaultTabTwips));
    if (!setUpColumns(width))
        return false;
    if (w_->bgColorSet)
        background_ = w_->bgColor;
    FontMetrics metrics = c_.fontMetrics(createTextFont(resY_, *r_.base));
    font_ = createTextFont(resY_, *w_);
    lineHeight_ = std::max(1, w_->lineSpacing > 0 ? twipsToDevice(w_->lineSpacing, resY_) : metrics.height);
    colLeft_ = rect_.left;
    colRight_ = colLeft_ + colWidth_;
    contStart_ = colLeft_ + leftIndent_;
    x_ = colLeft_ + (r_.midParagraph ? leftIndent_ : firstIndent_);
    y_ = r_.position ? r_.position->y : rect_.top;
    startY_ = y_;
    filledY_ = y_ - 1;
    rulesActive_ = !w_->vlines.empty();
    rulesStartY_ = y_;
    color_ = w_->textColor;
    return true;
}

bool TextLayout::setUpColumns(int32_t width) {
    columns_ = 1;
    colWidth_ = width;
    colSpacing_ = 0;
    if (w_->columns <= 1)
        return true;
    colSpacing_ = toX(w_->columnSpacing);
    colWidth_ = (width - (w_->columns - 1) * colSpacing_) / w_->columns;
    if (colWidth_ <= 0) {
        showMessage("Zero column width");
        return false;
    }
    columns_ = w_->columns;
    return true;
}

// Step 1 and 2 of the loop: the next unit, and whether it fits on the line.
void TextLayout::nextUnit() {
    if (!wrapPending_ && !w_->tabs.empty()) {
        const char* stop = fitEnd_ + std::strcspn(fitEnd_, "\r\n\t");
        if (*stop == '\t') {
            fitted(stop, 0);  // a tab segment always fits
            return;
        }
    }
    const char* unitEnd = fitEnd_ + std::strcspn(fitEnd_, " \t\r");
    int32_t unitWidth = width(fitEnd_, unitEnd);
    if (fitWidth_ + unitWidth < colRight_ - x_ - reserved_)
        fitted(unitEnd, unitWidth);
    else
        notFitted(unitEnd);
}

void TextLayout::fitted(const char* unitEnd, int32_t unitWidth) {
    switch (*unitEnd) {
    case '\0':
        endLine(lineStart_, unitEnd, true);
        lineStart_ = fitEnd_ = unitEnd;
        return;
    case '\t':
        layoutTab(unitEnd);
        return;
    case '\r': {
        endLine(lineStart_, unitEnd, true);
        const char* next = unitEnd + 1;
        if (*next == '\n')
            ++next;
        lineStart_ = fitEnd_ = next;
        applyFormattingLines();
        x_ = colLeft_ + firstIndent_;
        return;
    }
    default: {  // a blank
        fitWidth_ += unitWidth;
        const char* runEnd = unitEnd + std::strspn(unitEnd, " ");
        int32_t runWidth = width(unitEnd, runEnd);
        if (fitWidth_ + runWidth > colRight_ - x_) {
            endLine(lineStart_, unitEnd, false);
            lineStart_ = fitEnd_ = runEnd;
        } else {
            fitWidth_ += runWidth;
            breakCount_ += static_cast<int32_t>(runEnd - unitEnd);
            fitEnd_ = runEnd;
        }
        return;
    }
    }
}

// A unit wider than what is left of the line goes to the next line; the first unit of a line is
// cut instead, so that every line holds at least one character.
void TextLayout::notFitted(const char* unitEnd) {
    if (fitEnd_ == lineStart_)
        fitEnd_ = cutUnit(fitEnd_, unitEnd);
    endLine(lineStart_, fitEnd_, false);
    lineStart_ = fitEnd_;
}

// The end of the longest part of the unit, at least one character, that fits what is left.
const char* TextLayout::cutUnit(const char* from, const char* to) const {
    std::string_view unit(from, static_cast<size_t>(to - from));
    std::vector<size_t> ends;
    for (size_t at = 0; at < unit.size();) {
        at = nextCharBoundary(unit, at);
        ends.push_back(at);
    }
    if (ends.empty())
        return from;
    size_t low = 0;  // ends[low] is kept whatever it measures
    size_t high = ends.size() - 1;
    const int32_t room = colRight_ - x_;
    while (low < high) {
        size_t middle = (low + high + 1) / 2;
        if (fitWidth_ + width(from, from + ends[middle]) <= room)
            low = middle;
        else
            high = middle - 1;
    }
    return from + ends[low];
}

// The first line always goes in; after it a line needs its height of room.
bool TextLayout::roomLeft() const {
    return y_ + lineHeight_ <= frameBottom_ || (lineStart_ == text_ && linesEnded_ == 0);
}

bool TextLayout::nextColumn() {
    if (++column_ >= columns_)
        return false;
    drawVerticalRules(frameBottom_);
    y_ = startY_;
    filledY_ = y_ - 1;
    int32_t previousStart = contStart_;
    if (column_ < columns_ - 1) {
        colLeft_ += colWidth_ + colSpacing_;
        colRight_ += colWidth_ + colSpacing_;
    } else {
        colRight_ = frameRight_;
        colLeft_ = colRight_ - colWidth_;
    }
    contStart_ = colLeft_ + leftIndent_;
    x_ += contStart_ - previousStart;
    return true;
}

void TextLayout::endLine(const char* from, const char* to, bool lastOfParagraph) {
    while (to > from && to[-1] == ' ') {
        --to;
        if (breakCount_ > 0)
            --breakCount_;
    }
    if (draw_) {
        std::string_view line(from, static_cast<size_t>(to - from));
        int32_t lineWidth = width(from, to);
        switch (w_->alignment) {
        case 1:
            drawPiece(colRight_ - lineWidth, line);
            break;
        case 2:
            drawPiece((colRight_ + colLeft_) / 2 - lineWidth / 2, line);
            break;
        case 3:
            if (!lastOfParagraph && breakCount_ > 0)
                drawPiece(x_, line, std::max(0, colRight_ - x_ - lineWidth), breakCount_);
            else
                drawPiece(x_, line);
            break;
        default:
            drawPiece(x_, line);
            break;
        }
    }
    y_ += lineHeight_;
    x_ = colLeft_ + leftIndent_;
    fitWidth_ = 0;
    breakCount_ = 0;
    wrapPending_ = false;
    reserved_ = 0;
    ++linesEnded_;
}

// The text before a tab is placed (cut, or wrapped when the tab wraps), then x moves to the tab's
// position and the text of a right, centred or decimal tab is placed against it.
void TextLayout::layoutTab(const char* tab) {
    const TabStop* target = nullptr;
    int32_t p = 0;
    for (const TabStop& stop : w_->tabs) {
        int32_t stopX = positionX(stop.position);
        if (stopX > x_) {
            target = &stop;
            p = std::min(stopX, colRight_ - 1);
            break;
        }
    }
    int32_t limit = target ? p : w_->tabs.empty() ? colRight_ + 1 : positionX(w_->tabs.back().position);
    int32_t before = width(lineStart_, tab);
    const char* after = tab + 1;
    const char* tabTextEnd = after;
    int32_t tabTextWidth = 0;
    int32_t d = p;
    const bool aligned = target && target->kind >= TabRight && target->kind <= TabDecimal;
    if (aligned) {
        tabTextEnd = after + std::strcspn(after, "\r\n\t");
        tabTextWidth = width(after, tabTextEnd);
        if (target->kind == TabRight) {
            d = p - tabTextWidth;
        } else if (target->kind == TabCentred) {
            d = p - tabTextWidth / 2;
        } else {
            const char* digits = after;
            while (digits < tabTextEnd && (*digits < '0' || *digits > '9'))
                ++digits;
            while (digits < tabTextEnd && *digits >= '0' && *digits <= '9')
                ++digits;
            d = p - width(after, digits);
        }
    }
    int32_t advance = before;
    if (target && x_ + before >= d) {
        bool wraps = (w_->flags & TextWrapTabs) && before > 0 && !wrapPending_ &&
                     (!aligned || tabTextWidth < colRight_ - (colLeft_ + leftIndent_));
        if (wraps) {
            if (x_ + before <= colRight_)
                reserved_ = colRight_ - d;
            wrapPending_ = true;
            return;
        }
        if (draw_) {
            fillLineBackground();
            advance = drawClipped(x_, lineStart_, tab, d - 1 - x_);
        } else {
            advance = x_ < d - 1 ? p - x_ : 0;
        }
    } else if (draw_ && before > 0) {
        drawPiece(x_, std::string_view(lineStart_, static_cast<size_t>(tab - lineStart_)));
    }
    x_ += advance;
    if (x_ < contStart_ && contStart_ < limit) {
        x_ = contStart_;
    } else if (!target) {
        x_ = contStart_ + ((x_ - contStart_ + 1) / defTab_ + 1) * defTab_;
    } else if (!aligned) {
        x_ = p;
    } else {
        x_ = std::max(x_, d);
        if (after != tabTextEnd) {
            int32_t placed = tabTextWidth;
            if (draw_ && target->kind == TabRight && x_ + tabTextWidth > p) {
                fillLineBackground();
                placed = std::max(drawClipped(x_, after, tabTextEnd, p - x_), p - x_);
            } else if (draw_) {
                drawPiece(x_, std::string_view(after, static_cast<size_t>(tabTextEnd - after)));
            }
            after = tabTextEnd;
            x_ += placed;
        }
    }
    lineStart_ = fitEnd_ = after;
    fitWidth_ = 0;
    breakCount_ = 0;
}

void TextLayout::applyFormattingLines() {
    while (*lineStart_ && isFormattingLine(std::string_view(lineStart_, std::strcspn(lineStart_, "\r"))))
        applyFormattingLine();
}

void TextLayout::applyFormattingLine() {
    std::string_view line(lineStart_, std::strcspn(lineStart_, "\r"));
    if (isFormattingLine(line) == CmdVline && rulesActive_)
        drawVerticalRules(y_);
    int result = parseFormatCommand(line, *w_);
    const char* next = lineStart_ + line.size();
    if (*next == '\r' && *++next == '\n')
        ++next;
    lineStart_ = fitEnd_ = next;
    if (result > 0)
        actOnCommand(result);
}

void TextLayout::actOnCommand(int id) {
    switch (id) {
    case CmdBgColor:
        background_ = w_->bgColorSet ? std::optional<uint32_t>(w_->bgColor) : std::nullopt;
        break;
    case CmdBold:
    case CmdBoldItalic:
    case CmdFace:
    case CmdFont:
    case CmdFontInfo:
    case CmdItalic:
    case CmdPlain:
        font_ = createTextFont(resY_, *w_);
        break;
    case CmdFirstIndent:
    case CmdParInfo:
        firstIndent_ = toX(w_->firstIndent);
        break;
    case CmdLeftIndent:
        leftIndent_ = toX(w_->leftIndent);
        contStart_ = colLeft_ + leftIndent_;
        break;
    case CmdHline:
        drawHorizontalRule();
        break;
    case CmdKeepNext:
        if (y_ + 2 * lineHeight_ > frameBottom_)
            y_ = frameBottom_;
        break;
    case CmdNeed: {
        int32_t room = w_->need < 0 ? -w_->need * lineHeight_ : twipsToDevice(w_->need, resY_);
        if (y_ + room > frameBottom_)
            y_ = frameBottom_;
        break;
    }
    case CmdTextColor:
        color_ = w_->textColor;
        break;
    case CmdVline:
        rulesActive_ = !w_->vlines.empty();
        rulesStartY_ = y_;
        break;
    default:
        break;  // "tabs" and "wraptab" act as the layout reads them; the rest from the next call
    }
}

// The unrotated frame turned by the rotation quarter within the rectangle.
DevicePoint TextLayout::turned(int32_t x, int32_t y) const {
    const DeviceRect& r = rect_;
    switch (q_) {
    case 1:
        return {y - r.top + r.left, r.bottom + r.left - x};
    case 2:
        return {r.right + r.left - x, r.bottom + r.top - y};
    case 3:
        return {r.right + r.top - y, x + r.top - r.left};
    default:
        return {x, y};
    }
}

// Once a line, before its first piece of text, when the lines have a background.
void TextLayout::fillLineBackground() {
    if (!draw_ || q_ != 0 || !background_ || y_ <= filledY_)
        return;
    c_.fillRectangle({colLeft_, y_, colRight_, y_ + lineHeight_}, *background_);
    filledY_ = y_;
}

void TextLayout::drawPiece(int32_t x, std::string_view text, int32_t justifyExtra, int32_t justifyBreaks) {
    fillLineBackground();
    if (text.empty())
        return;
    CanvasText run;
    run.font = font_;
    run.color = color_;
    run.origin = turned(x, y_);
    run.text = std::string(text);
    run.justifyExtra = justifyExtra;
    run.justifyBreaks = justifyBreaks;
    c_.drawText(run);
}

// Draws the text at x, cut to its longest start that fits the width with "..." appended when it
// is wider; the width of what was drawn.
int32_t TextLayout::drawClipped(int32_t x, const char* from, const char* to, int32_t boxWidth) {
    if (to <= from)
        return 0;
    std::string_view text(from, static_cast<size_t>(to - from));
    int32_t full = width(from, to);
    if (full <= boxWidth) {
        drawPiece(x, text);
        return full;
    }
    int32_t ellipsis = c_.textWidth(font_, Ellipsis);
    size_t keep = 0;
    for (size_t at = nextCharBoundary(text, 0); at <= text.size() && at > keep; at = nextCharBoundary(text, at)) {
        if (width(from, from + at) + ellipsis > boxWidth)
            break;
        keep = at;
    }
    std::string shown = std::string(text.substr(0, keep)) + std::string(Ellipsis);
    drawPiece(x, shown);
    return c_.textWidth(font_, shown);
}

void TextLayout::drawVerticalRules(int32_t endY) {
    if (!draw_ || q_ != 0 || !rulesActive_)
        return;
    for (const VerticalRule& rule : w_->vlines) {
        int32_t x = positionX(rule.position);
        if (x >= colLeft_ && x <= colRight_)
            c_.drawLine(Pen{toX(rule.width), 0}, {x, rulesStartY_}, {x, endY});
    }
}

void TextLayout::drawHorizontalRule() {
    if (!draw_ || q_ != 0)
        return;
    Pen pen{twipsToDevice(w_->hlineWidth, resY_), 0};
    auto segment = [&](int32_t from, int32_t to) {
        if (to > from)
            c_.drawLine(pen, {from, y_}, {to, y_});
    };
    int32_t k = colRight_ - colLeft_;
    int32_t length = toX(w_->hlineLength);
    if (length > k || length == 0)
        length = k;
    if (w_->hlineMode == 1) {
        int32_t start = colLeft_;
        for (const TabStop& stop : w_->tabs) {
            if (stop.kind != TabLeft)
                continue;
            int32_t stopX = colLeft_ + toX(stop.position);
            segment(start, stopX - toX(RuleGapTwips));
            start = stopX;
        }
        segment(start, colLeft_ + length);
    } else if (w_->hlineMode == 2) {
        int32_t start = colLeft_ + (k - length) / 2;
        segment(start, start + length);
    } else if (length >= 0) {
        segment(colLeft_, colLeft_ + length);
    } else {
        segment(-length > k ? colLeft_ : colLeft_ - length, colRight_);
    }
}

}  // namespace

const char* layoutText(Canvas& canvas, const LayoutRequest& request) { return TextLayout(canvas, request).run(); }

}  // namespace scrivan
