#pragma once

#include "core/table.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace brivano::gui {

namespace detail {
struct RunnerMailbox;
}

// What a running task may do besides its work: watch its stop token, report progress and hand
// steps to the event loop. Every call is safe from the worker thread, also after the runner (and
// the window) is gone: what arrives too late is dropped on the event loop, never run.
class TaskContext {
public:
    TaskContext(std::shared_ptr<detail::RunnerMailbox> mailbox, std::string kind, uint64_t request,
                std::stop_token stop)
        : mailbox_(std::move(mailbox)), kind_(std::move(kind)), request_(request), stop_(std::move(stop)) {}

    std::stop_token stop_token() const { return stop_; }
    bool stop_requested() const { return stop_.stop_requested(); }
    uint64_t request() const { return request_; }
    const std::string& kind() const { return kind_; }

    // Progress for the status line; dropped once the request is superseded.
    void progress(const std::string& action, std::optional<int64_t> current = std::nullopt,
                  std::optional<int64_t> total = std::nullopt) const;
    // The same as the data core's callback type.
    core::ProgressCallback progress_callback() const;
    // Runs `step` on the event loop while the runner lives and this request is still the newest of
    // its kind.
    void post(std::function<void()> step) const;

private:
    std::shared_ptr<detail::RunnerMailbox> mailbox_;
    std::string kind_;
    uint64_t request_;
    std::stop_token stop_;
};

// Runs all background work of the workbench. Each task gets a request number and a stop token;
// a newer request of the same kind stops the older one and drops whatever it still delivers, so a
// late result never overwrites a newer one. The runner owns its threads: it reaps them as they
// end, and cancels and joins them when it is destroyed, waiting a bounded time for each.
class TaskRunner : public QObject {
    Q_OBJECT
public:
    // The work runs on a worker thread and returns the step that applies its result on the event
    // loop (or an empty function). A failure (an exception) reaches `failed`; a cancellation
    // (core::Cancelled, or any failure after a stop was requested) ends quietly, or in `on_cancelled`
    // when given.
    using Work = std::function<std::function<void()>(const TaskContext&)>;
    struct Options {
        // Whether a newer request of the same kind supersedes this one.
        bool supersede = true;
        // Called on the event loop when the task ended by cancellation (not when superseded).
        std::function<void()> on_cancelled;
        // Called on the event loop when the task failed, before `failed` reports it (not when
        // superseded): the caller puts back what it changed when it started the task.
        std::function<void()> on_failed;
        // Exception types that mean "cancelled" besides core::Cancelled (for example a render's own).
        std::function<bool(const std::exception&)> is_cancellation;
    };

    explicit TaskRunner(QObject* parent = nullptr);
    ~TaskRunner() override;

    uint64_t run(const std::string& kind, Work work, Options options);
    uint64_t run(const std::string& kind, Work work) { return run(kind, std::move(work), Options{}); }

    // Asks every running task of a kind to stop; their results are dropped.
    void cancel(const std::string& kind);
    // Stops every task and joins those that end within `limit` (the application ends); the others
    // are left to end on their own (stuck in a call no stop token reaches, such as opening a
    // FIFO), posting into nothing. Returns how many were left. Later runs are refused.
    static constexpr std::chrono::milliseconds SHUTDOWN_WAIT{5000};
    size_t shutdown(std::chrono::milliseconds limit = SHUTDOWN_WAIT);

    // Where progress of the current requests goes (the status line), with the kind of the task.
    using ProgressSink = std::function<void(const std::string& kind, const QString& action, std::optional<int64_t>,
                                            std::optional<int64_t>)>;
    void set_progress_sink(ProgressSink sink) { progress_sink_ = std::move(sink); }

    // The newest request number of a kind (0 before the first).
    uint64_t latest(const std::string& kind) const;
    bool is_current(const std::string& kind, uint64_t request) const { return latest(kind) == request; }
    // Tasks whose threads have not been reaped yet.
    size_t running() const { return threads_.size(); }

signals:
    // A task failed with this German message.
    void failed(const QString& message);

private:
    friend class TaskContext;
    void deliver_progress(const std::string& kind, const QString& action, std::optional<int64_t> current,
                          std::optional<int64_t> total);
    void reap(uint64_t id);

    std::shared_ptr<detail::RunnerMailbox> mailbox_;
    std::map<std::string, uint64_t, std::less<>> latest_;
    struct Running {
        std::string kind;
        std::jthread thread;
        // Set by the worker as its last act.
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::map<uint64_t, Running> threads_;
    uint64_t next_id_ = 0;
    bool shut_down_ = false;
    ProgressSink progress_sink_;
};

}  // namespace brivano::gui
