// The program's execute-string service: a local socket in the user's own runtime folder that
// accepts the execute strings of other starts of the program by the same user only (the peer's
// user is checked on every connection). A second start hands its files to the first through it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLocalServer;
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
    // Starts listening; false when another running program holds the name.
    bool listen();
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
};

// True when the socket's other end runs as this user.
bool peerIsSameUser(const QLocalSocket& socket);

// Sends the execute string to the running program and waits for its answer: true or false as it
// answered (false also when it does not answer in time); none when no program of this user
// takes the connection.
std::optional<bool> sendExecuteString(const std::string& text, int timeoutMs = 5000,
                                      const QString& name = executeServerName());

}  // namespace scrivan
