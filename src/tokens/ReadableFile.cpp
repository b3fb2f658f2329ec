// SPDX-License-Identifier: GPL-3.0-or-later
#include "tokens/ReadableFile.h"

#include "platform/GlobalActors.h"
#include "platform/Log.h"

#include <QFile>
#include <QIODevice>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/basicio.hpp>
#include <exiv2/error.hpp>
#pragma GCC diagnostic pop

#include <libheif/heif.h>

#include <taglib/tbytevector.h>
#include <taglib/tiostream.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens one regular file by descriptor and serves bounded reads from it to several libraries, all
// under one byte budget and one deadline. ReadableFile::open checks that the stat'ed path and the
// opened descriptor are the same regular file, and optionally the expected device and inode.
// readAt is the single read path: the TagLib, Exiv2, Qt, libheif and libavformat adapters each
// keep their own position and call it, so they share and charge the same budget. readableAt tells
// adapters how much can still be read before they allocate. attachTo may succeed once per file,
// and the destructor frees the AVIO context and its position pair.
constexpr auto BACKGROUND = Log::Category::background;

// TagLib's view: read-only, every read through the file's bounds.
class TagLibStream final : public TagLib::IOStream {
public:
    // The encoded path is stored here because name() hands TagLib a pointer into m_name, valid
    // only while this stream lives.
    explicit TagLibStream(ReadableFile& file)
        : m_file(file)
        , m_name(QFile::encodeName(file.path()))
    {
    }

    TagLib::FileName name() const override { return m_name.constData(); }
    TagLib::ByteVector readBlock(unsigned long length) override
    {
        // Only what the file holds is allocated: a damaged header may ask for gigabytes.
        const qint64 wanted = std::min<qint64>(qint64(std::min<unsigned long>(length, 1UL << 40)), m_file.readableAt(m_position));
        if (wanted <= 0)
            return {};
        TagLib::ByteVector data(static_cast<unsigned int>(wanted), '\0');
        const qint64 got = m_file.readAt(m_position, data.data(), wanted);
        // On a failed read the position stays where it was and TagLib sees an empty block.
        if (got <= 0)
            return {};
        data.resize(static_cast<unsigned int>(got));
        m_position += got;
        return data;
    }
    // Writes are dropped silently, matching readOnly() returning true.
    void writeBlock(const TagLib::ByteVector&) override { }
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override { }
    void removeBlock(unsigned long, unsigned long) override { }
    bool readOnly() const override { return true; }
    bool isOpen() const override { return true; }
    void seek(long offset, Position from) override
    {
        const qint64 base = from == Beginning ? 0 : from == Current ? m_position : m_file.size();
        // Only negative targets are clamped to 0; a position past the end is kept, and readBlock
        // there finds nothing readable and returns empty.
        m_position = std::max<qint64>(base + offset, 0);
    }
    void clear() override { }
    long tell() const override { return long(m_position); }
    long length() override { return long(m_file.size()); }
    void truncate(long) override { }

private:
    ReadableFile& m_file;
    QByteArray m_name;
    qint64 m_position = 0;
};

// Exiv2's view, as its in-memory reader behaves: a seek past the end fails.
// The whole-file view some formats ask for is a copy, so a file cut short by
// another program meanwhile cannot fault a mapping.
class Exiv2Io final : public Exiv2::BasicIo {
public:
    explicit Exiv2Io(ReadableFile& file)
        : m_file(file)
        , m_name(QFile::encodeName(file.path()).toStdString())
    {
    }

