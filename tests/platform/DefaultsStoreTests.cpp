// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "platform/DefaultsStore.h"
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <random>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void write(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(data), data.size());
}

const char* const WRITER_CHILD_VARIABLE = "BRACKENFOLD_SETTINGS_WRITER_CHILD";

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Settings as a user would have them: what must not be lost.
const QByteArray USER_SETTINGS = R"({"com.quendrel.brackenfold.customDirectories": ["/home/u/Photos"]})";

// A store that could not read the file at its path keeps it as it is through
// every save, and says why it writes nothing; the next start reads it.
void expectKeptThroughSaves(DefaultsStore& store, const QString& path, const QByteArray& original)
{
    EXPECT_TRUE(store.value("k").isUndefined());
    store.setValue("k", 1);
    store.remove("k");
    store.setValue("k", 2);
    store.flush();
    EXPECT_FALSE(store.lastError().isEmpty());
    EXPECT_EQ(contentsOf(path), original);
    EXPECT_EQ(store.value("k").toInt(), 2); // this run goes on with its settings
}

} // namespace

TEST(DefaultsStore, ValuesKeepTheirTypesAcrossARestart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config/brackenfold/defaults.json");
    {
        DefaultsStore store(path);
        store.setValue("flag", true);
        store.setValue("text", QStringLiteral("true"));
        store.setValue("list", QJsonArray { "a", "b" });
        store.flush();
        EXPECT_TRUE(store.lastError().isEmpty());
    }
    DefaultsStore reopened(path);
    EXPECT_TRUE(reopened.value("flag").isBool());
    EXPECT_TRUE(reopened.value("text").isString());
    EXPECT_EQ(reopened.value("list").toArray(), (QJsonArray { "a", "b" }));
}

TEST(DefaultsStore, RegisteredDefaultsAnswerOnlyWhileNothingIsStoredAndAreNeverWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    DefaultsStore store(path);
    store.registerDefaults({ { "k", true } });
    EXPECT_EQ(store.value("k"), QJsonValue(true));
    EXPECT_FALSE(store.isStored("k"));
    store.setValue("k", false);
    EXPECT_EQ(store.value("k"), QJsonValue(false));
    store.remove("k");
    EXPECT_EQ(store.value("k"), QJsonValue(true));
    store.flush();
    DefaultsStore reopened(path);
    EXPECT_TRUE(reopened.value("k").isUndefined());
}

TEST(DefaultsStore, ADamagedFileIsSetAsideNotOverwritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
    }
    DefaultsStore store(path);
    EXPECT_TRUE(store.value("anything").isUndefined());
    EXPECT_TRUE(QFile::exists(path + ".damaged"));
    store.setValue("k", 1);
    store.flush();
    DefaultsStore reopened(path);
    EXPECT_EQ(reopened.value("k").toInt(), 1);
}

// A file damaged again later is kept beside the first one: no damaged copy is
// ever written over, by the setting aside or by the next save.
TEST(DefaultsStore, EveryDamagedFileIsKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    const QByteArray damages[] = { "{ first damage", "[ \"second\"", "third" };
    for (const QByteArray& damage : damages) {
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(damage);
        }
        DefaultsStore store(path);
        EXPECT_TRUE(store.value("k").isUndefined());
        store.setValue("k", 1);
        store.flush();
        EXPECT_TRUE(store.lastError().isEmpty());
    }
    const QString kept[] = { path + ".damaged", path + ".damaged-2", path + ".damaged-3" };
    for (qsizetype i = 0; i < 3; ++i) {
        QFile file(kept[i]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << kept[i].toStdString();
        EXPECT_EQ(file.readAll(), damages[i]);
    }
    EXPECT_EQ(DefaultsStore(path).value("k").toInt(), 1);
}

