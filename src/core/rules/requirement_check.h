// Checking every requirement of a sheet in one pass ("Check All Requirements"): the same verdicts
// as the collection of unsatisfied items, with the lists indexed once per pass, so that item names,
// item counts and category tallies cost the same however many requirements ask for them.
#pragma once

#include <deque>

#include "rules/requirement_eval.h"

namespace scrivan {

struct FileInfo;

// The list check messages (while "CheckReq" is on) and the items whose requirements fail, over the
// sheet's lists and then the list fields of its dialogs, newest first (the order of the
// collection). Empty for no sheet.
std::deque<UnsatisfiedRecord> checkAllRequirements(FileInfo* sheet);

}  // namespace scrivan
