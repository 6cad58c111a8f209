// The local execute-string server and its client.
#include "gui/platform/local_server.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLockFile>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <cstdio>

#if defined(__linux__)
#include <sys/socket.h>
#include <unistd.h>
#elif defined(__APPLE__)
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace scrivan {
namespace {

// The answer bytes: the whole string was processed, or not.
constexpr char Acknowledged = 'A';
constexpr char Refused = 'N';
// Sent when a request is taken, before its answer: the answer follows once the request has run,
// however long it waits (the program still starting, a question or dialog standing).
constexpr char Taken = 'W';
// The bytes of a string not yet ended, and how many requests of the connection have not been
// answered, kept on the connection.
constexpr const char* PendingProperty = "pending";
constexpr const char* RequestsProperty = "requests";

QString userTag() {
#if defined(__linux__) || defined(__APPLE__)
    return QString::number(static_cast<qulonglong>(getuid()));
#else
    return qEnvironmentVariable("USERNAME", QStringLiteral("user"));
#endif
}

}  // namespace

QString executeServerName() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QString name = QStringLiteral("scrivan-%1.execute").arg(userTag());
#if defined(Q_OS_WIN)
    return name;
#else
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
#endif
}

bool peerIsSameUser(const QLocalSocket& socket) {
#if defined(__linux__)
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
#elif defined(__APPLE__)
    uid_t user = 0;
    gid_t group = 0;
    if (getpeereid(static_cast<int>(socket.socketDescriptor()), &user, &group) != 0)
        return false;
    return user == getuid();
#else
    // The pipe's access list admits this user only (UserAccessOption).
    return socket.state() == QLocalSocket::ConnectedState;
#endif
}

struct ExecuteReply::State {
    std::function<void(bool)> answer;
    std::function<bool()> awaited;
    std::function<void()> dropped;
    bool answered = false;
    ~State() {
        if (!answered && dropped)
            dropped();
    }
};

ExecuteReply::ExecuteReply(std::function<void(bool)> answer, std::function<bool()> awaited,
                           std::function<void()> dropped)
    : state_(std::make_shared<State>()) {
    state_->answer = std::move(answer);
    state_->awaited = std::move(awaited);
    state_->dropped = std::move(dropped);
}

void ExecuteReply::operator()(bool done) const {
    if (!state_ || std::exchange(state_->answered, true))
        return;
    if (state_->answer)
        state_->answer(done);
}

bool ExecuteReply::awaited() const { return !state_ || !state_->awaited || state_->awaited(); }

ExecuteServer::ExecuteServer(ExecuteRunner run, QString name) : run_(std::move(run)), name_(std::move(name)) {}

ExecuteServer::~ExecuteServer() = default;

bool ExecuteServer::claim() {
    // The lock beside the name says which program owns it: the socket's own name does not, as a
    // listen over a name in use takes it over. A lock left by a program that ended is taken over.
    if (lock_ || claimedWithoutLock_)
        return true;
    auto lock = std::make_unique<QLockFile>(name_ + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        lock_ = std::move(lock);
        return true;
    }
    if (lock->error() == QLockFile::LockFailedError)
        return false;
    // The lock could not be written (no space, no right): no program holds it, so the socket tells.
    if (nameAnswers(name_))
        return false;
    claimedWithoutLock_ = true;
    return true;
}

bool ExecuteServer::listen() {
    if (!claim())
        return false;
    if (closed_ || isListening())
        return true;
    // A program that listens there holds the name, whatever the lock says (it may have found no
    // room to write one): this start is not the program. A listen would take the name from it.
    if (nameAnswers(name_)) {
        lock_.reset();
        claimedWithoutLock_ = false;
        return false;
    }
    delete server_;
    // The server and its connections are children of this one, and go with it.
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        // A name left by a program that ended without closing it: this program owns it now.
        QLocalServer::removeServer(name_);
        server_->listen(name_);
    }
    if (!server_->isListening()) {
        std::fprintf(stderr, "scrivan: other starts cannot hand their files to this program: %s (%s)\n",
                     server_->errorString().toLocal8Bit().constData(), QFile::encodeName(name_).constData());
        delete server_;
        server_ = nullptr;
        return true;
    }
    connect(server_, &QLocalServer::newConnection, this, &ExecuteServer::accept);
    return true;
}

bool ExecuteServer::isListening() const { return server_ && server_->isListening(); }

void ExecuteServer::close() {
    closed_ = true;
    run_ = nullptr;
    // The requests held go with their connections, unanswered.
    held_.clear();
    if (!server_)
        return;
    server_->close();
    for (QLocalSocket* connection : server_->findChildren<QLocalSocket*>())
        connection->abort();
}

