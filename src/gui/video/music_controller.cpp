/*
 * Finds a music track that fits a video, asks whether to use it, and previews candidates in a
 * non-modal window. The library path from the settings is resolved again for each lookup; the
 * functions in `video` pick tracks from it, and the outcome goes to the status texts and message
 * boxes. The player window, its key filter and the public actions share one state: the track list,
 * the current index and the function that stops the running preview. That function has to run
 * before another one is stored, and it also runs when the window or the program ends.
 */
#include "gui/video/music_controller.h"

#include "core/error.h"
#include "core/messages.h"
#include "gui/common/messages.h"
#include "gui/common/progress_status.h"
#include "gui/qt_text.h"
#include "gui/resources.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/texts.h"
#include "video/subprocess.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace brivano::gui {

namespace fs = std::filesystem;
namespace keys = workbench::keys;

namespace {

// An empty string alone counts as missing; a title of blanks still goes through quoted_line. The
// placeholder is decoded as UTF-8, so umlauts in it survive.
QString or_placeholder(const std::string& text, const char* placeholder) {
    return text.empty() ? QString::fromUtf8(placeholder) : qs(video::quoted_line(text));
}

// A track with all three fields empty reads "(ohne Titel) - unbekannt [Lizenz?]".
QString player_entry_text(const video::MusicTrack& track) {
    return or_placeholder(track.title, "(ohne Titel)") + QStringLiteral(" - ") +
           or_placeholder(track.creator, "unbekannt") + QStringLiteral(" [") +
           or_placeholder(track.license, "Lizenz?") + QStringLiteral("]");
}

// Puts in no placeholders, unlike player_entry_text: an empty licence leaves whatever quoted_line
// makes of it between the brackets.
QString title_and_licence(const video::MusicTrack& track) {
    return qs(video::quoted_line(track.title)) + QStringLiteral(" (") + qs(video::quoted_line(track.license)) +
           QStringLiteral(")");
}

// ffplay does not read its input, so waiting for it to end after closing the input would only
// hold up the window: a preview is ended by signal at once.
std::function<void()> start_ffplay(const video::CommandLine& command) {
    video::SubprocessOptions options;
    options.input_close_grace = std::chrono::milliseconds(0);
    options.terminate_grace = std::chrono::milliseconds(500);
    // Shared because std::function needs a copyable callable. The returned function owns the
    // process object, so it lives until the last copy of that function is gone. A throwing
    // constructor ends in the catch of play_selected_track.
    auto process = std::make_shared<video::Subprocess>(command.program, command.args, options);
    return [process] { process->stop(); };
}

}  // namespace

// Installs the real file chooser, player, ffplay search and desktop opener, which the setters can
// replace later. The settings, status and messages are held by reference and must outlive this
// object.
MusicController::MusicController(SettingsController& settings, ProgressStatus& status, Messages& messages,
                                 std::function<const core::DataSource*()> source, QWidget* main_window, QObject* parent)
    : QObject(parent),
      settings_(settings),
      status_(status),
      messages_(messages),
      main_window_(main_window),
      source_(std::move(source)) {
    file_chooser_ = [this](const QString& title, const QString& filters, std::function<void(const QString&)> chosen) {
        auto* dialog = new QFileDialog(main_window_, title, QString(), filters);
        // open() returns at once and nobody keeps the pointer, so the dialog has to delete itself
        // when it closes.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        // A dismissed dialog emits no fileSelected, so `chosen` is then not called. With `this` as
        // context, the connection ends if the controller goes first.
        connect(dialog, &QFileDialog::fileSelected, this, [chosen](const QString& path) { chosen(path); });
        dialog->open();
    };
    player_starter_ = &start_ffplay;
    ffplay_finder_ = [] { return video::find_program("ffplay"); };
    opener_ = [](const fs::path& path) { video::open_with_associated_application(path); };
    // The preview must not go on playing after the program has ended.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &MusicController::stop_preview);
}

// An empty std::function would throw bad_function_call when called, and play_selected_track would
// take that for a player that cannot start; hence the real starter takes its place.
void MusicController::set_player_starter(PlayerStarter starter) {
    player_starter_ = starter ? std::move(starter) : PlayerStarter(&start_ffplay);
}

// The window belongs to the main window, not to this object, so it is deleted here while the
// members still exist: its destroyed handler reads player_generation_ and stops the preview. The
// stop_preview after it covers the case without a window and does nothing if the preview has
// already been stopped.
MusicController::~MusicController() {
    if (player_window_) delete player_window_.data();
    stop_preview();
}

