// The match box and match list of script dialogs: two script arrays side by side whose values the
// user exchanges between rows, and a sorted list of names that fills the box's names. Both work on
// the arrays' elements in place, so the script finds the arrangement when the dialog ends.
#pragma once

#include <string>
#include <vector>

namespace scrivan {

struct Symbol;

class MatchBoxModel {
public:
    // Binds the arrays; false after "Matchbox requires two arrays." or "... of identical length."
    // (the box then stays empty).
    bool setArrays(Symbol* names, Symbol* values);

    int rowCount() const { return static_cast<int>(nameTexts_.size()); }
    const std::string& nameText(int row) const { return nameTexts_[static_cast<size_t>(row)]; }
    const std::string& valueText(int row) const { return valueTexts_[static_cast<size_t>(row)]; }
    int markedName() const { return markedName_; }
    int markedValue() const { return markedValue_; }

    // A mouse press and release on a row (-1: none) in the name column or the value column.
    void press(int row, bool nameColumn);
    void release(int row, bool nameColumn);

    // Puts the text as a string into the names element of the row; the old name is passed back.
    std::string replaceName(int row, const std::string& text);
    // The row a chosen match-list name goes to: the marked name row, else the first empty name;
    // -1 for none.
    int targetRow() const;
    void clearMarks() { markedName_ = markedValue_ = -1; }

private:
    Symbol* names_ = nullptr;
    Symbol* values_ = nullptr;
    std::vector<std::string> nameTexts_;
    std::vector<std::string> valueTexts_;
    int markedName_ = -1;
    int markedValue_ = -1;
    int pressedRow_ = -1;
    bool pressedName_ = false;
};

class MatchListModel {
public:
    explicit MatchListModel(MatchBoxModel* box) : box_(box) {}

    // Adds a name in its sorted place (without case).
    void add(const std::string& text);
    int rowCount() const { return static_cast<int>(rows_.size()); }
    const std::string& row(int index) const { return rows_[static_cast<size_t>(index)]; }
    int marked() const { return marked_; }

    void press(int row);
    // A release on the row: the marked name moves into the box, the displaced one comes back.
    // False after "There are no more empty entries..." (nothing moved).
    bool release(int row);

private:
    MatchBoxModel* box_;
    std::vector<std::string> rows_;
    int marked_ = -1;
    bool pressed_ = false;
};

}  // namespace scrivan
