// A file dialog of Qt's own that takes the typed text as one name where it asks for one file.
#pragma once

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

namespace scrivan {

// The file dialog takes the typed text as one name where it asks for one file. Qt's own dialog
// reads text in double quotes as a list of names (its way of picking several files to open): it
// would save to the first of them, asking about that file rather than the one named, and open
// none. A name with double quotes is a legal name.
class OneNameFileDialog final : public QFileDialog {
public:
    OneNameFileDialog(QWidget* owner, const QString& title, const QString& folder) : QFileDialog(owner, title, folder) {}

    // The path accepted for a typed name with double quotes; empty when the dialog's own reading
    // was taken.
    QString typedPath;

    // The files chosen: the typed name whole, or what the dialog read.
    QStringList chosenFiles() const { return typedPath.isEmpty() ? selectedFiles() : QStringList{typedPath}; }

    // Such a name stays as typed: the dialog's completion would select the files its quoted parts
    // name in the list, and the selection would then replace the typed text with their names. The
    // accept button stays usable for it (the dialog judges it by the quoted part).
    void keepQuotedNamesAsTyped() {
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (!edit || !buttons)
            return;
        bool completes = QObject::disconnect(edit, SIGNAL(textChanged(QString)), this,
                                             SLOT(_q_autoCompleteFileName(QString)));
        QObject::connect(edit, &QLineEdit::textChanged, this, [this, buttons, completes](const QString& text) {
            bool quoted = text.contains(QLatin1Char('"'));
            if (completes && !quoted)
                QMetaObject::invokeMethod(this, "_q_autoCompleteFileName", Q_ARG(QString, text));
            if (!quoted || text.trimmed().isEmpty())
                return;
            for (QAbstractButton* button : buttons->buttons())
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    button->setEnabled(true);
        });
    }

protected:
    void accept() override {
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QString typed = edit ? edit->text() : QString();
        if (!typed.contains(QLatin1Char('"')) || fileMode() == ExistingFiles) {
            QFileDialog::accept();
            return;
        }
        QString path = QDir::cleanPath(directory().absoluteFilePath(typed));
        QFileInfo info(path);
        if (acceptMode() == AcceptOpen) {
            // A file of the whole name opens; other text is the dialog's to read.
            if (!info.isFile()) {
                QFileDialog::accept();
                return;
            }
            typedPath = path;
            QDialog::accept();
            return;
        }
        if (info.isDir()) {
            setDirectory(path);
            edit->clear();
            return;
        }
        if (!defaultSuffix().isEmpty() && !info.fileName().contains(QLatin1Char('.')))
            info.setFile(path += QLatin1Char('.') + defaultSuffix());
        if (info.exists() && !testOption(DontConfirmOverwrite) &&
            QMessageBox::warning(this, windowTitle(),
                                 QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(info.fileName()),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
        typedPath = path;
        QDialog::accept();
    }
};

}  // namespace scrivan
