/*
 * Carries a one-line question and answer between two processes over a local socket. The running
 * instance's InstanceAnswerer replies from its event loop, while the second start blocks in
 * instance_answers until the reply or the deadline. Both sides must use the same name, and an
 * empty one turns off either side.
 */
#include "gui/instance_channel.h"

#include "runtime/single_instance.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <algorithm>
#include <exception>

namespace brivano::gui {

namespace {

constexpr char QUESTION[] = "brivano?\n";
constexpr char ANSWER[] = "brivano!\n";

}  // namespace

QString instance_channel_name() {
#ifdef _WIN32
    return QStringLiteral("MorvekSoftware.BrivanoKavunde");
#else
    try {
        std::string path = runtime::instance_lock_path(runtime::MUTEX_NAME).string();
        // Swaps the ending: /run/a.lock becomes /run/a.sock.
        if (path.size() > 5 && path.compare(path.size() - 5, 5, ".lock") == 0) path.resize(path.size() - 5);
        path += ".sock";
        // A socket path longer than the system's limit (108 bytes) cannot be bound.
        if (path.size() >= 100) return {};
        return QString::fromStdString(path);
    } catch (const std::exception&) {
        return {};
    }
#endif
}

InstanceAnswerer::InstanceAnswerer(const QString& name, QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)) {
    if (name.isEmpty()) return;
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // On Unix a socket file left by a crash would make listen fail, so it goes first.
    QLocalServer::removeServer(name);
    if (!server_->listen(name)) return;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                // Part of a line stays buffered until a later readyRead brings the rest.
                if (!socket->canReadLine()) return;
                // A line other than the question gets no reply, just the disconnect.
                if (socket->readLine() == QByteArray(QUESTION)) socket->write(ANSWER);
                socket->flush();
                socket->disconnectFromServer();
            });
        }
    });
}

bool InstanceAnswerer::listening() const { return server_->isListening(); }

bool instance_answers(const QString& name, int timeout_ms) {
    if (name.isEmpty()) return false;
    const QDeadlineTimer deadline(timeout_ms);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(name);
        if (socket.waitForConnected(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) break;
        socket.abort();
        if (deadline.hasExpired()) return false;
        // A missing socket fails at once, so the pause keeps the loop from spinning.
        QThread::msleep(100);
    }
    socket.write(QUESTION);
    if (!socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) return false;
    QByteArray reply;
    // The reply may come in pieces, so they are joined up to the line end.
    while (!reply.endsWith('\n') && !deadline.hasExpired()) {
        if (!socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) break;
        reply += socket.readAll();
    }
    // A connection alone proves little, as the system can accept it while the instance hangs; only
    // the exact answer counts.
    return reply == QByteArray(ANSWER);
}

}  // namespace brivano::gui
