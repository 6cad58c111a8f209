// The child process of the print kill test: prints a sheet to a PDF file as scrivan-tool print
// does and, as the page given starts, says "ready" on its output and waits for a byte on its
// input, so that the parent can kill it in the middle of the print.
//   scrivan_print_child SOURCE SHEET OUT PAGE
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "core_services.h"
#include "files/paths.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_systems.h"
#include "gui/print/paint/pdf_printing.h"
#include "sheet/sheet_reader.h"

int main(int argc, char** argv) {
    using namespace scrivan;
    if (argc != 5) {
        std::fprintf(stderr, "usage: scrivan_print_child SOURCE SHEET OUT PAGE\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    setSourceDirectory(argv[1]);
    installGameSystemHooks();
    installCoreServices();
    std::optional<int> pages;
    {
        auto sheet = loadSheetFile(locateFile(argv[2]));
        if (!sheet)
            return 1;
        PdfPrintRequest request;
        request.output = argv[3];
        int waitAt = std::atoi(argv[4]);
        request.onPage = [waitAt](int page) {
            if (page != waitAt)
                return true;
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
            return std::fgetc(stdin) != EOF;
        };
        pages = printSheetToPdf(sheet.get(), request);
    }
    freeAllGameSystems();
    return pages ? 0 : 1;
}
