// SPDX-License-Identifier: GPL-3.0-or-later
#include "BindfsMount.h"
#include "ExfatImage.h"
#include "RunTestSupport.h"
#include "core/String+path.h"
#include "engine/CaseFolding.h"
#include "engine/DiskMove.h"
#include "engine/FileRenameError.h"
#include "engine/FileSystemKind.h"
#include "engine/FileValidationUtil.h"
#include "engine/RenameError.h"
#include "engine/TransformationUtil.h"

#include <QDirIterator>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/loop.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Answers as exFAT through FUSE does, over a folder of a file system that
// keeps spellings apart. Every spelling of an entry's name is found, each
// under an inode of its own, and stays found after the entry left until a
// lookup that creates (a rename's target, O_EXCL) asks the folder again; a
// look asked of the file system itself finds only what is there.
// RENAME_NOREPLACE answers EEXIST where the name is found and EINVAL (the
// flag is refused) where it is free; there are no hard links and no
// exchange; a plain rename onto another spelling of the entry changes its
// case; the listing shows the entries' own spellings only.
class FoldingFolderStage {
public:
    explicit FoldingFolderStage(QString folder)
        : m_folder(std::move(folder))
        , m_system(DiskMove::systemCalls())
        , m_calls(stagedCalls())
        , m_lookups({ [this](const QString& folder, const QString& name) {
                         struct statx status {};
                         return look(folder + QLatin1Char('/') + name, status) == 0;
                     },
              {} })
    {
    }

private:
    bool isStaged(const QString& path) const
    {
        return path.startsWith(m_folder + QLatin1Char('/')) && path.indexOf(QLatin1Char('/'), m_folder.size() + 1) < 0;
    }

    // The entry of the folder whose name folds as the path's does; empty when none.
    QString entryFor(const QString& path) const
    {
        const QString wanted = CaseFolding::folded(path.mid(m_folder.size() + 1), CaseFolding::Fold::letterCase);
        for (const QString& name : QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (CaseFolding::folded(name, CaseFolding::Fold::letterCase) == wanted)
                return m_folder + QLatin1Char('/') + name;
        }
        return {};
    }

    int look(const QString& path, struct statx& status, bool afresh = false)
    {
        if (const int real = m_system.look(path, status); real == 0 || !isStaged(path))
            return real;
        QMutexLocker lock(&m_mutex);
        const QString entry = entryFor(path);
        if (!entry.isEmpty()) {
            if (const int error = m_system.look(entry, status); error != 0)
                return error;
            auto found = m_found.find(path);
            if (found == m_found.end())
                found = m_found.insert(path, { status, m_nextInode++ });
            found->status = status;
            status.stx_ino = found->inode;
            return 0;
        }
        // Found before: the lookup still answers from then.
        const auto stale = m_found.constFind(path);
        if (afresh || stale == m_found.cend())
            return ENOENT;
        status = stale->status;
        status.stx_ino = stale->inode;
        return 0;
    }

    // A lookup that creates asks the folder again.
    void forget(const QString& path)
    {
        QMutexLocker lock(&m_mutex);
        m_found.remove(path);
    }

    DiskMove::Calls stagedCalls()
    {
        DiskMove::Calls staged;
        staged.look = [this](const QString& path, struct statx& status) { return look(path, status); };
        staged.lookAfresh = [this](const QString& path, struct statx& status) { return look(path, status, true); };
        staged.rename = [this](const QString& from, const QString& to, unsigned int flags) {
            if (!isStaged(to))
                return m_system.rename(from, to, flags);
            forget(to);
            const QString entry = entryFor(to);
            if (flags & RENAME_EXCHANGE)
                return EINVAL;
            if (flags & RENAME_NOREPLACE)
                return entry.isEmpty() ? EINVAL : EEXIST;
            // The folder replaces the entry that has the name under another spelling.
            if (!entry.isEmpty() && entry != to && entry != from)
                ::unlink(QFile::encodeName(entry).constData());
            return m_system.rename(from, to, 0);
        };
        staged.link = [this](const QString& from, const QString& to) {
            return isStaged(to) ? EPERM : m_system.link(from, to);
        };
        staged.reserve = [this](const QString& path, bool isDirectory, DiskMove::Identity& made) {
            if (!isStaged(path))
                return m_system.reserve(path, isDirectory, made);
            forget(path);
            return entryFor(path).isEmpty() ? m_system.reserve(path, isDirectory, made) : EEXIST;
        };
        return staged;
    }

    struct Found {
        struct statx status;
        quint64 inode;
    };

    const QString m_folder;
    const DiskMove::Calls m_system;
    QMutex m_mutex;
    QHash<QString, Found> m_found;
    quint64 m_nextInode = 1'000'000;
    DiskMove::ScopedCalls m_calls;
    CaseFolding::ScopedLookups m_lookups;
};

// Uppercases the name "abc" of abc.txt and the folder name "Dir".
Transformer uppercaseRule()
{
    Transformer rule = Transformer::newTransformer();
    rule.type = TransformerType::conversion;
    rule.transformScope = TransformScope::fullPath;
    rule.properties.conversionType = ConversionType::uppercase;
    rule.properties.conversionFindText = QStringLiteral("/abc(?=\\.txt$)|/Dir$");
    rule.properties.conversionFindRegex = true;
    return rule;
}

} // namespace

