// The auxiliary files dialog.
#include "gui/print/aux_files_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/message_style.h"
#include "base/messages.h"
#include "files/paths.h"
#include "gui/platform/shell_execute.h"

namespace scrivan {
namespace {

// Shows the auxiliary documents that come with the program's data and opens or prints the one
// selected. OnInitDialog reads the lists and fills the rows, each row remembering its document's
// index in files_. Buttons and double clicks all end in openDocument, which resolves the path,
// checks the file, looks up a program and starts it, stopping with a message at the first of these
// checks that fails. A file name given to the constructor only preselects a row; nothing is
// printed until the user asks.
constexpr int InfoEdit = 100;
constexpr int DocumentList = 101;
constexpr int OpenButton = 103;
constexpr int AuxFilesHelp = 234;
// Each entry joins a control id with the directions it grows in: the information text only widens,
// while the list takes the extra height too.
constexpr unsigned ResizeTable[] = {InfoEdit | ResizeGrowWidth, DocumentList | ResizeGrowWidth | ResizeGrowHeight, 0};

}  // namespace

PrintAuxFilesDialog::PrintAuxFilesDialog(QWidget* owner, const QString& fileName)
    : DialogObject("PrintAuxFiles", owner, AuxFilesHelp), fileName_(fileName) {
    setWindowTitle(QStringLiteral("Print Files"));
    setSizeGripEnabled(true);
    info_ = new QPlainTextEdit(this);
    info_->setReadOnly(true);
    info_->setMaximumHeight(90);
    setControlId(info_, InfoEdit);
    list_ = new QListWidget(this);
    setControlId(list_, DocumentList);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { openDocument(false); });
    auto* buttons = new QHBoxLayout;
    QPushButton* open = addButton(OpenButton, QStringLiteral("&Open"));
    // As the default button, Open is also what Enter triggers in the dialog.
    open->setDefault(true);
    buttons->addWidget(open);
    buttons->addWidget(addButton(1, QStringLiteral("&Print")));
    buttons->addWidget(addButton(2, QStringLiteral("Close")));
    buttons->addWidget(addButton(HelpButtonId, QStringLiteral("Help")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info_);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    resize(460, 320);
}

bool PrintAuxFilesDialog::OnInitDialog() {
    files_ = readAuxiliaryLists(sourceDirectory());
    // The text may come with CRLF line ends; they are reduced to plain newlines for the edit.
    info_->setPlainText(QString::fromStdString(files_.info).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    for (size_t i = 0; i < files_.documents.size(); ++i) {
        auto* row = new QListWidgetItem(QString::fromStdString(files_.documents[i].shown), list_);
        // openDocument uses this number as an index into files_.documents, so that vector must not
        // be reordered or shortened while the rows exist.
        row->setData(Qt::UserRole, static_cast<int>(i));
    }
    setResizer(ResizeTable);
    center();
    // The first row is the fallback, also when the requested file is not found; -1 leaves an empty
    // list without a selection.
    int selected = list_->count() > 0 ? 0 : -1;
    if (!fileName_.isEmpty()) {
        int found = -1;
        // Either the shown title or the file name may match, ignoring case. The search stops at
        // the first hit, so with duplicates the upper row is selected.
        for (size_t i = 0; i < files_.documents.size() && found < 0; ++i) {
            const AuxiliaryDocument& document = files_.documents[i];
            if (fileName_.compare(QString::fromStdString(document.shown), Qt::CaseInsensitive) == 0 ||
                fileName_.compare(QString::fromStdString(document.file), Qt::CaseInsensitive) == 0)
                found = static_cast<int>(i);
        }
        if (found < 0)
            showMessageBox("File Not Found", MsgIconWarning,
                           "The file \"%s\" cannot be printed because it cannot be found.",
                           fileName_.toStdString().c_str());
        else
            selected = found;
    }
    if (selected >= 0)
        list_->setCurrentRow(selected);
    return true;
}

bool PrintAuxFilesDialog::OnCommand(int id) {
    if (id == OpenButton || id == 1) {
        // Id 1 is the Print button, so the comparison itself is the print flag.
        openDocument(id == 1);
        return true;
    }
    if (id == 2) {
        endDialog(2);
        return true;
    }
    return DialogObject::OnCommand(id);
}

void PrintAuxFilesDialog::openDocument(bool print) {
    QListWidgetItem* row = list_->currentItem();
    // With an empty list there is no current row, and both buttons do nothing.
    if (!row)
        return;
    const AuxiliaryDocument& document = files_.documents[static_cast<size_t>(row->data(Qt::UserRole).toInt())];
    std::optional<std::string> named = dataFilePath(document.file);
    if (!named)
        return;
    std::string path = fromFsPath(locateFile(*named));
    QFileInfo file(QString::fromStdString(path));
    const char* action = print ? "printed" : "opened";
    // isFile() is also false for a folder, so a name that leads to one gets this message too.
    if (document.file.empty() || !file.isFile()) {
        showMessageBox("File Does Not Exist", MsgIconWarning, "The file %s cannot be %s because it does not exist.",
                       path.c_str(), action);
        return;
    }
    // Refusal comes before the program lookup, so a file that would run as a program never reaches
    // shellExecute. The reason is passed as an argument of the format, so a percent sign in it is
    // harmless.
    if (QString why = documentRefusal(file.absoluteFilePath()); !why.isEmpty()) {
        showMessageBox(print ? "File Cannot Be Printed" : "File Cannot Be Opened", MsgIconWarning,
                       "The file %s is not %s: %s.", path.c_str(), action, why.toStdString().c_str());
        return;
    }
    // These exact words matter: the lookup and the start compare the verb with "print" and treat
    // anything else as opening.
    QString verb = print ? QStringLiteral("print") : QStringLiteral("open");
    std::optional<QString> program = findAssociatedProgram(file.absoluteFilePath(), verb);
    const char* caption = print ? "File Cannot Be Printed" : "File Cannot Be Opened";
    if (!program) {
        // Only the wording differs for PDF files, whatever the case of the suffix; the lookup has
        // failed in both branches.
        if (file.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
            showMessageBox(caption, MsgIconWarning,
                           "The file %s cannot be %s because the Adobe Acrobat Reader is not installed.\r\n\r\n"
                           "Please install Acrobat Reader and try again.",
                           path.c_str(), action);
        else
            showMessageBox(caption, MsgIconWarning, "The file %s cannot be %s because no application can be found to %s it.",
                           path.c_str(), action, print ? "print" : "open");
        return;
    }
    // The lists' own folder becomes the working folder, while the document goes as an absolute
    // path and so does not depend on it.
    int result = shellExecute(*program, verb, file.absoluteFilePath(), QString::fromStdString(sourceDirectory()));
    // Zero only says that the start succeeded; what the other program does afterwards is not
    // reported here.
    if (result == 0)
        return;
    if (print)
        showMessageBox("Unable to Print", MsgIconWarning,
                       "Unable to print through the specified application \r\n(%s, error %d)",
                       program->toStdString().c_str(), result);
    else
        showMessageBox("Unable to Open", MsgIconWarning,
                       "Unable to open the file with the specified application \r\n(%s, error %d)",
                       program->toStdString().c_str(), result);
}

// The dialog lives on the stack, so this returns only after the modal run has ended.
void printAuxiliaryFiles(QWidget* frame, const QString& fileName) {
    PrintAuxFilesDialog dialog(frame, fileName);
    dialog.doModal();
}

}  // namespace scrivan