void MusicController::set_status(const QString& text) {
    music_status_.set(text);
    status_.status_var.set(text);
}

// An empty source_ and one that returns null look the same to capture_video_format: both arrive as
// nullptr.
video::VideoFormat MusicController::current_format() const {
    return video::capture_video_format(settings_.model().values(), source_ ? source_() : nullptr);
}

// Looks for the library from the configured path and the usual search places. With `update` false
// the settings stay as they are, which suits mere lookups. With true a differing result replaces
// the setting: configured "a.sqlite" and found "b.sqlite" stores "b.sqlite", while an equal path
// causes no write.
std::optional<fs::path> MusicController::resolve_library(bool update) {
    const std::string configured = settings_.model().get(keys::music_library_path);
    std::optional<fs::path> found = video::resolve_music_library_path(configured, video::music_search_places());
    if (update && found && found->string() != configured)
        settings_.model().set(keys::music_library_path, found->string());
    return found;
}

void MusicController::confirm_music_for_video(double duration, const video::VideoFormat& format, bool has_ffmpeg,
                                              std::function<void(Answer)> answer) {
    // Both cases answer before this method returns, with no track and no cancel, so the render
    // goes on without a question. Callers must have their own state ready before the call.
    if (!settings_.model().values().music_auto_suggest || !has_ffmpeg) {
        answer({});
        return;
    }
    video::MusicChoice choice = video::suggest_music_track(resolve_library(false), duration, format.title,
                                                           video::music_search_places().program_folder);
    if (!choice.status.empty()) set_status(qs(choice.status));
    if (!choice.track) {
        answer({});
        return;
    }
    // The question describes the suggested track, but the answer carries the one
    // accept_music_for_video returns for this format. It is moved into the callback because
    // `choice` is gone by the time a later reply arrives.
    video::MusicTrack track = video::accept_music_for_video(*choice.track, format);
    messages_.ask_yes_no_cancel(
        qs(video::music_question_text(*choice.track)),
        [this, track = std::move(track), answer = std::move(answer)](Messages::Answer reply) {
            switch (reply) {
                case Messages::Answer::Cancel: answer({.cancel = true, .track = std::nullopt}); return;
                case Messages::Answer::No:
                    set_status(QString::fromUtf8(texts::VIDEO_WITHOUT_MUSIC_STATUS));
                    answer({});
                    return;
                // The lambda is not mutable, so its captured `track` is const and is copied into
                // the answer.
                case Messages::Answer::Yes:
                    set_status(QString::fromUtf8(texts::MUSIC_PREFIX) + title_and_licence(track));
                    answer({.cancel = false, .track = track});
                    return;
            }
        });
}

// Works from the format in the current settings and ignores music_auto_suggest, since it is asked
// for directly. It only informs: the track is not kept for a later render. With a track found, the
// last set_status replaces the text from choice.status.
void MusicController::show_music_suggestion() {
    const video::VideoFormat format = current_format();
    video::MusicChoice choice =
        video::suggest_music_track(resolve_library(false), static_cast<double>(format.duration_seconds), format.title,
                                   video::music_search_places().program_folder);
    if (!choice.status.empty()) set_status(qs(choice.status));
    if (!choice.track) {
        messages_.show(Messages::Kind::Information, QString::fromUtf8(texts::NO_MATCHING_MUSIC));
        return;
    }
    messages_.show(Messages::Kind::Information, qs(video::music_suggestion_text(*choice.track)));
    set_status(QString::fromUtf8(texts::SUGGESTION_PREFIX) + title_and_licence(*choice.track));
}

// Returns before a file is picked; the work happens in the callback. The path is stored as chosen,
// without opening the file; later lookups pass it through resolve_library.
void MusicController::choose_music_library_path() {
    file_chooser_(QStringLiteral("Musikdatenbank auswählen"),
                  QStringLiteral("SQLite-Musikdatenbank (*.sqlite *.sqlite3 *.db);;Alle Dateien (*.*)"),
                  [this](const QString& path) {
                      if (path.isEmpty()) return;
                      settings_.model().set(keys::music_library_path, path.toStdString());
                      set_status(QString::fromUtf8(texts::MUSIC_LIBRARY_CHOSEN) + path);
                      settings_.persistence().remember_settings_later();
                  });
}

