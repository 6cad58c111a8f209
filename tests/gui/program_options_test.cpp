// The programs' standard options: "--help", "-h" and "--version" answer on standard output and end
// at once, without a display and without opening anything. A second start of the program hands its
// file to the running one and ends with the status of the hand-over.
#include <QtTest>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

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

// The program's own home and runtime folder, on the offscreen platform.
QProcessEnvironment programEnvironment(const QTemporaryDir& home, const QTemporaryDir& runtime) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    return environment;
}

// A start in the folder with one file; its status, or -1 when it did not end by itself.
int startWith(const QProcessEnvironment& environment, const QString& folder, const QString& file) {
    QProcess start;
    start.setProcessEnvironment(environment);
    start.setWorkingDirectory(folder);
    start.start(QStringLiteral(SCRIVAN_PROGRAM), {file});
    if (!start.waitForFinished(120000)) {
        start.kill();
        start.waitForFinished();
        return -1;
    }
    return start.exitStatus() == QProcess::NormalExit ? start.exitCode() : -1;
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

    // While a program runs, a start with a file whose name holds double quotes hands it over and
    // ends with success; a start with a file that is missing ends with status 1, and so does the
    // next while the program's message about the first still stands.
    void aSecondStartEndsWithTheStatusOfItsHandOver() {
        QTemporaryDir home, runtime, files;
        QProcessEnvironment environment = programEnvironment(home, runtime);
        QProcess first;
        first.setProcessEnvironment(environment);
        first.setWorkingDirectory(files.path());
        first.start(QStringLiteral(SCRIVAN_PROGRAM), {QStringLiteral("/d")});
        QVERIFY(first.waitForStarted());
        // The program claims its name before anything of its start-up; a start made from then on
        // waits for it.
        QString lock = QDir(runtime.path()).filePath(QStringLiteral("scrivan-%1.execute.lock").arg(getuid()));
        QDeadlineTimer limit(120000);
        while (!QFileInfo::exists(lock) && first.state() == QProcess::Running && !limit.hasExpired())
            QThread::msleep(20);
        QVERIFY2(QFileInfo::exists(lock), qPrintable(QString::fromUtf8(first.readAllStandardError())));

        QString quoted = QStringLiteral("Tam \"Reed\" Water.chr");
        QVERIFY(QFile::copy(QDir(QStringLiteral(SCRIVAN_SAMPLE_DIR)).filePath(QStringLiteral("Examples/Dravik/wenna_ash.chr")),
                            QDir(files.path()).filePath(quoted)));
        QCOMPARE(startWith(environment, files.path(), quoted), 0);
        QCOMPARE(startWith(environment, files.path(), QStringLiteral("missing one.chr")), 1);
        QCOMPARE(startWith(environment, files.path(), QStringLiteral("missing two.chr")), 1);
        QVERIFY2(first.state() == QProcess::Running, "the program ended");
        first.kill();
        first.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(ProgramOptionsTest)
#include "program_options_test.moc"
