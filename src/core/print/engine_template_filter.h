// The filter engine as printing through a template uses it: text boxes run as filter text against
// the sheet, the page number of "%pagenumber%" and the blank-sheet mode of the filter runs.
#pragma once

#include "print/template_filter.h"

namespace scrivan {

class EngineTemplateFilter final : public TemplateFilter {
public:
    std::optional<std::string> filterText(FileInfo* sheet, std::string_view text) override;
    std::optional<ExpressionValue> evaluate(FileInfo* sheet, std::string_view expression) override;
    void setPageNumber(int page) override;
    bool blankSheet() const override;
};

}  // namespace scrivan
