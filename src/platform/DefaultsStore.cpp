// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DefaultsStore.h"

#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a write's temporary is called beside "defaults.json":
// ".defaults.json.brackenfold-write-" and the six letters or digits mkostemp
// picks. Only the writer makes such a name, and only such names are removed
// as temporaries: a copy a user keeps beside the file ("defaults.json.Backup",
// "defaults.json.old123") never looks like one.
constexpr char TEMPORARY_INFIX[] = ".brackenfold-write-";
constexpr qsizetype TEMPORARY_RANDOM = 6;

QByteArray temporaryTemplate(const QByteArray& fileName)
{
    return '.' + fileName + TEMPORARY_INFIX + QByteArray(TEMPORARY_RANDOM, 'X');
}

bool isTemporaryName(const QByteArray& fileName, const QByteArray& name)
{
    const QByteArray prefix = '.' + fileName + TEMPORARY_INFIX;
    if (name.size() != prefix.size() + TEMPORARY_RANDOM || !name.startsWith(prefix))
        return false;
    return std::all_of(name.end() - TEMPORARY_RANDOM, name.end(),
        [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// Why `data` holds no settings, in words: where the parser stopped, as an
// editor shows it (line and column from 1, the column in characters).
QString unusableReason(const QByteArray& data, const QJsonParseError& error)
{
    if (data.trimmed().isEmpty())
        return QStringLiteral("The file is empty.");
    if (error.error == QJsonParseError::NoError)
        return QStringLiteral("The file holds JSON, but not an object of settings.");
    const qsizetype offset = std::clamp<qsizetype>(error.offset, 0, data.size());
    qsizetype line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < offset; ++i) {
        if (data.at(i) == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    qsizetype column = 1;
    for (qsizetype i = lineStart; i < offset; ++i) {
        if ((uchar(data.at(i)) & 0xC0) != 0x80) // not inside a character of several bytes
            ++column;
    }
    return QStringLiteral("The file is not valid JSON: %1 at line %2, column %3.")
        .arg(error.errorString())
        .arg(line)
        .arg(column);
}

// The settings folder, locked as long as this lives: shared by a write from
// making its temporary until that is renamed or removed, exclusive while the
// temporaries of writers that are gone are removed. The kernel lets go of the
// lock of a process that ends, however it ends.
class FolderLock {
public:
    FolderLock(const QByteArray& folder, int operation)
        : m_descriptor(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_descriptor < 0)
            return;
        int result = 0;
        do
            result = ::flock(m_descriptor, operation);
        while (result != 0 && errno == EINTR);
        m_locked = result == 0;
    }
    ~FolderLock()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool locked() const { return m_locked; }
    int descriptor() const { return m_descriptor; }

private:
    int m_descriptor;
    bool m_locked = false;
};

// Renames without replacing anything at `to`: 0, or the error number.
int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without that rename: a second link, then the first one goes.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

} // namespace

DefaultsStore::DefaultsStore(QString filePath)
    : m_filePath(std::move(filePath))
    , m_writer(QStringLiteral("SettingsWriter"))
{
    removeStaleTemporaries();
    load();
}

DefaultsStore::~DefaultsStore()
{
    m_writer.shutdown();
    write();
}

QString DefaultsStore::standardFilePath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return folder + QStringLiteral("/brackenfold/defaults.json");
}

DefaultsStore& DefaultsStore::standard()
{
    static DefaultsStore store(standardFilePath());
    return store;
}

QJsonValue DefaultsStore::value(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    auto stored = m_stored.constFind(key);
    if (stored != m_stored.constEnd())
        return *stored;
    return m_registered.value(key);
}

bool DefaultsStore::isStored(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_stored.contains(key);
}

void DefaultsStore::setValue(const QString& key, const QJsonValue& value)
{
    QMutexLocker lock(&m_mutex);
    if (value.isUndefined() || value.isNull())
        m_stored.remove(key);
    else
        m_stored.insert(key, value);
    changed();
}

void DefaultsStore::remove(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    m_stored.remove(key);
    changed();
}

void DefaultsStore::registerDefaults(const QJsonObject& defaults)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        m_registered.insert(it.key(), it.value());
}

void DefaultsStore::flush()
{
    write();
}

