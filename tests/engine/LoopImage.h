// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Runs a command; answers its output, or none with the reason in `why`.
inline std::optional<QString> runTool(const QString& program, const QStringList& arguments, QString* why = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (why) {
            *why = QStringLiteral("%1 %2 failed: %3").arg(program, arguments.join(QLatin1Char(' ')),
                QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
        }
        return std::nullopt;
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// An image of a file system in a file, on a loop device (or itself, where
// its tool takes a file), mounted through FUSE at `mountPoint`; unmounted
// and detached again whatever the test did. Without the right to mount, an
// image file is mounted through FUSE's own mounting helper, as a user may.
// `why` says what the machine lacks for it (a tool, a device or a right);
// `failure`, set only where it has all of them, which step failed.
// The tools are given the image and the mount point through short aliases
// of their folders, which the test's folder may lie too deep for.
class LoopImage {
public:
    // How the file system is made and mounted.
    struct Format {
        const char* makeTool; // given `makeOptions` and the image
        QStringList makeOptions;
        const char* mountTool; // given `mountOptions`, the source and the mount point
        QStringList mountOptions;
        const char* packages; // that bring both tools
    };
    // What the mount tool is given.
    enum class Source {
        loopDevice,
        // The image file: the mount names no subtype, only the file.
        imageFile,
        // The loop device by a link beside the image, removed once mounted:
        // the mount names a source no one can read, nor find udev's record of,
        // as a user who may read neither the device nor the record finds it.
        unreadableDevice,
    };

    LoopImage(const QString& image, const QString& mountPoint, const Format& format, Source source = Source::loopDevice)
        : m_imageFolder(QFileInfo(image).path())
    {
        const bool onLoopDevice = source != Source::imageFile;
        m_privileged = TestEnvironment::hasCapability(CAP_SYS_ADMIN);
        if (!m_privileged && onLoopDevice) {
            why = QStringLiteral("no right to mount: neither root nor CAP_SYS_ADMIN");
            return;
        }
        if (const QString absent = onLoopDevice ? missingLoopDevice() : QString(); !absent.isEmpty()) {
            why = absent;
            return;
        }
        // For a user, FUSE's mounting helper opens the device.
        if (m_privileged) {
            const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
            if (fuse < 0) {
                why = QStringLiteral("no FUSE: /dev/fuse: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
                return;
            }
            ::close(fuse);
        }
        QList<const char*> tools { format.makeTool, format.mountTool, m_privileged ? "umount" : "fusermount" };
        if (onLoopDevice)
            tools << "losetup";
        for (const char* name : std::as_const(tools)) {
            if (tool(name).isEmpty()) {
                why = QStringLiteral("%1 is not installed (%2, mount)").arg(QString::fromLatin1(name), QString::fromLatin1(format.packages));
                return;
            }
        }
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(64 << 20)) {
            failure = QStringLiteral("cannot make the image file: %1").arg(file.errorString());
            return;
        }
        file.close();
        const QString shortImage = m_imageFolder.filePath(QFileInfo(image).fileName());
        if (!runTool(tool(format.makeTool), format.makeOptions + QStringList { shortImage }, &failure))
            return;
        QString mounted = shortImage;
        if (onLoopDevice) {
            const std::optional<QString> device = runTool(tool("losetup"), { QStringLiteral("--find"), QStringLiteral("--show"), shortImage }, &failure);
            if (!device)
                return;
            m_device = mounted = *device;
        }
        if (source == Source::unreadableDevice) {
            mounted = shortImage + QStringLiteral(".device");
            if (!QFile::link(m_device, mounted)) {
                failure = QStringLiteral("cannot link %1 to the device").arg(mounted);
                return;
            }
        }
        QDir().mkpath(mountPoint);
        m_mountFolder.emplace(QFileInfo(mountPoint).path());
        m_mountPoint = m_mountFolder->filePath(QFileInfo(mountPoint).fileName());
        const bool done = runTool(tool(format.mountTool), format.mountOptions + QStringList { mounted, m_mountPoint }, &failure).has_value();
        if (source == Source::unreadableDevice)
            QFile::remove(mounted);
        m_mounted = done;
    }
    ~LoopImage()
    {
        if (m_mounted && m_privileged && !runTool(tool("umount"), { m_mountPoint }))
            runTool(tool("umount"), { QStringLiteral("-l"), m_mountPoint });
        if (m_mounted && !m_privileged && !runTool(tool("fusermount"), { QStringLiteral("-u"), m_mountPoint }))
            runTool(tool("fusermount"), { QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint });
        // Detached once the file system's process lets go of it.
        if (!m_device.isEmpty())
            runTool(tool("losetup"), { QStringLiteral("-d"), m_device });
    }
    LoopImage(const LoopImage&) = delete;
    LoopImage& operator=(const LoopImage&) = delete;

    bool isMounted() const { return m_mounted; }
    QString why;
    QString failure;

private:
    // Empty when the loop driver hands out a free device and its node is there;
    // a container may have neither.
    static QString missingLoopDevice()
    {
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (control < 0)
            return QStringLiteral("no loop device: /dev/loop-control: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        const int free = ::ioctl(control, LOOP_CTL_GET_FREE);
        const int error = errno;
        ::close(control);
        if (free < 0)
            return QStringLiteral("no free loop device: %1").arg(QString::fromLocal8Bit(std::strerror(error)));
        const QString node = QStringLiteral("/dev/loop%1").arg(free);
        return QFile::exists(node) ? QString() : QStringLiteral("no loop device node %1").arg(node);
    }
    static QString tool(const char* name)
    {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        return found.isEmpty() ? QStandardPaths::findExecutable(QString::fromLatin1(name), { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") })
                               : found;
    }

    // Kept while mounted: the mount table may name the source by its alias.
    ShortFolder m_imageFolder;
    std::optional<ShortFolder> m_mountFolder;
    QString m_mountPoint;
    QString m_device;
    bool m_privileged = false;
    bool m_mounted = false;
};
