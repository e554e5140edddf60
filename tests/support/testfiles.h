#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <random>
#include <string>

namespace kavrel::test {

// Bytes from a fixed-seed generator: no run of them repeats elsewhere, so a
// copy taken from the wrong offset shows.
inline QByteArray PatternBytes(qsizetype count, unsigned seed = 1)
{
    std::mt19937 generator(seed);
    QByteArray bytes(count, '\0');
    for (qsizetype i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(generator() & 0xFF);
    return bytes;
}

inline bool WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Read past the editor's lock, which only keeps other editors out.
inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Overwrites bytes in place, behind the editor's back.
inline bool PokeFileBytes(const QString& path, qint64 offset, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(offset) && file.write(bytes) == bytes.size();
}

inline std::string Native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace kavrel::test
