#include "gui/instance_channel.h"
#include "gui/texts.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <csignal>
#include <fstream>

using namespace brivano;

namespace {

// Asks from a thread of its own, while this thread runs the event loop the answerer needs.
bool answers_from_another_thread(const QString& name, int timeout_ms) {
    bool answered = false;
    std::unique_ptr<QThread> asker(QThread::create([&] { answered = gui::instance_answers(name, timeout_ms); }));
    asker->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return asker->isFinished(); }, timeout_ms + 5000));
    asker->wait();
    return answered;
}

}  // namespace

TEST(InstanceChannel, AnAnswerOnlyFromAWorkingEventLoop) {
    test::TempDir folder;
    const QString name = QString::fromStdString((folder / "instanz.sock").string());
    EXPECT_FALSE(gui::instance_answers(name, 300)) << "nobody listens";

    // A file of that name left behind is replaced by the new listener.
    std::ofstream(folder / "instanz.sock") << "alt";
    gui::InstanceAnswerer answerer(name);
    ASSERT_TRUE(answerer.listening());
    EXPECT_TRUE(answers_from_another_thread(name, 3000));
    EXPECT_TRUE(answers_from_another_thread(name, 3000)) << "the second question is answered too";
    // Asked from the listener's own thread, the question waits for an event loop that does not
    // run: the same as a first instance that hangs.
    EXPECT_FALSE(gui::instance_answers(name, 500));
}

TEST(InstanceChannel, ASecondStartEndsSilentlyOrSaysThatTheFirstHangs) {
    test::TempDir folder;
    std::filesystem::create_directories(folder / "run");
    std::filesystem::permissions(folder / "run", std::filesystem::perms::owner_all);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString((folder / "run").string()));
    env.insert(QStringLiteral("BRIVANO_HOME"), QString::fromStdString((folder / "home").string()));
    const QString program = QStringLiteral(BRIVANO_GUI_DIR "/brivano_gui");

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    const QString socket =
        QString::fromStdString((folder / "run" / "Local_MorvekSoftware.BrivanoKavunde.sock").string());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(socket); }, 30000)) << "the first start listens";

    auto second_start = [&] {
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(program, {});
        EXPECT_TRUE(second.waitForFinished(60000));
        return std::pair{second.exitCode(), QString::fromUtf8(second.readAllStandardError())};
    };
    const auto [quiet_status, quiet_error] = second_start();
    EXPECT_EQ(quiet_status, 0);
    EXPECT_FALSE(quiet_error.contains(QString::fromUtf8(gui::texts::FIRST_INSTANCE_DOES_NOT_ANSWER)))
        << quiet_error.toStdString();

    // Stopped, the first instance holds its lock and answers nothing.
    ::kill(static_cast<pid_t>(first.processId()), SIGSTOP);
    const auto [hung_status, hung_error] = second_start();
    ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
    EXPECT_EQ(hung_status, 1);
    EXPECT_TRUE(hung_error.contains(QString::fromUtf8(gui::texts::FIRST_INSTANCE_DOES_NOT_ANSWER)))
        << hung_error.toStdString();

    first.kill();
    first.waitForFinished(10000);
}
