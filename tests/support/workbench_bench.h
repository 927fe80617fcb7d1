#pragma once

// The real workbench for GUI tests: the application with its main window shown offscreen, a
// settings file of the test's own, message boxes and questions recorded instead of shown, file
// choosers answered by the test, and helpers to load a file and to find the settings window's
// fields by their labels.
#include "core/settings_file.h"
#include "gui/brivano_app.h"
#include "gui/charts/chart_canvas.h"
#include "gui/charts/chart_surface.h"
#include "gui/charts/preview_controller.h"
#include "gui/common/messages.h"
#include "gui/settings/settings_controller.h"
#include "gui/settings/settings_model.h"
#include "gui/settings/window/settings_window.h"
#include "gui/video/video_controller.h"
#include "gui/workbench/main_window.h"
#include "gui/workbench/source_controller.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace brivano::test {

// Waits for the next complete preview a spy of `preview_shown` sees.
inline bool wait_for_complete_preview(QSignalSpy& spy, int ms = 20000) {
    return QTest::qWaitFor(
        [&] {
            for (const auto& args : spy)
                if (!args.front().toBool()) return true;
            return false;
        },
        ms);
}

// Loads a file through the workbench and waits for its complete preview.
inline bool load_and_wait_for_preview(gui::BrivanoApp& app, const std::filesystem::path& path,
                                      std::optional<QString> dataset = std::nullopt) {
    QSignalSpy complete(&app.preview(), &gui::PreviewController::preview_shown);
    app.sources().load_file(QString::fromStdString(path.string()), dataset);
    return wait_for_complete_preview(complete);
}

// The push button with this text among a window's children; nullptr (and a failure) when none.
inline QPushButton* button(QWidget* parent, const QString& text) {
    if (parent)
        for (QPushButton* candidate : parent->findChildren<QPushButton*>())
            if (candidate->text() == text) return candidate;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// Tiny videos for GUI tests: 640×480, 8 frames per second, one second, no end pause, written into
// `folder`.
inline void use_tiny_videos(gui::SettingsModel& model, gui::VideoController& video,
                            const std::filesystem::path& folder) {
    model.set(workbench::keys::video_size_preset, std::string("VGA (640x480)"));
    model.set(workbench::keys::video_width, std::string("640"));
    model.set(workbench::keys::video_height, std::string("480"));
    model.set(workbench::keys::video_fps, std::string("8"));
    model.set(workbench::keys::video_duration_seconds, std::string("1"));
    model.set(workbench::keys::video_end_pause_seconds, std::string("0"));
    video.set_video_folder(folder);
}

struct WorkbenchBench {
    TempDir dir;
    std::filesystem::path settings_path;
    std::unique_ptr<gui::BrivanoApp> app;
    gui::MainWindow* window = nullptr;
    std::vector<std::pair<gui::Messages::Kind, QString>> shown;
    std::vector<QString> questions;
    bool answer_yes = false;
    gui::Messages::Answer three_way = gui::Messages::Answer::Cancel;
    QString chosen_file;  // what the settings window's file chooser answers (empty: cancelled)

    explicit WorkbenchBench(std::optional<std::filesystem::path> settings = std::nullopt) {
        settings_path = settings.value_or(dir / "settings.json");
        app = std::make_unique<gui::BrivanoApp>(settings_path);
        window = static_cast<gui::MainWindow*>(app->window());
        app->messages().set_presenter(
            [this](gui::Messages::Kind kind, const QString&, const QString& text) { shown.emplace_back(kind, text); });
        app->messages().set_asker([this](const QString&, const QString& text, std::function<void(bool)> reply) {
            questions.push_back(text);
            reply(answer_yes);
        });
        app->messages().set_three_way_asker(
            [this](const QString& text, std::function<void(gui::Messages::Answer)> reply) {
                questions.push_back(text);
                reply(three_way);
            });
        app->settings_window().set_file_chooser(
            [this](const QString&, std::function<void(const QString&)> chosen) { chosen(chosen_file); });
        window->resize(1080, 640);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        model().set(workbench::keys::auto_play, false);
    }

    gui::SettingsModel& model() { return app->settings().model(); }
    gui::PreviewController& preview() { return app->preview(); }
    gui::ChartSurface& charts() { return window->charts(); }
    void trigger(gui::MainWindow::Command which) { window->command(which)->trigger(); }
    core::Json saved() const { return core::read_settings_file(settings_path).document; }

    // Loads a file through the workbench and waits for its complete preview.
    bool load(const std::filesystem::path& path, std::optional<QString> dataset = std::nullopt) {
        return load_and_wait_for_preview(*app, path, std::move(dataset));
    }
    static bool wait_for_complete_preview(QSignalSpy& spy, int ms = 20000) {
        return test::wait_for_complete_preview(spy, ms);
    }

    // Clicks the bar chart's video button and waits up to a minute for the video: its path, or
    // nothing when none came.
    std::optional<std::filesystem::path> make_bar_video() {
        QSignalSpy done(&app->video(), &gui::VideoController::video_done);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("hist_video_button")), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return !done.isEmpty(); }, 60000)) return std::nullopt;
        return std::filesystem::path(done.front().front().toString().toStdString());
    }

    QWidget* settings_window() { return app->settings_window().window(); }
    // The field a label of the open settings window names (its buddy).
    template <class T>
    T* field(const QString& label) {
        QWidget* open = settings_window();
        if (!open) return nullptr;
        for (QLabel* candidate : open->findChildren<QLabel*>())
            if (candidate->text() == label) return qobject_cast<T*>(candidate->buddy());
        return nullptr;
    }

    // The texts drawn on a canvas in one font role, in drawing order.
    static std::vector<std::string> texts_of(const gui::ChartCanvas* canvas, charts::FontRole role) {
        std::vector<std::string> texts;
        if (!canvas || !canvas->drawing()) return texts;
        for (const charts::DrawOp& op : canvas->drawing()->ops)
            if (const auto* text = std::get_if<charts::TextOp>(&op); text && text->font.role == role)
                texts.push_back(text->text);
        return texts;
    }
};

}  // namespace brivano::test
