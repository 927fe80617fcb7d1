#include "gui/workbench/main_window.h"

#include "core/paths.h"
#include "gui/charts/chart_canvas.h"
#include "gui/workbench/hover_hint.h"
#include "gui/workbench/progress_status.h"
#include "gui/workbench/layout_rules.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace brivano::gui {

namespace {
constexpr int MIN_CONTENT_WIDTH = 420;
constexpr int SCROLL_UNIT_PX = 20;
}  // namespace

MainWindow::MainWindow(QMainWindow* root_window, ProgressStatus* progress) : QObject(root_window), root(root_window), status(progress) {}

QAction* MainWindow::add_entry(QMenu* menu, const char* text, bool enabled) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setEnabled(enabled);
    return action;
}

void MainWindow::_build_menu() {
    QMenuBar* bar = root->menuBar();
    // Entries whose operations are not connected yet start disabled; their owners enable them.
    file_menu = bar->addMenu(QStringLiteral("Datei"));
    load_file_action = add_entry(file_menu, "Datei laden...", false);
    load_last_file_action = add_entry(file_menu, "Letzte Datei laden", false);
    file_menu->addSeparator();
    quit_action = add_entry(file_menu, "Beenden", true);
    connect(quit_action, &QAction::triggered, root, &QWidget::close);

    action_menu = bar->addMenu(QStringLiteral("Aktion"));
    inspect_action = add_entry(action_menu, "Datei untersuchen", false);
    export_action = add_entry(action_menu, "Brivano-CSV exportieren", false);
    action_menu->addSeparator();
    table_all_action = add_entry(action_menu, "Ganze Tabelle ansehen", false);
    table_filtered_action = add_entry(action_menu, "Ausgewählte Tabelle ansehen", false);
    table_all_external_action = add_entry(action_menu, "Ganze Tabelle extern öffnen", false);
    table_filtered_external_action = add_entry(action_menu, "Ausgewählte Tabelle extern öffnen", false);
    action_menu->addSeparator();
    order_editor_action = add_entry(action_menu, "Wertreihenfolge bearbeiten...", false);

    settings_menu = bar->addMenu(QStringLiteral("Einstellungen"));
    settings_data_action = add_entry(settings_menu, "Daten...", false);
    settings_fields_action = add_entry(settings_menu, "Felder und Filter...", false);
    settings_numbers_action = add_entry(settings_menu, "Zahlen...", false);
    settings_video_action = add_entry(settings_menu, "Video...", false);
    settings_font_action = add_entry(settings_menu, "Schrift...", false);
    settings_menu->addSeparator();
    choose_background_action = add_entry(settings_menu, "Hintergrundbild wählen...", false);
    clear_background_action = add_entry(settings_menu, "Hintergrundbild entfernen", false);
    settings_menu->addSeparator();
    save_settings_action = add_entry(settings_menu, "Einstellungen sofort speichern", false);

    filter_menu = bar->addMenu(QStringLiteral("Filter"));
    exclude_values_action = add_entry(filter_menu, "Einzelwerte ausschließen...", false);
    exclude_periods_action = add_entry(filter_menu, "Zeitpunkte ausschließen...", false);
    detected_aggregates_action = add_entry(filter_menu, "Erkannte Summen/Aggregate ausschließen", false);
    detected_aggregates_action->setCheckable(true);
    hide_aggregates_action = add_entry(filter_menu, "Summen/Aggregate automatisch ausblenden", false);
    hide_aggregates_action->setCheckable(true);
    filter_menu->addSeparator();
    reset_filters_action = add_entry(filter_menu, "Filter und Ausschlüsse zurücksetzen", false);

    help_menu = bar->addMenu(QStringLiteral("Hilfe"));
    help_pdf_action = add_entry(help_menu, "Hilfe als PDF öffnen", true);
    about_action = add_entry(help_menu, "Info", true);

    for (QMenu* menu : {file_menu, action_menu, settings_menu, filter_menu, help_menu}) menu->setTearOffEnabled(false);
}

