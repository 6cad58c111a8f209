// The page setup dialogs.
#include "gui/print/page_setup_dialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/message_style.h"
#include "base/registry_settings.h"
#include "files/paths.h"
#include "filters/filter_file.h"
#include "filters/filter_sheet.h"
#include "filters/filter_writer.h"
#include "gui/platform/dialog_object.h"
#include "gui/platform/shown_lengths.h"
#include "gui/print/text_properties_dialog.h"
#include "print/template_formats.h"
#include "print/text_format.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Fields are reached as LeftMargin + i, so 101 to 104 must stay consecutive and in the order of
// margin() and the labels in build(). OK and Cancel have no name here; they are the plain ids 1
// and 2.
enum Control : int {
    LeftMargin = 101,  // 101-104: left, right, top, bottom
    InchesButton = 105,
    CentimetresButton = 106,
    TextFormatButton = 107,
    FilterNameText = 108,
    ShowFootersCheck = 109,
};
constexpr int PageSetupHelp = 146;
constexpr int TextPageSetupHelp = 227;

// The dialogs' margin fields and unit buttons over a page setup.
class MarginsDialog : public DialogObject {
public:
    // Only the reference is stored. A derived constructor may therefore pass a member of its own
    // that is not constructed yet, and it must call build() itself once its extra controls exist.
    MarginsDialog(const char* templateName, QWidget* parent, int help, PageSetup& setup)
        : DialogObject(templateName, parent, help), setup_(setup) {}

protected:
    // Puts `extra`, which may be null, under the margins group and the buttons to the right.
    void build(QLayout* extra);
    // The four margins in the program's unit.
    void showMargins();
    // False (after the field's message) when one does not read.
    bool readMargins(PageSetup& into);
    bool OnCommand(int id) override;

    // What the fields show and what a unit switch writes to, even before OK. Each derived dialog
    // decides whether this is the caller's page setup or a working copy.
    PageSetup& setup_;

private:
    // The exact length behind each field's text, so that a field left alone does not lose
    // precision when it is read.
    ShownLengths shown_;
    int16_t* margin(PageSetup& setup, int index) {
        // The index is not checked and must be 0 to 3.
        int16_t* fields[] = {&setup.marginLeft, &setup.marginRight, &setup.marginTop, &setup.marginBottom};
        return fields[index];
    }
};

