#pragma once

#include "gui/settings/settings_persistence.h"

#include <QObject>
#include <QStringListModel>

#include <optional>

namespace brivano::gui {

// The loaded source and the lists that follow it: its fields, its data sets and the ranked field
// suggestions. Every window that offers a choice among them shows these models, not copies.
class SourceController : public QObject {
    Q_OBJECT
public:
    explicit SourceController(QObject* parent = nullptr);

    // The loaded source as the save step sees it; null while nothing is loaded.
    const SourceRef* current_source() const { return current_source_ ? &*current_source_ : nullptr; }

    QStringListModel& fields() { return fields_; }
    QStringListModel& datasets() { return datasets_; }
    QStringListModel& suggestions() { return suggestions_; }

signals:
    void source_changed();

protected:
    std::optional<SourceRef> current_source_;

private:
    QStringListModel fields_;
    QStringListModel datasets_;
    QStringListModel suggestions_;
};

}  // namespace brivano::gui