class CaseFoldingDeviceTest : public EngineRunTest {
protected:
    // The names in `folder` (relative to the root), sorted, as one line.
    std::string entriesOf(const QString& folder)
    {
        return QDir(path(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name).join(QLatin1Char(' ')).toStdString();
    }
    static std::string texts(const QSet<QString>& set)
    {
        return QStringList(set.cbegin(), set.cend()).join(QLatin1Char('|')).toStdString();
    }

    // Lists abc.txt and the folder Dir in `folder` (relative to the root),
    // uppercases their names through the real run and checks where they landed.
    // Previews the rows, each of which must pass without a word, and runs them.
    RenameContext previewCleanAndRun(QList<File>& files)
    {
        FileValidationUtil::validateFiles(files);
        FileValidationUtil::validateUniquenessInterruptable(files);
        for (const File& file : std::as_const(files)) {
            EXPECT_TRUE(file.validation.errors.isEmpty() && file.validation.warnings.isEmpty())
                << file.source.fileInfo->fullPath.toStdString() << ": " << texts(file.validation.errors) << texts(file.validation.warnings);
        }
        return TransformationUtil::renameFiles(RenameContext::make(files));
    }

    void expectCaseOnlyRenamesInPlace(const QString& folder)
    {
        touch(folder + QStringLiteral("/abc.txt"), "mine");
        mkdir(folder + QStringLiteral("/Dir"));
        touch(folder + QStringLiteral("/Dir/inside.txt"), "inside");
        listFiles({ folder + QStringLiteral("/abc.txt"), folder + QStringLiteral("/Dir") });
        setRules({ uppercaseRule() });
        TestEnvironment::drainEvents();
        runPreview();
        QStringList previewed;
        for (const File& file : fileDataSource->getAllFiles())
            previewed << String::lastPathComponent(file.transformed.transformedFullPath());
        EXPECT_EQ(previewed.join(QLatin1Char(' ')).toStdString(), "ABC.txt DIR");
        runRename();

        EXPECT_EQ(QDir(path(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name).join(QLatin1Char(' ')).toStdString(),
            "ABC.txt DIR")
            << "no counted name, nothing left parked";
        EXPECT_EQ(content(folder + QStringLiteral("/ABC.txt")), QByteArray("mine"));
        EXPECT_EQ(content(folder + QStringLiteral("/DIR/inside.txt")), QByteArray("inside"));
        QStringList stored;
        for (const File& file : fileDataSource->getAllFiles())
            stored << String::lastPathComponent(file.source.fileInfo->fullPath);
        EXPECT_EQ(stored.join(QLatin1Char(' ')).toStdString(), "ABC.txt DIR");
        for (const File& file : fileDataSource->getAllFiles())
            EXPECT_TRUE(file.validation.warnings.isEmpty() && file.validation.errors.isEmpty())
                << file.source.fileInfo->fullPath.toStdString() << ": "
                << QStringList(file.validation.errors.cbegin(), file.validation.errors.cend()).join(QLatin1Char('|')).toStdString()
                << QStringList(file.validation.warnings.cbegin(), file.validation.warnings.cend()).join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(delegate->questions.empty());
        EXPECT_TRUE(delegate->partialCompletions.empty());
    }

    // Lists plain.txt and swapped.txt in `folder`, then another program saves
    // a file of its own as swapped.txt (the listed one lives on as kept.txt).
    // A move is checked by what moved: plain.txt is renamed, and the other
    // program's file is moved, found out and moved back under its name.
    void expectMovesCheckedByWhatMoved(const QString& folder)
    {
        touch(folder + QStringLiteral("/plain.txt"), "mine");
        touch(folder + QStringLiteral("/swapped.txt"), "listed");
        listFiles({ folder + QStringLiteral("/plain.txt"), folder + QStringLiteral("/swapped.txt") });
        setRules({ prefixRule(QStringLiteral("x_")) });
        TestEnvironment::drainEvents();
        runPreview();
        ASSERT_EQ(::rename(QFile::encodeName(path(folder + QStringLiteral("/swapped.txt"))).constData(),
                      QFile::encodeName(path(folder + QStringLiteral("/kept.txt"))).constData()), 0);
        touch(folder + QStringLiteral("/swapped.txt"), "other");
        runRename();

        EXPECT_EQ(QDir(path(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name).join(QLatin1Char(' ')).toStdString(),
            "kept.txt swapped.txt x_plain.txt");
        EXPECT_EQ(content(folder + QStringLiteral("/x_plain.txt")), QByteArray("mine"));
        EXPECT_EQ(content(folder + QStringLiteral("/swapped.txt")), QByteArray("other"));
        EXPECT_EQ(content(folder + QStringLiteral("/kept.txt")), QByteArray("listed"));
        ASSERT_EQ(delegate->questions.size(), 1u);
        EXPECT_TRUE(delegate->questions[0].messageText.contains(QStringLiteral("swapped.txt")))
            << delegate->questions[0].messageText.toStdString();
    }

    struct CardCase {
        std::string what;
        bool autoResolve;
        QStringList files; // made in the case's folder in this order: the card lists the last made first
        QList<std::pair<QString, QString>> rows; // source → new path
        QHash<QString, QString> shown; // by source, where it differs from its new path: where it is shown, or its error
        std::string after; // the case's folder after the run
        bool inThisOrderOnly = false; // what is shown depends on the order of the rows
    };
    // Each case in every list order (or its own), in a folder of its own on the card: the
    // preview shows each row's new path or error, and the run puts every item
    // where its row shows it, spelled so.
    void expectRowsEndAsShownOnTheCard(const QList<CardCase>& cases)
    {
        int round = 0;
        for (const CardCase& c : cases) {
            setPreference(PreferenceKey::autoResolveDuplicates, c.autoResolve);
            QList<qsizetype> order;
            for (qsizetype k = 0; k < c.rows.size(); ++k)
                order << k;
            do {
                QStringList listed;
                for (const qsizetype k : std::as_const(order))
                    listed << c.rows[k].first;
                SCOPED_TRACE(c.what + ", rows in the order " + listed.join(QStringLiteral(", ")).toStdString());
                const QString base = QStringLiteral("card/%1/").arg(++round);
                for (const QString& file : c.files)
                    touch(base + file, file.toUtf8());
                QList<File> files;
                for (const qsizetype k : std::as_const(order))
                    files << fileTo(base + c.rows[k].first, base + c.rows[k].second);
                FileValidationUtil::validateFiles(files);
                FileValidationUtil::validateUniquenessInterruptable(files);
                QList<File> toRename;
                QStringList shown;
                qsizetype moving = 0;
                QHash<QString, QByteArray> contents; // by where a file is shown
                for (qsizetype n = 0; n < files.size(); ++n) {
                    const auto& [source, target] = c.rows[order[n]];
                    const QString expected = c.shown.value(source, target);
                    const bool refused = expected.startsWith(QStringLiteral("Not renamed")) || expected == FileValidationUtil::Message::alreadyExists;
                    EXPECT_EQ(texts(files[n].validation.errors), refused ? expected.toStdString() : "") << source.toStdString();
                    if (refused)
                        continue;
                    EXPECT_EQ(files[n].transformed.transformedFullPath().toStdString(), path(base + expected).toStdString()) << source.toStdString();
                    // A counter changes the name; the folders the disk spells otherwise change without a word.
                    EXPECT_EQ(files[n].validation.warnings.isEmpty(), String::lastPathComponent(expected) == String::lastPathComponent(target))
                        << source.toStdString() << ": " << texts(files[n].validation.warnings);
                    toRename << files[n];
                    shown << expected;
                    moving += expected != source;
                    if (c.files.contains(source))
                        contents.insert(expected, source.toUtf8());
                }
                const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(toRename));

                EXPECT_EQ(result.status, RenameContext::Status::done);
                EXPECT_EQ(result.totalErrors, 0);
                EXPECT_EQ(result.totalSuccess, moving);
                EXPECT_EQ(entriesOf(base), c.after);
                // Each item under the name shown, spelled so, its folders as the rows show them.
                for (const QString& at : std::as_const(shown)) {
                    EXPECT_TRUE(exists(base + at)) << at.toStdString();
                    QString folder = base;
                    for (const QString& name : at.split(QLatin1Char('/'))) {
                        EXPECT_TRUE(QDir(path(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).contains(name))
                            << at.toStdString() << ": " << name.toStdString() << " is spelled otherwise";
                        folder += name + QLatin1Char('/');
                    }
                }
                for (auto it = contents.cbegin(); it != contents.cend(); ++it)
                    EXPECT_EQ(content(base + it.key()), *it) << it.key().toStdString();
            } while (!c.inThisOrderOnly && std::next_permutation(order.begin(), order.end()));
        }
    }
};

TEST_F(CaseFoldingDeviceTest, AMoveIsCheckedByWhatMovedOnDiskAndOnARealExfatImage)
{
    mkdir(QStringLiteral("disk"));
    expectMovesCheckedByWhatMoved(QStringLiteral("disk"));
    if (HasFatalFailure())
        return;
    delegate->questions.clear();
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    expectMovesCheckedByWhatMoved(QStringLiteral("card"));
    // The list lets go of the files before the image is unmounted.
    fileDataSource->replaceFilesNoUndo({}, FileAction::replace, false);
    waitForExecutors();
}

// On the card another program respells a listed file, reaching it under
// another spelling of its name (F2.TXT to g2.txt), and saves a file of its
// own under that spelling while the run moves the file listed before it. The
// kernel and the driver still number the listed name f2.txt as before, and
// the driver moves whatever that name leads to: the row is refused, and both
// files stay as the other program left them, whether its file differs in
// size or only in its time, and whether the row moves within its folder or
// into another.
TEST_F(CaseFoldingDeviceTest, AFileAnotherProgramSavesUnderAListedNameIsNotMovedInItsNameOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    struct Case {
        const char* what;
        QString to; // the start of each new path
        QByteArray other;
        std::string after; // the names in s, then those in t
    };
    const Case cases[] = {
        { "into another folder", "t/", "new", "F2.TXT g2.txt | f1.txt f3.txt" },
        { "within its folder", "s/h", "new", "F2.TXT g2.txt hf1.txt hf3.txt | " },
        { "into another folder, a file of the same size", "t/", "n2", "F2.TXT g2.txt | f1.txt f3.txt" },
        { "within its folder, a file of the same size", "s/h", "n2", "F2.TXT g2.txt hf1.txt hf3.txt | " },
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString base = QStringLiteral("card/%1/").arg(++round);
        mkdir(base + QStringLiteral("t"));
        QList<File> files;
        for (const char* name : { "f1.txt", "f2.txt", "f3.txt" }) {
            const QString made = touch(base + QStringLiteral("s/") + QLatin1String(name), QByteArray(name).left(2));
            // Saved long ago: a file saved now differs in its time.
            const struct timespec before[2] = { { 1'600'000'000, 0 }, { 1'600'000'000, 0 } };
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(made).constData(), before, 0), 0);
            files << fileTo(base + QStringLiteral("s/") + QLatin1String(name), base + c.to + QLatin1String(name));
        }
        const QString listed = path(base + QStringLiteral("s/f2.txt"));
        int respelled = -1;
        DiskMove::Calls calls;
        calls.rename = [&, system = DiskMove::systemCalls().rename](const QString& from, const QString& to, unsigned int flags) {
            const int result = system(from, to, flags);
            if (result == 0 && respelled < 0 && from.endsWith(QStringLiteral("/f1.txt"))) {
                respelled = ::rename(QFile::encodeName(path(base + QStringLiteral("s/F2.TXT"))).constData(),
                    QFile::encodeName(path(base + QStringLiteral("s/g2.txt"))).constData());
                touch(base + QStringLiteral("s/F2.TXT"), c.other);
            }
            return result;
        };
        RenameContext context = RenameContext::make(files);
        // The run goes on past the row: a user who answers "Continue" for every such failure.
        context.ignoredErrorCodes = { RenameError::from(FileRenameError::sourceReplaced(QUrl::fromLocalFile(listed))).errorCode() };
        {
            DiskMove::ScopedCalls scoped(calls);
            context = TransformationUtil::renameFiles(context);
        }

        ASSERT_EQ(respelled, 0) << "the other program reached the listed file under another spelling";
        EXPECT_EQ(entriesOf(base + QStringLiteral("s")) + " | " + entriesOf(base + QStringLiteral("t")), c.after);
        EXPECT_EQ(content(base + QStringLiteral("s/F2.TXT")), c.other);
        EXPECT_EQ(content(base + QStringLiteral("s/g2.txt")), QByteArray("f2"));
        EXPECT_EQ(context.totalSuccess, 2);
        EXPECT_EQ(context.totalErrors, 1);
        ASSERT_EQ(context.files.size(), 3);
        EXPECT_EQ(texts(context.files[1].validation.errors), FileRenameError::sourceReplaced(QUrl::fromLocalFile(listed)).message().toStdString());
    }
    waitForExecutors();
}

TEST_F(CaseFoldingDeviceTest, ACaseOnlyRenameOnAStagedFuseExfatFolderKeepsTheName)
{
    for (const bool autoResolve : { true, false }) {
        SCOPED_TRACE(autoResolve ? "counters on" : "counters off");
        setPreference(PreferenceKey::autoResolveDuplicates, autoResolve);
        const QString folder = autoResolve ? QStringLiteral("on") : QStringLiteral("off");
        mkdir(folder);
        FoldingFolderStage stage(path(folder));
        expectCaseOnlyRenamesInPlace(folder);
    }
}

// The run asks a folder how it folds once, not once for each file: on exFAT
// through FUSE every case-only rename meets its own entry under the other
// spelling, and each asking reads the whole folder.
TEST_F(CaseFoldingDeviceTest, ARunAsksAStagedFuseExfatFolderHowItFoldsOnce)
{
    mkdir(QStringLiteral("card"));
    FoldingFolderStage stage(path(QStringLiteral("card")));
    QHash<QString, int> asked;
    QMutex mutex;
    const CaseFolding::ScopedLookups counted({ {}, [&](const QString& folder) {
                                                  QMutexLocker lock(&mutex);
                                                  ++asked[folder];
                                                  return CaseFolding::systemLookups().names(folder);
                                              },
        {} });
    QList<File> files;
    for (int k = 0; k < 20; ++k) {
        const QString name = QStringLiteral("card/f%1.txt").arg(k);
        touch(name);
        files << fileTo(name, name.toUpper().replace(QStringLiteral("CARD/"), QStringLiteral("card/")));
    }
    const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(files));

