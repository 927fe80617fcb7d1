#include "core/messages.h"
#include "core/paths.h"
#include "gui/args.h"
#include "gui/brivano_app.h"
#include "gui/instance_channel.h"
#include "gui/startup.h"
#include "gui/startup_probe.h"
#include "gui/texts.h"
#include "runtime/folders.h"
#include "runtime/identity.h"
#include "runtime/single_instance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>

#include <cstdlib>
#include <exception>
#include <iostream>

namespace {

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// An error that ends start-up: on standard error, and in a box when there is a screen to show it.
int fail_start(int argc, char** argv, const std::string& message) {
    std::cerr << message << std::endl;
    if (brivano::gui::no_display_message(environment)) return 1;
    QApplication app(argc, argv);
    brivano::gui::restore_numeric_locale();
    if (QGuiApplication::platformName() != QLatin1String("offscreen") &&
        QGuiApplication::platformName() != QLatin1String("minimal"))
        QMessageBox::critical(nullptr, QString::fromUtf8(brivano::gui::APP_NAME), QString::fromStdString(message));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace brivano;
    // The working folder exists before anything else happens, also for --version and a second start.
    try {
        core::paths();
    } catch (const std::exception& e) {
        return fail_start(argc, argv, core::describe_exception(e));
    }

    std::vector<std::string> args(argv + 1, argv + argc);
    gui::ParsedArgs parsed = gui::parse_args(args);
    if (parsed.exit_status) {
        std::cout << parsed.out << std::flush;
        std::cerr << parsed.err << std::flush;
        return *parsed.exit_status;
    }

    // Without a screen Qt would abort in English; say it in German and point to the command line.
    if (const std::optional<std::string> message = gui::no_display_message(environment)) {
        std::cerr << *message << std::endl;
        return 1;
    }

    std::unique_ptr<runtime::SingleInstance> guard;
    try {
        guard = std::make_unique<runtime::SingleInstance>();
    } catch (const std::exception& e) {
        return fail_start(argc, argv, core::describe_exception(e));
    }
    if (guard->already_running()) {
        guard->close();
        // A second start ends without a word while the first one works; a hung first one would
        // leave the user with no window and no reason.
        bool answered = false;
        {
            QCoreApplication probe(argc, argv);
            answered = gui::instance_answers(gui::instance_channel_name(), gui::INSTANCE_ANSWER_WAIT_MS);
        }
        if (answered || gui::instance_channel_name().isEmpty()) return 0;
        return fail_start(argc, argv, gui::texts::FIRST_INSTANCE_DOES_NOT_ANSWER);
    }

    try {
        runtime::ensure_installation_identity();
    } catch (const std::exception&) {
        // The identity is not needed to work; an unwritable identity folder must not stop the start.
    }

    {
        QApplication app(argc, argv);
        gui::restore_numeric_locale();
        gui::install_qt_translations();
        QApplication::setApplicationName(QString::fromUtf8(gui::APP_NAME));
        QApplication::setApplicationVersion(QString::fromUtf8(gui::APP_VERSION));
        gui::configure_fonts();
        gui::configure_theme();
        gui::InstanceAnswerer answerer(gui::instance_channel_name());
        gui::BrivanoApp brivano;
        QMainWindow* root = brivano.window();
        root->show();
        // Scheduled after the window is shown, so the warning opens above it and stays there.
        gui::schedule_temp_warning(root);
        gui::install_startup_probe(root);
        QApplication::exec();
        if (!brivano.stop_workers()) {
            // Such a worker sits in a call nothing interrupts and may still touch the
            // application's objects: the process ends here, taking it along.
            std::cerr << gui::texts::WORKERS_LEFT_AT_EXIT << std::endl;
            guard->close();
            std::_Exit(0);
        }
    }
    guard->close();
    return 0;
}