// A pipe, a device or a link to nowhere at the settings' place is not read
// (reading would hold the start for good), set aside or written through: the
// store starts empty and its first write puts a file of its own there.
TEST(DefaultsStore, OnlyARegularFileOfSettingsSizeIsRead)
{
    struct Case {
        const char* name;
        std::function<bool(const QString& path)> make;
    };
    const Case cases[] = {
        { "pipe", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; } },
        { "link to a device", [](const QString& path) { return QFile::link("/dev/zero", path); } },
        { "link to nowhere", [](const QString& path) { return QFile::link(path + ".gone", path); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.json");
        ASSERT_TRUE(c.make(path));
        DefaultsStore store(path);
        EXPECT_TRUE(store.value("k").isUndefined());
        EXPECT_FALSE(QFile::exists(path + ".damaged"));
        store.setValue("k", 1);
        store.flush();
        EXPECT_TRUE(store.lastError().isEmpty()) << store.lastError().toStdString();
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        DefaultsStore reopened(path);
        EXPECT_EQ(reopened.value("k").toInt(), 1);
    }
}

// The settings hold the places of the user's photos: whatever the umask, and
// whatever mode an older file had, what is written is the user's alone.
TEST(DefaultsStore, TheFileIsWrittenForTheUserAloneAsUser)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("config/brackenfold");
    const QString path = folder + "/defaults.json";
    const mode_t umaskBefore = ::umask(022);
    {
        DefaultsStore store(path);
        store.setValue("k", 1);
        store.flush();
        EXPECT_TRUE(store.lastError().isEmpty());
    }
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
        | QFileDevice::ReadOther));
    DefaultsStore reopened(path);
    reopened.setValue("k", 2);
    reopened.flush();
    ::umask(umaskBefore);
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(DefaultsStore(path).value("k").toInt(), 2);
    // Nothing is left beside it.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { "defaults.json" });
}

// A link in place of the settings file is replaced by the file; the file it
// pointed to stays as it was.
TEST(DefaultsStore, SavingReplacesALinkNotItsTarget)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("elsewhere.json");
    const QString path = dir.filePath("defaults.json");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"k": "kept"})");
    }
    ASSERT_TRUE(QFile::link(target, path));
    DefaultsStore store(path);
    EXPECT_EQ(store.value("k").toString(), "kept"); // read through the link
    store.setValue("k", QStringLiteral("new"));
    store.flush();
    EXPECT_TRUE(store.lastError().isEmpty());

    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(DefaultsStore(path).value("k").toString(), "new");
    QFile untouched(target);
    ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
    EXPECT_EQ(untouched.readAll(), QByteArray(R"({"k": "kept"})"));
}

TEST(DefaultsStore, AFailedWriteIsReportedAndLeavesTheFileAsItWasAsUser)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    DefaultsStore store(path);
    store.setValue("k", 1);
    store.flush();
    // A folder the user may not write to; root may, so the check is of the result.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    store.setValue("k", 2);
    store.flush();
    const bool refused = ::access(QFile::encodeName(dir.path()).constData(), W_OK) != 0;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    EXPECT_EQ(!store.lastError().isEmpty(), refused);
    EXPECT_EQ(DefaultsStore(path).value("k").toInt(), refused ? 1 : 2);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "defaults.json" });
}

// Too many open files at start: the settings there are read at the next start,
// not replaced by the first save of this one.
TEST(DefaultsStore, SettingsThatCouldNotBeReadAreNeverWrittenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    write(path, USER_SETTINGS);
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // The lowest free descriptor is the next one handed out: with the limit
    // there, the store's open finds none.
    const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    struct rlimit low = limit;
    low.rlim_cur = rlim_t(lowest);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::optional<DefaultsStore> store;
    store.emplace(path);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);

    expectKeptThroughSaves(*store, path, USER_SETTINGS);
    EXPECT_TRUE(store->lastError().contains(QString::fromLocal8Bit(std::strerror(EMFILE))))
        << store->lastError().toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "defaults.json" });
    EXPECT_EQ(DefaultsStore(path).value("com.quendrel.brackenfold.customDirectories").toArray(),
        QJsonArray { "/home/u/Photos" });
}

// A file the user may not read (left by a start as another user) stays as it
// is; once it is the user's again, it is read.
TEST(DefaultsStore, SettingsTheUserMayNotReadAreNeverWrittenOverAsUser)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    write(path, USER_SETTINGS);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions {}));
    {
        DefaultsStore store(path);
        store.setValue("k", 1);
        store.flush();
        EXPECT_TRUE(store.lastError().contains(QString::fromLocal8Bit(std::strerror(EACCES))))
            << store.lastError().toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "defaults.json" });
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(contentsOf(path), USER_SETTINGS);
}

