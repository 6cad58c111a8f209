// The program's execute-string service: a local socket in the user's own runtime folder that
// accepts the execute strings of other starts of the program by the same user only (the peer's
// user is checked on every connection). A second start hands its files to the first through it.
// A lock file beside the socket says which program owns the name; the program takes it before its
// start-up, so that a start made meanwhile waits for it instead of serving on its own.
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

class ExecuteServer final : public QObject {
    Q_OBJECT
public:
    // run answers an execute string: true when the whole string was processed.
    explicit ExecuteServer(std::function<bool(const std::string&)> run, QString name = executeServerName());
    ~ExecuteServer() override;
    // Takes the name's lock (one left by a program that ended is taken over); false when another
    // running program holds it.
    bool claim();
    // Takes the lock if not yet held and starts listening; false when another running program holds it.
    bool listen();
    // A program claims the name before its start-up (the splash, the data sheets) and serves once
    // its frame is ready: meanwhile each request is held in order, its sender told to wait.
    void holdRequests() { ready_ = false; }
    // The requests held are run, in the order they came, by run.
    void serve(std::function<bool(const std::string&)> run);
    qsizetype heldRequests() const { return static_cast<qsizetype>(held_.size()); }
    QString name() const { return name_; }

    // The longest execute string read; a longer one is refused.
    static constexpr qint64 MaxExecuteBytes = 64 * 1024;

private:
    void accept();
    void readFrom(QLocalSocket* socket);
    void answer(QPointer<QLocalSocket> connection, const std::string& text);

    std::function<bool(const std::string&)> run_;
    QString name_;
    QLocalServer* server_ = nullptr;
    std::unique_ptr<QLockFile> lock_;
    bool ready_ = true;
    std::vector<std::pair<QPointer<QLocalSocket>, std::string>> held_;
};

// True when the socket's other end runs as this user.
bool peerIsSameUser(const QLocalSocket& socket);

// Sends the execute string to the running program and waits for its answer: true or false as it
// answered (false also when it does not answer in time); none when no program of this user
// takes the connection. A program still starting says so at once, and is waited for as long as
// the connection holds.
std::optional<bool> sendExecuteString(const std::string& text, int timeoutMs = 5000,
                                      const QString& name = executeServerName());

// What became of an execute string sent.
enum class Delivery {
    NoServer,      // nothing took the connection
    Acknowledged,  // the running program processed the whole string
    Refused,       // it answered that it did not, or gave no answer in time
    Lost,          // the connection ended before the answer: the program went
};
Delivery deliverExecuteString(const std::string& text, int timeoutMs = 5000, const QString& name = executeServerName());

}  // namespace scrivan
