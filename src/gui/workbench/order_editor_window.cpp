/*
 * Lets the user arrange category labels by hand and stores the result as the manual order in the
 * settings. The window only holds and moves the lines; the controller fills it from the settings
 * and the preview data and answers its two request signals by resetting or saving the order.
 * Opening records which source the list was made for, and saving compares that record with the
 * current source before it writes. A save then has the settings remembered, the charts refreshed
 * and the status line updated.
 */
#include "gui/workbench/order_editor_window.h"

#include "gui/charts/preview_controller.h"
#include "gui/common/messages.h"
#include "gui/common/progress_status.h"
#include "gui/qt_text.h"
#include "gui/resources.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "workbench/order_editor.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace brivano::gui {

namespace wb = workbench;

namespace {
// The shown line is built from the label and its place in the top set, so the bare label is kept
// under this role for reading back.
constexpr int LABEL_ROLE = Qt::UserRole;
}  // namespace

OrderEditorWindow::OrderEditorWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    // Closing deletes the window, and moves that were not saved go with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(qs(wb::ORDER_EDITOR_TITLE));
    resize(520, 560);
    const QString icon = app_icon_path();
    if (QFileInfo::exists(icon)) setWindowIcon(QIcon(icon));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(qs(wb::ORDER_EDITOR_HINT), this));
    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setUniformItemSizes(true);
    // Ctrl+Up and Ctrl+Down have to be caught before the list handles them itself.
    list_->installEventFilter(this);
    layout->addWidget(list_, 1);

    auto* buttons = new QHBoxLayout();
    auto button = [this, buttons](const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* up = button("Hoch");
    QPushButton* down = button("Runter");
    QPushButton* standard = button("Standard");
    buttons->addStretch(1);
    QPushButton* save = button("Speichern");
    QPushButton* close_button = button("Schließen");
    layout->addLayout(buttons);
    connect(up, &QPushButton::clicked, this, [this] { move_selected(-1); });
    connect(down, &QPushButton::clicked, this, [this] { move_selected(+1); });
    // Resetting and saving are passed on as signals, since the window has no access to the
    // settings.
    connect(standard, &QPushButton::clicked, this, &OrderEditorWindow::standard_requested);
    connect(save, &QPushButton::clicked, this, &OrderEditorWindow::save_requested);
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
}

// Replaces all lines, so moves not yet saved are lost. The first line becomes current, which gives
// the move buttons something to act on.
void OrderEditorWindow::fill(const std::vector<std::string>& labels,
                             const std::function<bool(const std::string&)>& in_top_set) {
    list_->clear();
    for (const std::string& label : labels) {
        auto* item = new QListWidgetItem(QString::fromStdString(wb::order_editor_line(label, in_top_set(label))));
        item->setData(LABEL_ROLE, QString::fromStdString(label));
        list_->addItem(item);
    }
    if (list_->count() > 0) list_->setCurrentRow(0);
}

// Gives the labels in the order the list shows at this moment, including unsaved moves.
std::vector<std::string> OrderEditorWindow::labels() const {
    std::vector<std::string> labels;
    labels.reserve(static_cast<size_t>(list_->count()));
    for (int i = 0; i < list_->count(); ++i)
        labels.push_back(list_->item(i)->data(LABEL_ROLE).toString().toStdString());
    return labels;
}

// Moves the current line and returns true, or returns false and leaves the list as it was when no
// line is current or order_move_target yields no target.
bool OrderEditorWindow::move_selected(int step) {
    const int index = list_->currentRow();
    // Checked before the cast below, where -1 would turn into a huge index.
    if (index < 0) return false;
    const auto target = wb::order_move_target(static_cast<size_t>(index), step, static_cast<size_t>(list_->count()));
    if (!target) return false;
    // The marks follow the stored order, not this list, so the moved line keeps its text.
    QListWidgetItem* item = list_->takeItem(index);
    // The target counts in the list without the taken item: moving A in A B C from 0 to 1 leaves B
    // C and then gives B A C. Since takeItem gives up the list's ownership, the item must go back
    // in.
    list_->insertItem(static_cast<int>(*target), item);
    // Taking the item out made another line current; setting it again lets repeated presses move
    // the same line on.
    list_->setCurrentItem(item);
    list_->scrollToItem(item);
    return true;
}

bool OrderEditorWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must be exactly Ctrl, so Ctrl+Shift+Up still goes to the list.
        if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            move_selected(key->key() == Qt::Key_Up ? -1 : +1);
            // Consumed even when the line could not move, so that the list does not act on the key
            // too.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

OrderEditorController::OrderEditorController(SettingsController& settings, PreviewController& preview,
                                             ProgressStatus& status, Messages& messages,
                                             std::function<std::string()> source_key, QWidget* parent_window,
                                             QObject* parent)
    : QObject(parent),
      settings_(settings),
      preview_(preview),
      status_(status),
      messages_(messages),
      source_key_(std::move(source_key)),
      parent_window_(parent_window) {}

std::vector<std::string> OrderEditorController::order_editor_labels() const {
    // The category list shows the preview data's categories, so the data alone names them.
    return wb::order_editor_labels(settings_.model().values(), preview_.preview_data().get());
}

void OrderEditorController::open_order_editor() {
    const auto& data = preview_.preview_data();
    if (!data || data->empty()) {
        messages_.show(Messages::Kind::Information, qs(wb::ORDER_EDITOR_NO_PREVIEW));
        return;
    }
    if (window_) {
        // One editor: a second one would save whichever list was opened last.
        window_->raise();
        window_->activateWindow();
        return;
    }
    auto* window = new OrderEditorWindow(parent_window_);
    window_ = window;
    // Kept for the comparison in save. Without a callback both places fall back to the same
    // default and therefore match.
    opened_for_ = source_key_ ? source_key_() : std::string();
    connect(window, &OrderEditorWindow::standard_requested, this, &OrderEditorController::standard);
    connect(window, &OrderEditorWindow::save_requested, this, &OrderEditorController::save);
    fill(*window);
    window->show();
    // Emitted last, so that receivers get a window that is connected, filled and shown.
    emit window_opened(window);
}

void OrderEditorController::fill(OrderEditorWindow& window) {
    const auto top = wb::order_editor_top_set(settings_.model().values(), preview_.preview_data().get());
    // The lambda may hold the set by reference because the window calls it only while filling and
    // does not keep it.
    window.fill(order_editor_labels(), [&top](const std::string& label) { return top.count(label) > 0; });
}

void OrderEditorController::standard() {
    // Takes effect in the settings at once, without a save. It comes before the refill because the
    // labels are worked out from these settings.
    settings_.model().set(wb::keys::manual_order_labels, std::vector<std::string>{});
    if (window_) fill(*window_);
}

void OrderEditorController::save() {
    if (!window_) return;
    // The list belongs to the source it was opened for, and its labels must not become the order
    // of another one. The window stays open with its lines unchanged.
    if ((source_key_ ? source_key_() : std::string()) != opened_for_) {
        messages_.show(Messages::Kind::Warning, qs(wb::ORDER_SOURCE_CHANGED));
        return;
    }
    // Set first, so that the new order is in the model when the settings are remembered and the
    // charts refreshed.
    settings_.model().set(wb::keys::manual_order_labels, window_->labels());
    settings_.remember_settings_now();
    preview_.refresh_charts();
    status_.status_var.set(qs(wb::ORDER_SAVED_STATUS));
}

}  // namespace brivano::gui
