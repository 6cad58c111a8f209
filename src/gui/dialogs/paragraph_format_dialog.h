// ParagraphFormatDialog ("ParaFormat", caption "Paragraph Format"): the paragraph format of the
// details window's selection: alignment, bullets, keep with next, the indents and the spacing in
// the program's measurement unit, and the line spacing.
#pragma once

#include <QString>
#include <cstdint>

#include "gui/platform/dialog_object.h"
#include "gui/platform/shown_lengths.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;

namespace scrivan {

// The fields as the edit control keeps them: the first line's indent (start), the following lines'
// offset from it, all in twips; alignment 0 left, 1 right, 2 centred, 3 justified.
// The fields as bits: over several paragraphs, which of them differ (shown blank or indeterminate);
// after OK, which the user changed.
enum ParagraphItem : unsigned {
    ParaAlignment = 1u << 0,
    ParaBulleted = 1u << 1,
    ParaKeepNext = 1u << 2,
    ParaLeft = 1u << 3,       // the following lines' indent (start + offset)
    ParaFirstLine = 1u << 4,  // the first line's (start)
    ParaRight = 1u << 5,
    ParaBefore = 1u << 6,
    ParaAfter = 1u << 7,
    ParaLineSpacing = 1u << 8,
};

struct ParagraphFields {
    int32_t startIndent = 0;
    int32_t offset = 0;
    int32_t rightIndent = 0;
    int32_t spaceBefore = 0;
    int32_t spaceAfter = 0;
    int32_t alignment = 0;
    bool bulleted = false;
    bool keepNext = false;
    int lineSpacing = 0;  // 0 single, 1 one and a half, 2 double
    unsigned mixed = 0;   // the items the paragraphs differ in
};
// The items two paragraphs' fields differ in.
unsigned differingItems(const ParagraphFields& a, const ParagraphFields& b);

class ParagraphFormatDialog final : public DialogObject {
    Q_OBJECT
public:
    // unit: 0 metric (indents in cm, spacing in mm), 1 English (inches and points).
    ParagraphFormatDialog(QWidget* parent, const ParagraphFields& fields, int unit);
    const ParagraphFields& fields() const { return fields_; }
    // The items the user changed; only they hold the dialog's values.
    unsigned edited() const { return edited_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void addLengthField(QGridLayout* grid, int id, int row, const QString& label);
    int unitOf(int id) const;
    QLineEdit* field(int id) const;
    int32_t twips(int id) const;
    void showTwips(int id, int32_t twips);
    void step(int id, int steps);

    ParagraphFields fields_;
    unsigned edited_ = 0;
    int unit_;
    QString shownTexts_[9];
    int shownAlignment_ = -1;
    bool alignmentChosen_ = false;
    int shownLineSpacing_ = -1;
    Qt::CheckState shownBulleted_ = Qt::Unchecked;
    Qt::CheckState shownKeepNext_ = Qt::Unchecked;
    ShownLengths shown_;
    QComboBox* alignment_ = nullptr;
    QComboBox* lineSpacing_ = nullptr;
    QCheckBox* bulleted_ = nullptr;
    QCheckBox* keepNext_ = nullptr;
};

}  // namespace scrivan
