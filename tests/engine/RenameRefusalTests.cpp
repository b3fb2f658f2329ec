// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReadOnlyBind.h"
#include "RunTestSupport.h"
#include "core/AppNotification+Typed.h"
#include "engine/DiskMove.h"
#include "engine/FileValidationUtil.h"
#include "files/ExtendedFileInfo.h"
#include "engine/TransformationUtil.h"

#include <QJsonArray>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A file that may not be changed, moved or removed while this lives (root
// only, on a file system that keeps the flag). `why` says what the machine
// lacks (the right or a file system with the flag); `failure`, which call
// failed where it lacks neither.
class Immutable {
public:
    explicit Immutable(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        if (!TestEnvironment::hasCapability(CAP_LINUX_IMMUTABLE)) {
            why = QStringLiteral("no right to make a file immutable: neither root nor CAP_LINUX_IMMUTABLE");
            return;
        }
        if (m_fd < 0) {
            failure = QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        if (::ioctl(m_fd, FS_IOC_GETFLAGS, &m_flags) != 0) {
            note(QStringLiteral("the file system's file flags cannot be read"));
            return;
        }
        int flags = m_flags | FS_IMMUTABLE_FL;
        if (::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) != 0) {
            note(QStringLiteral("the file system refuses the immutable flag"));
            return;
        }
        m_set = true;
    }
    ~Immutable()
    {
        if (m_set)
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &m_flags);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;

    bool isSet() const { return m_set; }
    QString why;
    QString failure;

private:
    // A file system without file flags answers that it has no such call;
    // any other error is a failure.
    void note(const QString& what)
    {
        const int error = errno;
        const QString text = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error)));
        (error == ENOTTY || error == EOPNOTSUPP ? why : failure) = text;
    }

    int m_fd;
    int m_flags = 0;
    bool m_set = false;
};

} // namespace

class RenameRefusalTest : public EngineRunTest {
protected:
    void SetUp() override
    {
        EngineRunTest::SetUp();
        setPreference(PreferenceKey::autoResolveDuplicates, true);
    }

    // What the run said at its end, "title|text" a line.
    std::string partialCompletionTexts() const
    {
        QStringList texts;
        for (const auto& [message, informative] : delegate->partialCompletions)
            texts << message + QLatin1Char('|') + informative;
        return texts.join(QLatin1Char('\n')).toStdString();
    }
    // The row's errors, sorted, one a line.
    static std::string errorsOf(const File& file)
    {
        QStringList errors(file.validation.errors.cbegin(), file.validation.errors.cend());
        errors.sort();
        return errors.join(QLatin1Char('\n')).toStdString();
    }
};

