#pragma once

#include "support/testimage.h"

#include "core/editorstate.h"

#include <QByteArray>
#include <QString>
#include <QTest>

#include <cstdint>
#include <memory>

namespace kavrel {

// What the view tests share: the editor state a view draws from and the
// image file it opens. A test class derives from it, builds the view under
// test after SetUp and drops it before TearDown.
class ViewTestBed {
protected:
    void SetUp() { m_state = EditorState(); }

    // Closes the image before its file is removed.
    void TearDown()
    {
        m_state.ImageStream.reset();
        m_image.reset();
    }

    // Writes bytes to a new image file and opens it in the state.
    void Open(const QByteArray& bytes)
    {
        m_image = std::make_unique<TestImage>(bytes);
        QVERIFY(m_image->OpenInto(m_state));
    }

    void SetGlyph(const QString& layout, int width, int height)
    {
        m_state.LayoutMode = layout.toStdString();
        m_state.GlyphWidth = width;
        m_state.GlyphHeight = height;
    }

    EditorState m_state;
    std::unique_ptr<TestImage> m_image;
};

// Whether pixel pixelColumn of the byte at index is set; bytes outside the
// array count as background.
inline bool IsInk(const QByteArray& bytes, qsizetype index, int pixelColumn)
{
    const auto value = index >= 0 && index < bytes.size() ? static_cast<std::uint8_t>(bytes.at(index)) : 0;
    return (value & (0x80 >> pixelColumn)) != 0;
}

} // namespace kavrel
