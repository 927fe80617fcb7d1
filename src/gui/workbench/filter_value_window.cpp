/*
 * Lets the user pick values from a searchable list without losing picks that the search hides. The
 * picks live in two places: the view's selection for the visible rows, and the picker's working
 * set for the whole field. Operations on a loaded list call sync() first to move the selection
 * into the picker; show_visible() then copies the picker's state back to the view. While picker_
 * is empty, before set_values or after show_loading, searching, the selection buttons and applying
 * do nothing.
 */
#include "gui/workbench/filter_value_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>
#include "gui/qt_text.h"

namespace brivano::gui {

FilterValueWindow::FilterValueWindow(const std::string& field, QWidget* parent)
    : QWidget(parent, Qt::Window), field_(field) {
    // Closing destroys the window, so whoever keeps a pointer to it needs one that notices, such
    // as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Auswahlwerte: ") + qs(field));
    resize(430, 420);

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("Einzelne oder mehrere Werte wählen. Windows-Bedienung: Strg für einzelne "
                                            "zusätzliche Werte, Shift für Bereiche."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* search_row = new QHBoxLayout;
    search_row->addWidget(new QLabel(QStringLiteral("Suche:"), this));
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Auswahlwerte filtern; Groß-/Kleinschreibung ist egal."));
    search_->setToolTip(search_->placeholderText());
    search_row->addWidget(search_, 1);
    layout->addLayout(search_row);

    state_ = new QLabel(this);
    state_->hide();
    layout->addWidget(state_);
    list_ = make_line_list(&model_, this);
    layout->addWidget(list_, 1);

    auto* buttons = new QHBoxLayout;
    auto add = [this, buttons](const char* text, void (FilterValueWindow::*slot)()) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    add("Übernehmen", &FilterValueWindow::apply);
    add("Alle wählen", &FilterValueWindow::select_all);
    add("Alle abwählen", &FilterValueWindow::unselect_all);
    add("Umkehren", &FilterValueWindow::invert);
    buttons->addStretch(1);
    auto* close_button = new QPushButton(QStringLiteral("Schließen"), this);
    close_button->setAutoDefault(false);
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(close_button);
    layout->addLayout(buttons);

    search_timer_.setSingleShot(true);
    search_timer_.setInterval(SEARCH_DELAY_MS);
    connect(&search_timer_, &QTimer::timeout, this, &FilterValueWindow::refill);
    // Each edit restarts the single-shot timer, so a burst of typing leads to one refill: keys at
    // 0, 100 and 200 ms refill at about 350 ms. textEdited reports user input only, not text set
    // by code.
    connect(search_, &QLineEdit::textEdited, &search_timer_, qOverload<>(&QTimer::start));
    connect(list_, &QListView::doubleClicked, this, &FilterValueWindow::apply);
    search_->setFocus();
}

QPushButton* FilterValueWindow::button(const QString& text) const { return find_button(this, text); }

void FilterValueWindow::show_loading() {
    // Discards the working set as well. The model is emptied along with it because its row
    // function points into the picker.
    picker_.reset();
    model_.reset(0, {});
    list_->setEnabled(false);
    state_->setText(QStringLiteral("Liste wird geladen..."));
    state_->show();
}

void FilterValueWindow::set_values(std::vector<std::string> values, const std::vector<std::string>& selected) {
    picker_.emplace(std::move(values), selected);
    state_->hide();
    list_->setEnabled(true);
    // A search typed while the values were loading applies at once; the picker's own state stands
    // for the selection, as nothing was shown yet.
    std::vector<std::uint8_t> flags(picker_->visible().size());
    for (std::size_t row = 0; row < flags.size(); ++row) flags[row] = picker_->visible_selected(row) ? 1 : 0;
    // The search is carried out right here, so a pending timeout would only repeat it.
    search_timer_.stop();
    picker_->search(search_->text().toStdString(), flags);
    show_visible();
}

void FilterValueWindow::sync() {
    // The list's selection goes into the working set before the search text picks the rows anew.
    search_timer_.stop();
    // The flags go by row number, so the view must still show the picker's rows from before this
    // search. With Berlin, Bonn and Köln shown and flags 1, 0, 1, searching for "bo" leaves Bonn
    // visible while Berlin and Köln stay chosen. Callers make sure picker_ is set.
    picker_->search(search_->text().toStdString(), selection_flags(list_));
}

void FilterValueWindow::refill() {
    if (!picker_) return;
    sync();
    show_visible();
}

void FilterValueWindow::show_visible() {
    const workbench::FilterValuePicker* picker = &*picker_;
    const std::size_t count = picker->visible().size();
    // The row function holds a pointer into picker_, not a copy of the texts, so a changed set of
    // visible rows needs a reset with the new count.
    model_.reset(static_cast<int>(count),
                 [picker](int row) { return qs(picker->visible_value(static_cast<std::size_t>(row))); });
    std::vector<std::uint8_t> flags(count);
    for (std::size_t row = 0; row < count; ++row) flags[row] = picker->visible_selected(row) ? 1 : 0;
    // Comes after the model reset, as the flags refer to the new rows.
    select_flags(list_, flags);
}

// Syncing first also brings a search still waiting for its pause into effect, so the button acts
// on the text as typed.
void FilterValueWindow::select_all() {
    if (!picker_) return;
    sync();
    picker_->select_all();
    show_visible();
}

void FilterValueWindow::unselect_all() {
    if (!picker_) return;
    sync();
    picker_->unselect_all();
    show_visible();
}

// Without the sync, clicks made since the last refill would be missing from the set that is
// inverted, and show_visible() would then wipe them from the view.
void FilterValueWindow::invert() {
    if (!picker_) return;
    sync();
    picker_->invert();
    show_visible();
}

void FilterValueWindow::apply() {
    if (!picker_) return;
    sync();
    // A local copy keeps the emitted values unchanged even if a receiver refills this window.
    // Picks hidden by the search are included.
    std::vector<std::string> chosen = picker_->working_set();
    emit applied(field_, chosen);
    close();
}

}  // namespace brivano::gui