// The folder became read-only after the preview: the run's own check finds
// that out before any move, so no question comes, every row says why, and the
// run says that nothing was renamed.
TEST_F(RenameRefusalTest, AFolderMadeReadOnlyAfterThePreviewRenamesNothingAndSaysWhy)
{
    mkdir(QStringLiteral("card"));
    listFiles({ QStringLiteral("card/a.txt"), QStringLiteral("card/b.txt"), QStringLiteral("card/c.txt") });
    setRules({ prefixRule(QStringLiteral("A_")) });
    TestEnvironment::drainEvents();
    ReadOnlyBind bind(path(QStringLiteral("card")));
    ASSERT_TRUE(bind.failure.isEmpty()) << bind.failure.toStdString();
    if (!bind.isBound())
        GTEST_SKIP() << bind.why.toStdString();
    runPreview();
    ASSERT_EQ(newNames(), QStringList({ QStringLiteral("A_a.txt"), QStringLiteral("A_b.txt"), QStringLiteral("A_c.txt") }));
    ASSERT_TRUE(bind.makeReadOnly());
    runRename();

    EXPECT_EQ(QDir(path(QStringLiteral("card"))).entryList(QDir::Files),
        QStringList({ QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt") }));
    EXPECT_TRUE(delegate->questions.empty());
    for (const File& file : fileDataSource->getAllFiles()) {
        EXPECT_NE(errorsOf(file).find("Read-only file system"), std::string::npos) << errorsOf(file);
        EXPECT_EQ(file.validation.errors.size(), 1) << errorsOf(file);
    }
    EXPECT_EQ(partialCompletionTexts(), "No Files Renamed|None of the 3 files could be renamed; their rows in the list say why.");
}

// A folder bound onto itself is another mount of the same file system, with
// the same device: the kernel refuses a move into it all the same, and so
// does the preview. A move within it passes.
TEST_F(RenameRefusalTest, AMoveIntoAnotherMountOfTheSameFileSystemIsRefusedInThePreview)
{
    touch(QStringLiteral("here/a.txt"));
    touch(QStringLiteral("card/b.txt"));
    ReadOnlyBind bind(path(QStringLiteral("card")));
    ASSERT_TRUE(bind.failure.isEmpty()) << bind.failure.toStdString();
    if (!bind.isBound())
        GTEST_SKIP() << bind.why.toStdString();
    ASSERT_EQ(ExtendedFileInfo::deviceKeyOf(path(QStringLiteral("card"))), ExtendedFileInfo::deviceKeyOf(path(QStringLiteral("here"))));
    QList<File> files { fileTo(QStringLiteral("here/a.txt"), QStringLiteral("card/a.txt")),
        fileTo(QStringLiteral("card/b.txt"), QStringLiteral("card/c.txt")) };
    FileValidationUtil::validateFiles(files);
    FileValidationUtil::validateUniquenessInterruptable(files);
    EXPECT_EQ(errorsOf(files[0]), "Not renamed: the new place is on another file system, and renaming cannot move a file there.");
    EXPECT_EQ(errorsOf(files[1]), "");
    // What the kernel says of the same move.
    EXPECT_NE(::rename(QFile::encodeName(path(QStringLiteral("here/a.txt"))).constData(),
                  QFile::encodeName(path(QStringLiteral("card/a.txt"))).constData()),
        0);
    EXPECT_EQ(errno, EXDEV);
}

// A run that renames nothing counts the files it was to rename: those the
// preview showed with a new name and no error, which the run then refused (a
// name taken on disk since). A row the preview showed with an error was never
// one of them; with only such rows there is nothing to report.
TEST_F(RenameRefusalTest, NoFilesRenamedCountsTheFilesThatWereToBeRenamed)
{
    setPreference(PreferenceKey::autoResolveDuplicates, false);
    struct Case {
        const char* what;
        QStringList listed;
        QStringList takenAfterThePreview;
        std::string alert;
    };
    const Case cases[] = {
        { "one refused beside one with an error from the start", { "p.txt", "q1.txt" }, { "r1.txt" },
            "No Files Renamed|The file could not be renamed; its row in the list says why." },
        { "two refused beside one with an error from the start", { "p.txt", "q1.txt", "q2.txt" }, { "r1.txt", "r2.txt" },
            "No Files Renamed|None of the 2 files could be renamed; their rows in the list say why." },
        { "only an error from the start", { "p.txt" }, {}, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : entries())
            QFile::remove(path(name));
        delegate->partialCompletions.clear();
        delegate->completions.clear();
        listFiles(c.listed);
        // p.txt's new name is empty; q<n>.txt becomes r<n>.txt.
        setRules({ replaceRule(QStringLiteral("p"), QString()), replaceRule(QStringLiteral("q"), QStringLiteral("r")) });
        runPreview();
        const QList<File> previewed = fileDataSource->getAllFiles();
        ASSERT_EQ(previewed.size(), c.listed.size());
        EXPECT_EQ(errorsOf(previewed.first()), "Filename is empty");
        for (qsizetype i = 1; i < previewed.size(); ++i)
            EXPECT_EQ(errorsOf(previewed.at(i)), "") << i;
        for (const QString& name : c.takenAfterThePreview)
            touch(name, "taken");
        runRename();

        for (const QString& name : c.listed)
            EXPECT_TRUE(exists(name)) << name.toStdString();
        EXPECT_EQ(partialCompletionTexts(), c.alert);
        EXPECT_TRUE(delegate->completions.empty());
    }
}

// A rule on the path moves every file to another folder. The names no rule
// changed are the ones the disk holds, however they split into name and
// extension ("..two_dots" is "." and "two_dots"): none of them is empty, so
// each file moves. A name a rule did make of dots alone still is.
TEST_F(RenameRefusalTest, ARuleOnThePathMovesFilesWhoseNamesAreDotsBeforeTheirExtension)
{
    const QStringList names { QStringLiteral("..two_dots"), QStringLiteral(". .x"), QStringLiteral("plain.txt") };
    QStringList listed;
    for (const QString& name : names)
        listed << QStringLiteral("from/") + name;
    listFiles(listed);
    Transformer toOtherFolder = replaceRule(QStringLiteral("/from"), QStringLiteral("/to"));
    toOtherFolder.transformScope = TransformScope::path;
    setRules({ toOtherFolder });
    runPreview();
    for (const File& file : fileDataSource->getAllFiles())
        EXPECT_EQ(errorsOf(file), "") << file.source.fileInfo->fullPath.toStdString();
    runRename();
    for (const File& file : fileDataSource->getAllFiles())
        EXPECT_EQ(errorsOf(file), "") << file.source.fileInfo->fullPath.toStdString();
    EXPECT_EQ(entries(QStringLiteral("to")), QStringList({ QStringLiteral(". .x"), QStringLiteral("..two_dots"), QStringLiteral("plain.txt") }));

    // The same shape of name made by a rule: "." is all the rule left of it.
    setRules({ replaceRule(QStringLiteral("plain"), QStringLiteral(".")) });
    runPreview();
    const QList<File> after = fileDataSource->getAllFiles();
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(errorsOf(after.at(0)), "");
    EXPECT_EQ(errorsOf(after.at(1)), "");
    EXPECT_EQ(errorsOf(after.at(2)), "Filename is empty");
}

// The user stops the run at the first failure: the files never tried say so.
TEST_F(RenameRefusalTest, FilesNotTriedAfterAnAbortSaySo)
{
    const QString notTried = QStringLiteral("Not renamed: the run was stopped before this file.");
    struct Case {
        const char* how;
        RenameRunDelegate::AbortResponse answer;
        bool abortButtonWhileAsked;
        QStringList names;
        QString errorsOfB;
        QString summary;
    };
    const Case cases[] = {
        { "Abort in the question", RenameRunDelegate::AbortResponse::abortRenaming(), false,
            { "a.txt", "b.txt", "c.txt" }, notTried,
            "No Files Renamed|None of the 3 files could be renamed; their rows in the list say why." },
        // Continue renames the next file before the run sees the abort button.
        { "the abort button while asked, then Continue", RenameRunDelegate::AbortResponse::continueRenaming(false), true,
            { "a.txt", "A_b.txt", "c.txt" }, {},
            "Rename Partially Completed|Successfully renamed 1 file.\n2 files could not be renamed." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        for (const QString& name : entries())
            QFile::remove(path(name));
        listFiles({ QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt") });
        setRules({ prefixRule(QStringLiteral("A_")) });
        TestEnvironment::drainEvents();
        delegate->partialCompletions.clear();
        delegate->questions.clear();
        std::stop_source stop;
        delegate->onAsk = [&](const RenameRunDelegate::Question&) {
            if (c.abortButtonWhileAsked)
                stop.request_stop();
        };
        delegate->answers = { c.answer };
        afterValidation([&] { QFile::remove(path(QStringLiteral("a.txt"))); });
        runRename(stop);
        NotificationCenter::defaultCenter().removeObserver(&observer);
        touch(QStringLiteral("a.txt"));

        ASSERT_EQ(delegate->questions.size(), 1u);
        EXPECT_EQ(storedNames().join(QLatin1Char(' ')).toStdString(), c.names.join(QLatin1Char(' ')).toStdString());
        const QList<File> files = fileDataSource->getAllFiles();
        EXPECT_EQ(errorsOf(files[0]), delegate->questions[0].error.message.toStdString());
        EXPECT_EQ(errorsOf(files[1]), c.errorsOfB.toStdString());
        EXPECT_EQ(errorsOf(files[2]), notTried.toStdString());
        EXPECT_EQ(partialCompletionTexts(), c.summary.toStdString());
    }
}

// a.txt → b.txt → c.txt → a.txt, and b.txt may not move: the cycle cannot
// close, so every file stays where it was and every row says why, whether
// the user stops there or goes on.
TEST_F(RenameRefusalTest, ACycleWithAFileThatCannotMoveLeavesEveryFileInPlaceAndSaysWhy)
{
    touch(QStringLiteral("keep"));
    for (const QString name : { "a.txt", "b.txt", "c.txt" })
        touch(name, name.toUtf8());
    Immutable locked(path(QStringLiteral("b.txt")));
    ASSERT_TRUE(locked.failure.isEmpty()) << locked.failure.toStdString();
    if (!locked.isSet())
        GTEST_SKIP() << locked.why.toStdString();
    const QString inCycle = QStringLiteral("Not renamed: this file is in a cycle of renames with \"b.txt\", which could not move.");
    for (const bool goOn : { false, true }) {
        SCOPED_TRACE(goOn ? "Continue" : "Abort");
        const QList<File> files { fileTo(QStringLiteral("a.txt"), QStringLiteral("b.txt")),
            fileTo(QStringLiteral("b.txt"), QStringLiteral("c.txt")), fileTo(QStringLiteral("c.txt"), QStringLiteral("a.txt")) };
        RenameContext context = TransformationUtil::renameFiles(RenameContext::make(files));
        ASSERT_EQ(context.status, RenameContext::Status::error);
        if (goOn)
            context = TransformationUtil::renameFiles(context);
        else
            TransformationUtil::noteFilesNotTried(context);

        EXPECT_EQ(entries(), QStringList({ QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt"), QStringLiteral("keep") }));
        for (const QString name : { "a.txt", "b.txt", "c.txt" })
            EXPECT_EQ(content(name), name.toUtf8());
        EXPECT_EQ(context.totalSuccess, 0);
        ASSERT_EQ(context.files.size(), 3);
        for (const File& file : std::as_const(context.files)) {
            const QString name = file.source.fileInfo->name + file.source.extSuffix();
            SCOPED_TRACE(name.toStdString());
            ASSERT_EQ(file.validation.errors.size(), 1) << errorsOf(file);
            if (name == QLatin1String("b.txt"))
                EXPECT_NE(errorsOf(file).find("Operation not permitted"), std::string::npos) << errorsOf(file);
            else
                EXPECT_EQ(errorsOf(file), inCycle.toStdString());
        }
    }
}

// What the disk will refuse is known before the run: a 3-cycle a.txt → b.txt
// → c.txt → a.txt through another file system, and one whose waiting file
// finds every temporary name taken, are refused in the preview, and the run
// then gets what the preview showed.
class CycleRefusalTest : public RenameRefusalTest {
protected:
    // Validates the cycle with b.txt at `b` and the first `takenParkingNames`
    // temporary names of a.txt taken, checks the rows' errors (of a, b and c),
    // then renames what passed.
    void expectPreviewAndRun(const QString& b, int takenParkingNames, const QStringList& errors)
    {
        for (const QString& name : entries())
            QFile::remove(path(name));
        touch(QStringLiteral("keep"));
        touch(QStringLiteral("a.txt"), "a");
        touch(QStringLiteral("c.txt"), "c");
        QFile file(b);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("b");
        file.close();
        for (int attempt = 1; attempt <= takenParkingNames; ++attempt)
            touch(QStringLiteral("a (renaming%1).txt").arg(attempt == 1 ? QString() : QStringLiteral(" %1").arg(attempt)), "taken");
        QList<File> files { File(QUrl::fromLocalFile(path(QStringLiteral("a.txt"))), false), File(QUrl::fromLocalFile(b), false),
            File(QUrl::fromLocalFile(path(QStringLiteral("c.txt"))), false) };
        files[0].transformed.setTransformedFullPath(b);
        files[1].transformed.setTransformedFullPath(path(QStringLiteral("c.txt")));
        files[2].transformed.setTransformedFullPath(path(QStringLiteral("a.txt")));
        FileValidationUtil::validateFiles(files);
        FileValidationUtil::validateUniquenessInterruptable(files);
        for (qsizetype i = 0; i < files.size(); ++i)
            EXPECT_EQ(errorsOf(files[i]), errors[i].toStdString()) << i;

        QList<File> toRename = files;
        toRename.removeIf([](const File& file) { return !file.validation.errors.isEmpty(); });
        const RenameContext context = TransformationUtil::renameFiles(RenameContext::make(toRename));
        EXPECT_EQ(context.status, RenameContext::Status::done);
        EXPECT_EQ(context.totalErrors, 0);
        const bool moved = errors[0].isEmpty();
        EXPECT_EQ(content(QStringLiteral("a.txt")), QByteArray(moved ? "c" : "a"));
        EXPECT_EQ(content(QStringLiteral("c.txt")), QByteArray(moved ? "b" : "c"));
        EXPECT_EQ(entries().filter(QStringLiteral(" 2.txt")), QStringList()) << "no counted name";
        QFile::remove(b);
    }

    const QString waitsForA = QStringLiteral("Not renamed: this file is in a cycle of renames with \"a.txt\", which cannot move.");
};

TEST_F(CycleRefusalTest, ACycleThroughAnotherFileSystemIsRefusedInThePreview)
{
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/brackenfold-test-XXXXXX"));
    if (!elsewhere.isValid() || ExtendedFileInfo::deviceKeyOf(elsewhere.path()) == ExtendedFileInfo::deviceKeyOf(root.path()))
        GTEST_SKIP() << "/dev/shm is missing or on the test folder's file system";
    // Files may be renamed there too.
    store->setValue(PreferenceKey::customDirectories.rawValue, QJsonArray { elsewhere.path() });
    const QString crossing = QStringLiteral("Not renamed: the new place is on another file system, and renaming cannot move a file there.");
    expectPreviewAndRun(elsewhere.path() + QStringLiteral("/b.txt"), 0, { crossing, crossing, waitsForA });
}

TEST_F(CycleRefusalTest, ACycleWhoseWaitingFileFindsEveryTemporaryNameTakenIsRefusedInThePreview)
{
    const QString noParking = QStringLiteral(
        "Not renamed: in its cycle of renames this file has to wait under a temporary name, and \"a (renaming).txt\" to \"a (renaming 100).txt\" are all taken.");
    {
        SCOPED_TRACE("all taken");
        expectPreviewAndRun(path(QStringLiteral("b.txt")), 100, { noParking, waitsForA, waitsForA });
    }
    {
        SCOPED_TRACE("one free");
        expectPreviewAndRun(path(QStringLiteral("b.txt")), 99, { {}, {}, {} });
    }
}

// A folder renamed moves before the file deep inside it, which the run then
// moves, renamed, one folder up, from inside the folder's new place. The new
// path of each fits the system's limit; the path the run moves the file from
// fits it (4,095 bytes) or not (4,096): then the preview refuses the file, and
// the folder alone moves, taking it along. The limit counts bytes: a shorter
// name of wider characters takes the file beyond it, and a longer name of
// narrower ones, from a file at the limit, does not. A folder whose new name
// is taken arrives under its counter, which counts too: the file's new path
// then goes into the folder that was there. The disk is asked the same.
TEST_F(RenameRefusalTest, AFileIsRefusedWhereTheMoveOfItsFolderTakesItBeyondThePathLimit)
{
    // Eight bytes a character (an ideograph and its variation selector), so
    // that the file's row stays within 1,024 characters whatever the length
    // of the test folder's own path.
    const QString wide = QString::fromUcs4(U"\U00020000\U000E0100");
    const QString longer = QStringLiteral("a") + wide.repeated(30);
    const QString ascii = QString(120, QLatin1Char('a'));
    const QString threeByte = QString(85, QChar(0x4e2d));
    const auto bytes = [](const QString& text) { return text.toUtf8().size(); };
    struct Case {
        const char* label;
        QString folder;
        QString renamed;
        // A folder stands at the new name already: the folder takes a counter.
        bool taken;
        // The path where the folder's move takes the file.
        qsizetype carriedBytes;
    };
    const Case cases[] = {
        { "a longer name, at the limit", QStringLiteral("a"), longer, false, 4095 },
        { "a longer name, beyond it", QStringLiteral("a"), longer, false, 4096 },
        { "fewer units of more bytes, at the limit", ascii, threeByte, false, 4095 },
        { "fewer units of more bytes, beyond it", ascii, threeByte, false, 4096 },
        { "more units of fewer bytes, from a file at the limit", threeByte, ascii, false, 4095 - bytes(threeByte) + bytes(ascii) },
        { "a longer name taken, its counter at the limit", QStringLiteral("a"), longer, true, 4095 },
        { "a longer name taken, its counter beyond it", QStringLiteral("a"), longer, true, 4096 },
        { "a name as long taken, its counter beyond it", QStringLiteral("a"), QStringLiteral("b"), true, 4096 },
    };
    // A name of `bytes` bytes: eight-byte characters, then ASCII for the rest.
    const auto nameOf = [&](qsizetype bytes) { return wide.repeated(bytes / 8) + QString(bytes % 8, QLatin1Char('d')); };
    const QString fileName = QString(246, QLatin1Char('l')) + QStringLiteral(".txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const bool beyond = c.carriedBytes >= 4096;
        const QString arrival = c.taken ? c.renamed + QStringLiteral(" 2") : c.renamed;
        for (const QString& name : entries())
            QDir(path(name)).removeRecursively();
        delegate->questions.clear();
        delegate->completions.clear();
        // Folders between the folder and the file, to make the path where
        // the folder takes the file `carriedBytes` long.
        qsizetype between = c.carriedBytes - (bytes(root.path()) + 1 + bytes(arrival) + 1 + fileName.size());
        QString folders;
        while (between > 0) {
            // Each name takes its slash, and none is left a name of nothing.
            const qsizetype name = std::min<qsizetype>(between - 1, between - 1 > 252 ? std::min<qsizetype>(252, between - 3) : 252);
            folders += QLatin1Char('/') + nameOf(name);
            between -= name + 1;
        }
        const QString file = c.folder + folders + QLatin1Char('/') + fileName;
        // Whatever the run did, the folder's old name at the top lets the tree be removed by its paths.
        const auto removeTree = qScopeGuard([&] {
            ::rename(QFile::encodeName(path(arrival)).constData(), QFile::encodeName(path(c.folder)).constData());
            QDir(path(c.folder)).removeRecursively();
        });
        ASSERT_EQ(bytes(root.path()) + 1 + bytes(arrival + folders + QLatin1Char('/') + fileName), c.carriedBytes);
        ASSERT_LT(bytes(path(file)), 4096);
        touch(file);
        if (c.taken)
            mkdir(c.renamed);
        listFiles({ c.folder, file });
        Transformer folderRule = replaceRule(path(c.folder), path(c.renamed));
        folderRule.transformScope = TransformScope::fullPath;
        const QString lastFolder = folders.mid(folders.lastIndexOf(QLatin1Char('/')) + 1);
        Transformer fileRule = replaceRule(lastFolder + QLatin1Char('/') + QString(246, QLatin1Char('l')), QStringLiteral("f"));
        fileRule.transformScope = TransformScope::fullPath;
        setRules({ folderRule, fileRule });
        runPreview();
        const QList<File> previewed = fileDataSource->getAllFiles();
        ASSERT_EQ(previewed.size(), 2);
        EXPECT_EQ(errorsOf(previewed[0]), "");
        EXPECT_EQ(previewed[0].transformed.transformedFullPath(), path(arrival));
        EXPECT_LT(bytes(previewed[1].transformed.transformedFullPath()), 4000);
        EXPECT_EQ(errorsOf(previewed[1]), beyond ? FileValidationUtil::Message::pathTooLongWhereItsFolderTakesIt.toStdString() : "");

        runRename();
        EXPECT_TRUE(delegate->questions.empty());
        EXPECT_EQ(delegate->completions, std::vector<QString> { beyond ? QStringLiteral("Renamed 1 file.") : QStringLiteral("Renamed 2 files.") });
        // Looked up from the folders' new places: the whole path may pass the limit.
        const int carriedTo = ::open(QFile::encodeName(path(arrival)).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(carriedTo, 0);
        const auto closeCarriedTo = qScopeGuard([&] { ::close(carriedTo); });
        const QString renamedFile = path(c.renamed + folders.first(folders.size() - lastFolder.size()) + QStringLiteral("f.txt"));
        const QString carriedFile = folders.mid(1) + QLatin1Char('/') + fileName;
        struct stat status {};
        EXPECT_EQ(::fstatat(carriedTo, QFile::encodeName(carriedFile).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0, beyond);
        EXPECT_EQ(::lstat(QFile::encodeName(renamedFile).constData(), &status) == 0, !beyond);
        EXPECT_EQ(entries(), (c.taken ? QStringList { c.renamed, arrival } : QStringList { c.renamed }));
    }
}

// The folder a file is in was to move, and so to take the file along only
// as far as its own new place; it stays instead, and the folder above that
// moves first takes it further, where the path the run would move the file
// from (to a short new path) is 4,096 bytes or more. The preview refuses the
// file, however the folder came to stay: its new name is taken (without
// counters), its move waits on a folder that waits for it, or the folder
// above takes the folder itself beyond the limit, listed after the file.
// Where the folder moves, the file goes.
TEST_F(RenameRefusalTest, AFileIsRefusedWhereItsFolderStaysAndTheFolderAboveTakesItBeyondThePathLimit)
{
    // Without counters, a folder whose new name is taken stays.
    setPreference(PreferenceKey::autoResolveDuplicates, false);
    // Eight bytes a character (an ideograph and its variation selector), so
    // that the row sent deep into the folder stays within 1,024 characters
    // whatever the length of the test folder's own path.
    const QString wide = QString::fromUcs4(U"\U00020000\U000E0100");
    const QString longer = QStringLiteral("a") + wide.repeated(30);
    const QString inner = QStringLiteral("b") + wide.repeated(30);
    const QString fileName = QStringLiteral("x.txt");
    const auto bytes = [](const QString& text) { return text.toUtf8().size(); };
    enum class Why { moves, nameTaken, waitsInACycle, itselfBeyond };
    const struct {
        const char* label;
        Why why;
    } cases[] = {
        { "it moves", Why::moves },
        { "its new name is taken", Why::nameTaken },
        { "it waits on a folder that waits for it", Why::waitsInACycle },
        { "it is taken beyond the limit itself", Why::itselfBeyond },
    };
    const auto nameOf = [&](qsizetype bytes) { return wide.repeated(bytes / 8) + QString(bytes % 8, QLatin1Char('d')); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const QString& name : entries()) {
            if (QFileInfo(path(name)).isDir())
                QDir(path(name)).removeRecursively();
            else
                QFile::remove(path(name));
        }
        delegate->questions.clear();
        delegate->completions.clear();
        // Where the folder above takes the folder: 4,090 bytes, or 4,096 to be beyond.
        const qsizetype carriedFolderBytes = c.why == Why::itselfBeyond ? 4096 : 4096 - 1 - fileName.size();
        qsizetype between = carriedFolderBytes - (bytes(root.path()) + 1 + bytes(longer) + 1 + bytes(inner));
        QString folders;
        while (between > 0) {
            const qsizetype name = std::min<qsizetype>(between - 1, between - 1 > 252 ? std::min<qsizetype>(252, between - 3) : 252);
            folders += QLatin1Char('/') + nameOf(name);
            between -= name + 1;
        }
        const QString folder = QStringLiteral("a") + folders + QLatin1Char('/') + inner;
        const QString file = folder + QLatin1Char('/') + fileName;
        const auto removeTree = qScopeGuard([&] {
            ::rename(QFile::encodeName(path(longer)).constData(), QFile::encodeName(path(QStringLiteral("a"))).constData());
            QDir(path(QStringLiteral("a"))).removeRecursively();
        });
        ASSERT_EQ(bytes(root.path()) + 1 + bytes(longer + folders + QLatin1Char('/') + inner), carriedFolderBytes);
        touch(file);
        const auto fullPathRule = [](const QString& find, const QString& replace) {
            Transformer rule = replaceRule(find, replace);
            rule.transformScope = TransformScope::fullPath;
            return rule;
        };
        // The folder above grows; the folder, of a long name, goes to "c"
        // beside it, or into "y", which goes into it; the file to the top.
        QList<Transformer> rules { fullPathRule(path(QStringLiteral("a")), path(longer)) };
        QStringList listed { QStringLiteral("a"), folder, file };
        if (c.why == Why::waitsInACycle) {
            mkdir(QStringLiteral("y"));
            listed << QStringLiteral("y");
            rules << fullPathRule(path(QStringLiteral("y")), path(folder + QStringLiteral("/y")));
            rules << fullPathRule(path(longer + folders + QLatin1Char('/') + inner), path(QStringLiteral("y/c")));
            rules << fullPathRule(path(QStringLiteral("y/c/") + fileName), path(QStringLiteral("f.txt")));
        } else {
            rules << fullPathRule(QLatin1Char('/') + inner, QStringLiteral("/c"));
            rules << fullPathRule(path(longer + folders + QStringLiteral("/c/") + fileName), path(QStringLiteral("f.txt")));
        }
        if (c.why == Why::nameTaken)
            touch(QStringLiteral("a") + folders + QStringLiteral("/c"));
        if (c.why == Why::itselfBeyond)
            listed.swapItemsAt(1, 2);
        listFiles(listed);
        setRules(rules);
        runPreview();
        const QList<File> previewed = fileDataSource->getAllFiles();
        ASSERT_EQ(previewed.size(), listed.size());
        const File& folderRow = previewed[c.why == Why::itselfBeyond ? 2 : 1];
        const File& fileRow = previewed[c.why == Why::itselfBeyond ? 1 : 2];
        const bool moves = c.why == Why::moves;
        EXPECT_EQ(errorsOf(previewed[0]), "");
        EXPECT_EQ(errorsOf(folderRow).empty(), moves) << errorsOf(folderRow);
        EXPECT_EQ(fileRow.transformed.transformedFullPath(), path(QStringLiteral("f.txt")));
        EXPECT_EQ(errorsOf(fileRow), moves ? "" : FileValidationUtil::Message::pathTooLongWhereItsFolderTakesIt.toStdString());

        runRename();
        EXPECT_TRUE(delegate->questions.empty());
        EXPECT_EQ(delegate->completions, std::vector<QString> { moves ? QStringLiteral("Renamed 3 files.") : QStringLiteral("Renamed 1 file.") });
        // Looked up from the folder above: the whole path may pass the limit.
        const int above = ::open(QFile::encodeName(path(longer)).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(above, 0);
        const auto closeAbove = qScopeGuard([&] { ::close(above); });
        struct stat status {};
        const QString carried = folders.mid(1) + QLatin1Char('/') + inner + QLatin1Char('/') + fileName;
        EXPECT_EQ(::fstatat(above, QFile::encodeName(carried).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0, !moves);
        EXPECT_EQ(exists(QStringLiteral("f.txt")), moves);
    }
}