// resolve_library(true) has already put a found path into the settings when the status is set
// here; what remains is to have them saved. If nothing is found, the setting stays unchanged and
// the result is empty.
std::optional<fs::path> MusicController::autodetect_music_library_path() {
    std::optional<fs::path> found = resolve_library(true);
    if (!found) {
        set_status(QString::fromUtf8(texts::NO_MUSIC_LIBRARY));
        messages_.show(Messages::Kind::Information,
                       QStringLiteral("Keine Music-Library-Datenbank gefunden. Bitte music_library.sqlite manuell "
                                      "auswählen."));
        return std::nullopt;
    }
    set_status(QString::fromUtf8(texts::MUSIC_LIBRARY_FOUND) + qs(found->string()));
    settings_.persistence().remember_settings_later();
    return found;
}

void MusicController::open_music_player_window() {
    const video::VideoFormat format = current_format();
    video::MusicPlayerList list =
        video::music_tracks_for_player(resolve_library(false), static_cast<double>(format.duration_seconds),
                                       format.title, video::music_search_places().program_folder);
    if (!list.status.empty()) set_status(qs(list.status));
    // Checked before the old window is closed, so an empty result leaves an open player with its
    // tracks and preview as it was.
    if (list.tracks.empty()) {
        messages_.show(Messages::Kind::Information, QString::fromUtf8(texts::NO_MUSIC_TRACK));
        return;
    }
    // Must come before the tracks are replaced, because the old rows stand for indexes into the
    // old list. The generation number has not been raised yet, so the old window's destroyed
    // handler still matches and stops its preview.
    close_player_window();
    player_tracks_ = std::move(list.tracks);
    // Read once per window: a volume changed in the settings later shows up when the player is
    // opened again.
    player_volume_percent_ = settings_.model().music_volume_percent();
    current_index_ = 0;

    auto* window = new QDialog(main_window_);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(false);
    window->setWindowTitle(QStringLiteral("Musikvorschläge"));
    window->resize(760, 480);
    const QString icon = app_icon_path();
    if (QFileInfo::exists(icon)) window->setWindowIcon(QIcon(icon));

    auto* layout = new QVBoxLayout(window);
    auto* tracks = new QListWidget(window);
    tracks->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tracks->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are added in the order of player_tracks_, so a row number is also the index of its
    // track. Sorting the list widget would break that.
    for (const video::MusicTrack& track : player_tracks_) tracks->addItem(player_entry_text(track));
    layout->addWidget(tracks, 1);
    auto* detail = new QLabel(window);
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(detail);
    auto* buttons = new QHBoxLayout;
    auto* previous = new QPushButton(QStringLiteral("<"), window);
    auto* play = new QPushButton(QStringLiteral("Play"), window);
    auto* next = new QPushButton(QStringLiteral(">"), window);
    auto* close = new QPushButton(QStringLiteral("Schließen"), window);
    // Push buttons in a QDialog are auto-default, so Enter would press one of them; here Enter is
    // meant to play the selected track through eventFilter.
    for (QPushButton* button : {previous, play, next, close}) button->setAutoDefault(false);
    buttons->addWidget(previous);
    buttons->addWidget(play);
    buttons->addWidget(next);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // These are QPointers and turn null when the widgets are destroyed, whoever destroys them.
    // They have to be set before select_track(0) below, which fills list and label through them.
    player_window_ = window;
    player_list_ = tracks;
    player_detail_ = detail;
    connect(previous, &QPushButton::clicked, this, [this] { select_track(current_index_ - 1); });
    connect(next, &QPushButton::clicked, this, [this] { select_track(current_index_ + 1); });
    connect(play, &QPushButton::clicked, this, &MusicController::play_selected_track);
    connect(close, &QPushButton::clicked, window, &QDialog::close);
    connect(tracks, &QListWidget::itemClicked, this,
            [this, tracks](QListWidgetItem* item) { select_track(tracks->row(item)); });
    // Catches row changes the list makes itself, such as the up and down keys. select_track sets
    // current_index_ before it moves the row, so its own change is seen as equal and ignored; a
    // negative row means the list has no current item.
    connect(tracks, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || row == current_index_) return;
        current_index_ = row;
        if (player_detail_) player_detail_->setText(detail_text());
    });
    // Whatever way the window goes, its preview goes with it.
    connect(window, &QDialog::finished, this, &MusicController::stop_preview);
    // Compared by number, not by pointer: while the window is destroyed it is no dialog any more.
    const int generation = ++player_generation_;
    connect(window, &QObject::destroyed, this, [this, generation] {
        if (generation == player_generation_) stop_preview();
    });
    // The list has the focus and would use the arrow keys itself, so they are caught before it
    // sees them. The filter on the window takes keys that its other children pass up.
    tracks->installEventFilter(this);
    window->installEventFilter(this);

    // Fills the detail line for the first track. The row handler would not do it, as row 0 equals
    // the current index already.
    select_track(0);
    window->show();
    window->raise();
    window->activateWindow();
    tracks->setFocus();
}

