// The match box and match list: marks, exchanges and moves on the script's arrays.
#include "script/match_controls.h"

#include <algorithm>
#include <utility>

#include "base/message_style.h"
#include "base/messages.h"
#include "base/text.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "formula/values.h"

namespace scrivan {
namespace {

// Pairs the names and values of two script arrays by mouse clicks. The box exchanges values once a
// name and a value are marked; the list moves a clicked text into the box and takes back the one
// it displaced. The box keeps display texts beside the arrays, so each change is made to both.
// setArrays has to succeed before rows can be used.
constexpr size_t MatchTextChars = 255;

constexpr char NoEmptyEntries[] =
    "There are no more empty entries in the matching list.\r\n\r\nTo exchange one of these entries with one in the "
    "the matching list, click an entry in the matching list and then click an entry in this list.";

std::string elementText(const TypedValue& value) { return valueToText(value, MatchTextChars + 1); }

}  // namespace

bool MatchBoxModel::setArrays(Symbol* names, Symbol* values) {
    // Cleared before the checks, so refused arrays leave an empty box. The symbols are only
    // pointed to and must outlive their use here.
    names_ = values_ = nullptr;
    nameTexts_.clear();
    valueTexts_.clear();
    clearMarks();
    if (!names || !values || names->kind != KindArray || values->kind != KindArray) {
        showMessageBox("Invalid Type", MsgIconError, "%s", "Matchbox requires two arrays.");
        return false;
    }
    // One row number indexes both arrays, so their lengths have to agree.
    if (names->elements.size() != values->elements.size()) {
        showMessageBox("Length Mismatch", MsgIconError, "%s", "Matchbox requires two arrays of identical length.");
        return false;
    }
    names_ = names;
    values_ = values;
    for (size_t i = 0; i < names->elements.size(); ++i) {
        nameTexts_.push_back(elementText(names->elements[i]));
        valueTexts_.push_back(elementText(values->elements[i]));
    }
    return true;
}

void MatchBoxModel::press(int row, bool nameColumn) {
    pressedRow_ = -1;
    if (row < 0 || row >= rowCount())
        return;
    (nameColumn ? markedName_ : markedValue_) = row;
    pressedRow_ = row;
    pressedName_ = nameColumn;
}

void MatchBoxModel::release(int row, bool nameColumn) {
    if (pressedRow_ < 0)
        return;
    int pressed = pressedRow_;
    pressedRow_ = -1;
    // Letting go elsewhere cancels only the mark just set; a mark in the other column stays.
    if (row != pressed || nameColumn != pressedName_) {
        (pressedName_ ? markedName_ : markedValue_) = -1;
        return;
    }
    if (markedName_ < 0 || markedValue_ < 0)
        return;
    auto a = static_cast<size_t>(markedName_);
    auto b = static_cast<size_t>(markedValue_);
    // With name row 2 and value row 5 marked, the value of row 5 moves beside name 2 and that of
    // row 2 goes to row 5.
    std::swap(valueTexts_[a], valueTexts_[b]);
    std::swap(values_->elements[a], values_->elements[b]);
    clearMarks();
}

// Returns the displaced text for the list to take back. The row isn't checked and must be valid.
std::string MatchBoxModel::replaceName(int row, const std::string& text) {
    auto index = static_cast<size_t>(row);
    std::string old = nameTexts_[index];
    TypedValue value;
    setTextValue(value, text);
    putArrayElement(names_, row, value);
    nameTexts_[index] = text;
    return old;
}

// A marked name is replaced first, then the first empty one; -1 means there is neither.
int MatchBoxModel::targetRow() const {
    if (markedName_ >= 0)
        return markedName_;
    for (int row = 0; row < rowCount(); ++row)
        if (nameTexts_[static_cast<size_t>(row)].empty())
            return row;
    return -1;
}

void MatchListModel::add(const std::string& text) {
    // Order ignores case, and a text equal to others goes after them, so duplicates are kept.
    auto place = std::upper_bound(rows_.begin(), rows_.end(), text, [](const std::string& a, const std::string& b) {
        return compareNoCaseText(a, b) < 0;
    });
    rows_.insert(place, text);
}

void MatchListModel::press(int row) {
    if (row < 0 || row >= rowCount())
        return;
    marked_ = row;
    pressed_ = true;
}

// False only when the message was shown.
bool MatchListModel::release(int row) {
    bool pressed = pressed_;
    pressed_ = false;
    if (!pressed || row != marked_ || row < 0) {
        marked_ = -1;
        return true;
    }
    int target = box_ ? box_->targetRow() : -1;
    if (target < 0) {
        showMessageBox("Select Matching List Item First", MsgIconInformation, "%s", NoEmptyEntries);
        marked_ = -1;
        return false;
    }
    // Copied because erasing the row destroys the text.
    std::string chosen = rows_[static_cast<size_t>(row)];
    rows_.erase(rows_.begin() + row);
    std::string old = box_->replaceName(target, chosen);
    // An empty old text means a free entry was filled, so the list gets shorter by one.
    if (!old.empty())
        add(old);
    marked_ = -1;
    box_->clearMarks();
    return true;
}

}  // namespace scrivan