// A file too large to be settings is set aside whole, like a damaged one, and
// the settings start afresh beside it.
TEST(DefaultsStore, AFileTooLargeToReadIsSetAside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(USER_SETTINGS), USER_SETTINGS.size());
        ASSERT_TRUE(file.resize(DefaultsStore::MAX_FILE_SIZE + 1));
    }
    DefaultsStore store(path);
    EXPECT_TRUE(store.value("k").isUndefined());
    store.setValue("k", 1);
    store.flush();
    EXPECT_TRUE(store.lastError().isEmpty()) << store.lastError().toStdString();
    EXPECT_EQ(DefaultsStore(path).value("k").toInt(), 1);
    QFile kept(path + ".damaged");
    EXPECT_EQ(kept.size(), DefaultsStore::MAX_FILE_SIZE + 1);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.read(USER_SETTINGS.size()), USER_SETTINGS);
}

// Settings another program writes where there was nothing at start (or only
// a damaged file, now set aside) were never read: the first save leaves them.
TEST(DefaultsStore, AFileThatAppearsBeforeTheFirstSaveIsNotReplaced)
{
    const QByteArray cases[] = { QByteArray(), QByteArray("{ damaged") };
    for (const QByteArray& atStart : cases) {
        SCOPED_TRACE(atStart.isNull() ? "nothing at start" : "a damaged file at start");
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.json");
        if (!atStart.isNull())
            write(path, atStart);
        DefaultsStore store(path);
        write(path, USER_SETTINGS);
        expectKeptThroughSaves(store, path, USER_SETTINGS);
        QStringList left { "defaults.json" };
        if (!atStart.isNull())
            left.append("defaults.json.damaged");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), left);
    }
}

// With every name to set a damaged file aside under taken, the file stays where
// it is, the earlier copies too, and nothing is written for the whole run; the
// reason says why it could not be used and why it stays.
TEST(DefaultsStore, ADamagedFileThatCannotBeSetAsideIsNeverWrittenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    const QByteArray damaged = "{ \"com.quendrel.brackenfold.customDirectories\": [\"/home/u/Photos\"";
    QStringList copies;
    for (int number = 1; number <= 100; ++number) {
        copies << path + (number == 1 ? QStringLiteral(".damaged") : QStringLiteral(".damaged-%1").arg(number));
        write(copies.last(), QByteArray::number(number));
    }
    write(path, damaged);

    DefaultsStore store(path);
    expectKeptThroughSaves(store, path, damaged);
    // Why it could not be used, and why it stays: what the notice tells.
    EXPECT_TRUE(store.lastError().startsWith("The file is not valid JSON: ")) << store.lastError().toStdString();
    EXPECT_TRUE(store.lastError().contains(" at line 1, column ")) << store.lastError().toStdString();
    EXPECT_TRUE(store.lastError().endsWith(" It could not be set aside: 100 earlier copies are in the way."))
        << store.lastError().toStdString();
    for (int number = 1; number <= 100; ++number)
        EXPECT_EQ(contentsOf(copies.at(number - 1)), QByteArray::number(number));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 101);
}

// Whoever shows it hears once, on the main thread, that settings are not being
// saved, with the file and the reason; as soon as the store knows, and when a
// failure came before anyone asked, at once.
TEST(DefaultsStore, NotSavingIsReportedOnceWithThePathAndTheReason)
{
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        bool knownAtStart;
    };
    const Case cases[] = {
        { "a file that cannot be set aside",
            [](const QString& path) {
                for (int number = 1; number <= 100; ++number)
                    write(path + (number == 1 ? QStringLiteral(".damaged") : QStringLiteral(".damaged-%1").arg(number)),
                        "{");
                write(path, "{");
            },
            true },
        // A folder in the file's place: its rename fails, for root too.
        { "a write that fails", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }, false },
    };
    for (const Case& c : cases) {
        for (const bool askedFirst : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (askedFirst ? ", asked first" : ", asked late"));
            QTemporaryDir dir;
            const QString path = dir.filePath("defaults.json");
            c.make(path);
            DefaultsStore store(path);
            struct Report {
                QString path;
                QString reason;
                bool onMainThread;
            };
            std::vector<Report> reports;
            const auto ask = [&] {
                store.reportNotSavedTo([&reports](const QString& reportedPath, const QString& reason) {
                    reports.push_back({ reportedPath, reason, QThread::currentThread() == qApp->thread() });
                });
            };
            if (askedFirst)
                ask();
            TestEnvironment::drainEvents();
            EXPECT_EQ(reports.size(), c.knownAtStart && askedFirst ? 1u : 0u);
            store.setValue("k", 1);
            store.flush();
            if (!askedFirst)
                ask();
            store.setValue("k", 2);
            store.flush();
            TestEnvironment::drainEvents();
            store.setValue("k", 3);
            store.flush();
            TestEnvironment::drainEvents();
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports.front().path, path);
            EXPECT_EQ(reports.front().reason, store.lastError());
            EXPECT_FALSE(reports.front().reason.isEmpty());
            EXPECT_TRUE(reports.front().onMainThread);
        }
    }
}

