// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FileValidationUtil.h"

#include "core/AppNotification+Typed.h"
#include "core/RegularExpression.h"
#include "files/DirectoryValidator.h"
#include "files/FileTransform.h"
#include "platform/ConcurrentChunks.h"
#include "platform/Log.h"

#include <algorithm>
#include <atomic>
#include <climits>

namespace FileValidationUtil {

namespace Message {
QString underAFile(const QString& name)
{
    return QStringLiteral("Not renamed: \"%1\" is a file, and nothing can go inside it.").arg(name);
}

QString folderReachedUnderAnotherName(const QString& through, const QString& folder)
{
    return QStringLiteral("Not renamed: on disk \"%1\" leads into the folder \"%2\", which the run moves, so the item would not end where it is shown.")
        .arg(through, folder);
}

QString othersGoInside(const QString& name)
{
    return QStringLiteral("Not renamed: other files of the run go inside \"%1\", which this file would take.").arg(name);
}

QString folderLeavesUnderAnotherSpelling(const QString& spelled, const QString& folder)
{
    return QStringLiteral("Not renamed: this disk does not tell letter case apart, so \"%1\" is the folder \"%2\", which the run moves away.")
        .arg(spelled, folder);
}

QString folderArrivesUnderAnotherSpelling(const QString& spelled, const QString& place, const QString& folder)
{
    return QStringLiteral("Not renamed: this disk does not tell letter case apart, so \"%1\" is \"%2\", where the run moves the folder \"%3\".")
        .arg(spelled, place, folder);
}

QString suffixAdded(const QString& suffix)
{
    // Made in one allocation: every counted file of a clash gets one.
    const QLatin1StringView before("Filename is not unique. A numeric suffix '");
    const QLatin1StringView after("' has been added.");
    const QStringView counter = QStringView(suffix).trimmed();
    QString message;
    message.reserve(before.size() + counter.size() + after.size());
    message += before;
    message += counter;
    message += after;
    return message;
}

QString invalidCharactersNamed(const QStringList& characters)
{
    return invalidCharacters + QStringLiteral(": ") + characters.join(QStringLiteral(", "));
}

QString characterName(QChar character)
{
    switch (character.unicode()) {
    case u'\t':
        return QStringLiteral("tab");
    case u'\r':
        return QStringLiteral("carriage return");
    case u'\n':
        return QStringLiteral("line feed");
    case 0:
        return QStringLiteral("NUL");
    default:
        break;
    }
    if (character.unicode() < 0x20 || character.unicode() == 0x7f)
        return QStringLiteral("U+%1").arg(character.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("\u201c%1\u201d").arg(character);
}

QString tooLongFor(int bytes)
{
    return QStringLiteral("Filename is longer than %1 bytes").arg(bytes);
}

QString refusedByDisk(const QString& name, const QList<QChar>& characters)
{
    QStringList names;
    for (const QChar c : characters)
        names << characterName(c);
    return QStringLiteral("Name \"%1\" contains characters this disk does not allow: %2").arg(name, names.join(QStringLiteral(", ")));
}

QString deviceNameRefusedByDisk(const QString& name, const QString& device)
{
    return QStringLiteral("Name \"%1\" is the device name \u201c%2\u201d, which this disk does not allow").arg(name, device);
}

QString endRefusedByDisk(const QString& name, QChar last)
{
    return QStringLiteral("Name \"%1\" ends with a %2, which this disk does not allow")
        .arg(name, last == QLatin1Char(' ') ? QStringLiteral("space") : QStringLiteral("dot"));
}
} // namespace Message

namespace {

constexpr int MAX_COUNTER = 99999;

const std::optional<RegularExpression>& emptyPattern()
{
    static const auto pattern = RegularExpression::compile(QStringLiteral("(?m)^[\\s.]*$"), {});
    return pattern;
}

const std::optional<RegularExpression>& lineBreakPattern()
{
    static const auto pattern = RegularExpression::compile(QStringLiteral("(?m)[\\t\\r\\n]"), {});
    return pattern;
}

// None when the pattern cannot be used.
std::optional<bool> matches(const std::optional<RegularExpression>& pattern, const QString& text)
{
    if (!pattern)
        return std::nullopt;
    QString error;
    const auto match = pattern->firstMatch(text, &error);
    if (!error.isEmpty())
        return std::nullopt;
    return match.has_value();
}

// A line break cannot be read in a name; Linux stores neither "/" nor NUL.
// Named in words: most of them show as nothing.
void nameInvalidCharacters(const QString& text, bool lineBreaks, QStringList& found)
{
    static const QChar characters[] = { QLatin1Char('\t'), QLatin1Char('\r'), QLatin1Char('\n'), QLatin1Char('/'), QChar(0) };
    for (const QChar character : characters) {
        const bool isLineBreak = character != QLatin1Char('/') && character != QChar(0);
        if ((isLineBreak && !lineBreaks) || !text.contains(character))
            continue;
        // Made only for a character found: the check runs for every file.
        const QString word = Message::characterName(character);
        if (!found.contains(word))
            found << word;
    }
}

// The file system counts bytes; a character is at least one, so bytes decide.
// Counted in place: asked for every file.
bool isTooLong(const QString& component)
{
    qsizetype bytes = 0;
    for (const QChar c : component) {
        const char16_t unit = c.unicode();
        // A surrogate pair is four bytes, two a half; a lone half is encoded as U+FFFD.
        bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        if (c.isSurrogate())
            return component.toUtf8().size() > MAX_FILENAME_LENGTH;
    }
    return bytes > MAX_FILENAME_LENGTH;
}

// How many UTF-16 units a file's name on disk takes, its counter included.
qsizetype nameUnits(const FileTransform& transformed)
{
    return transformed.transformedName.value().size() + transformed.uniqueSuffix.size() + transformed.extSeparator().size()
        + transformed.transformedExt.value().size();
}

// No character takes more than three bytes a UTF-16 unit: a name of at most a
// third of the limit in units is not too long, whatever its characters.
bool mayBeTooLong(qsizetype units)
{
    return units * 3 > MAX_FILENAME_LENGTH;
}

// Whether a file's name on disk may be too long, or be "." or "..".
bool mayBeTooLongOrDots(const FileTransform& transformed)
{
    const qsizetype units = nameUnits(transformed);
    return units <= 2 || mayBeTooLong(units);
}

// Whether the file's name on disk, its counter included, may be too long. A
// folder's name is the last part of its new path.
bool mayBeTooLong(const File& file)
{
    const FileTransform& transformed = file.transformed;
    return mayBeTooLong(file.isDirectory() ? transformed.transformedPath.value().size() + transformed.uniqueSuffix.size()
                                           : nameUnits(transformed));
}

// How many UTF-16 units the file's new full path takes, its counter included.
qsizetype fullPathUnits(const File& file)
{
    const FileTransform& transformed = file.transformed;
    const qsizetype folderUnits = transformed.transformedPath.value().size();
    return file.isDirectory() ? folderUnits + transformed.uniqueSuffix.size() : folderUnits + 1 + nameUnits(transformed);
}

bool hasErrors(const File& file)
{
    return !file.validation.errors.isEmpty();
}

} // namespace

bool isChanged(const File& file)
{
    return File::differsFromDisk(file.source, file.transformed);
}

bool isInPlace(const File& file)
{
    return file.transformed.isFullPath(file.source.fileInfo->fullPath);
}

void validateFile(File& file, const DirectoryRoots& roots)
{
    DirectoryValidator directoryValidator(roots);
    validateFile(file, directoryValidator);
}

bool validateFile(File& file, DirectoryValidator& directoryValidator)
{
    FileValidation& validation = file.validation;
    validation.clearValidationResults();
    for (const QString& warning : file.transformed.resolutionWarnings)
        validation.insertWarning(warning);
    // A name no rule changed is the one the disk holds: nothing to refuse.
    if (!isChanged(file))
        return false;
    const QString& name = file.transformed.transformedName.value();
    const QString& ext = file.transformed.transformedExt.value();

    // A name of printable ASCII holds no line break, and its only white space
    // is the space: the patterns need not be asked. Asked for every file.
    const bool printableAscii = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
    // A name the disk holds already (a rule changed only the path or the
    // extension) is not empty, however it splits: "..two_dots" is "." and "two_dots".
    if (!file.isDirectory() && name != file.source.fileInfo->name) {
        const auto onlyDots = printableAscii
            ? std::optional<bool>(std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('.'); }))
            : matches(emptyPattern(), name);
        if (!onlyDots) {
            validation.insertError(Message::validationFailed);
            return true;
        }
        if (name.isEmpty() || *onlyDots)
            validation.insertError(Message::empty);
    }

