// Reading back printed PDF files with poppler's tools, and the Print dialog answered by a test.
#pragma once

#include <QList>
#include <QProcess>
#include <QRegularExpression>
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

// One word of a page as pdftotext -bbox places it, in points from the page's top left.
struct PdfWord {
    QString text;
    double left = 0, top = 0, right = 0, bottom = 0;
    double height() const { return bottom - top; }
};

inline QList<PdfWord> pdfWords(const QString& pdf, int page) {
    QString xhtml = poppler("pdftotext", {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QList<PdfWord> words;
    QRegularExpression word(QStringLiteral("<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" "
                                           "yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    for (auto match = word.globalMatch(xhtml); match.hasNext();) {
        QRegularExpressionMatch found = match.next();
        words.append({found.captured(5), found.captured(1).toDouble(), found.captured(2).toDouble(),
                      found.captured(3).toDouble(), found.captured(4).toDouble()});
    }
    return words;
}

// The first word of the page with the text; an empty word when there is none.
inline PdfWord pdfWord(const QString& pdf, int page, const QString& text) {
    for (const PdfWord& word : pdfWords(pdf, page))
        if (word.text == text)
            return word;
    qWarning("no word %s on page %d", qPrintable(text), page);
    return PdfWord{};
}

// The names of the fonts pdffonts lists (subset prefixes taken off).
inline QStringList pdfFontNames(const QString& pdf) {
    QStringList names;
    const QStringList lines = poppler("pdffonts", {pdf}).split(QLatin1Char('\n'));
    for (qsizetype i = 2; i < lines.size(); ++i) {
        QString name = lines[i].section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        if (!name.isEmpty())
            names.append(name.mid(name.indexOf(QLatin1Char('+')) + 1));
    }
    return names;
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
