/*
 * Runs each task on its own thread and brings progress and results back to the Qt event loop.
 * run() numbers the task and starts the thread; the worker posts steps through the shared mailbox,
 * and each step checks on the event loop that the runner still exists and that its request is
 * current. The ending step also joins and removes the thread. The maps and counters have no lock,
 * so run(), cancel() and shutdown() belong on the event-loop thread.
 */
#include "gui/task_runner.h"

#include "core/error.h"
#include "core/messages.h"
#include "gui/texts.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <exception>

namespace brivano::gui {

namespace detail {

// Shared by the runner and its workers. Only the event-loop thread reads `runner`; workers only
// hold the mailbox and post through it, so a worker outliving the runner posts into nothing.
struct RunnerMailbox {
    TaskRunner* runner = nullptr;  // null once the runner is gone

    // Queues `step` on the event loop; it runs only if the runner still exists then.
    static void post(const std::shared_ptr<RunnerMailbox>& mailbox, std::function<void(TaskRunner&)> step) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app,
            [mailbox, step = std::move(step)] {
                // Checked when the step runs, not when it is queued, because shutdown() may happen
                // in between.
                if (mailbox->runner) step(*mailbox->runner);
            },
            Qt::QueuedConnection);
    }
};

}  // namespace detail

using detail::RunnerMailbox;

void TaskContext::progress(const std::string& action, std::optional<int64_t> current,
                           std::optional<int64_t> total) const {
    QString text = QString::fromStdString(action);
    // The request is compared at delivery: if request 3 queues progress and run() then starts
    // request 4, latest() is 4 and the older text is dropped.
    RunnerMailbox::post(mailbox_, [kind = kind_, request = request_, text, current, total](TaskRunner& runner) {
        if (runner.is_current(kind, request)) runner.deliver_progress(kind, text, current, total);
    });
}

core::ProgressCallback TaskContext::progress_callback() const {
    // The callback holds a copy, so it stays valid after the context passed to the work has gone.
    TaskContext self = *this;
    return [self](const std::string& action, std::optional<int64_t> current, std::optional<int64_t> total) {
        self.progress(action, current, total);
    };
}

void TaskContext::post(std::function<void()> step) const {
    RunnerMailbox::post(mailbox_, [kind = kind_, request = request_, step = std::move(step)](TaskRunner& runner) {
        if (runner.is_current(kind, request)) step();
    });
}

TaskRunner::TaskRunner(QObject* parent) : QObject(parent), mailbox_(std::make_shared<RunnerMailbox>()) {
    mailbox_->runner = this;
}

// Without this, the jthread destructors would join with no time limit. After an earlier shutdown()
// the map is empty and nothing is waited for.
TaskRunner::~TaskRunner() { shutdown(); }

uint64_t TaskRunner::latest(const std::string& kind) const {
    auto found = latest_.find(kind);
    return found == latest_.end() ? 0 : found->second;
}

void TaskRunner::deliver_progress(const std::string& kind, const QString& action, std::optional<int64_t> current,
                                  std::optional<int64_t> total) {
    if (progress_sink_) progress_sink_(kind, action, current, total);
}

uint64_t TaskRunner::run(const std::string& kind, Work work, Options options) {
    if (shut_down_) return 0;
    const uint64_t id = ++next_id_;
    if (options.supersede) {
        // The older task is only asked to stop. Its entry stays until its own ending step reaps
        // it, and the new number in `latest_` keeps that step from applying anything.
        cancel(kind);
        latest_[kind] = id;
    } else if (!latest_.count(kind)) {
        latest_[kind] = 0;
    }
    // A kind that is not superseded keeps request 0 as "current" for every task of it.
    const uint64_t request = options.supersede ? id : 0;

    auto mailbox = mailbox_;
    // Shared, so that a detached worker can still set the flag after its entry in `threads_` is
    // gone.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The thread may finish before the entry is in the map. Its ending is queued, though, so it
    // runs only after run() has returned to the event loop, when reap() can find the entry.
    threads_.emplace(
        id, Running{kind,
                    std::jthread([mailbox, done, kind, request, id, work = std::move(work),
                                  options = std::move(options)](std::stop_token stop) {
                        TaskContext context(mailbox, kind, request, stop);
                        std::function<void()> apply;
                        QString failure;
                        bool failed = false;
                        bool cancelled = false;
                        try {
                            apply = work(context);
                        } catch (const core::Cancelled&) {
                            cancelled = true;
                        } catch (const std::exception& e) {
                            if (stop.stop_requested() || (options.is_cancellation && options.is_cancellation(e)))
                                cancelled = true;
                            else {
                                failed = true;
                                failure = QString::fromStdString(core::describe_exception(e));
                            }
                        } catch (...) {
                            failed = true;
                            failure = QString::fromUtf8(texts::UNKNOWN_ERROR);
                        }
                        // Work that returns normally after a stop request counts as cancelled too,
                        // so its result is not applied.
                        if (stop.stop_requested() && !failed) cancelled = true;
                        RunnerMailbox::post(mailbox, [=, apply = std::move(apply), on_cancelled = options.on_cancelled,
                                                      on_failed = options.on_failed](TaskRunner& runner) {
                            // Reaping comes before the check for the current request; otherwise
                            // superseded tasks would leave their threads in the map.
                            runner.reap(id);
                            if (!runner.is_current(kind, request)) return;
                            if (failed) {
                                if (on_failed) on_failed();
                                emit runner.failed(failure);
                            } else if (cancelled) {
                                if (on_cancelled) on_cancelled();
                            } else if (apply) {
                                apply();
                            }
                        });
                        done->store(true);
                    }),
                    done});
    return id;
}

// `latest_` stays as it is, so a task cancelled without a successor is still current and its
// `on_cancelled` runs.
void TaskRunner::cancel(const std::string& kind) {
    for (auto& [id, task] : threads_)
        if (task.kind == kind) task.thread.request_stop();
}

void TaskRunner::reap(uint64_t id) {
    auto found = threads_.find(id);
    if (found == threads_.end()) return;
    // The worker posted its ending as its last act, so this join waits only for its return.
    if (found->second.thread.joinable()) found->second.thread.join();
    threads_.erase(found);
}

size_t TaskRunner::shutdown(std::chrono::milliseconds limit) {
    shut_down_ = true;
    // From here on, steps already queued find no runner and do nothing.
    mailbox_->runner = nullptr;
    for (auto& [id, task] : threads_) task.thread.request_stop();
    // One deadline covers all tasks: with 5000 ms, if the first takes 4800, the second has 200
    // left. A task already done is joined even after the deadline.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    size_t left = 0;
    for (auto& [id, task] : threads_) {
        if (!task.thread.joinable()) continue;
        // A thread has no join with a time limit, so the flag is polled.
        while (!task.done->load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (task.done->load()) {
            task.thread.join();
        } else {
            // Joining would hang the window's end for good; the thread only holds the mailbox
            // and what its work captured, and the process ends right after (see main).
            task.thread.detach();
            ++left;
        }
    }
    // Each thread is joined or detached by now, so destroying the entries does not block.
    threads_.clear();
    return left;
}

}  // namespace brivano::gui
