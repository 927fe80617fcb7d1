#pragma once

#include "core/settings_file.h"

#include <QAbstractButton>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace brivano::gui {

class SettingsModel;
class SettingsWindowSession;

// The loaded source as the save step needs it: the path as opened, the data set name and the
// source key (empty when the source has none).
struct SourceRef {
    std::string path;
    std::string dataset;
    std::string key;
};

// Delay between the last change of a burst and the write of the settings file.
inline constexpr int SETTINGS_SAVE_DELAY_MS = 250;

inline constexpr const char* SETTINGS_DIRTY_STATUS = "Einstellungen geändert, noch nicht gespeichert.";

// Runs calls on the event loop after a delay. The deferred save asks through this interface, so
// that tests can move time by hand instead of waiting for it.
class CallScheduler {
public:
    using Ticket = std::uint64_t;
    virtual ~CallScheduler() = default;
    virtual Ticket call_after(int ms, std::function<void()> call) = 0;
    // A ticket that has fired or was cancelled already is ignored.
    virtual void cancel(Ticket ticket) = 0;
};

// The event loop's own timers. Calls still pending when it ends are dropped.
class QtCallScheduler : public CallScheduler {
public:
    ~QtCallScheduler() override;
    Ticket call_after(int ms, std::function<void()> call) override;
    void cancel(Ticket ticket) override;

private:
    std::map<Ticket, QTimer*> timers_;
    Ticket next_ = 1;
};

// Writes the settings document shortly after changes, or at once, and holds every write back
// while the settings window is open. Runs on the event loop thread only.
class SettingsPersistence : public QObject {
    Q_OBJECT
public:
    // `window` is the settings window's hold on saving: while it is open nothing is written.
    SettingsPersistence(core::Json& document, SettingsModel& model, std::filesystem::path file,
                        SettingsWindowSession& window, QObject* parent = nullptr);
    ~SettingsPersistence() override;

    // Replaces the event loop's timers (tests). Call before anything is pending.
    void set_scheduler(std::unique_ptr<CallScheduler> scheduler) { scheduler_ = std::move(scheduler); }

    // The loaded source, or null when none is loaded.
    void set_source_provider(std::function<const SourceRef*()> provider) { source_provider_ = std::move(provider); }
    // Where status texts go (the status line).
    void set_status_sink(std::function<void(const QString&)> sink) { status_sink_ = std::move(sink); }

    // Attaches on_setting_variable_changed to every watched holder, in their order, fonts last.
    void install_settings_traces();
    void on_setting_variable_changed();
    // One write SETTINGS_SAVE_DELAY_MS after the last of a burst of calls.
    void remember_settings_later();
    // Writes now (unless the settings window is open). A failing write throws core::Error.
    void remember_settings_now();
    // The save step: `ui`, and with a loaded source `last_source` and its `settings_by_source`
    // entry, into the document; then the whole document into the file.
    void _remember_current_source();
    // The save step once with the deferral lifted (the settings window's "Speichern", an export):
    // the file is written even while the window is open, and the deferral stays as it was, also
    // when the write fails (then it throws core::Error).
    void remember_current_source_now();
    void mark_settings_dialog_dirty();
    // Runs a pending deferred save now (before the settings window defers saving: a change made
    // before it opened is written, and does not count as the window's own).
    void flush_pending_save();
    // Writes the document as it stands: the state last saved plus the records kept beside the
    // settings (render benchmarks, the day ffmpeg was offered). The current settings are not taken,
    // so changes the settings window holds back stay held back. Throws core::Error.
    void write_document_as_is();

    const std::filesystem::path& file() const { return file_; }

    // The pending deferred save, or none.
    std::optional<CallScheduler::Ticket> _settings_save_after_id;

signals:
    // After every successful write of the settings file.
    void settings_written();
    // A deferred save failed; nobody else could be told, since the event loop ran it. Said once
    // per run of failures: the next change tries again, and only after a write succeeded is a
    // new failure told again. The settings in memory stay as they are.
    void save_failed(const QString& message);

private:
    void run_deferred_save();
    void write_document();

    core::Json& document_;
    SettingsModel& model_;
    SettingsWindowSession& window_;
    std::filesystem::path file_;
    std::function<const SourceRef*()> source_provider_;
    std::function<void(const QString&)> status_sink_;
    std::unique_ptr<CallScheduler> scheduler_;
    bool save_failure_told_ = false;
};

}  // namespace brivano::gui