    EXPECT_EQ(result.totalSuccess, 20);
    EXPECT_EQ(entriesOf(QStringLiteral("card")).substr(0, 15), "F0.TXT F1.TXT F");
    EXPECT_EQ(asked.value(path(QStringLiteral("card"))), 1);
    waitForExecutors();
}

TEST_F(CaseFoldingDeviceTest, ACaseOnlyRenameOnARealExfatImageKeepsTheName)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    setPreference(PreferenceKey::autoResolveDuplicates, true);
    expectCaseOnlyRenamesInPlace(QStringLiteral("card"));
    // The list lets go of the files before the image is unmounted.
    fileDataSource->replaceFilesNoUndo({}, FileAction::replace, false);
    waitForExecutors();
}

// The same card shown through bindfs, mounted as a user mounts it: bindfs
// over a card is a card, and a case-only rename goes through it in place,
// with no counter.
TEST_F(CaseFoldingDeviceTest, ACaseOnlyRenameOnBindfsOverARealExfatImageKeepsTheName)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    BindfsMount shown(path(QStringLiteral("card")), path(QStringLiteral("shown")));
    ASSERT_TRUE(shown.failure.isEmpty()) << "the machine has bindfs, yet " << shown.failure.toStdString();
    if (!shown.isMounted())
        GTEST_SKIP() << "the card could not be shown through bindfs: " << shown.why.toStdString();
    if (!shown.namesItsFolder())
        GTEST_SKIP() << BindfsMount::namesNoFolder;
    EXPECT_EQ(FileSystemKind::of(path(QStringLiteral("shown"))).toStdString(), "exfat");
    setPreference(PreferenceKey::autoResolveDuplicates, true);
    expectCaseOnlyRenamesInPlace(QStringLiteral("shown"));
    fileDataSource->replaceFilesNoUndo({}, FileAction::replace, false);
    waitForExecutors();
}

