// Template text boxes and expressions through the filter engine.
#include "print/engine_template_filter.h"

#include "filters/filter_run.h"

namespace scrivan {

std::optional<std::string> EngineTemplateFilter::filterText(FileInfo* sheet, std::string_view text) {
    // Formatting lines stay in the output: the layout of the box reads them.
    return scrivan::filterText(sheet, text, false, 1);
}

std::optional<ExpressionValue> EngineTemplateFilter::evaluate(FileInfo* sheet, std::string_view expression) {
    // Inside a run (a script printing while its filter runs) the run's sheet is this sheet for the
    // expression and is given back afterwards.
    FileInfo* previous = setFilterSheet(sheet);
    std::optional<ExpressionValue> value = evaluateSheetExpression(sheet, expression);
    if (filterRunActive())
        setFilterSheet(previous);
    return value;
}

void EngineTemplateFilter::setPageNumber(int page) { setFilterPageNumber(page); }

bool EngineTemplateFilter::blankSheet() const { return scrivan::blankSheet(); }

}  // namespace scrivan
