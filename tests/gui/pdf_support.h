// Reading back printed PDF files with poppler's tools, and the Print dialog answered by a test.
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <cstring>

#include "gui/print/printer_access.h"

namespace scrivan::test {

// The output of a poppler tool on the file; empty when the tool is not installed.
inline QString poppler(const char* tool, const QStringList& arguments) {
    QString program = QStandardPaths::findExecutable(QString::fromLatin1(tool));
    if (program.isEmpty())
        return QString();
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline QString pdfInfo(const QString& pdf, const char* field) {
    for (const QString& line : poppler("pdfinfo", {pdf}).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String(field) + QLatin1Char(':')))
            return line.mid(static_cast<qsizetype>(std::strlen(field)) + 1).trimmed();
    return QString();
}

// The text of one page (from 1).
inline QString pdfPage(const QString& pdf, int page) {
    return poppler("pdftotext", {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                 QString::number(page), QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// Every text appears on the page, in this order.
inline bool inOrder(const QString& page, const QStringList& texts) {
    qsizetype at = 0;
    for (const QString& text : texts) {
        at = page.indexOf(text, at);
        if (at < 0) {
            qWarning("not found in order: %s", qPrintable(text));
            return false;
        }
        at += text.size();
    }
    return true;
}

inline bool popplerInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

// The Print dialog answered by the test.
struct DialogAnswer {
    explicit DialogAnswer(PrintDialogChoice answer) {
        previous = setPrintDialogRunner([answer, this](QWidget*, QPrinter&, int maxPage, PrintDialogChoice& choice) {
            offered = maxPage;
            ++shown;
            choice = answer;
            return true;
        });
    }
    ~DialogAnswer() { setPrintDialogRunner(std::move(previous)); }
    PrintDialogRunner previous;
    int offered = 0;
    int shown = 0;
};

}  // namespace scrivan::test
