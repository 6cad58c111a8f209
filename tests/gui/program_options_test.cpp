// The programs' standard options: "--help", "-h" and "--version" answer on standard output and end
// at once, without a display and without opening anything.
#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include "base/string_table.h"

using namespace scrivan;

namespace {

struct Answer {
    bool ended = false;
    int status = -1;
    QString out;
    QString err;
};

// Runs the program with no display and a fresh home: a start that wanted windows fails, and one
// that wanted to stay is ended after the guard.
Answer runProgram(const QString& program, const QStringList& arguments) {
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Answer answer;
    answer.ended = process.waitForFinished(120000);
    if (!answer.ended) {
        process.kill();
        process.waitForFinished();
    }
    if (answer.ended && process.exitStatus() == QProcess::NormalExit)
        answer.status = process.exitCode();
    answer.out = QString::fromUtf8(process.readAllStandardOutput());
    answer.err = QString::fromUtf8(process.readAllStandardError());
    return answer;
}

}  // namespace

class ProgramOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void helpAndVersionAnswerAndEnd() {
        QString version = QString::fromStdString(loadString(StrVersion));
        struct Case {
            const char* program;
            QStringList arguments;
            QString expected;
        };
        const QString scrivan = QStringLiteral(SCRIVAN_PROGRAM);
        const QString tool = QStringLiteral(SCRIVAN_TOOL_PROGRAM);
        for (const Case& c : {Case{SCRIVAN_PROGRAM, {"--help"}, "usage: scrivan [/d] [/p] [FILE...]\n"},
                              Case{SCRIVAN_PROGRAM, {"-h"}, "usage: scrivan [/d] [/p] [FILE...]\n"},
                              Case{SCRIVAN_PROGRAM, {"--version"}, "scrivan (Quillstone Reri) " + version + "\n"},
                              Case{SCRIVAN_PROGRAM, {"no_such.chr", "--version"}, "scrivan (Quillstone Reri) " + version + "\n"},
                              Case{SCRIVAN_TOOL_PROGRAM, {"--version"}, "scrivan-tool (Quillstone Reri) " + version + "\n"}}) {
            Answer answer = runProgram(QString::fromUtf8(c.program), c.arguments);
            QString what = QStringLiteral("%1 %2: %3").arg(QFileInfo(QString::fromUtf8(c.program)).fileName(), c.arguments.join(' '), answer.err);
            QVERIFY2(answer.ended, qPrintable(what));
            QVERIFY2(answer.status == 0, qPrintable(what));
            QVERIFY2(answer.out.startsWith(c.expected), qPrintable(what + answer.out));
        }
        // The usage names every option it takes.
        QString usage = runProgram(scrivan, {"--help"}).out;
        for (const char* option : {"/d", "/p", "-h, --help", "--version"})
            QVERIFY2(usage.contains(QLatin1String(option)), option);
        QVERIFY(runProgram(tool, {"--help"}).out.contains(QLatin1String("--version")));
    }
};

QTEST_GUILESS_MAIN(ProgramOptionsTest)
#include "program_options_test.moc"