    // A folder's name is checked with its path. Most names are too short to
    // be too long and too long to be "." or "..": they are not made whole.
    const QString fileName
        = file.isDirectory() || !mayBeTooLongOrDots(file.transformed) ? QString() : file.transformed.targetFileName();
    if (isTooLong(fileName))
        validation.insertError(Message::tooLong);
    else if (isPathTooLong(file))
        validation.insertError(Message::pathTooLong);

    QStringList invalid;
    if (!name.isEmpty()) {
        const auto lineBreak = printableAscii ? std::optional<bool>(false) : matches(lineBreakPattern(), name);
        if (!lineBreak) {
            validation.insertError(Message::validationFailed);
            return true;
        }
        nameInvalidCharacters(name, *lineBreak, invalid);
    }
    nameInvalidCharacters(ext, false, invalid);
    if (!invalid.isEmpty())
        validation.insertError(Message::invalidCharactersNamed(invalid));
    if (fileName == QLatin1String(".") || fileName == QLatin1String(".."))
        validation.insertError(Message::empty);

    validation.insertErrors(directoryValidator.validatePath(file.transformed.transformedPath.value(), file.source.fileInfo->path));
    return true;
}

void validateFiles(QList<File>& files)
{
    DirectoryValidator directoryValidator;
    for (File& file : files)
        validateFile(file, directoryValidator);
}

