// Filter output laid onto pages.
#include "print/filter_pages.h"

#include "print/text_layout.h"

namespace scrivan {

// The text is held by reference and next_ points into its buffer, so it must outlive this object
// and stay unchanged.
FilterTextPages::FilterTextPages(const std::string& text, const PageSetup& setup, const DeviceRect& rect)
    : text_(text), setup_(setup), rect_(rect), next_(text.c_str()) {}

void FilterTextPages::restart() {
    next_ = text_.c_str();
    first_ = true;
    // Formatting left from an earlier pass would otherwise carry over into page 1.
    working_ = TextProperties();
}

// Measuring moves next_ and working_ on just as drawing does, so a skipped page leaves the next
// one the same start.
bool FilterTextPages::layoutPage(Canvas& canvas, bool draw) {
    if (!textLeft())
        return false;
    LayoutRequest request;
    request.text = next_;
    request.base = &setup_.textProperties;
    request.working = &working_;
    request.resume = !first_;
    request.midParagraph = next_ > text_.c_str() && next_[-1] != '\n';
    request.draw = draw;
    request.rect = rect_;
    const char* reached = layoutText(canvas, request);
    first_ = false;
    if (!reached || reached <= next_) {
        // A page that takes nothing would take nothing again: the rest cannot be laid out.
        next_ = text_.c_str() + text_.size();
        return false;
    }
    next_ = reached;
    return true;
}

// Starts over on each call: page 3 measures two pages, then draws.
bool FilterTextPages::drawPage(Canvas& canvas, int page) {
    restart();
    for (int i = 1; i < page; ++i)
        if (!layoutPage(canvas, false))
            return false;
    if (!textLeft())
        return page == 1;  // an empty text shows one blank page
    // The result is ignored: a page with text left but no room still counts as drawn.
    layoutPage(canvas, true);
    return true;
}

int FilterTextPages::countPages(Canvas& canvas) {
    restart();
    int count = 0;
    while (layoutPage(canvas, false))
        ++count;
    restart();
    return count > 0 ? count : 1;
}

int printFilterPages(Canvas& canvas, FilterTextPages& pages, const PageRange& range, bool (*onPage)(void*, int),
                     void* context) {
    pages.restart();
    int page = 1;
    for (; page < range.from; ++page)
        if (!pages.layoutPage(canvas, false))
            return 0;
    int printed = 0;
    // With the range 3 to 5, pages 1 and 2 were measured above and this loop starts at 3. An empty
    // text prints nothing, although countPages gives 1.
    for (; pages.textLeft() && page <= range.to; ++page) {
        // Asked before beginPage, so stopping leaves no page open.
        if (onPage && !onPage(context, page))
            break;
        canvas.beginPage();
        pages.layoutPage(canvas, true);
        canvas.endPage();
        ++printed;
    }
    return printed;
}

}  // namespace scrivan
