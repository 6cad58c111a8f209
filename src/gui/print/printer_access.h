// The one printer the program prints to: remembered by name (the system's default at start, then
// the printer chosen in the last Print dialog), or the PDF file printer when no printer is
// installed. Printers in portrait or landscape, their page metrics, the Print dialog (which tests
// may answer), the progress dialog "PrintDlg" and the cancel flag it sets.
#pragma once

#include <QDialog>
#include <QPrinter>
#include <functional>
#include <memory>
#include <string>

#include "print/printer_metrics.h"

class QLabel;

namespace scrivan {

// The remembered printer: device and port (driver, device and port of the specified form; here the
// printer's name is its device, "PDF" its driver for the file printer).
struct RememberedPrinter {
    std::string driver;
    std::string device;
    std::string port;
};
RememberedPrinter& rememberedPrinter();
// The system's default printer becomes the remembered one; with no printer installed the PDF file
// printer does. True when a system printer was found.
bool getDefaultPrinter();

// A printer for the remembered device in the orientation, printing whole pages from the paper's
// corner; null with the reason in `error`.
std::unique_ptr<QPrinter> createPrinter(bool landscape, std::string& error);
// The page metrics of the printer in its device units.
PrinterMetrics getPrinterMetrics(const QPrinter& printer);

// What the Print dialog returned: a range chosen, its pages and the copies.
struct PrintDialogChoice {
    bool range = false;
    int from = 1;
    int to = NoPageLimit;
    int copies = 1;
};
// Runs the Print dialog on the printer for pages 1..maxPage; false when cancelled. Tests replace it.
using PrintDialogRunner = std::function<bool(QWidget* owner, QPrinter& printer, int maxPage, PrintDialogChoice&)>;
PrintDialogRunner setPrintDialogRunner(PrintDialogRunner runner);
bool runPrintDialog(QWidget* owner, QPrinter& printer, int maxPage, PrintDialogChoice& choice);

// The cancel flag of the running print: set by the progress dialog's Cancel, cleared as a print starts.
bool printCancelled();
void setPrintCancelled(bool cancelled);

// "PrintDlg": "Printing Page:" with the page number in 102, the progress text in 101, Cancel. Its
// Cancel (and the window system's close) sets the cancel flag and hides it; the print that shows
// it ends at the flag and then enables its owner again.
class PrintProgressDialog final : public QDialog {
    Q_OBJECT
public:
    PrintProgressDialog(QWidget* owner, const QString& progressText);
    void showPage(int page);

protected:
    void reject() override;

private:
    QLabel* page_ = nullptr;
};

// The abort procedure: handles the waiting events (the progress dialog's Cancel among them) and
// answers whether printing goes on. No input of the user's reaches a window the print disabled,
// and after Cancel none reaches any window.
bool abortProc();

}  // namespace scrivan
