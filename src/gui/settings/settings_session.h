#pragma once

#include "core/settings_file.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>

namespace brivano::gui {

// The settings window's hold on the settings file while it is open: nothing is written, every
// change marks the window changed (its save button then reads "Speichern *"), and a remembered
// state written back is no change. The window's controller opens and closes it and says when it
// saved; the saving machinery only asks it.
class SettingsWindowSession {
public:
    // The window opened with this state to go back to.
    void open(core::Json snapshot);
    // Its save button, which shows whether the window holds changes.
    void set_save_button(QAbstractButton* save_button) { save_button_ = save_button; }
    // The window is gone: saving is no longer held back.
    void close();

    bool is_open() const { return open_; }
    bool changed() const { return changed_; }
    bool restoring() const { return restoring_; }
    const core::Json& snapshot() const { return snapshot_; }

    // A change while the window is open.
    void mark_changed();
    // The window saved: `snapshot` is now the state to go back to, and nothing is changed.
    void mark_saved(core::Json snapshot);

    // Sets a flag for the lifetime of the object and puts it back afterwards, also on a throw.
    class Scope {
    public:
        Scope(bool& flag, bool value) : flag_(flag), before_(flag) { flag_ = value; }
        ~Scope() { flag_ = before_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        bool& flag_;
        bool before_;
    };
    // While a remembered state is written back (changes are no changes).
    [[nodiscard]] Scope restoring_scope() { return Scope(restoring_, true); }
    // One save through the hold (the window's "Speichern", an export).
    [[nodiscard]] Scope lifted() { return Scope(open_, false); }

private:
    bool open_ = false;
    bool changed_ = false;
    bool restoring_ = false;
    core::Json snapshot_;
    // Null once the window (and with it the button) is gone.
    QPointer<QAbstractButton> save_button_;
};

}  // namespace brivano::gui
