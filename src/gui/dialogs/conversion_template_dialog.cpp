// The Convert Character Sheet dialog: its lists, the proposed script and what OK hands back.
#include "gui/dialogs/conversion_template_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include "base/text.h"
#include "script/conversion_choices.h"

namespace scrivan {
namespace {

// Lets the user pick a template for a converted sheet and a script to go with it, and writes both
// into the caller's choice on OK. A change runs down one chain: the game system refills the
// templates, the selected template picks a script, and the script fills its description. The
// widgets show templateRows_ and scriptRows_ in vector order, so a widget's row number is the
// index into its vector. Code that fills or selects blocks the widget's signals and calls the next
// step itself.
QPlainTextEdit* descriptionField(QWidget* parent) {
    auto* field = new QPlainTextEdit(parent);
    field->setReadOnly(true);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Three lines of text plus frame and document margin on both sides and 2 spare pixels: line
    // spacing 16, frame 1 and margin 4 give 48 + 2 + 8 + 2 = 60.
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 3 + 2 * field->frameWidth() +
                          2 * static_cast<int>(field->document()->documentMargin()) + 2);
    return field;
}

QLabel* labelFor(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

int rowOf(const QListWidget* list) { return list->currentRow(); }

}  // namespace

ConversionTemplateDialog::ConversionTemplateDialog(QWidget* parent, ConversionChoice& choice)
    : DialogObject("GETTEMPLATENAME", parent, HelpContext), choice_(choice) {
    setWindowTitle(QStringLiteral("Convert Character Sheet"));
    systems_ = new QComboBox(this);
    setControlId(systems_, GameSystemListId);
    templates_ = new QListWidget(this);
    setControlId(templates_, TemplateListId);
    scripts_ = new QListWidget(this);
    setControlId(scripts_, ScriptListId);
    templateDescription_ = descriptionField(this);
    setControlId(templateDescription_, TemplateDescriptionId);
    scriptDescription_ = descriptionField(this);
    setControlId(scriptDescription_, ScriptDescriptionId);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = addButton(1, QStringLiteral("OK"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(addButton(2, QStringLiteral("Cancel")));
    buttons->addWidget(addButton(99, QStringLiteral("&Help")));

    auto* grid = new QGridLayout(this);
    grid->addWidget(labelFor(QStringLiteral("&Game System:"), systems_, this), 0, 0);
    grid->addWidget(systems_, 0, 1);
    grid->addWidget(labelFor(QStringLiteral("New Character &Template:"), templates_, this), 1, 0, Qt::AlignTop);
    grid->addWidget(templates_, 1, 1);
    grid->addWidget(templateDescription_, 2, 1);
    grid->addWidget(labelFor(QStringLiteral("&Conversion Script:"), scripts_, this), 3, 0, Qt::AlignTop);
    grid->addWidget(scripts_, 3, 1);
    grid->addWidget(scriptDescription_, 4, 1);
    grid->addLayout(buttons, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    resize(540, 480);

    // The empty name makes a change of game system select the first template instead of the
    // caller's preset one.
    connect(systems_, &QComboBox::currentIndexChanged, this, [this] { fillTemplates(std::string()); });
    connect(templates_, &QListWidget::currentRowChanged, this, [this] { templateChanged(); });
    connect(scripts_, &QListWidget::currentRowChanged, this, [this] { showScriptDescription(); });
    connect(templates_, &QListWidget::itemDoubleClicked, this, [this] { dispatchCommand(1); });
    connect(scripts_, &QListWidget::itemDoubleClicked, this, [this] { dispatchCommand(1); });
}

bool ConversionTemplateDialog::OnInitDialog() {
    center();
    // Adding the first item moves an empty combo box from index -1 to 0, which would otherwise run
    // fillTemplates before scriptRows_ is loaded.
    QSignalBlocker quietSystems(systems_);
    systems_->addItem(QString());
    for (const std::string& system : conversionGameSystems(conversionTemplateRows(std::string())))
        systems_->addItem(QString::fromStdString(system));
    systems_->setCurrentIndex(0);
    scriptRows_ = conversionScriptRows();
    {
        QSignalBlocker quietScripts(scripts_);
        for (const FileListRow& row : scriptRows_)
            scripts_->addItem(QString::fromStdString(row.text));
    }
    // Must follow the loading of scriptRows_, because fillTemplates ends in templateChanged, which
    // matches a script against those rows.
    fillTemplates(choice_.templateName);
    templates_->setFocus();
    return true;
}

void ConversionTemplateDialog::fillTemplates(const std::string& wanted) {
    templateRows_ = conversionTemplateRows(systems_->currentText().toStdString());
    int selected = templateRows_.empty() ? -1 : 0;
    // A wanted name that is not listed leaves nothing selected; only an empty one falls back to
    // the first row. With rows A, B and C, "b" gives 1, "x" gives -1 and an empty name gives 0.
    // The first match ends the search.
    if (!wanted.empty()) {
        selected = -1;
        for (size_t i = 0; i < templateRows_.size() && selected < 0; ++i)
            if (equalsNoCase(templateRows_[i].text, wanted))
                selected = static_cast<int>(i);
    }
    // Clearing and reselecting could otherwise call templateChanged in between; it is called once
    // at the end instead, even when the row number stays the same.
    QSignalBlocker quiet(templates_);
    templates_->clear();
    for (const FileListRow& row : templateRows_)
        templates_->addItem(QString::fromStdString(row.text));
    templates_->setCurrentRow(selected);
    templateChanged();
}

// The pointer leads into templateRows_ and holds only until fillTemplates replaces that vector.
// With no selection the row is -1 and the result null.
const FileListRow* ConversionTemplateDialog::currentTemplate() const {
    int row = rowOf(templates_);
    return row >= 0 && row < static_cast<int>(templateRows_.size()) ? &templateRows_[static_cast<size_t>(row)]
                                                                     : nullptr;
}

void ConversionTemplateDialog::templateChanged() {
    const FileListRow* chosen = currentTemplate();
    templateDescription_->setPlainText(
        QString::fromStdString(std::string(fileListDescription(chosen ? chosen->entry : nullptr))));
    QSignalBlocker quiet(scripts_);
    // The script is matched afresh from the caller's preset name and sheet level, so one the user
    // picked by hand is replaced when the template changes.
    scripts_->setCurrentRow(selectMatchingScript(chosen, scriptRows_, choice_.sheetLevel, choice_.scriptName));
    showScriptDescription();
}

void ConversionTemplateDialog::showScriptDescription() {
    int row = rowOf(scripts_);
    const CatalogEntry* entry =
        row >= 0 && row < static_cast<int>(scriptRows_.size()) ? scriptRows_[static_cast<size_t>(row)].entry : nullptr;
    scriptDescription_->setPlainText(QString::fromStdString(std::string(fileListDescription(entry))));
}

bool ConversionTemplateDialog::OnCommand(int id) {
    if (id == 1) {
        const FileListRow* chosen = currentTemplate();
        choice_.templateName = chosen ? chosen->text : std::string();
        int row = rowOf(scripts_);
        // Row 0 hands back an empty script name just as no selection does; only rows from 1 on
        // give their text.
        choice_.scriptName = row > 0 && row < static_cast<int>(scriptRows_.size())
                                 ? scriptRows_[static_cast<size_t>(row)].text
                                 : std::string();
        // OK without a selected template ends with 0, so chooseConversionTemplate returns false as
        // it does for Cancel.
        done(choice_.templateName.empty() ? 0 : 1);
        return true;
    }
    if (id == 2) {
        done(0);
        return true;
    }
    return DialogObject::OnCommand(id);
}

bool chooseConversionTemplate(QWidget* parent, ConversionChoice& choice) {
    ConversionTemplateDialog dialog(parent, choice);
    return dialog.doModal() == 1;
}

}  // namespace scrivan
