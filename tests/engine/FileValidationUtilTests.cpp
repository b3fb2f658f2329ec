// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineTestSupport.h"
#include "StagedFolding.h"
#include "engine/CaseFolding.h"
#include "engine/FileValidationUtil.h"
#include "engine/TransformationUtil.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <optional>

#include <unistd.h>

using namespace FileValidationUtil;

namespace {

struct NameCase {
    const char* label;
    QString name;
    QString ext;
    QSet<QString> errors;
};

} // namespace

class FileValidationUtilTest : public EngineTest {
protected:
    File fileNamed(const QString& name, const QString& ext)
    {
        File file(QUrl::fromLocalFile(touch(QStringLiteral("dir/original.txt"))), false);
        file.transformed.transformedName = NormalizedText<FileTransformRules::name>::unnormalized(name);
        file.transformed.transformedExt = NormalizedText<FileTransformRules::ext>::unnormalized(ext);
        return file;
    }
    // Files at dir/<name>.txt that all move to the given names in dir.
    QList<File> moves(const QList<std::pair<QString, QString>>& pairs)
    {
        QList<File> files;
        for (const auto& [from, to] : pairs) {
            touch(QStringLiteral("dir/") + from);
            files << fileTo(QStringLiteral("dir/") + from, QStringLiteral("dir/") + to);
        }
        return files;
    }
};

TEST_F(FileValidationUtilTest, MessagesOfOneNewName)
{
    const QString dots254 = QString(254, QLatin1Char('e'));
    const NameCase cases[] = {
        { "plain name", "report", "pdf", {} },
        { "empty name", "", "txt", { Message::empty } },
        { "only dots", "...", "", { "Filename is empty" } },
        { "only spaces", "   ", "txt", { "Filename is empty" } },
        { "dots and spaces", " . .", "txt", { "Filename is empty" } },
        { "a letter among dots and spaces", " .a.", "txt", {} },
        { "only no-break spaces", QString(2, QChar(0x00A0)), "txt", { "Filename is empty" } },
        { "a line of spaces after a vertical tab", QStringLiteral("a\v "), "txt", { "Filename is empty" } },
        { "line of dots after a line feed", "abc\n..", "", { "Filename is empty", "Filename contains invalid characters: line feed" } },
        { "line feed in the name", "a\nb", "txt", { "Filename contains invalid characters: line feed" } },
        { "tab in the name", "a\tb", "txt", { "Filename contains invalid characters: tab" } },
        { "line feed in the extension", "name", "t\nx", {} },
        { "tab, carriage return and slash", "a\tb\rc/d", "t/x",
            { "Filename contains invalid characters: tab, carriage return, \u201c/\u201d" } },
        { "slash in the name", "a/b", "txt", { "Filename contains invalid characters: \u201c/\u201d" } },
        { "slash in the extension", "a", "t/x", { "Filename contains invalid characters: \u201c/\u201d" } },
        { "NUL in the name", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "txt", { "Filename contains invalid characters: NUL" } },
        { "a single dot", ".", "", { "Filename is empty" } },
        { "two dots", "..", "", { "Filename is empty" } },
        { "dot and extension make 256", "a", dots254, { Message::tooLong } },
        { "dot and extension make 255", "a", QString(253, QLatin1Char('e')), {} },
        { "255 characters without extension", QString(255, QLatin1Char('n')), "", {} },
        { "256 characters without extension", QString(256, QLatin1Char('n')), "", { Message::tooLong } },
        { "few characters, too many UTF-8 bytes", QString(130, QChar(0x00E9)), "", { Message::tooLong } },
        { "one character of many code points", QStringLiteral("e") + QString(300, QChar(0x0301)), "", { Message::tooLong } },
        { "85 three-byte characters and an extension", QString(85, QChar(0x4E2D)), "t", { Message::tooLong } },
        { "84 three-byte characters and an extension", QString(84, QChar(0x4E2D)), "tx", {} },
        { "63 four-byte characters and an extension", QString::fromUtf8("\xF0\x9F\x93\xB7").repeated(63), "tx", {} },
        { "64 four-byte characters", QString::fromUtf8("\xF0\x9F\x93\xB7").repeated(64), "", { Message::tooLong } },
    };
    for (const NameCase& c : cases) {
        File file = fileNamed(c.name, c.ext);
        validateFile(file);
        EXPECT_EQ(file.validation.errors, c.errors) << c.label;
        EXPECT_TRUE(file.validation.warnings.isEmpty()) << c.label;
    }
}

TEST_F(FileValidationUtilTest, FolderRulesAndFoldersWithoutName)
{
    File folder(QUrl::fromLocalFile(mkdir(QStringLiteral("folder"))), false);
    validateFile(folder);
    EXPECT_TRUE(folder.validation.errors.isEmpty()) << "a folder has no name of its own, so it is never empty";

    folder.transformed.transformedPath = path(QStringLiteral("folder/../escape"));
    validateFile(folder);
    EXPECT_TRUE(folder.validation.errors.contains(QStringLiteral("Folder name is not allowed to be two dots (\"..\")")));

    File outside = fileNamed(QStringLiteral("a"), QStringLiteral("txt"));
    outside.transformed.transformedPath = QStringLiteral("/etc/brackenfold");
    validateFile(outside);
    ASSERT_EQ(outside.validation.errors.size(), 1);
    EXPECT_TRUE(outside.validation.errors.begin()->startsWith(QStringLiteral("Path should start with")));
}

TEST_F(FileValidationUtilTest, ValidationStartsFromCleanVerdicts)
{
    File file = fileNamed(QString(), QStringLiteral("txt"));
    file.validation.insertWarning(QStringLiteral("old"));
    validateFile(file);
    file.transformed.transformedName = QStringLiteral("fine");
    validateFile(file);
    EXPECT_TRUE(file.validation.errors.isEmpty());
    EXPECT_TRUE(file.validation.warnings.isEmpty());
}

TEST_F(FileValidationUtilTest, DuplicatesGetCountersInListOrder)
{
    QList<File> files = moves({ { "1.txt", "a.txt" }, { "2.txt", "a.txt" }, { "3.txt", "a.txt" } });
    validateFiles(files);
    validateUniquenessInterruptable(files);
    EXPECT_EQ(files[0].transformed.uniqueSuffix, QString());
    EXPECT_TRUE(files[0].validation.warnings.isEmpty());
    EXPECT_EQ(files[1].transformed.uniqueSuffix, QStringLiteral(" 2"));
    EXPECT_EQ(files[1].validation.warnings, QSet<QString> { QStringLiteral("Filename is not unique. A numeric suffix '2' has been added.") });
    EXPECT_EQ(files[2].transformed.uniqueSuffix, QStringLiteral(" 3"));
    EXPECT_EQ(files[2].transformed.transformedFullPath(), path(QStringLiteral("dir/a 3.txt")));

    // A clash of many files: each counted file says its own counter, and the
    // first and an unclashed one say nothing.
    QList<std::pair<QString, QString>> many;
    for (int i = 0; i < 1500; ++i)
        many.append({ QStringLiteral("m%1.txt").arg(i), QStringLiteral("same.txt") });
    many.append({ QStringLiteral("alone.txt"), QStringLiteral("other.txt") });
    files = moves(many);
    validateFiles(files);
    validateUniquenessInterruptable(files);
    EXPECT_TRUE(files[0].validation.warnings.isEmpty());
    EXPECT_TRUE(files.last().validation.warnings.isEmpty());
    for (qsizetype i = 1; i < 1500; ++i) {
        const QString counter = QString::number(i + 1);
        ASSERT_EQ(files[i].transformed.uniqueSuffix, QLatin1Char(' ') + counter) << i;
        ASSERT_EQ(files[i].validation.warnings,
            QSet<QString> { QStringLiteral("Filename is not unique. A numeric suffix '%1' has been added.").arg(counter) })
            << i;
    }
}

TEST_F(FileValidationUtilTest, WithoutCountersOnlyTheFirstFileKeepsTheName)
{
    setPreference(PreferenceKey::autoResolveDuplicates, false);
    QList<File> files = moves({ { "1.txt", "a.txt" }, { "2.txt", "a.txt" }, { "3.txt", "a.txt" } });
    validateFiles(files);
    validateUniquenessInterruptable(files);
    EXPECT_TRUE(files[0].validation.errors.isEmpty());
    for (qsizetype i = 1; i < files.size(); ++i) {
        EXPECT_EQ(files[i].validation.errors, QSet<QString> { Message::notUnique }) << i;
        EXPECT_EQ(files[i].transformed.uniqueSuffix, QString()) << i;
    }
    const FileValidationResult totals = countFiles(files);
    EXPECT_EQ(totals.errorCount, 2);
    EXPECT_EQ(totals.renameCount, 1);
}

