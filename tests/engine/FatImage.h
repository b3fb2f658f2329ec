// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LoopImage.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>

// A FAT image through fusefat, written to ("rw+"): a memory card as a FUSE
// program serves it, numbering each spelling of a name apart. The mount names
// the subtype "fusefat" and a source that is no path, so nothing tells its kind.
class FatImage : public LoopImage {
public:
    FatImage(const QString& image, const QString& mountPoint)
        : LoopImage(image, mountPoint, { "mkfs.vfat", {}, "fusefat", { QStringLiteral("-o"), QStringLiteral("rw+") }, "dosfstools, fusefat" },
              Source::imageFile)
        , m_image(image)
        , m_mountPoint(mountPoint)
    {
    }

    // Dates every item on the card to a day long past, as a camera's files
    // are: fusefat keeps no time it is given, so the card is let go of, its
    // entries are dated in the image, and it is mounted again. Answers what
    // failed, empty when nothing did.
    QString dateInThePast()
    {
        QString why;
        const QString fusermount = QStandardPaths::findExecutable(QStringLiteral("fusermount"));
        const QString unmount = fusermount.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("umount")) : fusermount;
        const QStringList arguments = fusermount.isEmpty() ? QStringList { m_mountPoint } : QStringList { QStringLiteral("-u"), m_mountPoint };
        // A file just closed may keep the mount busy until the kernel has
        // told fusefat; and fusefat writes the image until its process ends.
        QDeadlineTimer deadline(10000);
        while (!runTool(unmount, arguments, &why)) {
            if (deadline.hasExpired())
                return why;
            QThread::msleep(10);
        }
        while (isOpenByAnyProcess()) {
            if (deadline.hasExpired())
                return QStringLiteral("fusefat still holds %1").arg(m_image);
            QThread::msleep(10);
        }
        if (const QString failed = dateEntries(); !failed.isEmpty())
            return failed;
        if (!runTool(QStandardPaths::findExecutable(QStringLiteral("fusefat")), { QStringLiteral("-o"), QStringLiteral("rw+"), m_image, m_mountPoint }, &why))
            return why;
        return {};
    }

private:
    bool isOpenByAnyProcess() const
    {
        const QString image = QFileInfo(m_image).canonicalFilePath();
        for (QDirIterator process(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot); process.hasNext();) {
            for (QDirIterator fd(process.next() + QStringLiteral("/fd"), QDir::System | QDir::NoDotAndDotDot); fd.hasNext();) {
                if (QFile::symLinkTarget(fd.next()) == image)
                    return true;
            }
        }
        return false;
    }

    // Every directory entry of the FAT12/16/32 image gets the same creation,
    // access and modification day: 2 June 2021, 10:20:30.
    QString dateEntries() const
    {
        QFile file(m_image);
        if (!file.open(QIODevice::ReadWrite))
            return QStringLiteral("cannot open %1: %2").arg(m_image, file.errorString());
        QByteArray disk = file.readAll();
        const auto u8 = [&](qsizetype at) { return quint32(quint8(disk.at(at))); };
        const auto u16 = [&](qsizetype at) { return quint32(qFromLittleEndian<quint16>(disk.constData() + at)); };
        const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(disk.constData() + at); };
        const quint32 sectorSize = u16(11);
        const quint32 clusterSize = u8(13) * sectorSize;
        const quint32 fatSectors = u16(22) ? u16(22) : u32(36);
        const qsizetype fatAt = qsizetype(u16(14)) * sectorSize;
        const qsizetype rootAt = fatAt + qsizetype(u8(16)) * fatSectors * sectorSize;
        const qsizetype rootSize = qsizetype(u16(17)) * 32;
        const qsizetype dataAt = rootAt + (rootSize + sectorSize - 1) / sectorSize * sectorSize;
        const quint32 totalSectors = u16(19) ? u16(19) : u32(32);
        const quint32 clusters = (totalSectors - quint32(dataAt / sectorSize)) / u8(13);
        const int fatBits = u16(22) == 0 ? 32 : clusters < 4085 ? 12 : 16;
        const auto next = [&](quint32 cluster) -> quint32 {
            if (fatBits == 32)
                return u32(fatAt + cluster * 4) & 0x0FFFFFFF;
            if (fatBits == 16)
                return u16(fatAt + cluster * 2);
            const quint32 pair = u16(fatAt + cluster * 3 / 2);
            return cluster % 2 ? pair >> 4 : pair & 0xFFF;
        };
        const quint32 last = fatBits == 32 ? 0x0FFFFFF8 : fatBits == 16 ? 0xFFF8 : 0xFF8;
        const quint16 day = quint16(((2021 - 1980) << 9) | (6 << 5) | 2);
        const quint16 time = quint16((10 << 11) | (20 << 5) | (30 / 2));
        const auto chain = [&](quint32 cluster) {
            QList<std::pair<qsizetype, qsizetype>> spans;
            for (int guard = 0; cluster >= 2 && cluster < last && guard < 1 << 20; ++guard, cluster = next(cluster))
                spans.append({ dataAt + qsizetype(cluster - 2) * clusterSize, clusterSize });
            return spans;
        };
        QList<QList<std::pair<qsizetype, qsizetype>>> folders { fatBits == 32 ? chain(u32(44)) : QList { std::pair { rootAt, rootSize } } };
        while (!folders.isEmpty()) {
            for (const auto& [begin, size] : folders.takeFirst()) {
                for (qsizetype at = begin; at < begin + size && u8(at) != 0; at += 32) {
                    const quint32 attributes = u8(at + 11);
                    if (u8(at) == 0xE5 || attributes == 0x0F || (attributes & 0x08))
                        continue;
                    for (const qsizetype field : { 16, 18, 24 })
                        qToLittleEndian(day, disk.data() + at + field);
                    for (const qsizetype field : { 14, 22 })
                        qToLittleEndian(time, disk.data() + at + field);
                    disk[at + 13] = 0;
                    if ((attributes & 0x10) && u8(at) != '.')
                        folders.append(chain(u16(at + 26) | (fatBits == 32 ? u16(at + 20) << 16 : 0)));
                }
            }
        }
        if (!file.seek(0) || file.write(disk) != disk.size() || !file.flush())
            return QStringLiteral("cannot write %1: %2").arg(m_image, file.errorString());
        return {};
    }

    QString m_image;
    QString m_mountPoint;
};