void MarginsDialog::build(QLayout* extra) {
    auto* margins = new QGroupBox(QStringLiteral("Margins"), this);
    auto* form = new QFormLayout(margins);
    const char* names[] = {"&Left:", "&Right:", "&Top:", "&Bottom:"};
    for (int i = 0; i < 4; ++i) {
        auto* edit = new QLineEdit(margins);
        setControlId(edit, LeftMargin + i);
        form->addRow(QString::fromLatin1(names[i]), edit);
    }
    auto* units = new QHBoxLayout;
    auto* inches = new QRadioButton(QStringLiteral("&Inches"), margins);
    auto* centimetres = new QRadioButton(QStringLiteral("&Centimeters"), margins);
    setControlId(inches, InchesButton);
    setControlId(centimetres, CentimetresButton);
    // A radio button emits clicked for the user's click but not for setChecked, so marking the
    // current unit in code does not start another unit switch.
    connect(inches, &QRadioButton::clicked, this, [this] { dispatchCommand(InchesButton); });
    connect(centimetres, &QRadioButton::clicked, this, [this] { dispatchCommand(CentimetresButton); });
    units->addWidget(inches);
    units->addWidget(centimetres);
    form->addRow(units);
    auto* buttons = new QVBoxLayout;
    QPushButton* ok = addButton(1, QStringLiteral("OK"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(addButton(2, QStringLiteral("Cancel")));
    buttons->addWidget(addButton(HelpButtonId, QStringLiteral("Help")));
    buttons->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(margins);
    if (extra)
        left->addLayout(extra);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(buttons);
}

void MarginsDialog::showMargins() {
    // A measure unit of 1 means inches; every other value is treated as centimetres.
    int unit = measureUnit() == 1 ? MeasureInches : MeasureCentimetres;
    for (int i = 0; i < 4; ++i) {
        auto* edit = static_cast<QLineEdit*>(getItem(LeftMargin + i));
        edit->setText(QString::fromStdString(formatMeasure(unit, *margin(setup_, i))));
        // The text is taken back from the field, so later comparisons use what the field really
        // holds.
        shown_.shown(edit, edit->text(), *margin(setup_, i));
    }
    setCheck(InchesButton, unit == MeasureInches);
    setCheck(CentimetresButton, unit != MeasureInches);
}

bool MarginsDialog::readMargins(PageSetup& into) {
    int unit = measureUnit() == 1 ? MeasureInches : MeasureCentimetres;
    // All four are collected before any is stored: if the third field does not read, `into` keeps
    // its old left and right margins too.
    int16_t read[4];
    for (int i = 0; i < 4; ++i) {
        // A margin not typed into keeps its length, which the two decimals shown may not hold.
        QString text = getItemText(LeftMargin + i);
        // For example, 1000 twips are 0.694 inches; shown as 0.69 and read back they would become
        // about 994.
        if (std::optional<int32_t> kept = shown_.kept(getItem(LeftMargin + i), text)) {
            read[i] = static_cast<int16_t>(*kept);
            continue;
        }
        std::optional<int16_t> length = readMeasure(text.left(256).toStdString(), unit);
        if (!length)
            return false;
        read[i] = *length;
    }
    for (int i = 0; i < 4; ++i)
        *margin(into, i) = read[i];
    return true;
}

bool MarginsDialog::OnCommand(int id) {
    if (id == InchesButton || id == CentimetresButton) {
        // The fields are read in the old unit first, so the margins keep their length.
        if (readMargins(setup_)) {
            // The setting holds 1 for inches and 0 for centimetres, the values showMargins() and
            // readMargins() test for.
            int unit = id == InchesButton ? 1 : 0;
            setMeasureUnit(unit);
            std::unique_ptr<ProgramKey> key = openProgramKey();
            // The unit belongs to the program and is stored at once, so Cancel does not bring the
            // old one back.
            writeSetting(key.get(), setting::Measure, unit);
        }
        // Also needed when a field did not read: the click has already moved the radio button, and
        // this puts the unit still in force and the stored margins back on show.
        showMargins();
        return true;
    }
    return DialogObject::OnCommand(id);
}

// Edits the caller's page setup in place: a unit switch and the Text Format dialog both write to
// it before OK. `saved_` is the copy that Cancel puts back.
class FilterPageSetupDialog final : public MarginsDialog {
public:
    FilterPageSetupDialog(QWidget* parent, PageSetup& setup, const QString& filterName)
        : MarginsDialog("PageSetup", parent, PageSetupHelp, setup), saved_(setup) {
        setWindowTitle(QStringLiteral("Text Filter Page Setup"));
        auto* extra = new QHBoxLayout;
        auto* name = new QLabel(filterName, this);
        setControlId(name, FilterNameText);
        extra->addWidget(name, 1);
        extra->addWidget(addButton(TextFormatButton, QStringLiteral("Text &Format...")));
        build(extra);
    }

protected:
    bool OnInitDialog() override {
        center();
        showMargins();
        return true;
    }
    bool OnCommand(int id) override {
        switch (id) {
        // The dialog stays open until all four margins read.
        case 1:
            if (readMargins(setup_))
                endDialog(1);
            return true;
        case 2:
            // Undoes margins stored by a unit switch and changes made through Text Format.
            setup_ = saved_;
            endDialog(2);
            return true;
        case TextFormatButton: editTextProperties(this, setup_.textProperties); return true;
        default: return MarginsDialog::OnCommand(id);
        }
    }

private:
    PageSetup saved_;
};

// Works on its own copy, so Cancel has nothing to restore: `given_` is written only by OK, while
// unit switches change `current_`.
class TextPageSetupDialog final : public MarginsDialog {
public:
    // The base is constructed before `current_`, so at that point it may only bind the reference.
    // build() runs in the body, when the members exist.
    TextPageSetupDialog(QWidget* parent, PageSetup& given)
        : MarginsDialog("TextPageSetup", parent, TextPageSetupHelp, current_), given_(given), current_(given) {
        setWindowTitle(QStringLiteral("Text File Page Setup"));
        auto* extra = new QHBoxLayout;
        auto* footers = new QCheckBox(QStringLiteral("Show &Footers"), this);
        setControlId(footers, ShowFootersCheck);
        extra->addWidget(footers);
        build(extra);
    }

protected:
    bool OnInitDialog() override {
        center();
        current_ = given_;
        showMargins();
        setCheck(ShowFootersCheck, given_.showFooters != 0);
        return true;
    }
    bool OnCommand(int id) override {
        if (id == 1) {
            // Reads straight into the caller's setup, which is left as it was if a field fails.
            // The footer switch follows only after the margins are in.
            if (readMargins(given_)) {
                given_.showFooters = isChecked(ShowFootersCheck) ? 1 : 0;
                endDialog(1);
            }
            return true;
        }
        // Cancel has no case of its own here and goes on to the base classes with the unit
        // buttons.
        return MarginsDialog::OnCommand(id);
    }

private:
    PageSetup& given_;
    PageSetup current_;
};

}  // namespace

namespace {

// What the page setup dialog and its Text Format dialog edit, compared.
bool samePageSetup(const PageSetup& a, const PageSetup& b) {
    // An edited field missing from this list would not count as a change, and filterPageSetup()
    // would then not write it.
    return a.marginLeft == b.marginLeft && a.marginRight == b.marginRight && a.marginTop == b.marginTop &&
           a.marginBottom == b.marginBottom && a.tabWidth == b.tabWidth && a.showFooters == b.showFooters &&
           differingTextItems(a.textProperties, b.textProperties) == 0;
}

}  // namespace

void filterPageSetup(QWidget* owner, FileInfo* sheet) {
    if (!sheet)
        return;
    // A sheet without a filter first gets the chance to choose one; with no chooser installed, or
    // when it returns false, nothing happens. The name is tested again below before it is used.
    if (sheet->filter.empty() && (!filterChoosers().chooseFilters || !filterChoosers().chooseFilters(sheet)))
        return;
    if (sheet->filter.empty())
        return;
    std::optional<std::string> named = dataFilePath(sheet->filter.view());
    if (!named)
        return;
    std::string path = fromFsPath(locateFile(*named));
    Filter filter;
    if (!loadFilter(sheet, path, filter, false))
        return;
    // The dialog edits this copy while `filter` keeps the setup as loaded, which is what the
    // comparison after OK needs.
    PageSetup current = filter.pageSetup;
    FilterPageSetupDialog dialog(owner, current, QString::fromStdString(sheet->filter.str()));
    // An OK that changed nothing leaves the filter's file as it is.
    if (dialog.doModal() == 1 && !samePageSetup(current, filter.pageSetup)) {
        filter.pageSetup = current;
        writeFilter(path, filter);
    }
    // Reached after OK and Cancel alike, so a filter that was loaded is released on both paths.
    freeFilter(filter);
}

// Without OK the caller's setup is unchanged, although a unit switched in the dialog stays
// switched.
bool textPageSetup(QWidget* owner, PageSetup& setup) {
    TextPageSetupDialog dialog(owner, setup);
    return dialog.doModal() == 1;
}

}  // namespace scrivan
