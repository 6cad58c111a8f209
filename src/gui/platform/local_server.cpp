// The local execute-string server and its client.
#include "gui/platform/local_server.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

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

ExecuteServer::ExecuteServer(std::function<bool(const std::string&)> run, QString name)
    : run_(std::move(run)), name_(std::move(name)) {}

ExecuteServer::~ExecuteServer() = default;

bool ExecuteServer::listen() {
    delete server_;
    // The server and its connections are children of this one, and go with it.
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        // A name left by a program that ended without closing it answers nobody: take it over.
        if (server_->serverError() != QAbstractSocket::AddressInUseError || sendExecuteString("", 1000, name_))
            return false;
        QLocalServer::removeServer(name_);
        if (!server_->listen(name_))
            return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &ExecuteServer::accept);
    return true;
}

void ExecuteServer::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void ExecuteServer::readFrom(QLocalSocket* socket) {
    // The string ends at its zero byte; what came before it is kept on the socket until then.
    QByteArray pending = socket->property("pending").toByteArray() + socket->readAll();
    qsizetype end = pending.indexOf('\0');
    if (end < 0) {
        if (pending.size() > MaxExecuteBytes)
            socket->abort();
        else
            socket->setProperty("pending", pending);
        return;
    }
    socket->setProperty("pending", QByteArray());
    if (end > MaxExecuteBytes) {
        socket->abort();
        return;
    }
    QPointer<QLocalSocket> alive = socket;
    bool done = run_ && run_(pending.left(end).toStdString());
    if (alive) {
        alive->putChar(done ? Acknowledged : Refused);
        alive->flush();
    }
}

std::optional<bool> sendExecuteString(const std::string& text, int timeoutMs, const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs) || !peerIsSameUser(socket))
        return std::nullopt;
    QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    bytes.append('\0');
    socket.write(bytes);
    // Once the string is on its way the running program has it: no answer in time is a failure,
    // never a reason to open the files elsewhere.
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    char answer = 0;
    socket.getChar(&answer);
    socket.disconnectFromServer();
    return answer == Acknowledged;
}

}  // namespace scrivan
