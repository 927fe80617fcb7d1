#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace brivano::gui {

// Every message box of the workbench goes through here, titled with the application name. The
// boxes do not block: a failure reported from a timer or a worker result must not stop the event
// loop that delivered it. Tests replace the presenter to watch what would be shown.
class Messages {
public:
    enum class Kind { Information, Warning, Error };
    using Presenter = std::function<void(Kind, const QString& title, const QString& text)>;
    // A yes/no question: the answer arrives later through `answer`, on the event loop.
    using Asker = std::function<void(const QString& title, const QString& text, std::function<void(bool yes)> answer)>;

    explicit Messages(QWidget* parent_window) : parent_(parent_window) {}
    void show(Kind kind, const QString& text) const;
    void set_presenter(Presenter presenter) { presenter_ = std::move(presenter); }
    // Asks without a nested event loop: whatever arrives while the box is open (a worker's
    // result) runs as usual, and the caller continues in `answer`. Closing the box counts as no.
    void ask(const QString& text, std::function<void(bool yes)> answer) const;
    void set_asker(Asker asker) { asker_ = std::move(asker); }

    // Yes, no or cancel, the same way; closing the box counts as cancel.
    enum class Answer { Yes, No, Cancel };
    using ThreeWayAsker = std::function<void(const QString& text, std::function<void(Answer)> answer)>;
    void ask_yes_no_cancel(const QString& text, std::function<void(Answer)> answer) const;
    void set_three_way_asker(ThreeWayAsker asker) { three_way_asker_ = std::move(asker); }

private:
    QPointer<QWidget> parent_;
    Presenter presenter_;
    Asker asker_;
    ThreeWayAsker three_way_asker_;
};

}  // namespace brivano::gui
