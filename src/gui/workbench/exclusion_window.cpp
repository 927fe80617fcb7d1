/*
 * Shows category values as lines in a list and turns clicks into signals; nothing here changes an
 * exclusion. The owner first calls show_loading, which empties and disables the list, and later
 * set_lines, which fills and enables it. The model gets a row count and a function that reads each
 * text from lines_, so both have to be replaced together. The radio buttons sit at index 0 for
 * excluding, 1 for including and 2 for aggregates, and the mode methods rely on that order.
 */
#include "gui/workbench/exclusion_window.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>

namespace brivano::gui {

namespace {
constexpr int VISIBLE_LINES = 12;
}

ExclusionWindow::ExclusionWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Einzelwerte ausschließen"));
    set_app_icon(this);
    resize(560, 420);

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("Werte der aktuellen Kategorie. Mehrfachauswahl mit Shift/Strg. Erkannte "
                                            "Summen/Aggregate sind mit [Summe] markiert."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    state_ = new QLabel(this);
    state_->hide();
    layout->addWidget(state_);
    list_ = make_line_list(&model_, this);
    list_->setToolTip(QStringLiteral("Wert auswählen und ausschließen oder wieder zulassen."));
    show_lines(list_, VISIBLE_LINES);
    layout->addWidget(list_, 1);

    auto* row = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    const char* labels[] = {"Ausschließen", "Zulassen", "Summen"};
    const workbench::ExclusionMode order[] = {workbench::ExclusionMode::Exclude, workbench::ExclusionMode::Include,
                                              workbench::ExclusionMode::Aggregates};
    for (int i = 0; i < 3; ++i) {
        modes_[i] = new QRadioButton(QString::fromUtf8(labels[i]), this);
        group->addButton(modes_[i], i);
        row->addWidget(modes_[i]);
        const workbench::ExclusionMode mode = order[i];
        // The signal fires for the button going off as well as for the one coming on; reacting to
        // "on" alone gives one mode_changed per switch.
        connect(modes_[i], &QRadioButton::toggled, this, [this, mode](bool on) {
            if (on) emit mode_changed(mode);
        });
    }
    modes_[0]->setChecked(true);
    auto* apply = new QPushButton(QStringLiteral("Anwenden"), this);
    connect(apply, &QPushButton::clicked, this, &ExclusionWindow::apply_requested);
    row->addWidget(apply);
    auto* clear = new QPushButton(QStringLiteral("Alle zulassen"), this);
    connect(clear, &QPushButton::clicked, this, &ExclusionWindow::clear_requested);
    row->addWidget(clear);
    row->addStretch(1);
    auto* close_button = new QPushButton(QStringLiteral("Schließen"), this);
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
    row->addWidget(close_button);
    for (QPushButton* b : {apply, clear, close_button}) b->setAutoDefault(false);
    layout->addLayout(row);
}

// The old lines go too, so a set_lines that follows finds no earlier selection to restore.
void ExclusionWindow::show_loading() {
    lines_.clear();
    model_.reset(0, {});
    list_->setEnabled(false);
    state_->setText(QStringLiteral("Liste wird geladen..."));
    state_->show();
}

void ExclusionWindow::set_lines(std::vector<workbench::ExclusionLine> lines) {
    // Must come before lines_ is replaced: the selected rows are mere positions and only mean
    // these values together with the old lines.
    std::vector<std::string> before = selected_values();
    const std::unordered_set<std::string> keep(before.begin(), before.end());
    lines_ = std::move(lines);
    // Points to the member and not to its elements, so it stays valid when the vector's content is
    // replaced.
    const auto* shown = &lines_;
    model_.reset(static_cast<int>(lines_.size()),
                 [shown](int row) { return QString::fromStdString((*shown)[static_cast<std::size_t>(row)].text()); });
    std::vector<std::uint8_t> flags(lines_.size());
    // Selection follows the value, not the row: with "B" selected before and the new lines A, C,
    // B, the flags become 0, 0, 1.
    for (std::size_t row = 0; row < lines_.size(); ++row) flags[row] = keep.contains(lines_[row].value) ? 1 : 0;
    select_flags(list_, flags);
    state_->hide();
    list_->setEnabled(true);
}

std::vector<std::string> ExclusionWindow::selected_values() const {
    return workbench::chosen_values(lines_, selected_rows(list_));
}

workbench::ExclusionMode ExclusionWindow::mode() const {
    if (modes_[1]->isChecked()) return workbench::ExclusionMode::Include;
    if (modes_[2]->isChecked()) return workbench::ExclusionMode::Aggregates;
    // Excluding is the answer whenever neither of the other two buttons is checked.
    return workbench::ExclusionMode::Exclude;
}

void ExclusionWindow::set_mode(workbench::ExclusionMode mode) { mode_button(mode)->setChecked(true); }

QRadioButton* ExclusionWindow::mode_button(workbench::ExclusionMode mode) const {
    switch (mode) {
        case workbench::ExclusionMode::Include: return modes_[1];
        case workbench::ExclusionMode::Aggregates: return modes_[2];
        case workbench::ExclusionMode::Exclude: break;
    }
    return modes_[0];
}

QPushButton* ExclusionWindow::button(const QString& text) const { return find_button(this, text); }

}  // namespace brivano::gui
