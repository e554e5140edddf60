#pragma once

#include "core/glyphs/glyphmodel.h"
#include "core/image/imagestream.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kavrel {

// The editor's variables, owned by the main window for the whole run.
// Addresses are byte offsets into the image and are never clamped.
struct EditorState {
    std::unique_ptr<kavrel::ImageStream> ImageStream;
    std::int32_t PageAddress = 0;
    std::int32_t SymbolAddress = 0;
    std::int32_t GlyphHeight = 20;
    std::int32_t GlyphWidth = 1;
    std::string LayoutMode = OrdinaryLayout;
    std::int32_t SelectedColumn = 0;
    std::int32_t SelectedRow = 0;
    std::int32_t HoverColumn = 0;
    std::int32_t HoverRow = 0;
    std::int32_t EditorPointerX = 0;
    std::int32_t EditorPointerY = 0;
    std::int32_t EditorByteAddress = 0;
    std::int32_t EditorBit = 0;

    // Anything but "ORD" is the subtitle layout.
    bool IsOrdinaryLayout() const { return LayoutMode == OrdinaryLayout; }
    // The geometry the editor shows: "SUB" ignores the width and height
    // settings.
    GlyphGeometry Geometry() const;
};

// Closes the current image first, so reopening the open file succeeds.
bool OpenImage(EditorState& state, const std::string& path);
// Flushes and closes the image, if one is open; false when the close
// reports that written bytes may not have reached the disk.
bool CloseImage(EditorState& state);

} // namespace kavrel
