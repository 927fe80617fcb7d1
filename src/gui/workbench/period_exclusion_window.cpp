/*
 * Builds a separate window with a list of periods, a status label that starts hidden and a row of
 * buttons. The list has two states: show_loading empties and disables it, set_lines fills and
 * enables it again. Three buttons only emit signals, and selected_periods turns the selected rows
 * back into periods through the same lines the list draws.
 */
#include "gui/workbench/period_exclusion_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include <unordered_set>

namespace brivano::gui {

namespace {
constexpr int VISIBLE_LINES = 12;
}

PeriodExclusionWindow::PeriodExclusionWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    // Closing destroys the window, so a pointer kept elsewhere dangles unless it is a guarded one
    // such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Zeitpunkte ausschließen"));
    set_app_icon(this);
    resize(520, 420);

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("Zeitpunkte der aktuellen Auswahl. Mehrfachauswahl mit Shift/Strg. "
                                            "Ausgeschlossene Zeitpunkte fehlen in Vorschau, Slider, Video und Export."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    state_ = new QLabel(this);
    state_->hide();
    layout->addWidget(state_);
    list_ = make_line_list(&model_, this);
    list_->setToolTip(
        QStringLiteral("Zeitpunkt auswählen und aus dem Brivano-Verlauf entfernen oder wieder zulassen."));
    show_lines(list_, VISIBLE_LINES);
    layout->addWidget(list_, 1);

    auto* row = new QHBoxLayout;
    auto add = [this, row](const char* text, void (PeriodExclusionWindow::*signal)()) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, signal);
        row->addWidget(b);
    };
    add("Ausschließen", &PeriodExclusionWindow::exclude_requested);
    add("Zulassen", &PeriodExclusionWindow::include_requested);
    add("Alle zulassen", &PeriodExclusionWindow::clear_requested);
    row->addStretch(1);
    auto* close_button = new QPushButton(QStringLiteral("Schließen"), this);
    close_button->setAutoDefault(false);
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
    row->addWidget(close_button);
    layout->addLayout(row);
}

void PeriodExclusionWindow::show_loading() {
    lines_.clear();
    model_.reset(0, {});
    list_->setEnabled(false);
    state_->setText(QStringLiteral("Liste wird geladen..."));
    state_->show();
}

void PeriodExclusionWindow::set_lines(std::vector<workbench::PeriodLine> lines) {
    // Must be read before lines_ is replaced: the selection consists of row numbers, which mean a
    // period only together with the old lines.
    std::vector<std::string> before = selected_periods();
    const std::unordered_set<std::string> keep(before.begin(), before.end());
    lines_ = std::move(lines);
    // The model gets a pointer to the member, not a copy, so its row count must match lines_
    // whenever rows are drawn.
    const auto* shown = &lines_;
    model_.reset(static_cast<int>(lines_.size()),
                 [shown](int row) { return QString::fromStdString((*shown)[static_cast<std::size_t>(row)].text()); });
    std::vector<std::uint8_t> flags(lines_.size());
    // With "B" selected before and new lines A, B, C the flags become 0, 1, 0; a period no longer
    // listed drops out.
    for (std::size_t row = 0; row < lines_.size(); ++row) flags[row] = keep.contains(lines_[row].period) ? 1 : 0;
    select_flags(list_, flags);
    state_->hide();
    list_->setEnabled(true);
}

std::vector<std::string> PeriodExclusionWindow::selected_periods() const {
    return workbench::chosen_periods(lines_, selected_rows(list_));
}

QPushButton* PeriodExclusionWindow::button(const QString& text) const { return find_button(this, text); }

}  // namespace brivano::gui
