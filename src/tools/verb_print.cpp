// scrivan-tool print [--source DIR] [--template PRT | --filter FLT] [--paper letter|a4]
// [--resolution DPI] --pdf OUT SHEET: prints a sheet to a PDF file as the program prints it, with
// no printer: through the print template (the one given, else the sheet's own) followed by the
// sheet's details, or through a text filter; a data sheet prints as its listing. Needs Qt Gui (the
// pages are painted offscreen); messages go to standard error. The PDF replaces OUT only when the
// print ended well.
#include <QGuiApplication>
#include <cstdio>
#include <optional>
#include <string>

#include "core_services.h"
#include "files/paths.h"
#include "filters/filter_run.h"
#include "gamesystem/data_sheet_loading.h"
#include "gamesystem/game_systems.h"
#include "gui/platform/picture_image.h"
#include "gui/print/paint/pdf_printing.h"
#include "sheet/sheet_reader.h"
#include "tool_verbs.h"

namespace scrivan::tool {
namespace {

struct Arguments {
    std::string source;
    std::string sheet;
    PdfPrintRequest request;
};

int usage() {
    std::fprintf(stderr, "usage: scrivan-tool print [--source DIR] [--template PRT | --filter FLT] "
                         "[--paper letter|a4] [--resolution DPI] --pdf OUT SHEET\n");
    return ExitUsage;
}

bool parseArguments(const std::vector<std::string>& args, Arguments& parsed) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool valued = arg == "--source" || arg == "--template" || arg == "--filter" || arg == "--pdf" ||
                      arg == "--paper" || arg == "--resolution";
        if (valued && i + 1 >= args.size())
            return false;
        if (arg == "--source") parsed.source = args[++i];
        else if (arg == "--template") parsed.request.templateName = args[++i];
        else if (arg == "--filter") parsed.request.filterName = args[++i];
        else if (arg == "--pdf") parsed.request.output = args[++i];
        else if (arg == "--paper") {
            const std::string& paper = args[++i];
            if (paper != "letter" && paper != "a4")
                return false;
            parsed.request.paper = QPageSize(paper == "a4" ? QPageSize::A4 : QPageSize::Letter);
        } else if (arg == "--resolution") {
            parsed.request.resolution = std::atoi(args[++i].c_str());
            if (parsed.request.resolution < 72 || parsed.request.resolution > 2400)
                return false;
        } else if (arg.starts_with("--") || !parsed.sheet.empty()) {
            return false;
        } else {
            parsed.sheet = arg;
        }
    }
    bool bothWays = parsed.request.templateName && parsed.request.filterName;
    return !bothWays && !parsed.sheet.empty() && !parsed.request.output.empty();
}

// Qt's own notices (a font fallback, a missing runtime folder) are not the user's business: the
// tool says itself what went wrong. Only Qt's critical and fatal messages still show.
void dropQtNotices(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

int runPrintVerb(const std::vector<std::string>& argv) {
    Arguments args;
    if (!parseArguments(argv, args))
        return usage();
    // The pages are painted offscreen: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropQtNotices);
    static int argc = 1;
    static char name[] = "scrivan-tool";
    static char* arguments[] = {name, nullptr};
    QGuiApplication application(argc, arguments);
    if (!args.source.empty()) {
        setSourceDirectory(args.source);
        installGameSystemHooks();
    }
    installCoreServices();
    // A stored picture's kind and size are read as the program reads them, so that its pictures decode.
    installPictureServices();
    // A template or filter named on the command line is found as the filter verb finds its filter.
    if (args.request.templateName)
        args.request.templateName = argumentFilePath(*args.request.templateName);
    if (args.request.filterName)
        args.request.filterName = argumentFilePath(*args.request.filterName);
    int status = 1;
    {
        // A data sheet is loaded into its game system keeping its record, whose listing prints.
        std::filesystem::path located = locateFile(args.sheet);
        int kind = getFileKind(fromFsPath(located), nullptr, 0, nullptr);
        auto sheet = kind == FileDataSheet || kind == FileMacroDataSheet
                         ? loadDataSheetRecord(fromFsPath(located), fileNamePart(fromFsPath(located)))
                         : loadSheetFile(located);
        if (!sheet) {
            std::fprintf(stderr, "scrivan-tool print: '%s' could not be read\n", args.sheet.c_str());
        } else if (std::optional<int> pages = printSheetToPdf(sheet.get(), args.request)) {
            std::printf("%d page%s\n", *pages, *pages == 1 ? "" : "s");
            status = 0;
        }
    }
    setBlankSheet(false);
    freeAllGameSystems();
    return status;
}

const ToolVerbRegistrar registrar{
    "print",
    "print [--source DIR] [--template PRT | --filter FLT] [--paper letter|a4] [--resolution DPI] --pdf OUT SHEET   "
    "a sheet printed to PDF through its template (or a filter), with no printer",
    runPrintVerb};

}  // namespace
}  // namespace scrivan::tool
