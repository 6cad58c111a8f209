// The program's execute-string service: a local socket in the user's own runtime folder that
// accepts the execute strings of other starts of the program by the same user only (the peer's
// user is checked on every connection). A second start hands its files to the first through it.
// A lock file beside the socket says which program owns the name; the program takes it before its
// start-up, so that a start made meanwhile waits for it instead of serving on its own. Each request
// is answered once it has run, however long it waits; a request dropped unrun is not answered.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QLocalServer;
class QLockFile;
class QLocalSocket;

namespace scrivan {

// The socket's full name for this user.
QString executeServerName();

// The answer to one request of the service, given once: at once, or after the request has waited
// (a question or a dialog of the running program stands). A reply dropped unanswered (what waited
// went, or the service closed first) ends its connection without an answer, so that the sender
// learns that nothing was taken and does not report a file as opened.
class ExecuteReply {
public:
    // Answers nobody (a request from inside the program).
    ExecuteReply() = default;
    // answer gives the answer; awaited tells whether it is still wanted (the sender still waits and
    // the service serves); dropped ends the request unanswered.
    ExecuteReply(std::function<void(bool)> answer, std::function<bool()> awaited, std::function<void()> dropped);
    // The first call answers; later ones do nothing.
    void operator()(bool done) const;
    bool awaited() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Runs a request of the service (the text of the string) and answers it through the reply.
using ExecuteRunner = std::function<void(const std::string&, const ExecuteReply&)>;

class ExecuteServer final : public QObject {
    Q_OBJECT
public:
    explicit ExecuteServer(ExecuteRunner run, QString name = executeServerName());
    ~ExecuteServer() override;
    // Takes the name's lock (one left by a program that ended is taken over); false when another
    // running program holds the name. A lock that cannot be written (a full or read-only runtime
    // folder) holds nothing: then the socket alone tells, and a program listening there holds it.
    bool claim();
    // Claims the name if not yet claimed and starts listening; false when another running program
    // holds it. A program that holds the name but cannot listen says why on its error output and
    // goes on without the service: true all the same, for no other start could serve in its place.
    bool listen();
    bool isListening() const;
    // Stops serving, for the program's end: the socket goes, and each request held or waiting is
    // dropped unanswered, so that its start serves itself; the claim stays until this server goes,
    // so that such a start waits until the program has written what it writes at the end.
    void close();
    // A program claims the name before its start-up (the splash, the data sheets) and serves once
    // its frame is ready: meanwhile each request is held in order.
    void holdRequests() { ready_ = false; }
    // The requests held are run, in the order they came, by run; one whose sender has gone is not.
    void serve(ExecuteRunner run);
    qsizetype heldRequests() const { return static_cast<qsizetype>(held_.size()); }
    QString name() const { return name_; }

    // The longest execute string read; a longer one is refused.
    static constexpr qint64 MaxExecuteBytes = 64 * 1024;

private:
    void accept();
    void readFrom(QLocalSocket* socket);
    void answer(QPointer<QLocalSocket> connection, const std::string& text);
    ExecuteReply replyTo(QPointer<QLocalSocket> connection);

    ExecuteRunner run_;
    QString name_;
    QLocalServer* server_ = nullptr;
    std::unique_ptr<QLockFile> lock_;
    bool claimedWithoutLock_ = false;
    bool ready_ = true;
    bool closed_ = false;
    std::vector<std::pair<QPointer<QLocalSocket>, std::string>> held_;
};

// True when the socket's other end runs as this user.
bool peerIsSameUser(const QLocalSocket& socket);

// True when a program of this user listens on the name.
bool nameAnswers(const QString& name, int timeoutMs = 1000);

// Sends the execute string to the running program and waits for its answer: true or false as it
// answered (false also when the string cannot be written in time); none when no program of this
// user takes the connection. The program says that it has taken the request as soon as it reads
// it, and is waited for as long as the connection holds: while it is busy or starts, or while the
// request waits on the user.
std::optional<bool> sendExecuteString(const std::string& text, int timeoutMs = 5000,
                                      const QString& name = executeServerName());

// What became of an execute string sent.
enum class Delivery {
    NoServer,      // nothing took the connection
    Acknowledged,  // the running program processed the whole string
    Refused,       // it answered that it did not, or the string could not be written in time
    Lost,          // the connection ended before the answer: the program went
};
Delivery deliverExecuteString(const std::string& text, int timeoutMs = 5000, const QString& name = executeServerName());

}  // namespace scrivan
