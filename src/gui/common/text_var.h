/*
 * Holds one text and pushes each change to the labels bound to it through the changed signal.
 */
#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>

namespace brivano::gui {

// An observable display text: every bound label shows the current value.
class TextVar : public QObject {
    Q_OBJECT
public:
    explicit TextVar(const QString& initial = {}, QObject* parent = nullptr) : QObject(parent), value_(initial) {}

    const QString& get() const { return value_; }
    void set(const QString& value) {
        // Setting the same text again sends nothing, so labels are not updated for it.
        if (value == value_) return;
        value_ = value;
        emit changed(value_);
    }
    void bind(QLabel* label) {
        // The signal reports only later changes, so the current text is put in first.
        label->setText(value_);
        QPointer<QLabel> guarded(label);
        connect(this, &TextVar::changed, label, [guarded](const QString& text) {
            if (guarded) guarded->setText(text);
        });
    }

signals:
    void changed(const QString& value);

private:
    QString value_;
};

}  // namespace brivano::gui