void MainWindow::_build_ui() {
    auto* central = new QWidget(root);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    scroll_area = new QScrollArea(central);
    scroll_area->setFrameShape(QFrame::NoFrame);
    scroll_area->setFocusPolicy(Qt::NoFocus);
    scroll_area->setWidgetResizable(true);
    scroll_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_area->verticalScrollBar()->setSingleStep(SCROLL_UNIT_PX);
    scroll_area->horizontalScrollBar()->setSingleStep(SCROLL_UNIT_PX);
    scroll_area->viewport()->installEventFilter(this);

    content = new QWidget;
    content->setMinimumWidth(MIN_CONTENT_WIDTH);
    auto* content_layout = new QVBoxLayout(content);
    content_layout->setContentsMargins(6, 6, 6, 6);

    // The control panel holds the lists the settings window copies; it is never displayed.
    control_panel = new QWidget(content);
    auto* panel_layout = new QVBoxLayout(control_panel);
    dataset_combo = new QComboBox(control_panel);
    time_combo = new QComboBox(control_panel);
    category_combo = new QComboBox(control_panel);
    value_combo = new QComboBox(control_panel);
    filter_field_combo = new QComboBox(control_panel);
    filter_value_combo = new QComboBox(control_panel);
    suggestion_list = new QListWidget(control_panel);
    preview = new QListWidget(control_panel);
    preview->setSelectionMode(QAbstractItemView::ExtendedSelection);
    progress_bar = new QProgressBar(control_panel);
    progress_bar->setRange(0, 100);
    progress_bar->setValue(0);
    progress_action_label = new QLabel(control_panel);
    progress_eta_label = new QLabel(control_panel);
    phase_timing_label = new QLabel(control_panel);
    row_count_label = new QLabel(control_panel);
    row_count_label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(ProgressStatus::NOTICE_REST)));
    panel_video_status_label = new QLabel(control_panel);
    for (QWidget* w : std::initializer_list<QWidget*>{dataset_combo, time_combo, category_combo, value_combo,
                                                      filter_field_combo, filter_value_combo, suggestion_list, preview,
                                                      progress_bar, progress_action_label, progress_eta_label,
                                                      phase_timing_label, row_count_label, panel_video_status_label})
        panel_layout->addWidget(w);
    status->progress_bar = progress_bar;
    status->progress_action_var.bind(progress_action_label);
    status->progress_eta_var.bind(progress_eta_label);
    status->phase_timing_var.bind(phase_timing_label);
    status->row_count_var.bind(row_count_label);
    status->video_status_var.bind(panel_video_status_label);
    status->row_count_labels.append(row_count_label);
    control_panel->hide();

    content_layout->addWidget(build_visible_chart_surface(content), 1);
    scroll_area->setWidget(content);

    status_label = new QLabel(central);
    status_label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    status_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    status_label->setObjectName(QStringLiteral("status_line"));
    status->status_var.bind(status_label);

    grid->addWidget(scroll_area, 0, 0);
    grid->setRowStretch(0, 1);
    grid->addWidget(status_label, 2, 0);
    root->setCentralWidget(central);
}