// Settings that are saved are not reported, nor is a damaged file once set aside.
TEST(DefaultsStore, SavedSettingsAreNotReported)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    write(path, "{ damaged");
    DefaultsStore store(path);
    int reports = 0;
    store.reportNotSavedTo([&reports](const QString&, const QString&) { ++reports; });
    store.setValue("k", 1);
    store.flush();
    TestEnvironment::drainEvents();
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(store.lastError().isEmpty());
}

// The store's writer held amid writing a large value: the main thread reads and
// changes settings meanwhile without waiting for it, and a flush asked for
// meanwhile (as at quit) returns with the newest settings on disk, the held
// older ones never landing over them.
TEST(DefaultsStore, TheMainThreadNeverWaitsForAWriteInProgress)
{
    std::promise<void> entered;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::promise<void> heldWriteEnded;
    std::promise<void> writerFree;
    const std::shared_future<void> writerFreed = writerFree.get_future().share();
    std::atomic<bool> first { true };
    std::atomic<bool> heldTooLong { false };
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    DefaultsStore store(path);
    store.setWriteHook([&] {
        if (!first.exchange(false))
            return;
        EXPECT_FALSE(MainThread::isCurrent());
        entered.set_value();
        // Only a main thread that waits for this write leaves it here this long.
        if (released.wait_for(std::chrono::seconds(30)) == std::future_status::timeout)
            heldTooLong = true;
    });
    const QString large(8 * 1024 * 1024, QLatin1Char('x'));
    store.setValue("large", large);
    entered.get_future().wait();
    // The writer writes nothing more until the file is checked.
    store.writer().submit([&heldWriteEnded, writerFreed] {
        heldWriteEnded.set_value();
        writerFreed.wait();
    });

    EXPECT_EQ(store.value("large").toString().size(), large.size());
    store.remove("large");
    store.setValue("k", 1);
    EXPECT_EQ(store.value("k").toInt(), 1);
    EXPECT_TRUE(store.value("large").isUndefined());
    EXPECT_TRUE(store.lastError().isEmpty());
    std::promise<void> flushing;
    std::thread flusher([&] {
        flushing.set_value();
        store.flush();
    });
    flushing.get_future().wait();
    release.set_value();
    flusher.join();
    heldWriteEnded.get_future().wait();

    EXPECT_FALSE(heldTooLong);
    const DefaultsStore reopened(path);
    EXPECT_EQ(reopened.value("k").toInt(), 1);
    EXPECT_TRUE(reopened.value("large").isUndefined());
    writerFree.set_value();
}