    // Nothing is reopened: opening only rewinds, so Exiv2 can open and close this view repeatedly.
    int open() override
    {
        m_position = 0;
        m_eof = false;
        return 0;
    }
    int close() override
    {
        // Closing releases the whole-file copy that mmap may have made.
        munmap();
        return 0;
    }
    long write(const Exiv2::byte*, long) override { return 0; }
    long write(Exiv2::BasicIo&) override { return 0; }
    int putb(Exiv2::byte) override { return EOF; }
    Exiv2::DataBuf read(long count) override
    {
        // A negative count reads nothing, and the buffer is sized to what the budget and file
        // allow, not to what Exiv2 asked for.
        const long wanted = long(std::min<qint64>(m_file.readableAt(m_position), std::max<long>(count, 0)));
        Exiv2::DataBuf buffer(wanted);
        buffer.size_ = read(buffer.pData_, wanted);
        return buffer;
    }
    long read(Exiv2::byte* buffer, long count) override
    {
        if (count <= 0)
            return 0;
        const qint64 got = m_file.readAt(m_position, reinterpret_cast<char*>(buffer), count);
        if (got < 0) {
            // The error flag is never cleared, so error() keeps reporting the failure after later
            // reads succeed.
            m_error = true;
            return 0;
        }
        m_position += got;
        // A short read marks end of file even when budget or deadline, not the file's end, cut it
        // short.
        if (got < count)
            m_eof = true;
        return long(got);
    }
    int getb() override
    {
        Exiv2::byte byte = 0;
        return read(&byte, 1) == 1 ? byte : EOF;
    }
    void transfer(Exiv2::BasicIo&) override { throw Exiv2::Error(Exiv2::kerImageWriteFailed); }
    int seek(long offset, Position from) override
    {
        const qint64 base = from == beg ? 0 : from == cur ? m_position : m_file.size();
        const qint64 target = base + offset;
        if (target < 0)
            return 1;
        // Seeking exactly to the size is allowed; beyond it fails, sets eof and leaves the
        // position unchanged.
        if (target > m_file.size()) {
            m_eof = true;
            return 1;
        }
        m_position = target;
        m_eof = false;
        return 0;
    }
    Exiv2::byte* mmap(bool writeable) override
    {
        if (writeable)
            throw Exiv2::Error(Exiv2::kerImageWriteFailed);
        if (m_whole.empty()) {
            const qint64 size = m_file.size();
            // The budget is checked before anything is allocated, so a file larger than the
            // remaining budget is refused without being copied.
            if (m_file.readableAt(0) < size)
                throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
            m_whole.resize(size_t(size));
            qint64 done = 0;
            while (done < size) {
                const qint64 got = m_file.readAt(done, reinterpret_cast<char*>(m_whole.data()) + done, size - done);
                if (got <= 0)
                    break;
                done += got;
            }
            // A partial copy is discarded so that the next mmap starts again instead of returning
            // truncated data.
            if (done < size) {
                m_whole.clear();
                m_whole.shrink_to_fit();
                throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
            }
        }
        return m_whole.data();
    }
    int munmap() override
    {
        m_whole.clear();
        m_whole.shrink_to_fit();
        return 0;
    }
    long tell() const override { return long(m_position); }
    size_t size() const override { return size_t(m_file.size()); }
    bool isopen() const override { return true; }
    // Running out of budget or time also counts as an error, which stops Exiv2 from treating
    // zero-byte reads as an ordinary end.
    int error() const override { return m_error || m_file.isExhausted() ? 1 : 0; }
    bool eof() const override { return m_eof; }
    std::string path() const override { return m_name; }

private:
    ReadableFile& m_file;
    std::string m_name;
    qint64 m_position = 0;
    bool m_eof = false;
    bool m_error = false;
    std::vector<Exiv2::byte> m_whole;
};

// Qt's view, as QBuffer reads.
class ReadableFileDevice final : public QIODevice {
public:
    explicit ReadableFileDevice(ReadableFile& file)
        : m_file(file)
    {
        // Unbuffered, QIODevice passes its own pos() straight to readData, so every read goes
        // through readAt and is charged to the budget.
        QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_file.size(); }

protected:
    // readAt returns 0 at the end or when the budget or deadline stops it, and -1 on a failed
    // pread, which QIODevice reports as an error.
    qint64 readData(char* data, qint64 maxSize) override { return m_file.readAt(pos(), data, maxSize); }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    ReadableFile& m_file;
};

// libheif's view: a read must give every byte asked for.
ReadableFile* heifFile(void* userdata)
{
    return static_cast<ReadableFile*>(userdata);
}

// libavformat's view.
int readPacket(void* opaque, uint8_t* buffer, int size)
{
    // opaque is the pair made in attachTo: the file and this context's own read position.
    auto* reader = static_cast<std::pair<ReadableFile*, qint64>*>(opaque);
    const qint64 got = reader->first->readAt(reader->second, reinterpret_cast<char*>(buffer), size);
    if (got < 0)
        return AVERROR(EIO);
    if (got == 0)
        return reader->first->isLate() ? AVERROR_EXIT : AVERROR_EOF;
    reader->second += got;
    return int(got);
}

