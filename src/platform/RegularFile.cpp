// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

namespace {

enum class Extent { whole, start };

Contents readUpTo(const QString& path, qint64 limit, Extent extent)
{
    Contents contents;
    const auto fail = [&contents](Failure failure, int error) {
        contents.failure = failure;
        contents.error = error;
        contents.reason = error ? QString::fromLocal8Bit(std::strerror(error)) : QString();
        contents.data.clear();
        return contents;
    };
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer. O_NOCTTY keeps a
    // terminal from becoming the controlling terminal.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return fail(Failure::cannotOpen, errno);
    // The Closer closes the descriptor on every return after a successful open, including each
    // failure return.
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer { descriptor };
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return fail(Failure::cannotRead, errno);
    if (!S_ISREG(status.st_mode))
        return fail(Failure::notRegular, 0);
    // Device and inode are filled in before the size checks, so a tooLarge result still carries
    // them, because fail leaves these two fields alone.
    contents.device = quint64(status.st_dev);
    contents.inode = quint64(status.st_ino);
    const bool whole = extent == Extent::whole;
    if (whole && status.st_size > limit)
        return fail(Failure::tooLarge, 0);
    // One byte past the limit tells a file that grew since.
    const qint64 end = whole ? limit + 1 : limit;
    // The buffer starts at the smaller of the size and the limit, plus one spare byte for a whole
    // read. With a limit of 100 and a 40-byte file, that gives 41 bytes, and a read of 0 after 40
    // bytes ends the loop.
    contents.data.resize(qsizetype(std::min<qint64>(status.st_size, limit) + (whole ? 1 : 0)));
    qsizetype filled = 0;
    while (filled < contents.data.size()) {
        const ssize_t n = ::read(descriptor, contents.data.data() + filled, size_t(contents.data.size() - filled));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(Failure::cannotRead, errno);
        }
        filled += n;
        // A buffer filled in whole mode means the file grew after fstat, so the buffer doubles,
        // capped at limit + 1. In the example above it grows from 41 to 82 to 101, and filling all
        // 101 bytes exceeds the limit.
        if (whole && filled == contents.data.size() && filled <= limit)
            contents.data.resize(qsizetype(std::min<qint64>(qint64(filled) * 2, end)));
    }
    if (whole && filled > limit)
        return fail(Failure::tooLarge, 0);
    // Truncation drops the spare byte and any part of the buffer that was never filled.
    contents.data.truncate(filled);
    return contents;
}

} // namespace

Contents read(const QString& path, qint64 maxSize)
{
    return readUpTo(path, maxSize, Extent::whole);
}

Contents readStart(const QString& path, qint64 length)
{
    return readUpTo(path, length, Extent::start);
}

} // namespace RegularFile
