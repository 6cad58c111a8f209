// SampleFilter: a small filter for the tests and benchmarks of printing through templates. It
// runs the part of the filter language that the sample print template uses, with the same
// meaning: "%expression%" and "%@Dialog.Field%" substitutions, "@foreach(List)" ... "@endfor"
// over a list and its sublists with "%@field%" item fields, the built-in "%@pagenumber%", and
// formatting lines passed on as they stand.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "print/template_filter.h"

namespace scrivan::test {

class SampleFilter final : public TemplateFilter {
public:
    std::optional<std::string> filterText(FileInfo* sheet, std::string_view text) override;
    void setPageNumber(int page) override { page_ = page; }

private:
    int page_ = 0;
};

}  // namespace scrivan::test