// Another program moves the listed file aside and saves its own under the
// listed name just as the card respells the listed one: the run moves its
// file, finds it is not the listed one, and gives it its name back. Nothing
// is renamed in the listed file's name, and both files keep what they hold.
TEST_F(CaseFoldingDeviceTest, AFileAnotherProgramSavesJustBeforeACaseOnlyRenameGetsItsNameBackOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    setPreference(PreferenceKey::autoResolveDuplicates, true);
    touch(QStringLiteral("card/abc.txt"), "mine");
    dateLongAgo(QStringLiteral("card/abc.txt"));
    listFiles({ QStringLiteral("card/abc.txt") });
    setRules({ uppercaseRule() });
    TestEnvironment::drainEvents();
    runPreview();
    bool acted = false;
    DiskMove::ScopedCalls other({ .rename = [&, system = DiskMove::systemCalls().rename](const QString& from, const QString& to, unsigned int flags) {
        // At the first move that may go onto a name found taken.
        if (flags == 0 && !std::exchange(acted, true)) {
            EXPECT_EQ(::rename(QFile::encodeName(path(QStringLiteral("card/abc.txt"))).constData(),
                          QFile::encodeName(path(QStringLiteral("card/aside.txt"))).constData()),
                0);
            touch(QStringLiteral("card/abc.txt"), "theirs");
        }
        return system(from, to, flags);
    } });
    runRename();

    EXPECT_TRUE(acted);
    EXPECT_EQ(QDir(path(QStringLiteral("card"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name).join(QLatin1Char(' ')).toStdString(),
        "abc.txt aside.txt");
    EXPECT_EQ(content(QStringLiteral("card/abc.txt")), QByteArray("theirs"));
    EXPECT_EQ(content(QStringLiteral("card/aside.txt")), QByteArray("mine"));
    fileDataSource->replaceFilesNoUndo({}, FileAction::replace, false);
    waitForExecutors();
}

// A file that stays keeps its place under every spelling on the card: the
// file that wanted another spelling of it is refused in the preview, and the
// run leaves both where they are. The card answers for "B.txt" with an inode
// of its own, so the preview already takes it for another item there.
TEST_F(CaseFoldingDeviceTest, AFileThatStaysKeepsEverySpellingOfItsPlaceOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    setPreference(PreferenceKey::autoResolveDuplicates, false);
    touch(QStringLiteral("card/p.txt"), "p");
    touch(QStringLiteral("card/b.txt"), "b");
    touch(QStringLiteral("card/c.txt"), "unlisted");
    // b.txt wants c.txt, which is taken, and stays; p.txt wants B.txt, b.txt's other spelling.
    listFiles({ QStringLiteral("card/p.txt"), QStringLiteral("card/b.txt") });
    setRules({ replaceRule(QStringLiteral("b"), QStringLiteral("c")), replaceRule(QStringLiteral("p"), QStringLiteral("B")) });
    TestEnvironment::drainEvents();
    runPreview();
    const QList<File> previewed = fileDataSource->getAllFiles();
    ASSERT_EQ(previewed.size(), 2);
    EXPECT_EQ(String::lastPathComponent(previewed[0].transformed.transformedFullPath()), QStringLiteral("B.txt"));
    EXPECT_TRUE(previewed[0].validation.errors.contains(FileValidationUtil::Message::notUnique)
        || previewed[0].validation.errors.contains(FileValidationUtil::Message::alreadyExists))
        << "p.txt is promised B.txt";
    EXPECT_EQ(previewed[1].validation.errors, QSet<QString> { FileValidationUtil::Message::alreadyExists });
    runRename();

    EXPECT_EQ(QDir(path(QStringLiteral("card"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name).join(QLatin1Char(' ')).toStdString(),
        "b.txt c.txt p.txt");
    EXPECT_EQ(content(QStringLiteral("card/b.txt")), QByteArray("b"));
    EXPECT_EQ(content(QStringLiteral("card/p.txt")), QByteArray("p"));
    EXPECT_EQ(content(QStringLiteral("card/c.txt")), QByteArray("unlisted"));
    // The list lets go of the files before the image is unmounted.
    fileDataSource->replaceFilesNoUndo({}, FileAction::replace, false);
    waitForExecutors();
}

// One file listed under two spellings of its name, its rows run as the
// preview would refuse the later (a run of rows it never checked): the card
// refuses RENAME_NOREPLACE and hard links, so a move goes onto a placeholder,
// and a lookup still finds the spelling the other row moved away. No
// placeholder stays: the file is on the card once, where the row that moved
// it says, and the other row says its file is no longer there. In either
// list order.
TEST_F(CaseFoldingDeviceTest, NoPlaceholderStaysWhereRowsOfOneFileUnderTwoSpellingsMoveItOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    const QList<std::pair<const char*, QList<std::pair<QString, QString>>>> cases {
        { "to two names", { { "a.txt", "p.txt" }, { "A.TXT", "q.txt" } } },
        { "a swap of the spellings", { { "a.txt", "A.TXT" }, { "A.TXT", "a.txt" } } },
    };
    int round = 0;
    for (const auto& [what, rows] : cases) {
        for (const bool reversed : { false, true }) {
            SCOPED_TRACE(std::string(what) + (reversed ? ", rows reversed" : ""));
            const QString base = QStringLiteral("card/%1/").arg(++round);
            touch(base + QStringLiteral("a.txt"), "mine");
            QList<File> files;
            for (const auto& [source, target] : rows)
                files << fileTo(base + source, base + target);
            if (reversed)
                std::swap(files[0], files[1]);
            const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(files));

            EXPECT_EQ(result.totalSuccess, 1);
            EXPECT_EQ(result.totalErrors, 1);
            QStringList found;
            QDirIterator walk(path(base), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (walk.hasNext()) {
                const QString at = walk.next();
                found << String::lastPathComponent(at) + QLatin1Char('=') + QString::fromUtf8(content(at.mid(root.path().size() + 1)));
            }
            ASSERT_EQ(found.size(), 1) << found.join(QLatin1Char(' ')).toStdString();
            EXPECT_TRUE(found[0].endsWith(QStringLiteral("=mine"))) << found[0].toStdString();
            for (const File& file : result.files) {
                const QString& at = file.source.fileInfo->fullPath;
                if (file.validation.errors.isEmpty()) {
                    EXPECT_EQ(String::lastPathComponent(found[0]).section(QLatin1Char('='), 0, 0), String::lastPathComponent(at));
                    continue;
                }
                EXPECT_EQ(texts(file.validation.errors), FileRenameError::sourceDoesNotExist(QUrl::fromLocalFile(at)).message().toStdString());
            }
        }
    }
    waitForExecutors();
}

// g becomes G while g/x.txt becomes g/X.TXT (or the folder g/d becomes
// g/D): on the card both spellings of the folder are one, so the only holder
// of the new name is the item itself. It ends as X.TXT (D) in G, without a
// counter or a refusal, in either list order and whether counters are on or
// off. On the card another spelling is the same place throughout: a file
// that only changes its case keeps its place, so a new path under it is
// refused; a folder goes into its own tree under another spelling of its
// name, and a file takes another spelling of a folder others go inside, both
// refused; a file whose new path spells an unlisted folder above it otherwise
// is where it goes already: no counter.
// Through FUSE a lookup may still find a folder the run has just moved away
// under another spelling of its name; the move that needs a folder there
// must make it all the same.
TEST_F(CaseFoldingDeviceTest, AFolderMovedAwayIsMadeAgainForAMoveUnderAnotherSpellingOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    int round = 0;
    for (const bool innerFirst : { true, false }) {
        SCOPED_TRACE(innerFirst ? "inner folder first" : "outer folder first");
        const QString base = QStringLiteral("card/%1/").arg(++round);
        // b/d leaves for D/b, then b/d/d, carried along, goes to b/D/d.
        touch(base + QStringLiteral("b/d/d/inside"), "mine");
        QList<File> files { fileTo(base + QStringLiteral("b/d/d"), base + QStringLiteral("b/D/d")),
            fileTo(base + QStringLiteral("b/d"), base + QStringLiteral("D/b")) };
        if (!innerFirst)
            std::swap(files[0], files[1]);
        const RenameContext result = previewCleanAndRun(files);

        EXPECT_EQ(result.status, RenameContext::Status::done);
        EXPECT_EQ(result.totalErrors, 0);
        EXPECT_EQ(result.totalSuccess, 2);
        EXPECT_EQ(entriesOf(base), "D b");
        EXPECT_EQ(entriesOf(base + QStringLiteral("D/b")), "");
        EXPECT_EQ(entriesOf(base + QStringLiteral("b")), "D");
        EXPECT_EQ(content(base + QStringLiteral("b/D/d/inside")), QByteArray("mine"));
        QStringList rows;
        for (const File& file : result.files)
            rows << file.source.fileInfo->fullPath.mid(path(base).size());
        rows.sort();
        EXPECT_EQ(rows.join(QLatin1Char(' ')).toStdString(), "D/b b/D/d");
    }
    waitForExecutors();
}

// A folder is made where a file left, through the old spelling of the file's
// folder, whose name changed only in case. A lookup under that spelling since
// (the run asks whether the folder it empties is on a later row's way) may
// still find the file there after it left under the new spelling: the folder
// is made all the same, in either order of the file's rows.
TEST_F(CaseFoldingDeviceTest, AFolderIsMadeWhereAFileLeftThatALookupUnderTheOldSpellingStillFindsOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    int round = 0;
    for (const bool leavingFirst : { true, false }) {
        SCOPED_TRACE(leavingFirst ? "the leaving file first" : "the file that goes where it stood first");
        const QString base = QStringLiteral("card/%1/").arg(++round);
        touch(base + QStringLiteral("g/c.md"), "c.md");
        touch(base + QStringLiteral("g/ab/c.md"), "ab/c.md");
        touch(base + QStringLiteral("c/ab.txt"), "ab.txt");
        QList<File> files { fileTo(base + QStringLiteral("g"), base + QStringLiteral("G")),
            fileTo(base + QStringLiteral("c/ab.txt"), base + QStringLiteral("ab.txt/C")),
            fileTo(base + QStringLiteral("g/c.md"), base + QStringLiteral("c.md/G")),
            fileTo(base + QStringLiteral("g/ab/c.md"), base + QStringLiteral("g/c.md/AB")) };
        if (!leavingFirst)
            std::swap(files[2], files[3]);
        const RenameContext result = previewCleanAndRun(files);

        EXPECT_EQ(result.status, RenameContext::Status::done);
        EXPECT_EQ(result.totalErrors, 0);
        EXPECT_EQ(result.totalSuccess, 4);
        EXPECT_EQ(entriesOf(base), "G ab.txt c.md");
        EXPECT_EQ(entriesOf(base + QStringLiteral("G/c.md")), "AB");
        EXPECT_EQ(content(base + QStringLiteral("G/c.md/AB")), QByteArray("ab/c.md"));
        EXPECT_EQ(content(base + QStringLiteral("c.md/G")), QByteArray("c.md"));
        EXPECT_EQ(content(base + QStringLiteral("ab.txt/C")), QByteArray("ab.txt"));
    }
    waitForExecutors();
}

// An unlisted folder the run empties stays when a later move goes into it
// under another spelling of its name: on the card that is the same folder.
TEST_F(CaseFoldingDeviceTest, AnEmptiedFolderALaterMoveGoesIntoUnderAnotherSpellingStaysOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    int round = 0;
    for (const bool folderFirst : { true, false }) {
        SCOPED_TRACE(folderFirst ? "folder first" : "file first");
        const QString base = QStringLiteral("card/%1/").arg(++round);
        // c/ab leaves c for ab/C; then y.txt, carried along, goes to C/y.txt/ab.
        touch(base + QStringLiteral("c/ab/y.txt"), "mine");
        const std::optional<DiskMove::Identity> before = DiskMove::identity(path(base + QStringLiteral("c")));
        ASSERT_TRUE(before);
        QList<File> files { fileTo(base + QStringLiteral("c/ab"), base + QStringLiteral("ab/C")),
            fileTo(base + QStringLiteral("c/ab/y.txt"), base + QStringLiteral("C/y.txt/ab")) };
        if (!folderFirst)
            std::swap(files[0], files[1]);
        const RenameContext result = previewCleanAndRun(files);

        EXPECT_EQ(result.totalErrors, 0);
        EXPECT_EQ(result.totalSuccess, 2);
        EXPECT_EQ(entriesOf(base), "ab c");
        EXPECT_EQ(content(base + QStringLiteral("c/y.txt/ab")), QByteArray("mine"));
        const std::optional<DiskMove::Identity> after = DiskMove::identity(path(base + QStringLiteral("c")));
        EXPECT_TRUE(after && after->inode == before->inode) << "c was removed and made anew";
    }
    waitForExecutors();
}

// A listed folder that keeps its name is a row of the list: it stays when a
// row that reaches it under another spelling (an inode of its own on the
// card) moves its last item out.
TEST_F(CaseFoldingDeviceTest, AListedFolderThatStaysIsKeptWhenARowUnderAnotherSpellingEmptiesItOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    touch(QStringLiteral("card/D/a.txt"), "mine");
    listFiles({ QStringLiteral("card/D"), QStringLiteral("card/d/a.txt") });
    Transformer out = replaceRule(QStringLiteral("/d/"), QStringLiteral("/"));
    out.transformScope = TransformScope::fullPath;
    setRules({ out });
    TestEnvironment::drainEvents();
    runPreview();
    runRename();

    EXPECT_EQ(entriesOf(QStringLiteral("card")), "D a.txt");
    EXPECT_EQ(content(QStringLiteral("card/a.txt")), QByteArray("mine"));
    EXPECT_TRUE(delegate->questions.empty());
    EXPECT_TRUE(delegate->partialCompletions.empty());
    fileDataSource->replaceFilesNoUndo({}, FileAction::replace, false);
    waitForExecutors();
}

// A folder whose folder above only changed its case still sits on the
// target of another row of the run: the two swap places, no counter.
TEST_F(CaseFoldingDeviceTest, ARowOnATargetUnderARespelledFolderStillMovesAsideOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    int round = 0;
    for (const bool reversed : { false, true }) {
        SCOPED_TRACE(reversed ? "rows reversed" : "rows as found");
        const QString base = QStringLiteral("card/%1/").arg(++round);
        // ab → AB, and ab/ab and d/g swap places; ab/ab/f → ab/ab/F goes into what arrives from d/g.
        touch(base + QStringLiteral("ab/ab/f"), "f");
        touch(base + QStringLiteral("d/g/inside"), "g");
        QList<File> files { fileTo(base + QStringLiteral("ab/ab"), base + QStringLiteral("d/g")),
            fileTo(base + QStringLiteral("ab/ab/f"), base + QStringLiteral("ab/ab/F")), fileTo(base + QStringLiteral("ab"), base + QStringLiteral("AB")),
            fileTo(base + QStringLiteral("d/g"), base + QStringLiteral("ab/ab")) };
        if (reversed)
            std::reverse(files.begin(), files.end());
        const RenameContext result = previewCleanAndRun(files);

        EXPECT_EQ(result.totalErrors, 0);
        EXPECT_EQ(result.totalSuccess, 4);
        EXPECT_EQ(entriesOf(base), "AB d");
        EXPECT_EQ(entriesOf(base + QStringLiteral("AB")), "ab");
        EXPECT_EQ(entriesOf(base + QStringLiteral("AB/ab")), "F inside");
        EXPECT_EQ(entriesOf(base + QStringLiteral("d/g")), "");
        EXPECT_EQ(content(base + QStringLiteral("AB/ab/inside")), QByteArray("g"));
        EXPECT_EQ(content(base + QStringLiteral("AB/ab/F")), QByteArray("f"));
        for (const File& file : result.files)
            EXPECT_TRUE(file.validation.warnings.isEmpty()) << file.source.fileInfo->fullPath.toStdString() << ": " << texts(file.validation.warnings);
    }
    waitForExecutors();
}

TEST_F(CaseFoldingDeviceTest, ThePreviewAndTheRunAgreeWhereSpellingsDifferOnlyInCaseOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    const auto entriesOf = [&](const QString& folder) {
        return QDir(path(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(QLatin1Char(' ')).toStdString();
    };
    int round = 0;
    for (const bool autoResolve : { true, false }) {
        setPreference(PreferenceKey::autoResolveDuplicates, autoResolve);
        for (const bool innerIsFolder : { false, true }) {
            for (const bool folderFirst : { true, false }) {
                SCOPED_TRACE(std::string(autoResolve ? "counters on" : "counters off") + (innerIsFolder ? ", a folder inside" : ", a file inside")
                    + (folderFirst ? ", folder first" : ", inner item first"));
                const QString base = QStringLiteral("card/%1/").arg(++round);
                const QString inner = innerIsFolder ? QStringLiteral("d") : QStringLiteral("x.txt");
                const QString renamed = innerIsFolder ? QStringLiteral("D") : QStringLiteral("X.TXT");
                touch(base + QStringLiteral("g/") + inner + (innerIsFolder ? QStringLiteral("/inside") : QString()), "mine");
                QList<File> files { fileTo(base + QStringLiteral("g"), base + QStringLiteral("G")),
                    fileTo(base + QStringLiteral("g/") + inner, base + QStringLiteral("g/") + renamed) };
                if (!folderFirst)
                    std::swap(files[0], files[1]);

                const RenameContext result = previewCleanAndRun(files);

                EXPECT_EQ(result.status, RenameContext::Status::done);
                EXPECT_EQ(result.totalSuccess, 2);
                EXPECT_EQ(entriesOf(base), "G");
                EXPECT_EQ(entriesOf(base + QStringLiteral("G")), renamed.toStdString());
                EXPECT_EQ(content(base + QStringLiteral("G/") + renamed + (innerIsFolder ? QStringLiteral("/inside") : QString())), QByteArray("mine"));
                // Each row names its item as the preview showed it, where the card holds it.
                QStringList rows;
                for (const File& file : result.files) {
                    EXPECT_TRUE(file.validation.warnings.isEmpty()) << texts(file.validation.warnings);
                    rows << file.source.fileInfo->fullPath.mid(path(base).size());
                }
                rows.sort();
                EXPECT_EQ(rows.join(QLatin1Char(' ')).toStdString(), ("G G/" + renamed).toStdString());
            }
        }
        {
            // A file that only changes its case keeps its place on the card:
            // a new path under it is refused, in either list order.
            SCOPED_TRACE(autoResolve ? "counters on, a new path under a file whose case changes" : "counters off, a new path under a file whose case changes");
            for (const bool respelledFirst : { true, false }) {
                const QString base = QStringLiteral("card/%1/").arg(++round);
                touch(base + QStringLiteral("ab/b.txt"), "b");
                touch(base + QStringLiteral("c/n"), "n");
                QList<File> files { fileTo(base + QStringLiteral("ab/b.txt"), base + QStringLiteral("ab/B.TXT")),
                    fileTo(base + QStringLiteral("c/n"), base + QStringLiteral("ab/b.txt/c/N")) };
                if (!respelledFirst)
                    std::swap(files[0], files[1]);
                FileValidationUtil::validateFiles(files);
                FileValidationUtil::validateUniquenessInterruptable(files);
                QList<File> toRename;
                for (const File& file : std::as_const(files)) {
                    const bool under = file.source.fileInfo->fullPath.endsWith(QStringLiteral("c/n"));
                    EXPECT_EQ(texts(file.validation.errors), under ? FileValidationUtil::Message::underAFile(QStringLiteral("b.txt")).toStdString() : "");
                    if (file.validation.errors.isEmpty())
                        toRename << file;
                }
                const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(toRename));
                EXPECT_EQ(result.totalErrors, 0);
                EXPECT_EQ(entriesOf(base + QStringLiteral("ab")), "B.TXT");
                EXPECT_EQ(content(base + QStringLiteral("c/n")), QByteArray("n"));
            }
        }
        {
            // A folder that goes into its own tree under another spelling of its name is refused.
            SCOPED_TRACE(autoResolve ? "counters on, into its own tree" : "counters off, into its own tree");
            const QString base = QStringLiteral("card/%1/").arg(++round);
            touch(base + QStringLiteral("b/x"), "x");
            QList<File> files { fileTo(base + QStringLiteral("b"), base + QStringLiteral("B/d/a/b")) };
            FileValidationUtil::validateFiles(files);
            FileValidationUtil::validateUniquenessInterruptable(files);
            EXPECT_EQ(texts(files[0].validation.errors), FileValidationUtil::Message::insideItself.toStdString());
        }
        {
            // A file that takes another spelling of a folder others go inside is refused.
            SCOPED_TRACE(autoResolve ? "counters on, where others go inside" : "counters off, where others go inside");
            const QString base = QStringLiteral("card/%1/").arg(++round);
            touch(base + QStringLiteral("f"), "f");
            touch(base + QStringLiteral("n/f"), "n");
            QList<File> files { fileTo(base + QStringLiteral("f"), base + QStringLiteral("AF")), fileTo(base + QStringLiteral("n/f"), base + QStringLiteral("af/N")) };
            FileValidationUtil::validateFiles(files);
            FileValidationUtil::validateUniquenessInterruptable(files);
            EXPECT_EQ(texts(files[0].validation.errors), FileValidationUtil::Message::othersGoInside(QStringLiteral("AF")).toStdString());
            EXPECT_EQ(texts(files[1].validation.errors), "");
        }
        SCOPED_TRACE(autoResolve ? "counters on, an unlisted folder spelled otherwise" : "counters off, an unlisted folder spelled otherwise");
        const QString base = QStringLiteral("card/%1/").arg(++round);
        touch(base + QStringLiteral("g h/g/n"), "mine");
        QList<File> files { fileTo(base + QStringLiteral("g h/g/n"), base + QStringLiteral("G H/g/n")) };
        FileValidationUtil::validateFiles(files);
        FileValidationUtil::validateUniquenessInterruptable(files);
        EXPECT_TRUE(files[0].validation.errors.isEmpty() && files[0].validation.warnings.isEmpty())
            << texts(files[0].validation.errors) << texts(files[0].validation.warnings);
        // The row shows the folder as the card keeps it: nothing to rename.
        EXPECT_EQ(files[0].transformed.transformedFullPath(), path(base + QStringLiteral("g h/g/n")));
        const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(files));
        EXPECT_EQ(result.totalSuccess, 0);
        EXPECT_EQ(entriesOf(base + QStringLiteral("g h/g")), "n");
        EXPECT_EQ(content(base + QStringLiteral("g h/g/n")), QByteArray("mine"));
    }
    waitForExecutors();
}

// On the card "G" is "g": a new path through another spelling of a folder
// that leaves in the run would go along with it, or be made before it leaves;
// through another spelling of where a folder arrives, it would take that
// place first. The preview refuses such a move with the reason, in every list
// order, and the run leaves the item where it is. Where folders keep
// spellings apart, both rows move.
TEST_F(CaseFoldingDeviceTest, ANewPathThroughAnotherSpellingOfAFolderThatMovesIsRefusedOnARealExfatImage)
{
    using FileValidationUtil::Message::folderArrivesUnderAnotherSpelling;
    using FileValidationUtil::Message::folderLeavesUnderAnotherSpelling;
    struct Case {
        const char* what;
        QStringList files; // made in the case's folder
        QList<std::pair<QString, QString>> rows; // source → new path
        QString refused; // the source of the row refused on the card
        QString reason;
        std::string after; // the case's folder after the run on the card
        std::string apart; // the same where folders keep spellings apart
    };
    const Case cases[] = {
        { "a file into the folder that leaves", { "x.txt", "g/in" }, { { "x.txt", "G/a.txt" }, { "g", "n" } }, "x.txt",
            folderLeavesUnderAnotherSpelling("G", "g"), "n x.txt", "G n" },
        { "a folder into the folder that leaves", { "f/in", "g/in" }, { { "f", "G/f" }, { "g", "n" } }, "f",
            folderLeavesUnderAnotherSpelling("G", "g"), "f n", "G n" },
        { "a file into a folder to be made in the folder that leaves", { "x.txt", "g/in" }, { { "x.txt", "G/h/a.txt" }, { "g", "n" } }, "x.txt",
            folderLeavesUnderAnotherSpelling("G", "g"), "n x.txt", "G n" },
        { "a folder into where a folder arrives", { "d/in", "g h/in" }, { { "d", "G/d" }, { "g h", "g" } }, "d",
            folderArrivesUnderAnotherSpelling("G", "g", "g h"), "d g", "G g" },
    };
    int round = 0;
    const auto runCases = [&](const QString& folder, bool foldsCase) {
        for (const Case& c : cases) {
            for (const bool reversed : { false, true }) {
                SCOPED_TRACE(std::string(c.what) + (reversed ? ", rows reversed" : ", rows as listed") + (foldsCase ? ", on the card" : ", apart"));
                const QString base = QStringLiteral("%1/%2/").arg(folder).arg(++round);
                for (const QString& file : c.files)
                    touch(base + file, "mine");
                QList<File> files;
                for (const auto& [source, target] : c.rows)
                    files << fileTo(base + source, base + target);
                if (reversed)
                    std::reverse(files.begin(), files.end());
                FileValidationUtil::validateFiles(files);
                FileValidationUtil::validateUniquenessInterruptable(files);
                QList<File> toRename;
                for (const File& file : std::as_const(files)) {
                    const bool refused = foldsCase && file.source.fileInfo->fullPath == path(base + c.refused);
                    EXPECT_EQ(texts(file.validation.errors), refused ? c.reason.toStdString() : "") << file.source.fileInfo->fullPath.toStdString();
                    EXPECT_EQ(texts(file.validation.warnings), "");
                    if (file.validation.errors.isEmpty())
                        toRename << file;
                }
                const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(toRename));

                EXPECT_EQ(result.status, RenameContext::Status::done);
                EXPECT_EQ(result.totalErrors, 0);
                EXPECT_EQ(result.totalSuccess, foldsCase ? 1 : 2);
                EXPECT_EQ(entriesOf(base), foldsCase ? c.after : c.apart);
                EXPECT_EQ(entriesOf(base + c.rows[1].second), "in") << "the moving folder holds what it held";
                const QString refusedAt = foldsCase ? c.refused : c.rows[0].second;
                EXPECT_EQ(content(base + refusedAt + (QFileInfo(path(base + refusedAt)).isDir() ? QStringLiteral("/in") : QString())), QByteArray("mine"));
            }
        }
    };
    mkdir(QStringLiteral("apart"));
    runCases(QStringLiteral("apart"), false);
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    runCases(QStringLiteral("card"), true);
    waitForExecutors();
}

// On the card "n/x.txt" and "N/X.TXT" are one path, also where the run makes
// both folders: the later row in list order gets a counter (or, without
// counters, stays with the error), and the disk ends so.
TEST_F(CaseFoldingDeviceTest, NewPathsThroughFoldersTheRunMakesUnderTwoSpellingsAreOnePathOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    int round = 0;
    for (const bool autoResolve : { true, false }) {
        setPreference(PreferenceKey::autoResolveDuplicates, autoResolve);
        for (const bool reversed : { false, true }) {
            SCOPED_TRACE(std::string(autoResolve ? "counters on" : "counters off") + (reversed ? ", rows reversed" : ", rows as listed"));
            const QString base = QStringLiteral("card/%1/").arg(++round);
            touch(base + QStringLiteral("p/x.txt"), "p");
            touch(base + QStringLiteral("q/x.txt"), "q");
            QList<File> files { fileTo(base + QStringLiteral("p/x.txt"), base + QStringLiteral("n/x.txt")),
                fileTo(base + QStringLiteral("q/x.txt"), base + QStringLiteral("N/X.TXT")) };
            if (reversed)
                std::reverse(files.begin(), files.end());
            FileValidationUtil::validateFiles(files);
            FileValidationUtil::validateUniquenessInterruptable(files);
            EXPECT_EQ(texts(files[0].validation.errors) + texts(files[0].validation.warnings), "");
            if (autoResolve) {
                EXPECT_EQ(texts(files[1].validation.errors), "");
                EXPECT_EQ(texts(files[1].validation.warnings), FileValidationUtil::Message::suffixAdded(QStringLiteral(" 2")).toStdString());
            } else {
                EXPECT_EQ(texts(files[1].validation.errors), FileValidationUtil::Message::notUnique.toStdString());
            }
            QList<File> toRename;
            QStringList shown;
            QList<QByteArray> contents;
            for (const File& file : std::as_const(files)) {
                if (file.validation.errors.isEmpty()) {
                    toRename << file;
                    shown << file.transformed.transformedFullPath().mid(path(base).size());
                    contents << String::lastPathComponent(file.source.fileInfo->path).toUtf8();
                }
            }
            const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(toRename));

            EXPECT_EQ(result.totalErrors, 0);
            EXPECT_EQ(result.totalSuccess, autoResolve ? 2 : 1);
            // The folder is spelled as the first row made it; each name as shown.
            const QString folder = String::stringByDeletingLastPathComponent(shown[0]);
            // Without counters the later row stays in its folder.
            const QString stays = reversed ? QStringLiteral(" p") : QStringLiteral(" q");
            EXPECT_EQ(entriesOf(base), (autoResolve ? folder : folder + stays).toStdString());
            QStringList names;
            for (qsizetype k = 0; k < shown.size(); ++k) {
                names << String::lastPathComponent(shown[k]);
                EXPECT_EQ(content(base + shown[k]), contents[k]);
            }
            names.sort();
            EXPECT_EQ(entriesOf(base + folder), names.join(QLatin1Char(' ')).toStdString());
        }
    }
    waitForExecutors();
}

// A file inside a folder that leaves goes after it, to a new path through
// another spelling of that folder's place and a folder to be made inside it:
// through FUSE a lookup may still find the folder gone, so each folder of the
// way is made, in either list order.
TEST_F(CaseFoldingDeviceTest, FoldersAreMadeUnderTheOtherSpellingOfAFolderThatLeftOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    int round = 0;
    for (const bool reversed : { false, true }) {
        SCOPED_TRACE(reversed ? "rows reversed" : "rows as listed");
        const QString base = QStringLiteral("card/%1/").arg(++round);
        touch(base + QStringLiteral("b/d/x.txt"), "mine");
        touch(base + QStringLiteral("b/d/in"), "in");
        QList<File> files { fileTo(base + QStringLiteral("b/d"), base + QStringLiteral("D/b")),
            fileTo(base + QStringLiteral("b/d/x.txt"), base + QStringLiteral("b/D/e/x.txt")) };
        if (reversed)
            std::reverse(files.begin(), files.end());
        FileValidationUtil::validateFiles(files);
        FileValidationUtil::validateUniquenessInterruptable(files);
        for (const File& file : std::as_const(files))
            EXPECT_EQ(texts(file.validation.errors) + texts(file.validation.warnings), "") << file.source.fileInfo->fullPath.toStdString();
        const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(files));

        EXPECT_EQ(result.status, RenameContext::Status::done);
        EXPECT_EQ(result.totalErrors, 0);
        EXPECT_EQ(result.totalSuccess, 2);
        EXPECT_EQ(entriesOf(base), "D b");
        EXPECT_EQ(entriesOf(base + QStringLiteral("D/b")), "in");
        EXPECT_EQ(entriesOf(base + QStringLiteral("b")), "D");
        EXPECT_EQ(entriesOf(base + QStringLiteral("b/D")), "e");
        EXPECT_EQ(content(base + QStringLiteral("b/D/e/x.txt")), QByteArray("mine"));
    }
    waitForExecutors();
}

// A folder that only changes its case still arrives at its new path when a
// folder above it leaves: "d/a/d" goes away with "d" and comes back as
// "d/a/D", bringing "a.txt". A new path through its old spelling is refused,
// in every list order; every other row ends where the preview shows it.
TEST_F(CaseFoldingDeviceTest, ANewPathThroughAFolderCarriedAwayThatComesBackRespelledIsRefusedOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    int round = 0;
    for (const bool autoResolve : { true, false }) {
        setPreference(PreferenceKey::autoResolveDuplicates, autoResolve);
        QList<int> order { 0, 1, 2 };
        do {
            SCOPED_TRACE(QStringLiteral("%1, rows in the order %2 %3 %4")
                             .arg(QLatin1String(autoResolve ? "counters on" : "counters off"))
                             .arg(order[0]).arg(order[1]).arg(order[2]).toStdString());
            const QString base = QStringLiteral("card/%1/").arg(++round);
            touch(base + QStringLiteral("d/a/d/a.txt"), "mine");
            mkdir(base + QStringLiteral("a/ab/b"));
            const QList<File> rows { fileTo(base + QStringLiteral("d"), base + QStringLiteral("a/ab/b")),
                fileTo(base + QStringLiteral("a/ab/b"), base + QStringLiteral("d/a/d/a.txt")),
                fileTo(base + QStringLiteral("d/a/d"), base + QStringLiteral("d/a/D")) };
            QList<File> files;
            for (const int k : std::as_const(order))
                files << rows[k];
            FileValidationUtil::validateFiles(files);
            FileValidationUtil::validateUniquenessInterruptable(files);
            QList<File> toRename;
            QHash<QUuid, QString> shown; // where each row goes
            for (const File& file : std::as_const(files)) {
                if (file.source.fileInfo->fullPath == path(base + QStringLiteral("a/ab/b")))
                    EXPECT_EQ(texts(file.validation.errors), FileValidationUtil::Message::folderArrivesUnderAnotherSpelling("d", "D", "d").toStdString());
                if (!file.validation.errors.isEmpty())
                    continue;
                toRename << file;
                shown.insert(file.source.id, file.transformed.transformedFullPath());
            }
            const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(toRename));

            EXPECT_EQ(result.totalErrors, 0);
            EXPECT_EQ(result.totalSuccess, toRename.size());
            EXPECT_TRUE(result.strandedReports.isEmpty()) << result.strandedReports.join(QLatin1Char(' ')).toStdString();
            // The row a/ab/b stays where it is; "a.txt" is wherever "d/a/d" went.
            EXPECT_TRUE(QFileInfo(path(base + QStringLiteral("a/ab/b"))).isDir());
            // Each row that moved names its item where the preview showed it.
            for (const File& file : result.files) {
                const QString& at = file.source.fileInfo->fullPath;
                EXPECT_EQ(at, shown.value(file.source.id)) << at.toStdString();
                EXPECT_TRUE(QFileInfo(at).isDir()) << at.toStdString();
                if (file.source.fileInfo->name == QLatin1String("D"))
                    EXPECT_EQ(QDir(at).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(QLatin1Char(' ')).toStdString(), "a.txt");
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }
    waitForExecutors();
}

// On the card a path rule that respells a folder and its items at once
// (k → K, k/x.txt → K/X.txt) moves each item onto its own entry: every row
// ends as spelled, without a counter against itself. A folder that takes a
// counter against a folder on the card under another spelling ("a" → "k",
// while "K" stays) arrives at the counted name, so a row that goes into "K"
// is no row through where it arrives. In every list order.
TEST_F(CaseFoldingDeviceTest, AFolderRespelledWithItsItemsAndAFolderCountedAgainstAnotherSpellingEndAsShownOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    const QList<CardCase> cases {
        { "a folder and its file", true, { "k/x.txt" }, { { "k", "K" }, { "k/x.txt", "K/X.txt" } }, {}, "K" },
        { "a folder and its subfolder", true, { "k/ab/in" }, { { "k", "K" }, { "k/ab", "K/Ab" } }, {}, "K" },
        { "a folder, its subfolder and a file in it", true, { "k/ab/z.txt" },
            { { "k", "K" }, { "k/ab", "K/Ab" }, { "k/ab/z.txt", "K/Ab/Z.txt" } }, {}, "K" },
        { "a folder counted against a folder on the card", true, { "K/x.txt", "a/in" }, { { "a", "k" }, { "K/x.txt", "K/y.txt" } },
            { { "a", "k 2" } }, "K k 2" },
        { "a folder refused against a folder on the card", false, { "K/x.txt", "a/in" }, { { "a", "k" }, { "K/x.txt", "K/y.txt" } },
            { { "a", FileValidationUtil::Message::alreadyExists } }, "K a" },
    };
    expectRowsEndAsShownOnTheCard(cases);
    waitForExecutors();
}

// On the card a new path through another spelling of a folder there that
// stays goes into that folder: the row shows it as the card spells it, and
// a row whose folders only the card spells otherwise keeps its place. A new
// path through another spelling of a folder that a moving folder takes
// along, listed or not, would go into it under the spelling the row does not
// show: it is refused, unless the carrier arrives elsewhere (a counted name).
// In every list order.
TEST_F(CaseFoldingDeviceTest, ANewPathThroughAFolderTheCardSpellsOtherwiseShowsTheCardsSpellingOrIsRefusedOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    using FileValidationUtil::Message::folderArrivesUnderAnotherSpelling;
    const QList<CardCase> cases {
        { "only the folder respelled", true, { "g/x.txt" }, { { "g/x.txt", "G/x.txt" } }, { { "g/x.txt", "g/x.txt" } }, "g" },
        { "the name changed in its folder respelled", true, { "g/x.txt" }, { { "g/x.txt", "G/X.TXT" } }, { { "g/x.txt", "g/X.TXT" } }, "g" },
        { "a file into folders respelled", true, { "g/h/in", "x.txt" }, { { "x.txt", "G/H/x.txt" } }, { { "x.txt", "g/h/x.txt" } }, "g" },
        { "a new folder inside a folder respelled", true, { "g/in", "x.txt" }, { { "x.txt", "G/New/x.txt" } }, { { "x.txt", "g/New/x.txt" } },
            "g" },
        { "a folder into a folder respelled", true, { "f/in", "g/in" }, { { "f", "G/f" } }, { { "f", "g/f" } }, "g" },
        { "two rows, one of them respelled", true, { "g/in", "x.txt", "y.txt" }, { { "x.txt", "G/x.txt" }, { "y.txt", "g/y.txt" } },
            { { "x.txt", "g/x.txt" } }, "g" },
        { "through a folder taken along", true, { "g/K/in", "x.txt" }, { { "g", "n" }, { "x.txt", "n/k/w/x.txt" } },
            { { "x.txt", folderArrivesUnderAnotherSpelling("k", "K", "g/K") } }, "n x.txt" },
        { "through a folder taken along that holds a listed file", true, { "g/K/a.txt", "x.txt" },
            { { "g", "n" }, { "g/K/a.txt", "n/K/b.txt" }, { "x.txt", "n/k/x.txt" } },
            { { "x.txt", folderArrivesUnderAnotherSpelling("k", "K", "g/K") } }, "n x.txt" },
        { "through a folder taken along to a counted name", true, { "g/K/in", "n/in", "x.txt" }, { { "g", "n" }, { "x.txt", "n/k/x.txt" } },
            { { "g", "n 2" } }, "n n 2" },
        { "a file into a folder there, beside a folder counted against it", true, { "K/in", "a/in", "z.txt" },
            { { "a", "k" }, { "z.txt", "k/z.txt" } }, { { "a", "k 2" }, { "z.txt", "K/z.txt" } }, "K k 2" },
        // "ab" stays: the path is the leaving folder's own, and goes after it into the folder made anew.
        { "into a folder that leaves, through the folder above respelled", true, { "ab/n/g h/in", "ab/g h/in" },
            { { "ab/n/g h", "AB/g h/n" }, { "ab/g h", "g h/AB" } }, { { "ab/n/g h", "ab/g h/n" } }, "ab g h" },
    };
    expectRowsEndAsShownOnTheCard(cases);
    waitForExecutors();
}

// On the card every folder of a new path is shown as the card holds it after
// the run: a folder there that stays as the card spells it, also where its
// listed row is refused; a folder respelled in place as its row spells it; a
// folder made anew where one left as the first row to it spells it. A file
// whose new path so spelled is its own place stays, and a row that wants
// its name is counted.
TEST_F(CaseFoldingDeviceTest, RowsShowEveryFolderAsTheCardHoldsItAfterTheRunOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    const QList<CardCase> cases {
        { "a file whose folder only the card spells otherwise, and a file renamed to its name", true, { "g h/x.txt", "g h/b.txt" },
            { { "g h/x.txt", "G h/b.txt" }, { "g h/b.txt", "G h/b.txt" } }, { { "g h/x.txt", "g h/b 2.txt" }, { "g h/b.txt", "g h/b.txt" } },
            "g h" },
        { "a file through another spelling of its listed folder, which is refused", false, { "g/a.txt", "k/in" },
            { { "g", "k" }, { "g/a.txt", "G/n/a.txt" } }, { { "g", FileValidationUtil::Message::alreadyExists }, { "g/a.txt", "g/n/a.txt" } },
            "g k" },
        { "a file in a folder respelled in place", true, { "n/c.md" }, { { "n", "N" }, { "n/c.md", "n/C.MD" } }, { { "n/c.md", "N/C.MD" } },
            "N" },
        { "a file into a folder respelled in place", true, { "a/in", "c/x.txt" }, { { "a", "A" }, { "c/x.txt", "a/c/x.txt" } },
            { { "c/x.txt", "A/c/x.txt" } }, "A" },
        { "a folder made where one left, first spelled by a file from outside it", true, { "a/d/f.txt", "x.txt" },
            { { "x.txt", "a/x.txt" }, { "a/d/f.txt", "A/e/f.txt" }, { "a", "b" } }, { { "a/d/f.txt", "a/e/f.txt" } }, "a b", true },
    };
    expectRowsEndAsShownOnTheCard(cases);
    waitForExecutors();
}

// The card folds letter case whatever name it lists first: exFAT keeps "ß"
// and "SS", "ı" and "I", "ǅ" and "Ǆ", "İ" and "i̇", "ẞ" and "ß" apart, yet "G"
// is "g" there. So a new path through another spelling of a folder that
// leaves is refused beside any of them, a case-only rename or a folder
// respelled with its file moves onto its own entry; and a decomposed name
// respelled to the composed name of a folder beside it meets that folder,
// which the card keeps apart from it, so it is shown with the counter the
// run gives it. In every list order.
TEST_F(CaseFoldingDeviceTest, RowsEndAsShownWhateverNamesTheCardListsFirstOnARealExfatImage)
{
    using FileValidationUtil::Message::folderLeavesUnderAnotherSpelling;
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    const QList<CardCase> cases {
        { "through the folder that leaves, dotless i first", true, { "x.txt", "g/in", "\u0131.txt" }, { { "x.txt", "G/a.txt" }, { "g", "n" } },
            { { "x.txt", folderLeavesUnderAnotherSpelling("G", "g") } }, "n x.txt \u0131.txt" },
        { "through the folder that leaves, capital sharp s first", true, { "x.txt", "g/in", "\u1E9E" }, { { "x.txt", "G/a.txt" }, { "g", "n" } },
            { { "x.txt", folderLeavesUnderAnotherSpelling("G", "g") } }, "n x.txt \u1E9E" },
        { "a case-only rename, sharp s first", true, { "abc.txt", "\u00DF.txt" }, { { "abc.txt", "ABC.txt" } }, {}, "ABC.txt \u00DF.txt" },
        { "a case-only rename without counters, dotted capital I first", false, { "abc.txt", "\u0130" }, { { "abc.txt", "Abc.txt" } }, {},
            "Abc.txt \u0130" },
        { "a folder and its file respelled, title-case letter first", true, { "k/x.txt", "\u01C5.txt" }, { { "k", "K" }, { "k/x.txt", "K/X.txt" } },
            {}, "K \u01C5.txt" },
        { "a decomposed name respelled to the composed name of a folder beside it", true, { "\u00E9/in", "E\u0301" }, { { "E\u0301", "\u00E9" } },
            { { "E\u0301", "\u00E9 2" } }, "\u00E9 \u00E9 2" },
    };
    expectRowsEndAsShownOnTheCard(cases);
    waitForExecutors();
}

// The letter pairs the plan folds by are the card's, letter by letter: for
// every letter of the basic plane and each of its other cases, the card finds
// a file under the other spelling exactly where the plan takes the two for one
// entry; it finds no decomposed spelling under the composed one, and no
// letter beyond the basic plane under another case. A folder that lists only
// such names answers that it folds letter case, also in a folder whose name
// has no ASCII letter.
TEST_F(CaseFoldingDeviceTest, ThePlanFoldsLettersAsTheCardDoesOnARealExfatImage)
{
    using Fold = CaseFolding::Fold;
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    QStringList differ;
    int folder = 0;
    const auto check = [&](const QString& name, const QStringList& others) {
        const QString base = QStringLiteral("card/letters/%1/").arg(++folder);
        touch(base + name);
        for (const QString& other : others) {
            const bool found = QFileInfo::exists(path(base + other));
            if (found != (CaseFolding::folded(name, Fold::letterCase) == CaseFolding::folded(other, Fold::letterCase)))
                differ << QStringLiteral("%1 %2 %3").arg(name, found ? QStringLiteral("is found as") : QStringLiteral("is not found as"), other);
        }
    };
    for (char16_t unit = 0x80; unit < 0xFFFE; ++unit) {
        if (QChar::isSurrogate(unit))
            continue;
        const QString letter(QChar { unit });
        QStringList others;
        for (const QString& other : { letter.toUpper(), letter.toLower(), QString(QChar(unit).toUpper()), QString(QChar(unit).toLower()),
                 QString(QChar(unit).toTitleCase()), letter.toCaseFolded() }) {
            if (other != letter && !others.contains(other))
                others << other;
        }
        if (!others.isEmpty())
            check(letter, others);
    }
    check(QStringLiteral("\u00E9"), { QStringLiteral("e\u0301"), QStringLiteral("E\u0301") });
    check(QStringLiteral("e\u0301"), { QStringLiteral("\u00E9"), QStringLiteral("\u00C9"), QStringLiteral("E\u0301") });
    check(QStringLiteral("\U00010428"), { QStringLiteral("\U00010400") });
    EXPECT_TRUE(differ.isEmpty()) << differ.size() << " letters differ: " << differ.mid(0, 20).join(QStringLiteral("; ")).toStdString();

    for (const QString& only : { QStringLiteral("\u00DF.txt"), QStringLiteral("\u0131.txt"), QStringLiteral("\u01C5.txt"), QStringLiteral("\u0130"),
             QStringLiteral("\u1E9E"), QStringLiteral("\u00DF") }) {
        const QString base = QStringLiteral("card/only %1").arg(++folder);
        touch(base + QLatin1Char('/') + only);
        EXPECT_EQ(CaseFolding().foldOf(path(base)), Fold::letterCase) << only.toStdString();
        // Below a folder whose name has no ASCII letter either.
        touch(base + QStringLiteral("/\u65E5\u672C/") + only);
        EXPECT_EQ(CaseFolding().foldOf(path(base + QStringLiteral("/\u65E5\u672C"))), Fold::letterCase) << only.toStdString();
    }
    waitForExecutors();
}

// The card keeps apart what only looks alike: "é" and "e" with a combining
// accent, "ß" and "ss", a folder of photos named by two systems. A row whose
// folder is one of them stays in it, as the card spells it, beside the other
// respelled in case: a rule that changes only case moves no file into the
// look-alike. A folder respelled in case only is one folder for the
// folders made inside it under either spelling. With counters and without.
TEST_F(CaseFoldingDeviceTest, LookAlikeFoldersTheCardKeepsApartStayApartOnARealExfatImage)
{
    ExfatImage image(path(QStringLiteral("card.img")), path(QStringLiteral("card")));
    ASSERT_TRUE(image.failure.isEmpty()) << "the machine has what an exFAT image needs, yet " << image.failure.toStdString();
    if (!image.isMounted())
        GTEST_SKIP() << "no exFAT image could be mounted: " << image.why.toStdString();
    QList<CardCase> cases;
    const auto withAndWithoutCounters = [&](const std::string& what, const QStringList& files, const QList<std::pair<QString, QString>>& rows,
                                            const QHash<QString, QString>& shown, const std::string& after) {
        cases << CardCase { what, true, files, rows, shown, after } << CardCase { what + ", counters off", false, files, rows, shown, after };
    };
    withAndWithoutCounters("a file of the decomposed folder uppercased, the composed folder respelled", { "\u00e9/f", "e\u0301/f" },
        { { "e\u0301/f", "E\u0301/F" }, { "\u00e9", "\u00c9" } }, { { "e\u0301/f", "e\u0301/F" } }, "e\u0301 \u00c9");
    withAndWithoutCounters("a file of the composed folder in capitals, the decomposed folder respelled", { "\u00e9/ab.txt", "e\u0301/a.txt" },
        { { "\u00e9/ab.txt", "\u00e9/AB.TXT" }, { "e\u0301", "E\u0301" } }, {}, "E\u0301 \u00e9");
    withAndWithoutCounters("photos of the decomposed folder uppercased, the composed folder respelled", { "Cafe\u0301/IMG_1.jpg", "Caf\u00e9/IMG_1.jpg" },
        { { "Cafe\u0301/IMG_1.jpg", "CAFE\u0301/IMG_1.JPG" }, { "Caf\u00e9", "CAF\u00c9" } }, { { "Cafe\u0301/IMG_1.jpg", "Cafe\u0301/IMG_1.JPG" } },
        "CAF\u00c9 Cafe\u0301");
    withAndWithoutCounters("a file of the sharp s folder in capitals, the ss folder respelled", { "\u00df/f", "ss/f" },
        { { "\u00df/f", "\u00df/F" }, { "ss", "SS" } }, {}, "SS \u00df");
    // The folder made is spelled as the first row to it spells it.
    cases << CardCase { "a folder respelled in case, new folders in it under both spellings", true, { "g/in", "x.txt", "y.txt" },
        { { "g", "G" }, { "x.txt", "g/n/x.txt" }, { "y.txt", "G/N/y.txt" } }, { { "x.txt", "G/n/x.txt" }, { "y.txt", "G/n/y.txt" } }, "G",
        true };
    cases << CardCase { "a folder respelled in case, new folders in it under both spellings, listed last", true, { "g/in", "x.txt", "y.txt" },
        { { "y.txt", "G/N/y.txt" }, { "x.txt", "g/n/x.txt" }, { "g", "G" } }, { { "x.txt", "G/N/x.txt" } }, "G", true };
    expectRowsEndAsShownOnTheCard(cases);
    waitForExecutors();
}