// Deletes directly, since close() with WA_DeleteOnClose would leave the deletion to the event
// loop. This way the destroyed handler has run and the preview is stopped when the method returns.
void MusicController::close_player_window() {
    if (player_window_) delete player_window_.data();
    player_window_ = nullptr;
}

// Clamps instead of wrapping round: with three tracks, -1 becomes 0 and 3 becomes 2, so the
// buttons and keys can pass index ± 1 unchecked. The empty list must leave first, because clamp
// needs an upper bound not below the lower one. A running preview goes on.
void MusicController::select_track(int index) {
    if (player_tracks_.empty()) return;
    current_index_ = std::clamp(index, 0, static_cast<int>(player_tracks_.size()) - 1);
    if (player_list_) {
        player_list_->clearSelection();
        QListWidgetItem* item = player_list_->item(current_index_);
        player_list_->setCurrentItem(item);
        item->setSelected(true);
        player_list_->scrollToItem(item);
    }
    if (player_detail_) player_detail_->setText(detail_text());
}

// The volume is rounded for display alone: 42.6 shows as 43%, while the preview is started with
// the factor 0.426.
QString MusicController::detail_text() const {
    if (player_tracks_.empty()) return {};
    const video::MusicTrack& track = player_tracks_[static_cast<std::size_t>(current_index_)];
    return or_placeholder(track.title, "(ohne Titel)") + QStringLiteral(" | ") +
           qs(video::format_music_duration(track.duration)) + QStringLiteral(" | Lautstärke Video: ") +
           QString::number(static_cast<long long>(std::lround(player_volume_percent_))) +
           QStringLiteral("% | Datei: ") + qs(track.audio_path.string());
}

void MusicController::play_selected_track() {
    if (player_tracks_.empty()) return;
    // The row marked in the list wins over the stored index, so what plays is what the user sees.
    if (player_list_ && player_list_->currentRow() >= 0) current_index_ = player_list_->currentRow();
    const video::MusicTrack& track = player_tracks_[static_cast<std::size_t>(current_index_)];
    // With the error_code overload a path that cannot be examined counts as missing instead of
    // throwing. The check comes before stop_preview, so a missing file leaves the current preview
    // playing.
    std::error_code error;
    if (!fs::is_regular_file(track.audio_path, error)) {
        messages_.show(Messages::Kind::Error,
                       QString::fromUtf8(texts::AUDIO_NOT_FOUND) + qs(track.audio_path.string()));
        return;
    }
    if (std::optional<fs::path> ffplay = ffplay_finder_()) {
        // stop_preview_ holds one function. Starting the next player first would overwrite it, and
        // the old player could no longer be stopped.
        stop_preview();
        // The percentage becomes a factor, 35 to 0.35, and the program name is then replaced by
        // the path that was found.
        video::CommandLine command = video::ffplay_preview_command(track.audio_path, player_volume_percent_ / 100.0);
        command.program = ffplay->string();
        try {
            stop_preview_ = player_starter_(command);
            set_status(QString::fromUtf8(texts::PLAYING_PREVIEW) + qs(track.title));
            return;
        } catch (const std::exception&) {
            // A player that does not start leaves the desktop's own program.
            stop_preview_ = nullptr;
        }
    }
    // Reached when ffplay is not found or did not start. The opener returns nothing to stop, so a
    // file opened this way does not count as a running preview and stays open when the window
    // closes.
    try {
        opener_(track.audio_path);
        set_status(QString::fromUtf8(texts::OPENING_MUSIC) + qs(track.title));
    } catch (const std::exception& failure) {
        messages_.show(Messages::Kind::Error,
                       QString::fromUtf8(texts::MUSIC_NOT_OPENED) + qs(core::describe_exception(failure)));
    }
}

// The function is taken out before it is called, so a nested call finds nothing to stop. A
// moved-from std::function has no specified content, hence the explicit nullptr. Quitting, closing
// and destroying may each call this; the later calls do nothing.
void MusicController::stop_preview() {
    std::function<void()> stop = std::move(stop_preview_);
    stop_preview_ = nullptr;
    if (stop) stop();
}

bool MusicController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && player_window_ &&
        (watched == player_list_.data() || watched == player_window_.data())) {
        // Returning true keeps the key from the list and the dialog. Other keys, up and down among
        // them, go on to the widget and reach the index through currentRowChanged.
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Left: select_track(current_index_ - 1); return true;
            case Qt::Key_Right: select_track(current_index_ + 1); return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space: play_selected_track(); return true;
            default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace brivano::gui