void ExecuteServer::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!peerIsSameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A connection whose request is still running stays until its answer is given: the
        // request may wait on the user (a message, a dialog) while the sender gives up and goes.
        connect(socket, &QLocalSocket::disconnected, socket, [socket] {
            if (socket->property(RequestsProperty).toInt() == 0)
                socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void ExecuteServer::readFrom(QLocalSocket* socket) {
    if (closed_)
        return;
    // The string ends at its zero byte; what came before it is kept on the socket until then.
    QByteArray pending = socket->property(PendingProperty).toByteArray() + socket->readAll();
    qsizetype end = pending.indexOf('\0');
    if (end < 0) {
        if (pending.size() > MaxExecuteBytes)
            socket->abort();
        else
            socket->setProperty(PendingProperty, pending);
        return;
    }
    socket->setProperty(PendingProperty, QByteArray());
    if (end > MaxExecuteBytes) {
        socket->abort();
        return;
    }
    socket->setProperty(RequestsProperty, socket->property(RequestsProperty).toInt() + 1);
    // The sender is told at once that the request is taken: it waits for the answer as long as the
    // connection holds, while this program starts or while the request waits on the user.
    socket->putChar(Taken);
    socket->flush();
    QPointer<QLocalSocket> connection = socket;
    std::string text = pending.left(end).toStdString();
    if (!ready_) {
        held_.emplace_back(connection, std::move(text));
        return;
    }
    // The request runs once the socket's own signal has returned: what it opens can run an event
    // loop of its own, in which the socket's code must not be on the stack.
    QMetaObject::invokeMethod(
        this, [this, connection, text] { answer(connection, text); }, Qt::QueuedConnection);
}

void ExecuteServer::serve(ExecuteRunner run) {
    if (closed_)
        return;
    run_ = std::move(run);
    ready_ = true;
    for (auto& request : std::exchange(held_, {}))
        QMetaObject::invokeMethod(
            this, [this, held = std::move(request)] { answer(held.first, held.second); }, Qt::QueuedConnection);
}

ExecuteReply ExecuteServer::replyTo(QPointer<QLocalSocket> connection) {
    // The request is over for its connection: a connection already ended goes once nothing of it runs.
    auto finish = [connection](std::optional<bool> done) {
        if (!connection)
            return;
        connection->setProperty(RequestsProperty, connection->property(RequestsProperty).toInt() - 1);
        if (connection->state() == QLocalSocket::ConnectedState) {
            if (done) {
                connection->putChar(*done ? Acknowledged : Refused);
                connection->flush();
            } else {
                connection->abort();
            }
        } else if (connection->property(RequestsProperty).toInt() == 0) {
            connection->deleteLater();
        }
    };
    QPointer<ExecuteServer> server = this;
    return ExecuteReply([finish](bool done) { finish(done); },
                        [server, connection] {
                            return server && !server->closed_ && connection &&
                                   connection->state() == QLocalSocket::ConnectedState;
                        },
                        [finish] { finish(std::nullopt); });
}

void ExecuteServer::answer(QPointer<QLocalSocket> connection, const std::string& text) {
    // The request may end this server (the program closing): it runs on a copy, and the reply
    // touches only the connection, which the server's end deletes.
    // A request whose sender went before it ran (a start killed while its request was held or
    // queued) is not run: nobody waits on it, as for one that waits on the user.
    ExecuteRunner run = run_;
    ExecuteReply reply = replyTo(connection);
    if (run && !closed_ && reply.awaited())
        run(text, reply);
    else
        reply(false);
}

bool nameAnswers(const QString& name, int timeoutMs) {
    QLocalSocket probe;
    probe.connectToServer(name);
    bool answers = probe.waitForConnected(timeoutMs) && peerIsSameUser(probe);
    probe.abort();
    return answers;
}

std::optional<bool> sendExecuteString(const std::string& text, int timeoutMs, const QString& name) {
    switch (deliverExecuteString(text, timeoutMs, name)) {
    case Delivery::NoServer:
        return std::nullopt;
    case Delivery::Acknowledged:
        return true;
    default:
        return false;
    }
}

Delivery deliverExecuteString(const std::string& text, int timeoutMs, const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs) || !peerIsSameUser(socket))
        return Delivery::NoServer;
    QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    bytes.append('\0');
    socket.write(bytes);
    if (!socket.waitForBytesWritten(timeoutMs))
        return socket.state() == QLocalSocket::ConnectedState ? Delivery::Refused : Delivery::Lost;
    // Once the string is on its way the running program has it, and reads it as soon as it handles
    // events again: a program too busy to say at once that it has taken it is waited for as one
    // still starting is, for a start that gave up would be told of a failure for a file that then
    // opens. A connection that ends first is a program gone, or a request it dropped unrun:
    // nothing was taken.
    char answer = Taken;
    while (answer == Taken) {
        while (socket.bytesAvailable() < 1) {
            if (socket.waitForReadyRead(timeoutMs))
                continue;
            if (socket.state() != QLocalSocket::ConnectedState)
                return Delivery::Lost;
        }
        socket.getChar(&answer);
    }
    socket.disconnectFromServer();
    return answer == Acknowledged ? Delivery::Acknowledged : Delivery::Refused;
}

}  // namespace scrivan