// The child's part of the test below, in a process of its own: it stops in the
// middle of a settings write, its temporary made, until it is killed.
TEST(DefaultsStore, WriterKilledMidWriteChild)
{
    const QString path = qEnvironmentVariable(WRITER_CHILD_VARIABLE);
    if (path.isEmpty())
        GTEST_SKIP() << "the child process of DefaultsStore.TemporariesOfWritesThatNeverEndedAreRemovedAtStart";
    DefaultsStore store(path);
    store.setWriteHook([] {
        std::printf("writing\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    });
    store.setValue("k", QStringLiteral("from the child"));
    store.flush(); // behind the held write, for good
}

// A write that never ended (its process killed) leaves its temporary beside
// the settings; the next start removes it. A writer that still runs, in
// another process or in this one, keeps its own; and nothing else beside the
// file goes: copies a user made, other names, what is not a regular file.
TEST(DefaultsStore, TemporariesOfWritesThatNeverEndedAreRemovedAtStart)
{
    const QStringList stale { ".defaults.json.brackenfold-write-a1B2c3", ".defaults.json.brackenfold-write-backup" };
    const QStringList others { "defaults.json.Backup", "defaults.json.a1B2c3", "defaults.json.damaged",
        ".other.json.brackenfold-write-a1B2c3", "target.txt" };
    for (const bool otherProcess : { true, false }) {
        SCOPED_TRACE(otherProcess ? "a writer in another process, killed" : "a writer of this process, let go");
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.json");
        write(path, USER_SETTINGS);

        // A writer stopped with its temporary made.
        QProcess child;
        std::promise<void> entered;
        std::promise<void> release;
        const std::shared_future<void> released = release.get_future().share();
        std::optional<DefaultsStore> writer;
        if (otherProcess) {
            QProcessEnvironment environment = TestEnvironment::childEnvironment();
            environment.insert(QString::fromLatin1(WRITER_CHILD_VARIABLE), path);
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--gtest_filter=DefaultsStore.WriterKilledMidWriteChild") });
            ASSERT_TRUE(child.waitForStarted(-1));
            QByteArray said;
            while (!said.contains("writing\n") && child.waitForReadyRead(-1))
                said += child.readAllStandardOutput();
            ASSERT_TRUE(said.contains("writing\n")) << said.toStdString();
        } else {
            writer.emplace(path);
            writer->setWriteHook([&entered, released, first = std::make_shared<std::atomic<bool>>(true)] {
                if (!first->exchange(false))
                    return;
                entered.set_value();
                released.wait();
            });
            writer->setValue("k", QStringLiteral("from the writer"));
            entered.get_future().wait();
        }
        QStringList writing = entriesOf(dir.path());
        writing.removeOne("defaults.json");
        ASSERT_EQ(writing.size(), 1) << writing.join(", ").toStdString();
        EXPECT_TRUE(writing.front().startsWith(".defaults.json.brackenfold-write-")) << writing.front().toStdString();

        // Left by earlier writes, and what is not a temporary of ours.
        for (const QString& name : stale + others)
            write(dir.filePath(name), "{\n    \"com.quendrel.brackenfold.gpsCache\": \"{\\\"cache\\\":{\\\"1");
        ASSERT_TRUE(QDir(dir.path()).mkdir(".defaults.json.brackenfold-write-Q1w2E3"));
        ASSERT_TRUE(QFile::link(dir.filePath("target.txt"), dir.filePath(".defaults.json.brackenfold-write-L1n2K3")));
        const QStringList before = entriesOf(dir.path());

        // Started meanwhile: which temporary is whose cannot be told, so all stay.
        {
            const DefaultsStore started(path);
            EXPECT_EQ(started.value("com.quendrel.brackenfold.customDirectories").toArray(), QJsonArray { "/home/u/Photos" });
            EXPECT_EQ(entriesOf(dir.path()).join(' ').toStdString(), before.join(' ').toStdString());
        }

        if (otherProcess) {
            child.kill();
            child.waitForFinished(-1);
            EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
            EXPECT_TRUE(QFile::exists(dir.filePath(writing.front()))) << "the killed write left its temporary";
        } else {
            release.set_value();
            writer->flush();
            EXPECT_TRUE(writer->lastError().isEmpty()) << writer->lastError().toStdString();
            writer.reset();
        }
        const DefaultsStore next(path);
        QStringList left = before;
        for (const QString& name : stale)
            left.removeOne(name);
        left.removeOne(writing.front()); // stale once killed; renamed over the settings once let go
        EXPECT_EQ(entriesOf(dir.path()).join(' ').toStdString(), left.join(' ').toStdString());
        EXPECT_EQ(next.value("com.quendrel.brackenfold.customDirectories").toArray(), QJsonArray { "/home/u/Photos" });
        EXPECT_EQ(next.value("k").toString(), otherProcess ? QString() : QStringLiteral("from the writer"));
        for (const QString& name : others)
            EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name.toStdString();
        EXPECT_TRUE(QFileInfo(dir.filePath(".defaults.json.brackenfold-write-Q1w2E3")).isDir());
        EXPECT_TRUE(QFileInfo(dir.filePath(".defaults.json.brackenfold-write-L1n2K3")).isSymLink());
    }
}

namespace {

// Which of `names`, each a file beside the settings, are gone once a store has started.
QStringList removedAtStart(const QStringList& names)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    write(path, USER_SETTINGS);
    for (const QString& name : names)
        write(dir.filePath(name), "kept by the user");
    const DefaultsStore started(path);
    EXPECT_EQ(started.value("com.quendrel.brackenfold.customDirectories").toArray(), QJsonArray { "/home/u/Photos" });
    QStringList removed;
    for (const QString& name : names)
        if (!QFile::exists(dir.filePath(name)))
            removed << name;
    return removed;
}

} // namespace

// At start only the names the writer makes for its temporaries are removed;
// a copy the user keeps beside the settings stays, whatever it is called.
// The temporaries of earlier versions ("defaults.json." and six letters or
// digits) look like a user's copy and stay too.
TEST(DefaultsStore, OnlyNamesTheWriterMakesAreRemovedAtStart)
{
    const struct {
        const char* name;
        bool removed;
    } cases[] = {
        { ".defaults.json.brackenfold-write-a1B2c3", true },
        { ".defaults.json.brackenfold-write-ZZZZZZ", true },
        { ".defaults.json.brackenfold-write-000000", true },
        { ".defaults.json.brackenfold-write-backup", true },
        { "defaults.json.Backup", false },
        { "defaults.json.old123", false },
        { "defaults.json.202412", false },
        { "defaults.json.bak001", false },
        { "defaults.json.a1B2c3", false },
        { "defaults.json.backup", false },
        { "defaults.json.damaged", false },
        { "defaults.json.brackenfold-write-a1B2c3", false },
        { ".defaults.json.brackenfold-write-a1B2c", false },
        { ".defaults.json.brackenfold-write-a1B2c3d", false },
        { ".defaults.json.brackenfold-write-a1-2c3", false },
        { ".defaults.json.brackenfold-write-", false },
        { ".defaults.json.Brackenfold-write-a1B2c3", false },
        { ".defaults.jsonXbrackenfold-write-a1B2c3", false },
        { ".other.json.brackenfold-write-a1B2c3", false },
        { "..defaults.json.brackenfold-write-a1B2c3", false },
    };
    QStringList names;
    QStringList expected;
    for (const auto& c : cases) {
        names << QString::fromLatin1(c.name);
        if (c.removed)
            expected << QString::fromLatin1(c.name);
    }
    EXPECT_EQ(removedAtStart(names).join(' ').toStdString(), expected.join(' ').toStdString());

    // Random names near the writer's: only one of its exact form goes. Prints
    // the seed and the shortest wrong name found by leaving characters out.
    const QRegularExpression writers(QStringLiteral(R"(\A\.defaults\.json\.brackenfold-write-[A-Za-z0-9]{6}\z)"));
    const unsigned seed = std::random_device {}();
    std::mt19937 random(seed);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Mostly letters and digits, as the writer's random part; now and then another character.
    const auto character = [&] {
        static const QString letters = QStringLiteral("aZ09bY18kW");
        static const QString others = QStringLiteral(".-_~ X");
        const QString& from = pick(0, 4) == 0 ? others : letters;
        return from.at(pick(0, int(from.size()) - 1));
    };
    const QStringList starts { ".defaults.json.brackenfold-write-", "defaults.json.", ".defaults.json.",
        "defaults.json.brackenfold-write-", ".defaults.json.brackenfold-", ".defaults.json" };
    const auto wrong = [&](const QString& name) {
        return removedAtStart({ name }).contains(name) != writers.match(name).hasMatch();
    };
    for (int round = 0; round < 10; ++round) {
        QStringList batch;
        while (batch.size() < 40) {
            QString name = starts.at(pick(0, int(starts.size()) - 1));
            for (int i = pick(0, 2) == 0 ? pick(0, 9) : 6; i > 0; --i)
                name += character();
            // Now and then one character anywhere changed.
            if (pick(0, 4) == 0)
                name[pick(0, int(name.size()) - 1)] = character();
            if (!batch.contains(name) && name != QLatin1String("defaults.json"))
                batch << name;
        }
        const QStringList removed = removedAtStart(batch);
        for (QString name : batch) {
            if (removed.contains(name) == writers.match(name).hasMatch())
                continue;
            for (qsizetype i = 0; i < name.size();) {
                const QString shorter = QString(name).remove(i, 1);
                if (!shorter.isEmpty() && shorter != QLatin1String("defaults.json") && shorter != QLatin1String(".")
                    && shorter != QLatin1String("..") && wrong(shorter))
                    name = shorter;
                else
                    ++i;
            }
            FAIL() << "seed " << seed << ": \"" << name.toStdString() << "\" is "
                   << (writers.match(name).hasMatch() ? "kept" : "removed");
        }
    }
}

// A file that holds no settings is set aside, and whoever shows it hears once,
// on the main thread: the file, why, with the line and column (in characters)
// where the parser stopped, and where the file went; it went there whole.
TEST(DefaultsStore, AFileSetAsideIsReportedOnceWithWhereAndWhy)
{
    struct Case {
        const char* name;
        QByteArray content;
        QString reason;
    };
    const Case cases[] = {
        { "one comma too many", "{\n    \"com.quendrel.brackenfold.customDirectories\": [\"/home/u/Photos\"],\n}\n",
            "The file is not valid JSON: object is missing after a comma at line 3, column 2." },
        // Columns count characters, not bytes.
        { "letters of two bytes", "{\n  \"\xc3\xa9\": \"\xc3\xbc\" ,, \n}",
            "The file is not valid JSON: unterminated object at line 2, column 14." },
        { "a missing quote on the first line", "{ \"k: 1 }", "The file is not valid JSON: unterminated string at line 1, column 10." },
        { "empty", "", "The file is empty." },
        { "a list", "[\"/home/u/Photos\"]", "The file holds JSON, but not an object of settings." },
        { "too large", {}, "The file is larger than settings may be (256 MiB)." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.json");
        if (c.content.isNull()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(DefaultsStore::MAX_FILE_SIZE + 1));
        } else {
            write(path, c.content);
        }
        DefaultsStore store(path);
        struct Report {
            QString path;
            QString reason;
            QString keptAs;
            bool onMainThread;
        };
        std::vector<Report> reports;
        store.reportSetAsideTo([&reports](const QString& reportedPath, const QString& reason, const QString& keptAs) {
            reports.push_back({ reportedPath, reason, keptAs, QThread::currentThread() == qApp->thread() });
        });
        store.setValue("k", 1);
        store.flush();
        TestEnvironment::drainEvents();
        store.reportSetAsideTo([&reports](const QString& reportedPath, const QString& reason, const QString& keptAs) {
            reports.push_back({ reportedPath, reason, keptAs, true });
        });
        TestEnvironment::drainEvents();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports.front().path, path);
        EXPECT_EQ(reports.front().reason.toStdString(), c.reason.toStdString());
        EXPECT_EQ(reports.front().keptAs, path + ".damaged");
        EXPECT_TRUE(reports.front().onMainThread);
        if (!c.content.isNull())
            EXPECT_EQ(contentsOf(path + ".damaged"), c.content);
        EXPECT_TRUE(store.lastError().isEmpty()) << store.lastError().toStdString();
        EXPECT_EQ(DefaultsStore(path).value("k").toInt(), 1);
    }
}

// Settings read whole, or no file at all: nothing was set aside, nothing is told.
TEST(DefaultsStore, NothingSetAsideIsNotReported)
{
    for (const bool fileThere : { true, false }) {
        SCOPED_TRACE(fileThere ? "settings there" : "no settings yet");
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.json");
        if (fileThere)
            write(path, USER_SETTINGS);
        DefaultsStore store(path);
        int reports = 0;
        store.reportSetAsideTo([&reports](const QString&, const QString&, const QString&) { ++reports; });
        store.setValue("k", 1);
        store.flush();
        TestEnvironment::drainEvents();
        EXPECT_EQ(reports, 0);
    }
}
