// The remembered printer, its metrics and the progress of a print.
#include "gui/print/printer_access.h"

#include <QApplication>
#include <QEvent>
#include <QInputEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/platform/idle_requests.h"
#include "gui/platform/qt_host.h"
#include "gui/print/paint/page_printing.h"
#include "gui/print/paint/pdf_printing.h"

namespace scrivan {
namespace {

constexpr const char* PdfDriver = "PDF";
constexpr int DeviceResolution = 600;
bool theCancel = false;

PrintDialogRunner& dialogRunner() {
    static PrintDialogRunner runner;
    return runner;
}

// The print dialog's file browser is the program's Save dialog, which takes the typed text as one
// name: the dialog's own reads text in double quotes as a list of names and gives the first, in
// the folder it shows. Replacing a file is asked about when the dialog prints, as before.
void browseForPrintFileWithOwnDialog(QPrintDialog& dialog) {
    auto* browse = dialog.findChild<QAbstractButton*>(QStringLiteral("fileBrowser"));
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (!browse || !edit)
        return;
    QObject::disconnect(browse, &QAbstractButton::clicked, nullptr, nullptr);
    QObject::connect(browse, &QAbstractButton::clicked, edit, [&dialog, edit] {
        FileDialogRequest request;
        request.kind = FileDialogKind::Save;
        request.title = "Print To File ...";
        request.fileName = edit->text().toStdString();
        request.confirmOverwrite = false;
        FileChoice choice = chooseFileOver(&dialog, request);
        if (!choice.paths.empty())
            edit->setText(QString::fromStdString(choice.paths.front()));
    });
}

bool runQtPrintDialog(QWidget* owner, QPrinter& printer, int maxPage, PrintDialogChoice& choice) {
    QPrintDialog dialog(&printer, owner);
    browseForPrintFileWithOwnDialog(dialog);
    dialog.setMinMax(1, maxPage);
    dialog.setFromTo(1, maxPage);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choice.range = printer.printRange() == QPrinter::PageRange;
    choice.from = printer.fromPage();
    choice.to = printer.toPage();
    choice.copies = printer.copyCount();
    printer.setCopyCount(1);  // the copies are printed one after the other, each a document pass
    return true;
}

// The user's input that the page loop's pump keeps from the program. Before Cancel: what goes to a
// window the print disabled (the program's application-wide filters, its accelerators among them,
// would see it before the window refuses it). After Cancel: all of it, for the print ends before
// anything takes input again.
class PageLoopInput final : public QObject {
public:
    PageLoopInput() { qApp->installEventFilter(this); }
    ~PageLoopInput() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!isUserInput(event))
            return false;
        if (!theCancel && (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window()->isEnabled()))
            return false;
        // Taken here, a key triggers no shortcut either.
        if (event->type() == QEvent::ShortcutOverride)
            event->accept();
        return true;
    }

private:
    static bool isUserInput(QEvent* event) {
        switch (event->type()) {
        case QEvent::Shortcut: case QEvent::ShortcutOverride: case QEvent::DragEnter: case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default: return dynamic_cast<QInputEvent*>(event) != nullptr;
        }
    }
};

}  // namespace

RememberedPrinter& rememberedPrinter() {
    static RememberedPrinter printer;
    return printer;
}

bool getDefaultPrinter() {
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull() && !QPrinterInfo::availablePrinters().isEmpty())
        info = QPrinterInfo::availablePrinters().first();
    RememberedPrinter& remembered = rememberedPrinter();
    if (info.isNull()) {
        remembered = {PdfDriver, "PDF", "file"};
        return false;
    }
    remembered = {info.makeAndModel().toStdString(), info.printerName().toStdString(), info.printerName().toStdString()};
    if (remembered.driver.empty())
        remembered.driver = remembered.device;
    return true;
}

std::unique_ptr<QPrinter> createPrinter(bool landscape, std::string& error) {
    RememberedPrinter& remembered = rememberedPrinter();
    if (remembered.device.empty())
        getDefaultPrinter();
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (remembered.driver == PdfDriver) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setResolution(DeviceResolution);
        printer->setPageSize(defaultPaper());  // as the command line's PDF printing takes it
    } else {
        printer->setPrinterName(QString::fromStdString(remembered.device));
        if (!printer->isValid()) {
            error = "Unable to create DC for " + remembered.driver;
            return nullptr;
        }
    }
    printer->setFullPage(true);
    printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (landscape && printer->pageLayout().orientation() != QPageLayout::Landscape) {
        error = "Printer not capable of landscape orientation.";
        return nullptr;
    }
    return printer;
}

PrinterMetrics getPrinterMetrics(const QPrinter& printer) {
    // The printer prints whole pages; its printable area is what its unprintable border leaves.
    return metricsOfLayout(printer.pageLayout(), printer.resolution());
}

PrintDialogRunner setPrintDialogRunner(PrintDialogRunner runner) {
    PrintDialogRunner previous = std::move(dialogRunner());
    dialogRunner() = std::move(runner);
    return previous;
}

bool runPrintDialog(QWidget* owner, QPrinter& printer, int maxPage, PrintDialogChoice& choice) {
    if (dialogRunner())
        return dialogRunner()(owner, printer, maxPage, choice);
    return runQtPrintDialog(owner, printer, maxPage, choice);
}

bool printCancelled() { return theCancel; }
void setPrintCancelled(bool cancelled) { theCancel = cancelled; }

PrintProgressDialog::PrintProgressDialog(QWidget* owner, const QString& progressText) : QDialog(owner) {
    setObjectName(QStringLiteral("PrintDlg"));
    setWindowTitle(QStringLiteral("Printing..."));
    setCloseOnlyCancels(this);
    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(new QLabel(QStringLiteral("Printing Page:"), this));
    page_ = new QLabel(this);
    page_->setProperty("ctlId", 102);
    pageRow->addWidget(page_, 1);
    auto* group = new QGroupBox(QStringLiteral("Printing File"), this);
    auto* text = new QLabel(progressText, group);
    text->setProperty("ctlId", 101);
    text->setWordWrap(true);
    (new QVBoxLayout(group))->addWidget(text);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setProperty("ctlId", 2);
    connect(cancel, &QPushButton::clicked, this, &PrintProgressDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pageRow);
    layout->addWidget(group);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
}

void PrintProgressDialog::showPage(int page) { page_->setText(QString::number(page)); }

void PrintProgressDialog::reject() {
    // The print sees the flag before its next page; it enables the frame and closes this window as
    // it ends.
    setPrintCancelled(true);
    hide();
}

bool abortProc() {
    if (!theCancel) {
        PageLoopInput held;
        pumpEvents();
        // An Esc that a formula's poll met on the page just done was pressed for the print.
        if (takeKeptEscape())
            setPrintCancelled(true);
    }
    return !theCancel;
}

}  // namespace scrivan
