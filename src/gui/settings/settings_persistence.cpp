/*
 * Carries changed settings from the model into the document and from there into the file. A
 * watched change restarts a short timer, and when it fires the save step copies the current values
 * into the document and writes it. While the settings window is open, the same entry points only
 * mark the window as changed. Direct saves throw on failure, while deferred ones emit a signal
 * because the event loop has no use for an exception.
 */
#include "gui/settings/settings_persistence.h"

#include <QScopeGuard>

#include "core/error.h"
#include "core/messages.h"
#include "gui/settings/settings_model.h"
#include "gui/settings/settings_session.h"
#include "gui/texts.h"
#include "workbench/settings.h"

namespace brivano::gui {

using core::Json;

QtCallScheduler::~QtCallScheduler() {
    // The timers have no parent, so pending ones are deleted here. Those that fired or were
    // cancelled have already left the map and go through deleteLater.
    for (auto& [ticket, timer] : timers_) delete timer;
}

CallScheduler::Ticket QtCallScheduler::call_after(int ms, std::function<void()> call) {
    const Ticket ticket = next_++;
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    // A coarse timer may fire a little early; the delay is a promise to the user who is typing.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, ticket, timer, call = std::move(call)] {
        // The entry goes first, so that the call may schedule anew or cancel its own ticket
        // without meeting a finished timer. The timer is still running this handler, hence
        // deleteLater and not delete.
        timers_.erase(ticket);
        timer->deleteLater();
        call();
    });
    timers_.emplace(ticket, timer);
    timer->start(ms);
    return ticket;
}

void QtCallScheduler::cancel(Ticket ticket) {
    auto it = timers_.find(ticket);
    if (it == timers_.end()) return;
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
}

SettingsPersistence::SettingsPersistence(Json& document, SettingsModel& model, std::filesystem::path file,
                                         SettingsWindowSession& window, QObject* parent)
    : QObject(parent),
      document_(document),
      model_(model),
      window_(window),
      file_(std::move(file)),
      scheduler_(std::make_unique<QtCallScheduler>()) {
    // The save step stores records by name, which needs an object at the root.
    if (!document_.is_object()) document_ = Json::object();
}

SettingsPersistence::~SettingsPersistence() = default;

void SettingsPersistence::install_settings_traces() {
    // The unique connection keeps a second call from making each change count twice.
    for (auto key : workbench::watched_setting_keys())
        connect(model_.holder(key), &SettingHolder::changed, this, &SettingsPersistence::on_setting_variable_changed,
                Qt::UniqueConnection);
}

void SettingsPersistence::on_setting_variable_changed() {
    // Values written back from a remembered state must neither mark the window changed nor start a
    // save.
    if (window_.restoring()) return;
    if (window_.is_open()) {
        mark_settings_dialog_dirty();
        return;
    }
    remember_settings_later();
}

void SettingsPersistence::remember_settings_later() {
    if (window_.is_open()) {
        mark_settings_dialog_dirty();
        return;
    }
    // Each call restarts the delay: changes at 0, 100 and 200 ms lead to one write at about 450
    // ms.
    if (_settings_save_after_id) scheduler_->cancel(*_settings_save_after_id);
    _settings_save_after_id = scheduler_->call_after(SETTINGS_SAVE_DELAY_MS, [this] { run_deferred_save(); });
}

void SettingsPersistence::run_deferred_save() {
    // The event loop is the caller here; a failure goes to whoever shows errors, once a run.
    try {
        remember_settings_now();
    } catch (const std::exception& e) {
        if (save_failure_told_) return;
        save_failure_told_ = true;
        emit save_failed(QString::fromUtf8(e.what()));
    }
}

void SettingsPersistence::remember_settings_now() {
    // Forgotten, not cancelled: a deferred save that fires later simply writes again.
    _settings_save_after_id.reset();
    if (window_.is_open()) {
        mark_settings_dialog_dirty();
        return;
    }
    _remember_current_source();
}

void SettingsPersistence::_remember_current_source() {
    if (window_.is_open()) {
        mark_settings_dialog_dirty();
        return;
    }
    document_["ui"] = model_.ui_settings();
    const SourceRef* source = source_provider_ ? source_provider_() : nullptr;
    if (source) {
        Json selection = model_.selection_record();
        Json last = Json::object();
        last["path"] = source->path;
        last["dataset"] = source->dataset;
        // Copied here and moved only further down, where the entry by source takes it; the other
        // way round last_source would get a moved-from value.
        last["selection"] = selection;
        document_["last_source"] = std::move(last);
        if (!source->key.empty()) {
            if (!document_.contains("settings_by_source")) document_["settings_by_source"] = Json::object();
            Json& by_source = document_["settings_by_source"];
            // Somebody else's value under that name is left alone.
            if (by_source.is_object()) by_source[source->key] = std::move(selection);
        }
    }
    write_document();
}

void SettingsPersistence::remember_current_source_now() {
    // The guard needs a name: a temporary would end with this statement and the save step would
    // find the window open again.
    const auto lifted = window_.lifted();
    _remember_current_source();
}

void SettingsPersistence::write_document() {
    core::SettingsSave saved;
    try {
        saved = core::save_settings(document_, file_);
    } catch (const std::exception& e) {
        // Leaves before save_failure_told_ is cleared, so repeated deferred failures stay quiet.
        // The document keeps the records just put into it, and the next save writes them.
        throw core::Error(texts::SETTINGS_SAVE_FAILED + core::describe_exception(e));
    }
    // A broken file was kept beside the new one: the user should know where it went.
    if (saved.broken_copy && status_sink_)
        status_sink_(QString::fromStdString(core::broken_settings_saved_notice(*saved.broken_copy)));
    save_failure_told_ = false;
    emit settings_written();
}

void SettingsPersistence::flush_pending_save() {
    // With nothing pending nothing is written. A failure below is signalled through
    // run_deferred_save and not thrown to the caller.
    if (!_settings_save_after_id) return;
    scheduler_->cancel(*_settings_save_after_id);
    _settings_save_after_id.reset();
    run_deferred_save();
}

void SettingsPersistence::write_document_as_is() { write_document(); }

void SettingsPersistence::mark_settings_dialog_dirty() {
    window_.mark_changed();
    if (status_sink_) status_sink_(QString::fromUtf8(SETTINGS_DIRTY_STATUS));
}

}  // namespace brivano::gui