QWidget* MainWindow::build_visible_chart_surface(QWidget* parent) {
    auto* surface = new QWidget(parent);
    auto* layout = new QVBoxLayout(surface);
    layout->setContentsMargins(0, 0, 0, 0);
    TextVar* status_line = &status->status_var;

    period_label = new QLabel(period_text, surface);
    period_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(period_label);

    auto* chart_row = new QWidget(surface);
    auto* row_layout = new QHBoxLayout(chart_row);
    row_layout->setContentsMargins(0, 0, 0, 0);
    row_layout->setSpacing(6);
    pie_canvas = new ChartCanvas(chart_row);
    hist_canvas = new ChartCanvas(chart_row);
    pie_canvas->setObjectName(QStringLiteral("pie_canvas"));
    hist_canvas->setObjectName(QStringLiteral("hist_canvas"));
    row_layout->addWidget(pie_canvas, 1);
    row_layout->addWidget(hist_canvas, 1);
    pie_video_button = new QPushButton(QStringLiteral("Video Torte"));
    hist_video_button = new QPushButton(QStringLiteral("Video Histogramm"));
    pie_view_button = new QPushButton(QStringLiteral("Video ansehen"));
    hist_view_button = new QPushButton(QStringLiteral("Video ansehen"));
    pie_canvas->place_bottom_right(pie_video_button);
    hist_canvas->place_bottom_right(hist_video_button);
    pie_canvas->place_bottom_left(pie_view_button);
    hist_canvas->place_bottom_left(hist_view_button);
    pie_view_button->setEnabled(false);
    hist_view_button->setEnabled(false);
    // The render itself arrives with the video job; until then its buttons cannot start anything.
    pie_video_button->setEnabled(false);
    hist_video_button->setEnabled(false);
    layout->addWidget(chart_row, 1);

    period_scale = new QSlider(Qt::Horizontal, surface);
    period_scale->setRange(0, 0);
    layout->addWidget(period_scale);

    auto* controls = new QWidget(surface);
    auto* controls_layout = new QHBoxLayout(controls);
    controls_layout->setContentsMargins(0, 0, 0, 0);
    animate_button = new QPushButton(QStringLiteral("Animation abspielen"), controls);
    animate_button->setEnabled(false);
    video_cancel_button = new QPushButton(QStringLiteral("Video abbrechen"), controls);
    video_cancel_button->setEnabled(false);
    speed_scale = new QSlider(Qt::Horizontal, controls);
    speed_scale->setRange(25, 1000);  // hundredths: 0.25 to 10.0
    speed_scale->setValue(100);
    speed_label = new QLabel(QStringLiteral("1.0x"), controls);
    speed_label->setMinimumWidth(speed_label->fontMetrics().horizontalAdvance(QStringLiteral("00000")));
    duration_entry = new QLineEdit(QStringLiteral("30"), controls);
    duration_entry->setMaximumWidth(duration_entry->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
    mode_2d_radio = new QRadioButton(QStringLiteral("2D"), controls);
    mode_3d_radio = new QRadioButton(QStringLiteral("3D"), controls);
    mode_2d_radio->setChecked(true);
    auto* mode_group = new QButtonGroup(controls);
    mode_group->addButton(mode_2d_radio);
    mode_group->addButton(mode_3d_radio);
    controls_layout->addWidget(animate_button);
    controls_layout->addWidget(video_cancel_button);
    controls_layout->addWidget(new QLabel(QStringLiteral("Tempo:"), controls));
    controls_layout->addWidget(speed_scale, 1);
    controls_layout->addWidget(speed_label);
    controls_layout->addWidget(new QLabel(QStringLiteral("Dauer s:"), controls));
    controls_layout->addWidget(duration_entry);
    controls_layout->addWidget(mode_2d_radio);
    controls_layout->addWidget(mode_3d_radio);
    layout->addWidget(controls);

    tick_canvas = new TickCanvas(surface);
    layout->addWidget(tick_canvas);

    preview_summary_label = new QLabel(preview_summary_text, surface);
    bind_wrap(preview_summary_label);
    layout->addWidget(preview_summary_label);
    video_status_label = new QLabel(surface);
    bind_wrap(video_status_label);
    status->video_status_var.bind(video_status_label);
    layout->addWidget(video_status_label);

    const QString video_folder = QString::fromStdString(core::paths().VIDEO_DIR.string());
    bind_hint(pie_video_button, QStringLiteral("Video aus der berechneten Tortendiagramm-Zeitreihe erzeugen. Zielordner: ") + video_folder, status_line);
    bind_hint(hist_video_button, QStringLiteral("Video aus der berechneten Histogramm-Zeitreihe erzeugen. Zielordner: ") + video_folder, status_line);
    bind_hint(pie_canvas, QStringLiteral("Tortendiagramm der aktuellen Einzelkategorien am gewählten Slider-Zeitpunkt."), status_line);
    bind_hint(hist_canvas, QStringLiteral("Histogramm der aktuellen Einzelkategorien am gewählten Slider-Zeitpunkt."), status_line);
    bind_hint(pie_view_button, QStringLiteral("Zuletzt erzeugtes Tortendiagramm-Video in der zugeordneten Windows-App öffnen."), status_line);
    bind_hint(hist_view_button, QStringLiteral("Zuletzt erzeugtes Histogramm-Video in der zugeordneten Windows-App öffnen."), status_line);
    bind_hint(period_scale, QStringLiteral("Zeitpunkt auswählen: der markierte Bereich darunter zeigt echte Perioden, keine Zwischenwerte."), status_line);
    bind_hint(animate_button, QStringLiteral("Tortendiagramm und Histogramm über die berechneten Slider-Zeitpunkte abspielen."), status_line);
    bind_hint(video_cancel_button, QStringLiteral("Laufende Videoerzeugung abbrechen und FFmpeg/GIF-Rendering stoppen."), status_line);
    bind_hint(duration_entry, QStringLiteral("Länge des erzeugten Videos in Sekunden. Standard: 30."), status_line);
    bind_hint(mode_2d_radio, QStringLiteral("Video-Histogramm im 2D-Balkenstil erzeugen."), status_line);
    bind_hint(mode_3d_radio, QStringLiteral("Video-Histogramm im 3D-Balkenstil erzeugen."), status_line);
    bind_hint(tick_canvas, QStringLiteral("Markierungen der echten Zeitpunkte aus der Datenquelle."), status_line);
    return surface;
}

void MainWindow::resize_chart_canvases(int viewport_height) {
    int height = chart_canvas_height(viewport_height);
    for (ChartCanvas* canvas : {pie_canvas, hist_canvas})
        if (canvas && canvas->minimumHeight() != height) canvas->setMinimumHeight(height);
}

int MainWindow::on_mousewheel(int delta) {
    int units = wheel_units(delta);
    QScrollBar* bar = scroll_area->verticalScrollBar();
    bar->setValue(bar->value() + units * bar->singleStep());
    return units;
}

int MainWindow::on_shift_mousewheel(int delta) {
    int units = wheel_units(delta);
    QScrollBar* bar = scroll_area->horizontalScrollBar();
    bar->setValue(bar->value() + units * bar->singleStep());
    return units;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (scroll_area && watched == scroll_area->viewport()) {
        if (event->type() == QEvent::Resize) {
            // The resizable content already fills the viewport's height; only the canvases follow it.
            resize_chart_canvases(scroll_area->viewport()->height());
        } else if (event->type() == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            int delta = wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
            if (wheel->modifiers() & Qt::ShiftModifier) on_shift_mousewheel(delta);
            else on_mousewheel(delta);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace brivano::gui