void DefaultsStore::setWriteHook(std::function<void()> hook)
{
    QMutexLocker writing(&m_writeMutex);
    m_writeHook = std::move(hook);
}

QString DefaultsStore::lastError() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastError;
}

void DefaultsStore::reportNotSavedTo(NotSavedReport report)
{
    QMutexLocker lock(&m_mutex);
    m_notSavedReport = std::move(report);
    if (!m_lastError.isEmpty())
        reportNotSaved();
}

void DefaultsStore::reportSetAsideTo(SetAsideReport report)
{
    QMutexLocker lock(&m_mutex);
    m_setAsideReport = std::move(report);
    if (m_setAsideReported || !m_setAsideReport || m_setAsideAs.isEmpty())
        return;
    m_setAsideReported = true;
    MainThread::post([report = m_setAsideReport, path = m_filePath, reason = m_setAsideReason, keptAs = m_setAsideAs] {
        report(path, reason, keptAs);
    });
}

void DefaultsStore::removeStaleTemporaries()
{
    // A write holds the folder's lock from making its temporary until it is
    // gone: with the lock ours alone, every temporary there was left by a
    // writer that no longer runs. While another holds it, they all stay for
    // a later start.
    const QFileInfo file(m_filePath);
    const FolderLock lock(QFile::encodeName(file.absolutePath()), LOCK_EX | LOCK_NB);
    if (!lock.locked())
        return;
    const int listed = ::openat(lock.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::fdopendir(listed), &::closedir);
    if (!folder) {
        ::close(listed);
        return;
    }
    const QByteArray fileName = QFile::encodeName(file.fileName());
    while (const dirent* entry = ::readdir(folder.get())) {
        const QByteArray name(entry->d_name);
        struct stat status {};
        if (!isTemporaryName(fileName, name)
            || ::fstatat(lock.descriptor(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(status.st_mode))
            continue;
        if (::unlinkat(lock.descriptor(), name.constData(), 0) == 0)
            Log::info(Log::Category::general, "Removed %s, left by a settings write that did not end",
                QFile::decodeName(name));
    }
}

void DefaultsStore::load()
{
    // Only a regular file of settings' size is read: a named pipe or a device
    // at this path would hold the start for good.
    const RegularFile::Contents contents = RegularFile::read(m_filePath, MAX_FILE_SIZE);
    switch (contents.failure) {
    case RegularFile::Failure::none:
        break;
    case RegularFile::Failure::cannotOpen:
    case RegularFile::Failure::cannotRead:
        if (contents.error == ENOENT) {
            // A link to nowhere holds nothing either.
            struct stat status {};
            m_pathWasEmpty = ::lstat(QFile::encodeName(m_filePath).constData(), &status) != 0;
            return;
        }
        // Perhaps for now only (too many open files, an I/O error), perhaps for
        // good (a file of another user): the next start may read it, so it stays.
        Log::error(Log::Category::general, "Unable to read settings %s: %s", m_filePath, contents.reason);
        keepFile(QStringLiteral("The file could not be read (%1).").arg(contents.reason));
        return;
    case RegularFile::Failure::notRegular:
        // A pipe or a device holds no settings: the first write puts a file there.
        Log::error(Log::Category::general, "Settings %s are not read: not a regular file", m_filePath);
        return;
    case RegularFile::Failure::tooLarge:
        Log::error(Log::Category::general, "Settings %s are not read: larger than settings may be", m_filePath);
        setFileAside(QStringLiteral("The file is larger than settings may be (%1 MiB).").arg(MAX_FILE_SIZE >> 20));
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(contents.data, &parseError);
    if (!document.isObject()) {
        const QString reason = unusableReason(contents.data, parseError);
        Log::error(Log::Category::general, "Settings file %s is not a JSON object: %s", m_filePath, reason);
        setFileAside(reason);
        return;
    }
    m_stored = document.object();
}

void DefaultsStore::setFileAside(const QString& reason)
{
    // Each file set aside is kept under a name of its own, never over an earlier one.
    const QByteArray from = QFile::encodeName(m_filePath);
    for (int number = 1; number <= MAX_DAMAGED_FILES; ++number) {
        const QString name = m_filePath + QStringLiteral(".damaged")
            + (number == 1 ? QString() : QStringLiteral("-%1").arg(number));
        const int error = renameNoReplace(from, QFile::encodeName(name));
        if (error == 0) {
            Log::error(Log::Category::general, "Unusable settings kept as %s", name);
            m_pathWasEmpty = true;
            m_setAsideReason = reason;
            m_setAsideAs = name;
            return;
        }
        if (error != EEXIST) {
            keepFile(QStringLiteral("%1 It could not be set aside (%2).")
                         .arg(reason, QString::fromLocal8Bit(std::strerror(error))));
            return;
        }
    }
    keepFile(QStringLiteral("%1 It could not be set aside: %2 earlier copies are in the way.")
                 .arg(reason)
                 .arg(MAX_DAMAGED_FILES));
}

// With m_mutex held, or while the store is being made.
void DefaultsStore::keepFile(const QString& reason)
{
    // Written over, it would be lost: the settings of this run stay in memory.
    m_keepsFile = true;
    m_lastError = reason;
    Log::error(Log::Category::general, "Settings %s are kept as they are and not written: %s", m_filePath, reason);
}

void DefaultsStore::reportNotSaved()
{
    if (m_notSavedReported || !m_notSavedReport)
        return;
    m_notSavedReported = true;
    // Outside the lock, and where a window may be shown.
    MainThread::post([report = m_notSavedReport, path = m_filePath, reason = m_lastError] { report(path, reason); });
}

void DefaultsStore::changed()
{
    ++m_generation;
    if (m_writeQueued)
        return;
    m_writeQueued = true;
    m_writer.submit([this] {
        {
            QMutexLocker lock(&m_mutex);
            m_writeQueued = false;
        }
        write();
    });
}

void DefaultsStore::write()
{
    QMutexLocker writing(&m_writeMutex);
    QJsonObject settings;
    {
        QMutexLocker lock(&m_mutex);
        if (m_keepsFile || m_generation <= m_writtenGeneration)
            return;
        // Shared, not copied: changes made meanwhile go to a copy of their own.
        settings = m_stored;
        m_writtenGeneration = m_generation;
    }
    const QByteArray content = QJsonDocument(settings).toJson(QJsonDocument::Indented);
    const int error = writeFile(content);
    QMutexLocker lock(&m_mutex);
    if (error == EEXIST && m_pathWasEmpty) {
        keepFile(QStringLiteral("Another program put a file there after Brackenfold started."));
        reportNotSaved();
        return;
    }
    if (error) {
        const QString reason = QString::fromLocal8Bit(std::strerror(error));
        Log::error(Log::Category::general, "Unable to write settings %s: %s", m_filePath, reason);
        m_lastError = QStringLiteral("The file could not be written (%1).").arg(reason);
        reportNotSaved();
        return;
    }
    m_pathWasEmpty = false;
    m_lastError.clear();
}

// 0, or the error number; with m_writeMutex held.
int DefaultsStore::writeFile(const QByteArray& content)
{
    // The settings hold the places of the user's photos: a folder made here is
    // the user's alone, and so is the file. A new file is written beside the
    // old and renamed over it, which replaces a link there, never its target.
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Where the folder cannot be locked, temporaries are never removed at
    // start either: the write goes on without the lock.
    const FolderLock lock(QFile::encodeName(folder), LOCK_SH);
    const QByteArray target = QFile::encodeName(m_filePath);
    // A name removed at start if this write never ends; made new, never an
    // existing file opened.
    QByteArray temporary = QFile::encodeName(folder) + '/'
        + temporaryTemplate(QFile::encodeName(QFileInfo(m_filePath).fileName()));
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC); // 0600, whatever the umask
    if (descriptor < 0)
        return errno;
    if (m_writeHook)
        m_writeHook();
    int error = 0;
    for (qsizetype written = 0; written < content.size() && !error;) {
        const ssize_t n = ::write(descriptor, content.constData() + written, size_t(content.size() - written));
        if (n > 0)
            written += n;
        else if (n == 0)
            error = EIO;
        else if (errno != EINTR)
            error = errno;
    }
    if (!error && ::fsync(descriptor) != 0)
        error = errno;
    if (::close(descriptor) != 0 && !error)
        error = errno;
    if (!error && m_pathWasEmpty)
        error = renameNoReplace(temporary, target);
    else if (!error && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error)
        ::unlink(temporary.constData());
    return error;
}
