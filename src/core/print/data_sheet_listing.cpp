// The listing of a data sheet.
#include "print/data_sheet_listing.h"

#include "base/numbers.h"
#include "print/text_layout.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// The separator comes first, so the text must already hold the item's name.
void addProperty(std::string& text, const char* label, const std::string& value) {
    if (!value.empty())
        text += std::string("; ") + label + ": " + value;
}

void addItems(const ListItem* item, std::vector<std::string>& blocks) {
    // Siblings are walked in the loop and only sublists recurse, so the depth of calls is the
    // nesting of the lists. A sublist without children still gets its heading line.
    for (; item; item = item->next) {
        if (item->isSublist()) {
            blocks.push_back(item->name + "\r\n");
            addItems(item->children, blocks);
        } else {
            blocks.push_back(listingParagraph(*item));
        }
    }
}

// Lays blocks onto pages, opening a page whenever one is needed.
class ListingPrinter {
public:
    // The canvas and the setup are kept by reference and must outlive the printer.
    ListingPrinter(Canvas& canvas, const PrinterMetrics& metrics, const PageSetup& setup, bool (*onPage)(void*, int),
                   void* context)
        : canvas_(canvas), setup_(setup), rect_(marginPageRect(metrics, setup)), onPage_(onPage), context_(context) {}

    bool print(const std::string& block);
    // Must be called after the last block, since print leaves its page open for the next one.
    // Without an open page it does nothing, so endPage is paired with beginPage.
    void finish() {
        if (open_)
            canvas_.endPage();
        open_ = false;
    }

private:
    bool openPage();

    Canvas& canvas_;
    const PageSetup& setup_;
    DeviceRect rect_;
    bool (*onPage_)(void*, int);
    void* context_;
    bool open_ = false;
    int page_ = 0;
    DevicePoint position_;
};

bool ListingPrinter::openPage() {
    ++page_;
    // Asked before beginPage: when the caller stops here, open_ is still false and finish has no
    // page to end.
    if (onPage_ && !onPage_(context_, page_))
        return false;
    canvas_.beginPage();
    open_ = true;
    position_ = {rect_.left, rect_.top};
    return true;
}

bool ListingPrinter::print(const std::string& block) {
    // An empty block succeeds without opening a page.
    const char* next = block.c_str();
    bool firstPage = true;
    while (*next) {
        // Noted before openPage sets open_. On a partly filled page, taking nothing only means
        // there is no room: the page is finished and the same text is tried on a new one. On a
        // fresh page it means failure, and without this test the loop would open pages forever.
        bool freshPage = !open_;
        if (!open_ && !openPage())
            return false;
        const char* startedAt = next;
        LayoutRequest request;
        request.text = next;
        request.base = &setup_.textProperties;
        request.resume = !firstPage;
        // The first comparison also keeps next[-1] from reading before the block.
        request.midParagraph = next > block.c_str() && next[-1] != '\n';
        request.draw = true;
        request.rect = rect_;
        // The position belongs to the printer, not to the block, so a following block starts from
        // it on the same page; only openPage sets it back to the top left corner.
        request.position = &position_;
        next = layoutText(canvas_, request);
        if (!next || (freshPage && next == startedAt))
            return false;  // a fresh page that takes nothing never will
        if (*next)
            finish();  // the page is full: the rest goes on the next one
        firstPage = false;
    }
    return true;
}

}  // namespace

std::string listingParagraph(const ListItem& item) {
    std::string text = "\t" + item.name;
    addProperty(text, "Category", item.category);
    addProperty(text, "Class", item.itemClass);
    addProperty(text, "Format", item.format);
    addProperty(text, "Selection Format", item.shortFormat);
    addProperty(text, "Variable Name", item.variableName);
    addProperty(text, "Check Expression", item.checkExpression);
    addProperty(text, "Default Value", item.defaultText);
    addProperty(text, "Default Formula", item.defaultFormula);
    addProperty(text, "Total Cost Formula", item.totalCostFormula);
    if (item.cost != 0)
        addProperty(text, "Cost", formatNumber(item.cost));
    // A total equal to the cost is left out: cost 5 and total 5 list "Cost" alone, cost 0 and
    // total 5 list "Total Cost" alone.
    if (item.totalCost != 0 && item.totalCost != item.cost)
        addProperty(text, "Total Cost", formatNumber(item.totalCost));
    addProperty(text, "Adjustments", item.adjustments);
    addProperty(text, "Requirements", item.requirements);
    addProperty(text, "Automatic Items", item.autoItems);
    if (item.options) {
        text += "; Options: ";
        // Name and value are written even when empty; only the text in brackets is optional. Two
        // options read "; Options: Size: L (large), Color: red".
        for (const ItemOption* option = item.options; option; option = option->next) {
            text += option->name + ": ";
            text += option->value;
            if (!option->text.empty())
                text += " (" + option->text + ")";
            if (option->next)
                text += ", ";
        }
    }
    return text + "\r\n";
}

std::vector<std::string> dataSheetListingBlocks(const FileInfo& dataSheet) {
    std::string header = "Datasheet: " + std::string(dataSheet.name.view()) + "\r\n";
    header += "Title: " + dataSheet.title + "\r\n";
    header += "Copyright: " + dataSheet.copyright + "\r\n";
    header += "Game System: " + std::string(dataSheet.gameSystemName.view()) + "\r\n";
    if (!dataSheet.help.empty())
        header += "Help File: " + std::string(dataSheet.help.view()) + "\r\n";
    std::vector<std::string> blocks{header};
    // The count is tested first because lists[0] may not exist; a data sheet without lists prints
    // its header alone.
    if (dataSheet.listCount > 0)
        addItems(dataSheet.lists[0].items, blocks);
    return blocks;
}

int printDataSheetListing(Canvas& canvas, const FileInfo& dataSheet, const PrinterMetrics& metrics,
                          const PageSetup& setup, bool (*onPage)(void*, int), void* context) {
    ListingPrinter printer(canvas, metrics, setup, onPage, context);
    for (const std::string& block : dataSheetListingBlocks(dataSheet))
        if (!printer.print(block)) {
            // The page that was open when the listing stopped is still ended, so the canvas is not
            // left inside a page.
            printer.finish();
            return 1;
        }
    printer.finish();
    return 0;
}

}  // namespace scrivan