bool isNameTooLong(const File& file)
{
    return mayBeTooLong(file) && isTooLong(file.transformed.targetFileName());
}

bool isPathTooLong(const File& file)
{
    // As with names: only a path of many units can be too long.
    return fullPathUnits(file) * 3 >= PATH_MAX && file.transformed.transformedFullPath().toUtf8().size() >= PATH_MAX;
}

QString description(const FileValidationResult& result)
{
    return QStringLiteral("FileValidationResult: errorCount: %1 , renameCount: %2 , totalCount: %3")
        .arg(result.errorCount)
        .arg(result.renameCount)
        .arg(result.totalCount);
}

FileValidationResult countFiles(const QList<File>& files)
{
    std::atomic<qint64> errorCount = 0;
    std::atomic<qint64> renameCount = 0;
    forEachChunkConcurrently(files.size(), CHUNK_SIZE, [&] {
        return [&](qsizetype begin, qsizetype end) {
            qint64 errors = 0;
            qint64 renames = 0;
            for (qsizetype i = begin; i < end; ++i) {
                const File& file = files.at(i);
                if (hasErrors(file))
                    ++errors;
                else if (isChanged(file) && !isInPlace(file))
                    ++renames;
            }
            errorCount += errors;
            renameCount += renames;
            return true;
        };
    });
    FileValidationResult result;
    result.errorCount = errorCount;
    result.renameCount = renameCount;
    result.totalCount = files.size();
    return result;
}

FileValidationResultRef makeValidationResult(const QList<File>& files)
{
    auto result = std::make_shared<FileValidationResult>(countFiles(files));
    Log::debug(Log::Category::process, "%s", description(*result));
    return result;
}

void reportValidationResults(const QList<File>& files, const QString& function)
{
    reportValidationResult(makeValidationResult(files), function);
}

void reportValidationResult(const FileValidationResultRef& result, const QString& function)
{
    Log::debug(Log::Category::process, "%s: Reporting validation result: %s", function, description(*result));
    AppNotification::ValidationResult::post(result);
}

} // namespace FileValidationUtil