int64_t seekTo(void* opaque, int64_t offset, int whence)
{
    auto* reader = static_cast<std::pair<ReadableFile*, qint64>*>(opaque);
    const qint64 size = reader->first->size();
    // AVSEEK_FORCE is masked off so the forced and plain forms are handled alike; AVSEEK_SIZE
    // reports the size without moving.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return size;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += reader->second;
        break;
    case SEEK_END:
        offset += size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    // Positions past the end are accepted; a read there returns AVERROR_EOF.
    if (offset < 0)
        return AVERROR(EINVAL);
    reader->second = offset;
    return offset;
}

int interruptWhenLate(void* opaque)
{
    // libavformat polls this during long operations; 1 makes it stop.
    return static_cast<const ReadableFile*>(opaque)->isLate() ? 1 : 0;
}

// A demuxer may ask for further files (playlists, references in a movie): none is opened.
int refuseFurtherInput(AVFormatContext*, AVIOContext**, const char* url, int, AVDictionary**)
{
    Log::debug(BACKGROUND, "libavformat: %s not opened", QString::fromUtf8(url));
    return AVERROR(EPERM);
}

constexpr int AVIO_BUFFER_SIZE = 64 * 1024;

} // namespace

std::unique_ptr<ReadableFile> ReadableFile::open(const QString& path, Limits limits, std::optional<Identity> listed)
{
    const QByteArray local = QFile::encodeName(path);
    // Asked of the path first, so that no device is ever opened; asked again
    // of what was opened, in case the path changed in between.
    struct stat named {};
    // stat runs before open so that a FIFO or device is turned away without ever being opened.
    if (::stat(local.constData(), &named) != 0 || !S_ISREG(named.st_mode)) {
        Log::debug(BACKGROUND, "Contents of %s not read: not a regular file", path);
        return nullptr;
    }
    // O_NONBLOCK keeps open from waiting if the path has become a FIFO, O_NOCTTY keeps a terminal
    // from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of child
    // processes.
    const int descriptor = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        Log::debug(BACKGROUND, "Contents of %s not read: %s", path, QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    struct stat opened {};
    // Matching device and inode against the earlier stat catches a path swapped between stat and
    // open.
    if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev
        || opened.st_ino != named.st_ino) {
        Log::debug(BACKGROUND, "Contents of %s not read: not a regular file", path);
        ::close(descriptor);
        return nullptr;
    }
    // With an expected identity, a different file now under the same name is refused even when it
    // is regular.
    if (listed && (opened.st_dev != listed->device || opened.st_ino != listed->inode)) {
        Log::debug(BACKGROUND, "Contents of %s not read: another item has taken its name", path);
        ::close(descriptor);
        return nullptr;
    }
    // The size is fixed here: growth after opening is never read, and a file cut shorter ends
    // reads early.
    return std::unique_ptr<ReadableFile>(new ReadableFile(path, descriptor, qint64(opened.st_size), limits));
}

ReadableFile::ReadableFile(QString path, int descriptor, qint64 size, Limits limits)
    : m_path(std::move(path))
    , m_descriptor(descriptor)
    , m_size(size)
    , m_budget(limits.bytes)
    , m_deadline(std::chrono::steady_clock::now() + limits.time)
{
}

ReadableFile::~ReadableFile()
{
    if (m_avio) {
        // The pair is deleted before the context is freed because reading opaque needs the context
        // still alive.
        delete static_cast<std::pair<ReadableFile*, qint64>*>(m_avio->opaque);
        // The context's current buffer is freed rather than the one allocated in attachTo.
        av_freep(&m_avio->buffer);
        avio_context_free(&m_avio);
    }
    ::close(m_descriptor);
}

