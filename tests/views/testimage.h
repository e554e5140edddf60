#pragma once

#include "core/editorstate.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <string>

namespace kavrel {

// An image file of known bytes in a folder of its own, removed afterwards.
class TestImage {
public:
    explicit TestImage(const QByteArray& bytes)
        : m_path(m_folder.filePath(QStringLiteral("image.bin")))
    {
        QFile file(m_path);
        m_written = m_folder.isValid() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    bool IsValid() const { return m_written; }
    QString Path() const { return m_path; }

    bool OpenInto(EditorState& state) const { return m_written && OpenImage(state, m_path.toStdString()); }

    // What the file holds now, read past the editor's lock, which only keeps
    // other editors out.
    QByteArray Contents() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_folder;
    QString m_path;
    bool m_written = false;
};

// count bytes that all differ from their neighbours, so a byte drawn from
// the wrong offset shows.
inline QByteArray DistinctBytes(int count)
{
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    return bytes;
}

} // namespace kavrel
