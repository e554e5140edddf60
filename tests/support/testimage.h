#pragma once

#include "core/editorstate.h"
#include "support/testfiles.h"

#include <QByteArray>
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
        m_written = m_folder.isValid() && test::WriteFileBytes(m_path, bytes);
    }

    bool IsValid() const { return m_written; }
    QString Path() const { return m_path; }

    bool OpenInto(EditorState& state) const { return m_written && OpenImage(state, m_path.toStdString()); }

    // What the file holds now.
    QByteArray Contents() const { return test::FileBytes(m_path); }

private:
    QTemporaryDir m_folder;
    QString m_path;
    bool m_written = false;
};

} // namespace kavrel