qint64 ReadableFile::readAt(qint64 offset, char* buffer, qint64 length)
{
    if (offset < 0 || length < 0)
        return -1;
    // Example: offset 900, length 400, size 1000, budget 50 reads 50 bytes; an offset past the
    // size makes length negative and returns 0.
    length = std::min({ length, m_size - offset, m_budget });
    if (length <= 0 || isLate())
        return 0;
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(m_descriptor, buffer + done, size_t(length - done), off_t(offset + done));
        // A read interrupted by a signal is retried at the same offset.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return done > 0 ? done : -1;
        if (got == 0)
            break; // cut short since it was opened
        done += got;
    }
    // Only bytes actually read are charged, so the budget never goes below zero.
    m_budget -= done;
    return done;
}

qint64 ReadableFile::readableAt(qint64 offset) const
{
    // Example: size 1000, offset 1200 gives -200, clamped to 0.
    return std::clamp<qint64>(std::min(m_size - offset, m_budget), 0, m_size);
}

bool ReadableFile::isLate() const
{
    // Shutdown of the program counts as late, so every adapter stops reading too.
    return std::chrono::steady_clock::now() > m_deadline || GlobalActors::isShuttingDown();
}

bool ReadableFile::isExhausted() const
{
    // Unused budget does not help once the deadline has passed.
    return m_budget <= 0 || isLate();
}

std::unique_ptr<TagLib::IOStream> ReadableFile::tagLibStream()
{
    return std::make_unique<TagLibStream>(*this);
}

std::unique_ptr<Exiv2::BasicIo> ReadableFile::exiv2Io()
{
    return std::make_unique<Exiv2Io>(*this);
}

std::unique_ptr<QIODevice> ReadableFile::ioDevice()
{
    return std::make_unique<ReadableFileDevice>(*this);
}

bool ReadableFile::readInto(heif_context* context)
{
    // The reader table is shared by all files; each call gets this file as userdata, and the
    // position lives in m_heifPosition.
    static const heif_reader READER {
        1,
        [](void* userdata) -> int64_t { return heifFile(userdata)->m_heifPosition; },
        [](void* data, size_t size, void* userdata) -> int {
            ReadableFile* file = heifFile(userdata);
            const auto wanted = qint64(size);
            // libheif needs every byte it asks for, so a short read, from truncation or the
            // budget, fails the whole read.
            if (wanted < 0 || file->readAt(file->m_heifPosition, static_cast<char*>(data), wanted) != wanted)
                return 1;
            file->m_heifPosition += wanted;
            return 0;
        },
        [](int64_t position, void* userdata) -> int {
            ReadableFile* file = heifFile(userdata);
            // Seeking to exactly the size is accepted, beyond it is refused.
            if (position < 0 || position > file->size())
                return 1;
            file->m_heifPosition = position;
            return 0;
        },
        [](int64_t size, void* userdata) {
            // No waiting for growth: sizes past the size known at open are reported as beyond the
            // end.
            return size <= heifFile(userdata)->size() ? heif_reader_grow_status_size_reached
                                                      : heif_reader_grow_status_size_beyond_eof;
        },
    };
    // The position is reset on each call so a second read starts at the beginning.
    m_heifPosition = 0;
    return heif_context_read_from_reader(context, &READER, this, nullptr).code == heif_error_Ok;
}

bool ReadableFile::attachTo(AVFormatContext* context)
{
    // A second context would move the same position pair, so attaching twice is refused.
    if (m_avio)
        return false; // one context a file: the position is the context's
    auto* buffer = static_cast<unsigned char*>(av_malloc(AVIO_BUFFER_SIZE));
    if (!buffer)
        return false;
    auto* reader = new std::pair<ReadableFile*, qint64>(this, 0);
    // Write flag 0 and no write callback make the context read-only.
    m_avio = avio_alloc_context(buffer, AVIO_BUFFER_SIZE, 0, reader, &readPacket, nullptr, &seekTo);
    if (!m_avio) {
        // On failure both allocations are released here, because the destructor only frees them
        // through m_avio.
        delete reader;
        av_free(buffer);
        return false;
    }
    context->pb = m_avio;
    // AVFMT_FLAG_CUSTOM_IO keeps libavformat from closing pb, which this file owns and frees.
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->io_open = &refuseFurtherInput;
    // The interrupt callback gets this file, not the pair, since it only needs the deadline.
    context->interrupt_callback = { &interruptWhenLate, this };
    return true;
}
