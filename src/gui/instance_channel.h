#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// The running workbench answers a second start on a local socket beside its single-instance lock.
// The lock alone tells that a workbench runs; the answer tells that it still works, so a second
// start facing a hung first one can say so instead of ending without a word.
namespace brivano::gui {

inline constexpr int INSTANCE_ANSWER_WAIT_MS = 5000;

// The socket's name (on Linux a path in the lock's folder); empty when there is no usable one.
QString instance_channel_name();

class InstanceAnswerer : public QObject {
public:
    // Listens on `name`, replacing a socket file left by an ended instance: only the holder of
    // the single-instance lock creates one.
    explicit InstanceAnswerer(const QString& name, QObject* parent = nullptr);
    bool listening() const;

private:
    QLocalServer* server_;
};

// Whether the instance listening on `name` answers within `timeout_ms`. Blocks; it needs a
// QCoreApplication but no running event loop. A socket that does not exist yet (the first
// instance is still starting) is tried again until the time is up.
bool instance_answers(const QString& name, int timeout_ms);

}  // namespace brivano::gui
