// "Print Files" (File > Print Auxiliary Files): the documents that ".plst" files of the source
// directory describe (manuals, reference sheets), with their information text, opened or printed
// by the programs the desktop associates with them.
#pragma once

#include <QString>

#include "gui/platform/dialog_object.h"
#include "print/auxiliary_files.h"

class QListWidget;
class QPlainTextEdit;

namespace scrivan {

class PrintAuxFilesDialog final : public DialogObject {
    Q_OBJECT
public:
    // With a file name, the row of that name (shown text or file) is selected.
    PrintAuxFilesDialog(QWidget* owner, const QString& fileName = QString());
    QListWidget* list() const { return list_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

private:
    void openDocument(bool print);

    QString fileName_;
    AuxiliaryFiles files_;
    QPlainTextEdit* info_ = nullptr;
    QListWidget* list_ = nullptr;
};

// Runs the dialog modally over the frame.
void printAuxiliaryFiles(QWidget* frame, const QString& fileName = QString());

}  // namespace scrivan
