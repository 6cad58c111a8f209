// Qt host: the message dialog, the system message box, file dialogs, help, desktop opening and the
// wait cursor.
#include "platform/qt_host.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QUrl>

#include "foundation/files.h"
#include "foundation/message_style.h"
#include "platform/message_dialog.h"

namespace scrivan {
namespace {

QMessageBox::Icon systemIconOf(int style) {
    switch (style & MsgIconMask) {
    case MsgIconError: return QMessageBox::Critical;
    case MsgIconQuestion: return QMessageBox::Question;
    case MsgIconWarning: return QMessageBox::Warning;
    default: return QMessageBox::Information;
    }
}

// "Character Sheets (*.chr *.cst)": the form the Qt file dialog reads its type list in.
QStringList nameFiltersOf(const std::vector<FileFilter>& filters) {
    QStringList names;
    for (const FileFilter& filter : filters) {
        QString patterns = QString::fromStdString(filter.patterns);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        names << QStringLiteral("%1 (%2)").arg(QString::fromStdString(filter.description), patterns);
    }
    return names;
}

// Picking another file type gives the typed name that type's extension.
void followTypeWithExtension(QFileDialog& dialog, const std::vector<FileFilter>& filters, const QStringList& names) {
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &filters, names](const QString& name) {
        qsizetype index = names.indexOf(name);
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (index < 0 || !edit)
            return;
        std::string renamed = applyFilterExtension(edit->text().toStdString(), filters[static_cast<size_t>(index)].patterns);
        edit->setText(QString::fromStdString(renamed));
    });
}

void configureFileDialog(QFileDialog& dialog, const FileDialogRequest& request) {
    // The program's own dialog on every platform, so that the type list can rename the typed file.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (request.kind == FileDialogKind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.multipleSelection ? QFileDialog::ExistingFiles
                           : request.mustExist       ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
    }
    if (!request.fileName.empty())
        dialog.selectFile(QString::fromStdString(request.fileName));
}

}  // namespace

QWidget* QtHost::ownerWindow() const {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return frame_.data();
}

int QtHost::runMessageDialog(const MessageRequest& request) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return ResultSuppressed;  // no widgets without a widget application
    QPointer<QWidget> active = QApplication::activeWindow();
    std::function<void(int)> onHelp;
    if (helpViewer_)
        onHelp = [this](int context) { helpViewer_(HelpRequest{std::string(), context, std::string()}); };
    MessageDialog dialog(request, ownerWindow(), onHelp);
    dialog.adjustSize();
    centerWindow(&dialog, frame_.data());
    int result = dialog.exec();
    if (active)
        active->activateWindow();
    return result;
}

void QtHost::systemMessageBox(const std::string& caption, const std::string& text, int style) {
    QMessageBox box(systemIconOf(style), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, ownerWindow());
    box.exec();
}

bool QtHost::openWithDesktop(const std::string& pathOrUrl) {
    QString target = QString::fromStdString(pathOrUrl);
    if (target.startsWith(QLatin1String("http://")) || target.startsWith(QLatin1String("https://")))
        return QDesktopServices::openUrl(QUrl(target));
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
}

void QtHost::setWaitCursor(bool on) {
    if (on) {
        if (waitCount_++ == 0)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (waitCount_ > 0 && --waitCount_ == 0) {
        QApplication::restoreOverrideCursor();
    }
}

FileChoice QtHost::chooseFile(const FileDialogRequest& request) {
    QFileDialog dialog(ownerWindow(), QString::fromStdString(request.title), QString::fromStdString(request.folder));
    configureFileDialog(dialog, request);
    QStringList names = nameFiltersOf(request.filters);
    if (!names.isEmpty()) {
        dialog.setNameFilters(names);
        dialog.selectNameFilter(names.value(request.filterIndex, names.front()));
    }
    if (request.kind == FileDialogKind::Save)
        followTypeWithExtension(dialog, request.filters, names);
    dialog.adjustSize();
    centerWindow(&dialog, frame_.data());

    FileChoice choice;
    choice.filterIndex = request.filterIndex;
    if (dialog.exec() != QDialog::Accepted)
        return choice;
    for (const QString& path : dialog.selectedFiles())
        choice.paths.push_back(QDir::toNativeSeparators(path).toStdString());
    qsizetype chosenType = names.indexOf(dialog.selectedNameFilter());
    if (chosenType >= 0)
        choice.filterIndex = static_cast<int>(chosenType);
    return choice;
}

bool QtHost::showHelp(const std::string& helpFile, const std::string& keyword) {
    return helpViewer_ && helpViewer_(HelpRequest{helpFile, 0, keyword});
}

}  // namespace scrivan
