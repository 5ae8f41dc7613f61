/*
 * Tests of WakeClient, which drives a helper process that arms a wake-up. The client keeps only
 * the latest target and reports what the helper has armed. whenSettled runs a callback once the
 * client is done with the current exchange. Any failure of the helper is reported once through the
 * callback, including silence past kDeadlineMs, a refusal or an early exit. After that the client
 * stops running and ignores later targets.
 */
#include "calendar/window/wake_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace pemika;

namespace {

// Pumps events in 20 ms slices until done() holds or the limit passes, then returns done() once
// more.
template <typename Done> bool RunUntil(Done done, int limitMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A stand-in helper written in the shell, for the ways the real one can fail.
QStringList Script(const char* body) {
    // Arguments for /bin/sh: -c followed by the script text.
    return {QStringLiteral("-c"), QString::fromLatin1(body)};
}

} // namespace

TEST(WakeClient, ArmsTheHelperForTheLatestTargetAndDisarms) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QStringList failures;
    // The helper at PEMIKA_WAKE, given the --lead 60 arguments. Every failure reason goes into the
    // list, so the list's size shows how often one was said.
    WakeClient client(QStringLiteral(PEMIKA_WAKE), {QStringLiteral("--lead"), QStringLiteral("60")},
                      [&](const QString& reason) { failures << reason; });
    client.start();
    const QDateTime first = QDateTime::currentDateTime().addSecs(3600);
    const QDateTime second = first.addDays(2);
    // Three targets before the helper has even greeted: only the last is worth sending.
    client.setTarget(first);
    client.setTarget(first.addSecs(60));
    // The targets are set before the helper answers, and only the last one, two days after the
    // first, is sent.
    client.setTarget(second);
    bool settled = false;
    client.whenSettled([&] { settled = true; });
    ASSERT_TRUE(RunUntil([&] { return settled; }));
    ASSERT_TRUE(client.armed().has_value());
    // The times are compared in whole seconds, because currentDateTime carries milliseconds.
    EXPECT_EQ(client.armed()->toSecsSinceEpoch(), second.toSecsSinceEpoch());

    // An invalid QDateTime disarms. armed() then holds an invalid time, not an empty optional, and
    // the helper keeps running.
    client.setTarget(QDateTime());
    ASSERT_TRUE(RunUntil([&] { return client.armed() && !client.armed()->isValid(); }));
    EXPECT_TRUE(client.running());
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'|').toStdString();
}

TEST(WakeClient, SaysOnceWhyTheHelperCannotWakeTheComputer) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    struct Case {
        const char* what;
        const char* script;
        const char* reason; // the start of the reason
    };
    const Case cases[] = {
        {"refused at the start", "echo 'ERROR no permission to wake the computer'; exit 3",
         "no permission to wake the computer"},
        {"silent past the deadline", "exec sleep 30", "pemika_wake did not answer in time"},
        {"ends after greeting", "echo READY; exit 0", "pemika_wake ended"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList failures;
        WakeClient client(QStringLiteral("/bin/sh"), Script(c.script),
                          [&](const QString& reason) { failures << reason; });
        client.start();
        client.setTarget(QDateTime::currentDateTime().addSecs(3600));
        bool settled = false;
        client.whenSettled([&] { settled = true; });
        // The wait allows the deadline plus two seconds, so the silent case can reach its timeout.
        ASSERT_TRUE(RunUntil([&] { return !failures.isEmpty(); }, WakeClient::kDeadlineMs + 2000));
        // Keeps pumping a little longer, so that a second failure report would show up.
        RunUntil([] { return false; }, 200);
        ASSERT_EQ(failures.size(), 1);
        EXPECT_TRUE(failures.front().startsWith(QString::fromLatin1(c.reason)))
            << failures.front().toStdString();
        // The settle callback runs on failure too, so whoever waits on it is not left hanging.
        EXPECT_TRUE(settled);
        EXPECT_FALSE(client.running());
        // Later targets go nowhere and say nothing more.
        client.setTarget(QDateTime::currentDateTime().addSecs(7200));
        RunUntil([] { return false; }, 100);
        EXPECT_EQ(failures.size(), 1);
    }
}