// A list checked again, as the store holds it after an earlier check: the
// counters are looked for afresh, so one whose clash has gone goes too.
TEST_F(FileValidationUtilTest, ACheckAgainLooksForCountersAfresh)
{
    QList<File> files = moves({ { "1.txt", "a.txt" }, { "2.txt", "a.txt" } });
    validateFiles(files);
    validateUniquenessInterruptable(files);
    ASSERT_EQ(files[1].transformed.uniqueSuffix, QStringLiteral(" 2"));
    files[0].transformed.transformedName = QStringLiteral("z");
    validateFiles(files);
    validateUniquenessInterruptable(files);
    EXPECT_EQ(files[1].transformed.transformedFullPath(), path(QStringLiteral("dir/a.txt")));
    EXPECT_TRUE(files[1].validation.warnings.isEmpty());
}

// A file that cannot go where it wants stays where it is, so its place is
// taken: a file that wanted that place gives way too, whether it comes before
// or after it in the list, and so on down a chain.
TEST_F(FileValidationUtilTest, AFileThatStaysKeepsItsPlace)
{
    const QString longName = QString(254, QLatin1Char('n')); // with " 2": too long
    struct Case {
        const char* label;
        bool autoResolve;
        QList<std::pair<QString, QString>> moves;
        QList<QSet<QString>> errors;
        QStringList names; // where each file is shown
    };
    const QSet<QString> none;
    const Case cases[] = {
        { "no counters, onto an item on disk, the file that stays comes second", false,
            { { "a.txt", "b.txt" }, { "b.txt", "c.txt" } }, { { Message::notUnique }, { Message::alreadyExists } },
            { "b.txt", "c.txt" } },
        { "no counters, the file that stays comes first", false,
            { { "b.txt", "c.txt" }, { "a.txt", "b.txt" } }, { { Message::alreadyExists }, { Message::notUnique } },
            { "c.txt", "b.txt" } },
        { "no counters, a chain of three", false,
            { { "a.txt", "b.txt" }, { "x.txt", "a.txt" }, { "b.txt", "c.txt" } },
            { { Message::notUnique }, { Message::notUnique }, { Message::alreadyExists } }, { "b.txt", "a.txt", "c.txt" } },
        { "counters, onto an item on disk", true,
            { { "a.txt", "b.txt" }, { "b.txt", "c.txt" } }, { none, none }, { "b.txt", "c 2.txt" } },
        { "counters, a counter too long for the name", true,
            { { "y.txt", "x.txt" }, { "1.txt", longName }, { "x.txt", longName } },
            { none, none, { Message::tooLong } }, { "x 2.txt", longName, longName + " 2" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        setPreference(PreferenceKey::autoResolveDuplicates, c.autoResolve);
        touch(QStringLiteral("dir/c.txt"), "unlisted");
        QList<File> files = moves(c.moves);
        validateFiles(files);
        validateUniquenessInterruptable(files);
        for (qsizetype i = 0; i < files.size(); ++i) {
            EXPECT_EQ(files[i].validation.errors, c.errors[i]) << i;
            EXPECT_EQ(files[i].transformed.transformedFullPath(), path(QStringLiteral("dir/") + c.names[i])) << i;
            // A file that looked again says only the counter it has now.
            const QString& suffix = files[i].transformed.uniqueSuffix;
            EXPECT_EQ(files[i].validation.warnings,
                suffix.isEmpty() ? QSet<QString>() : QSet<QString> { Message::suffixAdded(suffix) }) << i;
        }
        QDir(path(QStringLiteral("dir"))).removeRecursively();
    }
}

// Names no rule changed are the disk's own: never an error, however odd; the
// same checks still hold for a name a rule made.
TEST_F(FileValidationUtilTest, UnchangedNamesAreNeverErrors)
{
    for (const QString& name : { QStringLiteral("..two_dots"), QStringLiteral("..."), QStringLiteral(" "), QStringLiteral("line\nfeed.txt") }) {
        File file(QUrl::fromLocalFile(touch(name)), false);
        validateFile(file);
        EXPECT_TRUE(file.validation.errors.isEmpty()) << name.toStdString();
        file.transformed.transformedName = file.transformed.transformedName.value() + QStringLiteral("\n.");
        validateFile(file);
        EXPECT_FALSE(file.validation.errors.isEmpty()) << name.toStdString();
    }
}

// Counters carry on from the last clash of the same name, yet never skip one
// that is free: a counter another file wants outright, or one an unlisted item
// holds on disk, is passed over; other names count on their own.
TEST_F(FileValidationUtilTest, CountersOfInterleavedClashes)
{
    touch(QStringLiteral("dir/a 3.txt"), "unlisted");
    QList<File> files = moves({ { "1.txt", "a.txt" }, { "2.txt", "a.txt" }, { "3.txt", "a 2.txt" }, { "4.txt", "a.txt" },
        { "5.txt", "b.txt" }, { "6.txt", "b.txt" }, { "7.txt", "a.txt" }, { "8.txt", "a 6.txt" }, { "9.txt", "a.txt" } });
    validateFiles(files);
    validateUniquenessInterruptable(files);
    const QStringList expected { "a.txt", "a 2.txt", "a 2 2.txt", "a 4.txt", "b.txt", "b 2.txt", "a 5.txt", "a 6.txt", "a 7.txt" };
    for (qsizetype i = 0; i < files.size(); ++i)
        EXPECT_EQ(files[i].transformed.transformedFullPath(), path(QStringLiteral("dir/") + expected[i])) << i;
}

TEST_F(FileValidationUtilTest, APathThatStaysIsTakenAndTheMoverGivesWay)
{
    for (const bool autoResolve : { true, false }) {
        setPreference(PreferenceKey::autoResolveDuplicates, autoResolve);
        touch(QStringLiteral("dir/a.txt"));
        QList<File> files = moves({ { "b.txt", "a.txt" } });
        files.prepend(fileTo(QStringLiteral("dir/a.txt"), QStringLiteral("dir/a.txt")));
        validateFiles(files);
        validateUniquenessInterruptable(files);
        EXPECT_TRUE(files[0].validation.warnings.isEmpty());
        if (autoResolve) {
            EXPECT_EQ(files[1].transformed.uniqueSuffix, QStringLiteral(" 2"));
        } else {
            EXPECT_EQ(files[1].transformed.uniqueSuffix, QString());
            EXPECT_EQ(files[1].validation.errors, QSet<QString> { Message::notUnique }) << "the run would refuse it";
            const FileValidationResult totals = countFiles(files);
            EXPECT_EQ(totals.errorCount, 1);
            EXPECT_EQ(totals.renameCount, 0);
        }
    }
}

TEST_F(FileValidationUtilTest, SwapsAndCaseVariantsAreNoDuplicates)
{
    QList<File> files = moves({ { "a.txt", "b.txt" }, { "b.txt", "a.txt" }, { "c.txt", "X.txt" }, { "d.txt", "x.txt" } });
    validateFiles(files);
    validateUniquenessInterruptable(files);
    for (const File& file : files) {
        EXPECT_TRUE(file.validation.warnings.isEmpty()) << file.transformed.transformedFullPath().toStdString();
        EXPECT_EQ(file.transformed.uniqueSuffix, QString());
    }
}

// The limit is in bytes: a name of few characters that take three bytes each
// is too long with its counter as surely as a long plain one.
TEST_F(FileValidationUtilTest, ACounterThatMakesTheNameTooLongIsAnError)
{
    const struct {
        const char* label;
        QString name;
        bool tooLong;
    } cases[] = {
        { "254 plain characters, 256 bytes with the counter", QString(254, QLatin1Char('n')), true },
        { "253 plain characters, 255 bytes with the counter", QString(253, QLatin1Char('n')), false },
        { "85 three-byte characters, 257 bytes with the counter", QString(85, QChar(0x4E2D)), true },
        { "84 three-byte characters, 254 bytes with the counter", QString(84, QChar(0x4E2D)), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QList<File> files = moves({ { "1.txt", c.name }, { "2.txt", c.name } });
        validateFiles(files);
        EXPECT_TRUE(files[1].validation.errors.isEmpty());
        validateUniquenessInterruptable(files);
        EXPECT_EQ(files[1].transformed.uniqueSuffix, QStringLiteral(" 2"));
        EXPECT_EQ(files[1].validation.errors.contains(Message::tooLong), c.tooLong);
    }
}

TEST_F(FileValidationUtilTest, AFolderWithACounterIsLengthCheckedToo)
{
    const QString longName = QString(254, QLatin1Char('n')); // with " 2": 256 bytes
    mkdir(QStringLiteral("dir/one"));
    mkdir(QStringLiteral("dir/two"));
    QList<File> files { fileTo(QStringLiteral("dir/one"), QStringLiteral("dir/") + longName),
        fileTo(QStringLiteral("dir/two"), QStringLiteral("dir/") + longName) };
    validateFiles(files);
    validateUniquenessInterruptable(files);
    EXPECT_EQ(files[1].transformed.uniqueSuffix, QStringLiteral(" 2"));
    EXPECT_TRUE(files[1].validation.errors.contains(Message::tooLong));
}

// Two folders want one name and the first in list order gets it; the other
// takes a counter, or stays without counters, and a file in it that stays
// goes along. In every list order, the first folder's file keeps its name
// there, and a file sent to the other's counted name meets the file that
// stays in it.
TEST_F(FileValidationUtilTest, WhatAFolderTakesAlongGoesWhereTheFolderArrives)
{
    mkdir(QStringLiteral("one"));
    mkdir(QStringLiteral("two"));
    touch(QStringLiteral("one/a.txt"));
    touch(QStringLiteral("two/a.txt"));
    touch(QStringLiteral("x.txt"));
    const QList<std::pair<QString, QString>> rows { { "one", "n" }, { "two", "n" }, { "one/a.txt", "n/a.txt" }, { "two/a.txt", "two/a.txt" },
        { "x.txt", "n 2/a.txt" } };
    for (const bool autoResolve : { true, false }) {
        setPreference(PreferenceKey::autoResolveDuplicates, autoResolve);
        std::vector<int> order(rows.size());
        std::iota(order.begin(), order.end(), 0);
        do {
            QList<File> files;
            QString orderText;
            for (const int row : order) {
                files << fileTo(rows[row].first, rows[row].second);
                orderText += rows[row].first + QLatin1Char(',');
            }
            SCOPED_TRACE((orderText + (autoResolve ? " counters" : " no counters")).toStdString());
            validateFiles(files);
            validateUniquenessInterruptable(files);
            const auto at = [&](int row) -> File& { return files[std::find(order.cbegin(), order.cend(), row) - order.cbegin()]; };
            const auto shown = [&](const File& file) { return file.transformed.transformedFullPath().mid(path(QString()).size()).toStdString(); };
            const bool oneFirst = std::find(order.cbegin(), order.cend(), 0) < std::find(order.cbegin(), order.cend(), 1);
            File& first = at(oneFirst ? 0 : 1);
            File& second = at(oneFirst ? 1 : 0);
            File& firstsFile = at(oneFirst ? 2 : 3);
            EXPECT_EQ(shown(first), "n");
            EXPECT_TRUE(first.validation.errors.isEmpty());
            // Its file ends at n/a.txt, moved there or taken along.
            EXPECT_TRUE(firstsFile.validation.errors.isEmpty()) << firstsFile.validation.errors.values().join(QLatin1Char(';')).toStdString();
            EXPECT_EQ(firstsFile.transformed.uniqueSuffix.toStdString(), "");
            if (oneFirst)
                EXPECT_EQ(shown(firstsFile), "n/a.txt");
            if (autoResolve) {
                EXPECT_EQ(shown(second), "n 2");
                EXPECT_TRUE(second.validation.errors.isEmpty());
            } else {
                EXPECT_EQ(second.validation.errors, QSet<QString> { Message::notUnique });
            }
            // Where the second folder arrives with its file, or nowhere.
            File& x = at(4);
            const bool meetsAFile = autoResolve && oneFirst;
            EXPECT_EQ(shown(x), meetsAFile ? "n 2/a 2.txt" : "n 2/a.txt");
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

// The preview shows the name the rename will use: an item on disk that stays
// takes its name, one that leaves in this run does not. A folder that many
// files move into is read at once instead of asked name by name: the same
// answers either way.
TEST_F(FileValidationUtilTest, TargetsTakenOnDisk)
{
    struct Case {
        const char* label;
        bool autoResolve;
        int others; // further files moving into the folder
        QString suffix;
        QSet<QString> errors;
    };
    const Case cases[] = {
        { "counter", true, 0, QStringLiteral(" 3"), {} }, // "b 2.txt" is taken too
        { "no counters", false, 0, QString(), { Message::alreadyExists } },
        { "counter, crowded folder", true, 60, QStringLiteral(" 3"), {} },
        { "no counters, crowded folder", false, 60, QString(), { Message::alreadyExists } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        setPreference(PreferenceKey::autoResolveDuplicates, c.autoResolve);
        touch(QStringLiteral("dir/b.txt"), "unlisted");
        touch(QStringLiteral("dir/b 2.txt"), "unlisted");
        ASSERT_EQ(::symlink("nowhere", QFile::encodeName(path(QStringLiteral("dir/dangling.txt"))).constData()), 0);
        // a takes b, which is unlisted; x takes y, which leaves; z takes a dangling link.
        QList<File> files = moves({ { "a.txt", "b.txt" }, { "x.txt", "y.txt" }, { "y.txt", "w.txt" }, { "z.txt", "dangling.txt" } });
        for (int i = 0; i < c.others; ++i)
            files << moves({ { QStringLiteral("o%1.txt").arg(i), QStringLiteral("p%1.txt").arg(i) } });
        validateFiles(files);
        validateUniquenessInterruptable(files);
        for (qsizetype i = 4; i < files.size(); ++i)
            ASSERT_TRUE(files[i].validation.warnings.isEmpty() && files[i].validation.errors.isEmpty());
        EXPECT_EQ(files[0].transformed.uniqueSuffix, c.suffix);
        EXPECT_EQ(files[0].validation.errors, c.errors);
        EXPECT_EQ(files[1].transformed.uniqueSuffix, QString()) << "a name freed by the run is free";
        EXPECT_TRUE(files[1].validation.errors.isEmpty());
        EXPECT_FALSE(files[3].transformed.uniqueSuffix.isEmpty() && files[3].validation.errors.isEmpty())
            << "a dangling link takes its name";
        QDir(path(QStringLiteral("dir"))).removeRecursively();
    }
}

// The preview shows the name the disk will take. What is found under another
// spelling is the file itself only where the folder folds case, which the
// folder answers (looked up here through staged answers); the inode cannot
// tell: a hard link shares it, and some file systems give each spelling its own.
TEST_F(FileValidationUtilTest, TheFileItselfUnderAnotherSpellingAndOtherItemsOnDisk)
{
    const auto hardLink = [this](const char* from, const char* to) {
        ASSERT_EQ(::link(QFile::encodeName(path(QString::fromLatin1(from))).constData(),
                      QFile::encodeName(path(QString::fromLatin1(to))).constData()),
            0);
    };
    // A folder that folds: any other spelling of a listed name is found; by
    // Unicode where it carries the case-folding attribute, else by letter pairs.
    using Fold = CaseFolding::Fold;
    const auto folding = [](Fold fold) {
        return CaseFolding::Lookups { [](const QString&, const QString&) { return true; },
            [](const QString&) { return std::optional(QStringList { QStringLiteral("x.txt") }); },
            [fold](const QString&) { return fold == Fold::unicode; } };
    };
    struct Case {
        const char* label;
        std::function<void()> disk;
        Fold fold;
        QList<std::pair<QString, QString>> moves;
        QStringList expected; // the names the moves get, in order
    };
    const Case cases[] = {
        { "a hard link under another name is an item of its own", [&] { hardLink("dir/h1.txt", "dir/h2.txt"); }, Fold::none,
            { { "h1.txt", "h2.txt" } }, { "h2 2.txt" } },
        { "case only, one inode for both spellings, folding folder", [&] { hardLink("dir/abc.txt", "dir/ABC.txt"); }, Fold::letterCase,
            { { "abc.txt", "ABC.txt" } }, { "ABC.txt" } },
        { "case only, each spelling its own inode, folding folder", [&] { touch(QStringLiteral("dir/ABC.txt")); }, Fold::letterCase,
            { { "abc.txt", "ABC.txt" } }, { "ABC.txt" } },
        { "case only onto a hard link, folder that does not fold", [&] { hardLink("dir/abc.txt", "dir/ABC.txt"); }, Fold::none,
            { { "abc.txt", "ABC.txt" } }, { "ABC 2.txt" } },
        { "two targets that differ in case only, folding folder", {}, Fold::letterCase,
            { { "x.txt", "A.txt" }, { "y.txt", "a.txt" }, { "z.txt", "A 2.TXT" } }, { "A.txt", "a 2.txt", "A 2 2.TXT" } },
        { "two targets that differ in case only, folder that does not fold", {}, Fold::none,
            { { "x.txt", "A.txt" }, { "y.txt", "a.txt" } }, { "A.txt", "a.txt" } },
        // The folder "é" is no other spelling of the file "É" decomposed: the move meets it.
        { "a decomposed name respelled to the composed name of a folder beside it, letter-pair folder",
            [&] { mkdir(QStringLiteral("dir/\u00E9")); }, Fold::letterCase, { { QString::fromUtf8("E\u0301"), QString::fromUtf8("\u00E9") } },
            { QString::fromUtf8("\u00E9 2") } },
    };
    // Two targets spelled otherwise: Unicode folds the Kelvin sign to an ASCII
    // "k", "ß" to "ss", "ǅ" to "ǆ" and a decomposed accent to the composed
    // one, where exFAT's letter pairs keep each apart; both fold "é" to "É".
    struct Spellings {
        const char* what;
        const char* first;
        const char* second;
        bool letterPairsFold;
    };
    const Spellings spellings[] = {
        { "a plain name and the Kelvin sign", "K", "\u212A", false },
        { "sharp s and double s", "\u00DF", "SS", false },
        { "a title-case letter and its capital", "\u01C5", "\u01C4", false },
        { "a decomposed and a composed accent", "e\u0301", "\u00E9", false },
        { "an accented letter and its capital", "\u00E9", "\u00C9", true },
    };
    QList<Case> all(std::cbegin(cases), std::cend(cases));
    for (const Spellings& pair : spellings) {
        const QString first = QString::fromUtf8(pair.first);
        const QString second = QString::fromUtf8(pair.second);
        all << Case { pair.what, {}, Fold::unicode, { { "x.txt", first + ".txt" }, { "y.txt", second + ".txt" } },
            { first + ".txt", second + " 2.txt" } };
        all << Case { pair.what, {}, Fold::letterCase, { { "x.txt", first + ".txt" }, { "y.txt", second + ".txt" } },
            { first + ".txt", second + (pair.letterPairsFold ? " 2.txt" : ".txt") } };
    }
    for (const Case& c : std::as_const(all)) {
        SCOPED_TRACE(std::string(c.label) + ", folding " + std::to_string(int(c.fold)));
        for (const auto& [from, to] : c.moves)
            touch(QStringLiteral("dir/") + from);
        if (c.disk)
            c.disk();
        QList<std::pair<QString, QString>> moved;
        for (const auto& [from, to] : c.moves)
            moved << std::pair { from, to };
        QList<File> files = moves(moved);
        std::optional<CaseFolding::ScopedLookups> staged;
        if (c.fold != Fold::none)
            staged.emplace(folding(c.fold));
        validateFiles(files);
        validateUniquenessInterruptable(files);
        for (qsizetype i = 0; i < files.size(); ++i) {
            EXPECT_EQ(files[i].transformed.transformedFullPath(), path(QStringLiteral("dir/") + c.expected[i])) << i;
            EXPECT_TRUE(files[i].validation.errors.isEmpty());
        }
        QDir(path(QStringLiteral("dir"))).removeRecursively();
    }
}

// A file that stays keeps its place under every spelling where the folder
// folds case: a mover that took another spelling of it gives way.
TEST_F(FileValidationUtilTest, AFileThatStaysKeepsEverySpellingOfItsPlaceWhereTheFolderFolds)
{
    const CaseFolding::Lookups folding { [](const QString&, const QString&) { return true; },
        [](const QString&) { return std::optional(QStringList { QStringLiteral("x.txt") }); } };
    setPreference(PreferenceKey::autoResolveDuplicates, false);
    for (const bool folds : { true, false }) {
        SCOPED_TRACE(folds ? "folding folder" : "folder that does not fold");
        touch(QStringLiteral("dir/c.txt"), "unlisted");
        // The second file cannot go to "c.txt" and stays at "b.txt", which the first took as "B.txt".
        QList<File> files = moves({ { "p.txt", "B.txt" }, { "b.txt", "c.txt" } });
        std::optional<CaseFolding::ScopedLookups> staged;
        if (folds)
            staged.emplace(folding);
        validateFiles(files);
        validateUniquenessInterruptable(files);
        EXPECT_EQ(files[1].validation.errors, QSet<QString> { Message::alreadyExists });
        EXPECT_EQ(files[0].validation.errors, folds ? QSet<QString> { Message::notUnique } : QSet<QString>());
        QDir(path(QStringLiteral("dir"))).removeRecursively();
    }
}

// A hard link at the target: the run lands where the preview said.
TEST_F(FileValidationUtilTest, AHardLinkAtTheTargetGivesTheRunsName)
{
    touch(QStringLiteral("dir/h1.txt"), "h");
    ASSERT_EQ(::link(QFile::encodeName(path(QStringLiteral("dir/h1.txt"))).constData(),
                  QFile::encodeName(path(QStringLiteral("dir/h2.txt"))).constData()),
        0);
    QList<File> files { fileTo(QStringLiteral("dir/h1.txt"), QStringLiteral("dir/h2.txt")) };
    validateFiles(files);
    validateUniquenessInterruptable(files);
    const QString previewed = files[0].transformed.transformedFullPath();
    const RenameContext result = TransformationUtil::renameFiles(RenameContext::make(files));
    EXPECT_EQ(result.totalSuccess, 1);
    EXPECT_EQ(result.files[0].source.fileInfo->fullPath, previewed);
    EXPECT_EQ(previewed, path(QStringLiteral("dir/h2 2.txt")));
}

// A folder the run cannot write into is refused in the preview, with the
// words the run would stop with: the folder itself, or the folder in which
// a missing one would have to be made.
TEST_F(FileValidationUtilTest, AFolderTheRunCannotWriteIsRefusedAsUser)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    touch(QStringLiteral("locked/a"));
    touch(QStringLiteral("open/c"));
    touch(QStringLiteral("open/e"));
    const QList<File> listed { fileTo(QStringLiteral("locked/a"), QStringLiteral("locked/b")),
        fileTo(QStringLiteral("open/c"), QStringLiteral("locked/new/d")), fileTo(QStringLiteral("open/e"), QStringLiteral("open/f")) };
    const QByteArray locked = QFile::encodeName(path(QStringLiteral("locked")));
    ::chmod(locked.constData(), 0555);
    QList<File> files = listed;
    const FileValidationResult answered = validateUniquenessInterruptable(files, {}, EachFile::checkedHere);
    EXPECT_EQ(answered.errorCount, 2);
    EXPECT_EQ(answered.renameCount, 1);
    QStringList runErrors;
    for (qsizetype i = 0; i < 2; ++i) {
        const RenameContext run = TransformationUtil::renameFiles(RenameContext::make({ listed[i] }));
        runErrors << (run.errorDetails ? run.errorDetails->error.message : QStringLiteral("renamed"));
    }
    ::chmod(locked.constData(), 0755);
    EXPECT_EQ(runErrors[0], QStringLiteral("move \"%1\": %2").arg(path(QStringLiteral("locked/b")), QString::fromLocal8Bit(std::strerror(EACCES))));
    EXPECT_EQ(files[0].validation.errors, QSet<QString> { runErrors[0] });
    EXPECT_EQ(files[1].validation.errors, QSet<QString> { runErrors[1] });
    EXPECT_TRUE(runErrors[1].startsWith(QStringLiteral("create folder")));
    EXPECT_TRUE(files[2].validation.errors.isEmpty());
}

TEST_F(FileValidationUtilTest, ChangedOnlyWhereTheNameOnDiskDiffers)
{
    const QString composed = QStringLiteral("caf") + QChar(0x00E9);
    const QString decomposed = QStringLiteral("cafe") + QChar(0x0301);
    const QString folder = path(composed);
    const struct { const char* label; std::function<void(FileTransform&)> change; bool changed; } cases[] = {
        { "untouched", [](FileTransform&) {}, false },
        { "the same folder, a copy of its own", [&](FileTransform& t) { t.transformedPath = QString(folder.constData(), folder.size()); }, false },
        { "the folder in another normal form", [&](FileTransform& t) { t.transformedPath = path(decomposed); }, false },
        { "another folder", [&](FileTransform& t) { t.transformedPath = path(QStringLiteral("other")); }, true },
        { "a change of case", [](FileTransform& t) { t.transformedName = QStringLiteral("Original"); }, true },
        { "another extension", [](FileTransform& t) { t.transformedExt = QStringLiteral("md"); }, true },
    };
    const QString original = touch(composed + QStringLiteral("/original.txt"));
    for (const auto& c : cases) {
        File file(QUrl::fromLocalFile(original), false);
        c.change(file.transformed);
        EXPECT_EQ(isChanged(file), c.changed) << c.label;
    }
}

TEST_F(FileValidationUtilTest, CountsOfAList)
{
    EXPECT_EQ(description(countFiles({})), QStringLiteral("FileValidationResult: errorCount: 0 , renameCount: 0 , totalCount: 0"));
    touch(QStringLiteral("dir/same.txt"));
    QList<File> files = moves({ { "1.txt", "one.txt" }, { "2.txt", "two.txt" } });
    files[1].transformed.transformedName = QString();
    files << fileTo(QStringLiteral("dir/same.txt"), QStringLiteral("dir/same.txt"));
    validateFiles(files);
    const FileValidationResult result = countFiles(files);
    EXPECT_EQ(result.errorCount, 1);
    EXPECT_EQ(result.renameCount, 1);
    EXPECT_EQ(result.totalCount, 3);
}

// The counts the check answers as it goes are those of the list as it leaves
// it, whichever way the files end: moved, counted, refused or in place. A file
// with an error is no rename; a file whose new path is its place is neither.
TEST_F(FileValidationUtilTest, TheCheckCountsTheListItChecked)
{
    struct Case {
        const char* label;
        bool autoResolve;
        std::function<QList<File>()> files;
        qint64 errors;
        qint64 renames;
    };
    const Case cases[] = {
        { "plain moves and one unchanged", true,
            [&] {
                touch(QStringLiteral("dir/same.txt"));
                QList<File> files = moves({ { "1.txt", "one.txt" }, { "2.txt", "two.txt" } });
                files << fileTo(QStringLiteral("dir/same.txt"), QStringLiteral("dir/same.txt"));
                return files;
            },
            0, 2 },
        { "an error of the file's own", true,
            [&] {
                QList<File> files = moves({ { "1.txt", "one.txt" }, { "2.txt", "two.txt" } });
                files[1].transformed.transformedName = QStringLiteral("a\tb");
                return files;
            },
            1, 1 },
        { "a clash given counters", true, [&] { return moves({ { "1.txt", "x.txt" }, { "2.txt", "x.txt" }, { "3.txt", "x.txt" } }); },
            0, 3 },
        { "a clash without counters", false, [&] { return moves({ { "1.txt", "x.txt" }, { "2.txt", "x.txt" }, { "3.txt", "x.txt" } }); },
            2, 1 },
        { "a target held on disk", false,
            [&] {
                touch(QStringLiteral("dir/held.txt"));
                return moves({ { "1.txt", "held.txt" }, { "2.txt", "free.txt" } });
            },
            1, 1 },
        { "a name split otherwise, in place", true,
            [&] {
                touch(QStringLiteral("dir/a.b"));
                File file = fileTo(QStringLiteral("dir/a.b"), QStringLiteral("dir/a.b"));
                file.transformed.transformedName = QStringLiteral("a.b");
                file.transformed.transformedExt = QString();
                return QList<File> { file };
            },
            0, 0 },
        { "a counter that brings the name back", true,
            [&] {
                touch(QStringLiteral("dir/x.txt"));
                touch(QStringLiteral("dir/x 2.txt"));
                return QList<File> { fileTo(QStringLiteral("dir/x 2.txt"), QStringLiteral("dir/x.txt")) };
            },
            0, 0 },
        { "a cycle that cannot move: no parking name is free", true,
            [&] {
                for (int attempt = 1; attempt <= 100; ++attempt)
                    touch(QStringLiteral("dir/1 (renaming%1).txt").arg(attempt == 1 ? QString() : QStringLiteral(" %1").arg(attempt)));
                return moves({ { "1.txt", "2.txt" }, { "2.txt", "3.txt" }, { "3.txt", "1.txt" } });
            },
            3, 0 },
        { "a counter that makes the name too long", true,
            [&] {
                const QString longName = QString(251, QLatin1Char('n'));
                return moves({ { "1.txt", longName + ".txt" }, { "2.txt", longName + ".txt" } });
            },
            1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        setPreference(PreferenceKey::autoResolveDuplicates, c.autoResolve);
        QList<File> files = c.files();
        const FileValidationResult answered = validateUniquenessInterruptable(files, {}, EachFile::checkedHere);
        EXPECT_EQ(answered.errorCount, c.errors);
        EXPECT_EQ(answered.renameCount, c.renames);
        EXPECT_EQ(answered.totalCount, files.size());
        // The rows say the same: each counted error is on a row of the list.
        EXPECT_EQ(std::count_if(files.cbegin(), files.cend(), [](const File& f) { return !f.validation.errors.isEmpty(); }), c.errors);
        QDir(path(QStringLiteral("dir"))).removeRecursively();
    }
}

// Where folders fold case, staged on any disk: a new path through another
// spelling of a folder that leaves, or of where a folder arrives (not where
// it would have arrived before it took a counter), is refused, and one
// through the arriving folder's own spelling goes into it; a folder and
// its items respelled by one path rule end as spelled, without a counter
// against themselves. In every list order, whatever name the folder lists
// first; where folders keep spellings apart, every row moves.
TEST_F(FileValidationUtilTest, NewPathsThroughOtherSpellingsOfFoldersOfTheRunWhereFoldersFoldCase)
{
    using Message::folderArrivesUnderAnotherSpelling;
    using Message::folderLeavesUnderAnotherSpelling;
    struct Case {
        const char* what;
        QStringList files; // made in the case's folder ("d/" a folder)
        QList<std::pair<QString, QString>> rows; // source → new path
        QHash<QString, QString> folding; // by source, where it differs from its new path: where it is shown, or its error
    };
    const Case cases[] = {
        { "a file into another spelling of the folder that leaves", { "x.txt", "g/in" }, { { "x.txt", "G/a.txt" }, { "g", "n" } },
            { { "x.txt", folderLeavesUnderAnotherSpelling("G", "g") } } },
        { "a folder into another spelling of where a folder arrives", { "d/in", "g h/in" }, { { "d", "G/d" }, { "g h", "g" } },
            { { "d", folderArrivesUnderAnotherSpelling("G", "g", "g h") } } },
        { "a file into where a folder arrives, beside one through another spelling", { "x.txt", "y.txt", "h/in" },
            { { "x.txt", "G/a.txt" }, { "y.txt", "g/b.txt" }, { "h", "g" } },
            { { "x.txt", folderArrivesUnderAnotherSpelling("G", "g", "h") } } },
        { "a folder and its file respelled by one path rule", { "k/x.txt" }, { { "k", "K" }, { "k/x.txt", "K/X.txt" } }, {} },
        { "a folder, its subfolder and a file in it respelled", { "k/ab/z.txt" },
            { { "k", "K" }, { "k/ab", "K/Ab" }, { "k/ab/z.txt", "K/Ab/Z.txt" } }, {} },
        // The folder "K" stays: "a" takes a counter, and what goes into "K" meets no folder of the run.
        { "a folder counted against a folder that stays under another spelling", { "K/x.txt", "a/in" },
            { { "K", "K" }, { "a", "k" }, { "K/x.txt", "K/y.txt" } }, { { "a", "k 2" } } },
        // A folder there that stays is the disk's spelling; the item's own name stays as the rules spell it.
        { "a file into folders there under another spelling", { "g/h/in", "x.txt", "y.txt" },
            { { "x.txt", "G/H/X.txt" }, { "y.txt", "g/h/y.txt" } }, { { "x.txt", "g/h/X.txt" } } },
        { "a file into a folder taken along, under another spelling", { "g/K/in", "x.txt" }, { { "g", "n" }, { "x.txt", "n/k/w/x.txt" } },
            { { "x.txt", folderArrivesUnderAnotherSpelling("k", "K", "g/K") } } },
    };
    // How the case's folder folds, and a name it lists first, which the
    // question whether it folds must not trust: exFAT keeps "ß" and "SS",
    // "ı" and "I", "ǅ" and "Ǆ", "İ" and "i", "ẞ" and "ß" apart.
    struct Stage {
        const char* what;
        std::optional<CaseFolding::Fold> fold;
        const char* listedFirst;
    };
    const Stage stages[] = {
        { "apart", std::nullopt, "" },
        { "letter pairs", CaseFolding::Fold::letterCase, "" },
        { "letter pairs, sharp s first", CaseFolding::Fold::letterCase, "\u00DF.txt" },
        { "letter pairs, dotless i first", CaseFolding::Fold::letterCase, "\u0131.txt" },
        { "letter pairs, title-case letter first", CaseFolding::Fold::letterCase, "\u01C5.txt" },
        { "letter pairs, dotted capital I first", CaseFolding::Fold::letterCase, "\u0130" },
        { "letter pairs, capital sharp s first", CaseFolding::Fold::letterCase, "\u1E9E" },
        { "Unicode, sharp s first", CaseFolding::Fold::unicode, "\u00DF.txt" },
    };
    int round = 0;
    for (const Stage& stage : stages) {
        const QString root = QStringLiteral("stage %1").arg(&stage - stages);
        mkdir(root);
        for (const Case& c : cases) {
            QList<qsizetype> order(c.rows.size());
            std::iota(order.begin(), order.end(), 0);
            do {
                SCOPED_TRACE(QStringLiteral("%1, %2, rows in the order %3")
                                 .arg(QLatin1String(c.what), QLatin1String(stage.what))
                                 .arg([&] {
                                     QStringList texts;
                                     for (const qsizetype k : std::as_const(order))
                                         texts << c.rows[k].first;
                                     return texts.join(QStringLiteral(", "));
                                 }())
                                 .toStdString());
                const QString base = QStringLiteral("%1/%2/").arg(root).arg(++round);
                const QString listedFirst = QString::fromUtf8(stage.listedFirst);
                if (!listedFirst.isEmpty())
                    touch(base + listedFirst);
                for (const QString& file : c.files)
                    touch(base + file);
                QList<File> files;
                for (const qsizetype k : std::as_const(order))
                    files << fileTo(base + c.rows[k].first, base + c.rows[k].second);
                std::optional<StagedFolding> staged;
                if (stage.fold) {
                    staged.emplace(path(root), *stage.fold);
                    staged->listFirst(listedFirst);
                }
                validateFiles(files);
                validateUniquenessInterruptable(files);
                for (qsizetype n = 0; n < files.size(); ++n) {
                    const auto& [source, target] = c.rows[order[n]];
                    const QString expected = stage.fold ? c.folding.value(source, target) : target;
                    const bool refused = expected.startsWith(QStringLiteral("Not renamed"));
                    const File& file = files[n];
                    EXPECT_EQ(QStringList(file.validation.errors.cbegin(), file.validation.errors.cend()).join(QLatin1Char('|')).toStdString(),
                        refused ? expected.toStdString() : "")
                        << source.toStdString();
                    if (refused)
                        continue;
                    EXPECT_EQ(file.transformed.transformedFullPath(), path(base + expected)) << source.toStdString();
                    // A counter changes the name; the folders the disk spells otherwise change without a word.
                    EXPECT_EQ(file.validation.warnings.isEmpty(), String::lastPathComponent(expected) == String::lastPathComponent(target))
                        << source.toStdString();
                }
            } while (std::next_permutation(order.begin(), order.end()));
        }
    }
}

// Where folders fold case, staged on any disk, "n/x.txt" and "N/X.TXT" are
// one path (so are "É/x.txt" and a decomposed "é/X.TXT", which look alike),
// also where the run makes both folders: the later row in list order gets a
// counter, or without counters stays with the error. The run makes the
// folder once, as the first row spells it, and so both rows show it.
TEST_F(FileValidationUtilTest, NewPathsThroughFoldersTheRunMakesUnderTwoSpellingsAreOnePathWhereFoldersFoldCase)
{
    mkdir(QStringLiteral("folding"));
    mkdir(QStringLiteral("apart"));
    // Two spellings of the folder: of case, and of case and composition at once.
    const std::pair<QString, QString> spellings[] = { { QStringLiteral("n"), QStringLiteral("N") },
        { QStringLiteral("\u00c9"), QStringLiteral("e\u0301") } };
    int round = 0;
    for (const auto& [first, second] : spellings) {
        for (const bool folds : { true, false }) {
            for (const bool autoResolve : { true, false }) {
                setPreference(PreferenceKey::autoResolveDuplicates, autoResolve);
                for (const bool reversed : { false, true }) {
                    SCOPED_TRACE(std::string(folds ? "folding" : "apart") + (autoResolve ? ", counters on" : ", counters off")
                        + (reversed ? ", rows reversed" : ", rows as listed") + ", folder " + second.toStdString());
                    const QString base = QStringLiteral("%1/%2/").arg(QLatin1String(folds ? "folding" : "apart")).arg(++round);
                    touch(base + QStringLiteral("p/x.txt"));
                    touch(base + QStringLiteral("q/x.txt"));
                    QList<File> files { fileTo(base + QStringLiteral("p/x.txt"), base + first + QStringLiteral("/x.txt")),
                        fileTo(base + QStringLiteral("q/x.txt"), base + second + QStringLiteral("/X.TXT")) };
                    if (reversed)
                        std::reverse(files.begin(), files.end());
                    const QString laterTarget = files[1].transformed.transformedFullPath();
                    std::optional<StagedFolding> staged;
                    if (folds)
                        staged.emplace(path(QStringLiteral("folding")));
                    validateFiles(files);
                    validateUniquenessInterruptable(files);
                    EXPECT_TRUE(files[0].validation.errors.isEmpty() && files[0].validation.warnings.isEmpty());
                    if (!folds) {
                        EXPECT_TRUE(files[1].validation.errors.isEmpty() && files[1].validation.warnings.isEmpty());
                    } else if (autoResolve) {
                        EXPECT_EQ(files[1].validation.warnings, QSet<QString> { Message::suffixAdded(QStringLiteral(" 2")) });
                        EXPECT_TRUE(files[1].validation.errors.isEmpty());
                    } else {
                        EXPECT_EQ(files[1].validation.errors, QSet<QString> { Message::notUnique });
                    }
                    const QString laterName = String::lastPathComponent(laterTarget);
                    const QString shownName = autoResolve && folds ? QString(laterName).insert(laterName.lastIndexOf(QLatin1Char('.')), QStringLiteral(" 2")) : laterName;
                    const QString firstFolder = String::stringByDeletingLastPathComponent(files[0].transformed.transformedFullPath());
                    EXPECT_EQ(files[1].transformed.transformedFullPath(),
                        folds ? firstFolder + QLatin1Char('/') + shownName : laterTarget);
                }
            }
        }
    }
}

// Where folders fold case, staged on any disk, new folders that two rows make
// in one folder, one through a link to it and one by its path, spelled in two
// cases, are one folder, shown as the first row spells it. Where folders keep
// case apart, they are two.
TEST_F(FileValidationUtilTest, NewFoldersMadeInOneFolderThroughALinkAndByItsPathAreOneWhereFoldersFoldCase)
{
    mkdir(QStringLiteral("folding"));
    mkdir(QStringLiteral("apart"));
    int round = 0;
    for (const bool folds : { true, false }) {
        for (const bool reversed : { false, true }) {
            SCOPED_TRACE(std::string(folds ? "folding" : "apart") + (reversed ? ", rows reversed" : ", rows as listed"));
            const QString base = QStringLiteral("%1/%2/").arg(QLatin1String(folds ? "folding" : "apart")).arg(++round);
            mkdir(base + QStringLiteral("g"));
            ASSERT_EQ(::symlink(QFile::encodeName(path(base + QStringLiteral("g"))).constData(), QFile::encodeName(path(base + QStringLiteral("l"))).constData()), 0);
            touch(base + QStringLiteral("x.txt"));
            touch(base + QStringLiteral("y.txt"));
            QList<File> files { fileTo(base + QStringLiteral("x.txt"), base + QStringLiteral("l/New/x.txt")),
                fileTo(base + QStringLiteral("y.txt"), base + QStringLiteral("g/NEW/y.txt")) };
            if (reversed)
                std::reverse(files.begin(), files.end());
            const QString laterTarget = files[1].transformed.transformedFullPath();
            std::optional<StagedFolding> staged;
            if (folds)
                staged.emplace(path(QStringLiteral("folding")));
            validateFiles(files);
            validateUniquenessInterruptable(files);
            for (const File& file : std::as_const(files))
                EXPECT_TRUE(file.validation.errors.isEmpty() && file.validation.warnings.isEmpty()) << file.source.fileInfo->fullPath.toStdString();
            const QString firstFolder = String::lastPathComponent(String::stringByDeletingLastPathComponent(files[0].transformed.transformedFullPath()));
            QStringList later = laterTarget.split(QLatin1Char('/'));
            if (folds)
                later[later.size() - 2] = firstFolder;
            EXPECT_EQ(files[1].transformed.transformedFullPath(), later.join(QLatin1Char('/')));
        }
    }
}

// Where folders fold case, staged on any disk, a file that only changes its
// case inside a folder that was to leave and then stays finds its own entry
// at its new path: no counter, no error.
TEST_F(FileValidationUtilTest, AFileRespelledInAFolderThatStaysKeepsItsName)
{
    touch(QStringLiteral("folding/d/a.txt"));
    mkdir(QStringLiteral("folding/e"));
    const StagedFolding staged(path(QStringLiteral("folding")));
    // "d" stays: the first row takes the name, and a counter makes it too long.
    const QString longName = QStringLiteral("folding/") + QString(254, QLatin1Char('n'));
    for (const bool autoResolve : { true, false }) {
        SCOPED_TRACE(autoResolve ? "counters on" : "counters off");
        setPreference(PreferenceKey::autoResolveDuplicates, autoResolve);
        QList<File> files { fileTo(QStringLiteral("folding/e"), longName), fileTo(QStringLiteral("folding/d"), longName),
            fileTo(QStringLiteral("folding/d/a.txt"), QStringLiteral("folding/d/A.txt")) };
        validateFiles(files);
        validateUniquenessInterruptable(files);
        ASSERT_FALSE(files[1].validation.errors.isEmpty());
        EXPECT_TRUE(files[2].validation.errors.isEmpty()) << files[2].validation.errors.values().join(QLatin1Char(';')).toStdString();
        EXPECT_EQ(files[2].transformed.uniqueSuffix.toStdString(), "");
        EXPECT_EQ(files[2].transformed.transformedFullPath().mid(path(QString()).size()).toStdString(), "folding/d/A.txt");
    }
}

// The system takes paths of 4,095 bytes: a path of characters of many bytes
// is that long well within 1,024 characters, and a counter can make it so.
TEST_F(FileValidationUtilTest, APathLongerThanTheSystemTakesIsAnError)
{
    // One character of four four-byte code points, 18 bytes.
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    // The new full path of a file in dir, in folders of such characters,
    // made `bytes` long with a plain name.
    const auto targetOf = [&](qsizetype bytes) {
        QString target = path(QStringLiteral("dir"));
        while (bytes - target.toUtf8().size() - 1 > 250)
            target += "/" + family.repeated(13);
        return target + "/" + QString(bytes - target.toUtf8().size() - 1 - 4, 'n') + ".txt";
    };
    const struct {
        const char* label;
        qsizetype bytes;
        bool counted;
        QString error;
    } cases[] = {
        { "4,095 bytes", 4095, false, {} },
        { "4,096 bytes", 4096, false, Message::pathTooLong },
        { "4,093 bytes, 4,095 with the counter", 4093, true, {} },
        { "4,094 bytes, 4,096 with the counter", 4094, true, Message::pathTooLong },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString target = targetOf(c.bytes);
        ASSERT_EQ(target.toUtf8().size(), c.bytes);
        QList<File> files;
        for (const QString& name : { QStringLiteral("1.txt"), QStringLiteral("2.txt") }) {
            files << File(QUrl::fromLocalFile(touch(QStringLiteral("dir/") + name)), false);
            files.back().transformed.setTransformedFullPath(target);
        }
        if (!c.counted)
            files.removeLast();
        validateFiles(files);
        validateUniquenessInterruptable(files);
        EXPECT_EQ(files.back().transformed.uniqueSuffix, c.counted ? QStringLiteral(" 2") : QString());
        EXPECT_EQ(files.back().validation.errors, c.error.isEmpty() ? QSet<QString>() : QSet<QString> { c.error });
        EXPECT_TRUE(files.front().validation.errors.isEmpty() || !c.counted);
    }
}

// Unicode folding takes spellings of other lengths for one: where folders
// fold so, "straße" sent to "STRASSE/x" or a decomposed "é" to the composed
// "é/x" goes inside itself and is refused; by exFAT's letter pairs those are
// other folders, and the folder moves. In every list order.
TEST_F(FileValidationUtilTest, AFolderIntoAnotherSpellingOfItselfOfAnotherLengthIsRefusedWhereFoldersFoldByUnicode)
{
    struct Row {
        const char* from;
        const char* to;
    };
    const Row rows[] = { { "stra\u00DFe", "STRASSE/x" }, { "e\u0301", "\u00E9/x" }, { "\uFB01", "FI/x" } };
    int round = 0;
    for (const CaseFolding::Fold fold : { CaseFolding::Fold::unicode, CaseFolding::Fold::letterCase }) {
        const QString root = QStringLiteral("fold %1").arg(int(fold));
        mkdir(root);
        for (const bool reversed : { false, true }) {
            SCOPED_TRACE(std::string(fold == CaseFolding::Fold::unicode ? "Unicode" : "letter pairs") + (reversed ? ", rows reversed" : ""));
            const QString base = QStringLiteral("%1/%2/").arg(root).arg(++round);
            QList<File> files;
            for (const Row& row : rows) {
                mkdir(base + QString::fromUtf8(row.from));
                files << fileTo(base + QString::fromUtf8(row.from), base + QString::fromUtf8(row.to));
            }
            if (reversed)
                std::reverse(files.begin(), files.end());
            const StagedFolding staged(path(root), fold);
            validateFiles(files);
            validateUniquenessInterruptable(files);
            for (const File& file : std::as_const(files)) {
                EXPECT_EQ(QStringList(file.validation.errors.cbegin(), file.validation.errors.cend()).join(QLatin1Char('|')).toStdString(),
                    fold == CaseFolding::Fold::unicode ? Message::insideItself.toStdString() : "")
                    << file.source.fileInfo->fullPath.toStdString();
            }
        }
    }
}

// Names compare canonically: a new folder that the disk holds as one
// canonically equal folder (decomposed, a compatibility character) is that
// folder, and the preview shows the disk's spelling. Where none or two are
// there, the one there is no folder, or it is a listed folder that moves (the
// row's own among them), the new path stays as the rules spelled it; so does
// the row's own name.
TEST_F(FileValidationUtilTest, ANewFolderThatTheDiskSpellsOtherwiseIsTheFolderOnDisk)
{
    struct Case {
        const char* label;
        QStringList folders;
        QStringList files;
        QString source;
        QString target;
        QString expected;
        QString listedFolder;
        QString listedTarget;
    };
    const Case cases[] = {
        { "decomposed on disk", { "dir/e\u0301" }, {}, "dir/x.txt", "dir/\u00e9/b.txt", "dir/e\u0301/b.txt" },
        { "composed on disk", { "dir/\u00e9" }, {}, "dir/x.txt", "dir/e\u0301/b.txt", "dir/\u00e9/b.txt" },
        { "the row's own folder", { "dir/e\u0301" }, { "dir/e\u0301/x.txt" }, "dir/e\u0301/x.txt", "dir/\u00e9/X.txt",
            "dir/e\u0301/X.txt" },
        { "new folders below it", { "dir/\u212a" }, {}, "dir/x.txt", "dir/K/s/t/b.txt", "dir/\u212a/s/t/b.txt" },
        { "a compatibility ideograph", { "dir/\uf900" }, {}, "dir/x.txt", "dir/\u8c48/b.txt", "dir/\uf900/b.txt" },
        { "a folder row goes in", { "dir/\u212a", "dir/y" }, {}, "dir/y", "dir/K/y", "dir/\u212a/y" },
        { "a folder row's own name", { "dir/\u212a", "dir/y" }, {}, "dir/y", "dir/K", "dir/K" },
        { "two alike", { "dir/\u212b", "dir/A\u030a" }, {}, "dir/x.txt", "dir/\u00c5/b.txt", "dir/\u00c5/b.txt" },
        { "a file alike", {}, { "dir/e\u0301" }, "dir/x.txt", "dir/\u00e9/b.txt", "dir/\u00e9/b.txt" },
        { "none alike", { "dir/e" }, {}, "dir/x.txt", "dir/\u00e9/b.txt", "dir/\u00e9/b.txt" },
        { "a folder row into its own look-alike", { "dir/e\u0301" }, {}, "dir/e\u0301", "dir/\u00e9/x", "dir/\u00e9/x" },
        { "the look-alike of a listed folder that moves", { "dir/e\u0301" }, {}, "dir/x.txt", "dir/\u00e9/b.txt", "dir/\u00e9/b.txt",
            "dir/e\u0301", "dir/z" },
        { "the look-alike of a listed folder that stays", { "dir/e\u0301" }, {}, "dir/x.txt", "dir/\u00e9/b.txt", "dir/e\u0301/b.txt",
            "dir/e\u0301", "dir/e\u0301" },
        { "the look-alike inside a listed folder sent inside itself, which stays", { "dir/K/e\u0301" }, {}, "dir/x.txt",
            "dir/K/\u00e9/b.txt", "dir/K/e\u0301/b.txt", "dir/K", "dir/K/h/K" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const QString& folder : c.folders)
            mkdir(folder);
        for (const QString& file : c.files)
            touch(file);
        if (!exists(c.source))
            touch(c.source);
        QList<File> files { fileTo(c.source, c.target) };
        if (!c.listedFolder.isEmpty())
            files << fileTo(c.listedFolder, c.listedTarget);
        validateUniquenessInterruptable(files, {}, EachFile::checkedHere);
        EXPECT_EQ(files[0].transformed.transformedFullPath().toStdString(), path(c.expected).toStdString());
        EXPECT_TRUE(files[0].validation.errors.isEmpty()) << files[0].validation.errorsArray().join(u'\n').toStdString();
        QDir(path(QStringLiteral("dir"))).removeRecursively();
    }
}

// New folders that the rules of several rows spell otherwise, canonically
// equal, look like one folder: they are one, spelled as the first row spells
// it, or as a folder row names itself. A folder on disk that stays keeps its
// spelling, also beside a look-alike; one that leaves does not.
TEST_F(FileValidationUtilTest, NewFoldersSpelledOtherwiseButCanonicallyEqualAreOne)
{
    struct Case {
        const char* label;
        QStringList folders; // on disk
        QList<std::pair<QString, QString>> moves;
        QStringList expected;
    };
    const Case cases[] = {
        { "composed, then decomposed", {}, { { "x.txt", "n/\u00e9/x.txt" }, { "y.txt", "n/e\u0301/y.txt" } },
            { "n/\u00e9/x.txt", "n/\u00e9/y.txt" } },
        { "the Kelvin sign, then K", {}, { { "x.txt", "\u212a/x.txt" }, { "y.txt", "K/y.txt" } }, { "\u212a/x.txt", "\u212a/y.txt" } },
        { "deeper down, a compatibility ideograph", {}, { { "x.txt", "n/\u8c48/a/x.txt" }, { "y.txt", "n/\uf900/a/b/y.txt" } },
            { "n/\u8c48/a/x.txt", "n/\u8c48/a/b/y.txt" } },
        { "a folder row's own new name, listed after", { "d" }, { { "x.txt", "e\u0301/x.txt" }, { "d", "\u00e9" } },
            { "\u00e9/x.txt", "\u00e9" } },
        { "two folders on disk that stay", { "\u00e9", "e\u0301" }, { { "x.txt", "\u00e9/x.txt" }, { "y.txt", "e\u0301/y.txt" } },
            { "\u00e9/x.txt", "e\u0301/y.txt" } },
        { "a folder on disk that leaves", { "e\u0301" }, { { "e\u0301", "z" }, { "x.txt", "\u00e9/x.txt" }, { "y.txt", "e\u0301/y.txt" } },
            { "z", "\u00e9/x.txt", "\u00e9/y.txt" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        mkdir(QStringLiteral("dir"));
        for (const QString& folder : c.folders)
            mkdir(QStringLiteral("dir/") + folder);
        QList<File> files;
        for (const auto& [from, to] : c.moves) {
            if (!exists(QStringLiteral("dir/") + from))
                touch(QStringLiteral("dir/") + from);
            files << fileTo(QStringLiteral("dir/") + from, QStringLiteral("dir/") + to);
        }
        validateUniquenessInterruptable(files, {}, EachFile::checkedHere);
        for (qsizetype i = 0; i < files.size(); ++i) {
            EXPECT_EQ(files[i].transformed.transformedFullPath().toStdString(), path(QStringLiteral("dir/") + c.expected[i]).toStdString());
            EXPECT_TRUE(files[i].validation.errors.isEmpty()) << files[i].validation.errorsArray().join(u'\n').toStdString();
        }
        QDir(path(QStringLiteral("dir"))).removeRecursively();
    }
}

// The rows that go into one folder one after another ask for its spelling
// once. A row between them that stays, refused as it was read or as an item
// listed before, ends the run of the folder before it, also where its own new
// path lies in the folder of the next row: that row gets its own folder's
// spelling, not the one before.
TEST_F(FileValidationUtilTest, ARowThatStaysEndsTheRunOfTheFolderBeforeIt)
{
    struct Row {
        QString from;
        QString to;
        // Empty where the row stays.
        QString expected;
    };
    struct Case {
        const char* label;
        QStringList folders; // on disk
        QList<Row> rows;
    };
    const Case cases[] = {
        { "after a respelled folder, a row sent inside itself",
            { "n/zz" },
            { { "x.txt", "n/\u00e9/x.txt", "n/\u00e9/x.txt" }, { "y.txt", "n/e\u0301/y.txt", "n/\u00e9/y.txt" }, { "n/zz", "n/zz/q", {} },
                { "w.txt", "n/zz/w.txt", "n/zz/w.txt" } } },
        { "before a folder to respell, a row listed before through a link",
            { "d" },
            { { "d/f.txt", "n/\u00e9/f.txt", "n/\u00e9/f.txt" }, { "x.txt", "m/x.txt", "m/x.txt" }, { "l/f.txt", "n/e\u0301/g.txt", {} },
                { "w.txt", "n/e\u0301/w.txt", "n/\u00e9/w.txt" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        mkdir(QStringLiteral("dir"));
        for (const QString& folder : c.folders)
            mkdir(QStringLiteral("dir/") + folder);
        if (c.folders.contains(QStringLiteral("d")))
            ASSERT_TRUE(QFile::link(path(QStringLiteral("dir/d")), path(QStringLiteral("dir/l"))));
        QList<File> files;
        for (const Row& row : c.rows) {
            if (!exists(QStringLiteral("dir/") + row.from))
                touch(QStringLiteral("dir/") + row.from);
            files << fileTo(QStringLiteral("dir/") + row.from, QStringLiteral("dir/") + row.to);
        }
        validateUniquenessInterruptable(files, {}, EachFile::checkedHere);
        for (qsizetype i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(c.rows[i].from.toStdString());
            const QStringList errors = files[i].validation.errorsArray();
            if (c.rows[i].expected.isEmpty()) {
                EXPECT_FALSE(errors.isEmpty());
                continue;
            }
            EXPECT_EQ(files[i].transformed.transformedFullPath().toStdString(), path(QStringLiteral("dir/") + c.rows[i].expected).toStdString());
            EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
        }
        QDir(path(QStringLiteral("dir"))).removeRecursively();
    }
}
