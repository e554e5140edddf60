#include "pictures/renderbatch.h"

#include <QCoreApplication>

#include <algorithm>
#include <span>

namespace kavrel {

std::vector<char32_t> CharacterRange(char32_t first, char32_t last)
{
    std::vector<char32_t> characters;
    for (std::int64_t code = first; code <= std::min<std::int64_t>(last, LastCodePoint); ++code)
        characters.push_back(static_cast<char32_t>(code));
    return characters;
}

std::vector<char32_t> CharactersOf(const QString& text)
{
    std::vector<char32_t> characters;
    for (const uint code : text.toUcs4()) {
        const auto character = static_cast<char32_t>(code);
        if (std::find(characters.begin(), characters.end(), character) == characters.end())
            characters.push_back(character);
    }
    return characters;
}

RenderBatch PlanRender(ImageStream& image, const RenderRequest& request)
{
    RenderBatch batch;
    if (request.Characters.empty()) {
        batch.Problem = RenderProblem::NoCharacters;
        return batch;
    }
    const auto [lowest, highest] = std::minmax_element(request.Characters.begin(), request.Characters.end());
    if (std::int64_t{*highest} - *lowest >= MaximumRenderGlyphs) {
        batch.Problem = RenderProblem::TooMany;
        return batch;
    }
    const std::int64_t glyphBytes = request.Geometry.ByteCount();
    auto offsetOf = [&](char32_t character) {
        return request.SymbolAddress + (std::int64_t{character} - std::int64_t{request.SymbolCode}) * glyphBytes;
    };
    batch.Offset = offsetOf(*lowest);
    const std::int64_t end = offsetOf(*highest) + glyphBytes;
    const std::optional<std::int64_t> size = image.Size();
    if (!size) {
        batch.Problem = RenderProblem::ReadFailed;
        return batch;
    }
    if (batch.Offset < 0) {
        batch.Problem = RenderProblem::BeforeImage;
        return batch;
    }
    if (end > *size) {
        batch.Problem = RenderProblem::PastImageEnd;
        return batch;
    }
    batch.Before.resize(static_cast<std::size_t>(end - batch.Offset));
    if (!image.Read(batch.Offset, batch.Before)) {
        batch.Problem = RenderProblem::ReadFailed;
        return batch;
    }
    batch.After = batch.Before;

    GlyphRenderer renderer(request.Options, request.Geometry);
    for (const char32_t character : request.Characters) {
        RenderItem item;
        item.Character = character;
        item.Offset = offsetOf(character);
        const auto at = static_cast<std::size_t>(item.Offset - batch.Offset);
        const std::span<const std::uint8_t> current(batch.Before.data() + at, static_cast<std::size_t>(glyphBytes));
        item.Current = DecodeGlyph(request.Geometry, current);
        item.Rendered = renderer.Render(character);
        if (item.Rendered.Missing) {
            ++batch.Missing;
        } else {
            batch.Clipped += item.Rendered.Clipped ? 1 : 0;
            const std::vector<std::uint8_t> bytes = EncodeGlyph(request.Geometry, item.Rendered.Bitmap);
            std::copy(bytes.begin(), bytes.end(), batch.After.begin() + static_cast<std::ptrdiff_t>(at));
        }
        batch.Items.push_back(std::move(item));
    }
    return batch;
}

QString RenderProblemText(RenderProblem problem)
{
    const char* text = "";
    switch (problem) {
    case RenderProblem::None:
        break;
    case RenderProblem::NoCharacters:
        text = QT_TRANSLATE_NOOP("RenderBatch", "There are no characters to render.");
        break;
    case RenderProblem::TooMany:
        text = QT_TRANSLATE_NOOP("RenderBatch", "The characters lie more than 65536 glyphs apart.");
        break;
    case RenderProblem::BeforeImage:
        text = QT_TRANSLATE_NOOP("RenderBatch", "The glyphs would start before the beginning of the image.");
        break;
    case RenderProblem::PastImageEnd:
        text = QT_TRANSLATE_NOOP("RenderBatch", "The glyphs would reach past the end of the image.");
        break;
    case RenderProblem::ReadFailed:
        text = QT_TRANSLATE_NOOP("RenderBatch", "Can not read the image.");
        break;
    }
    return QCoreApplication::translate("RenderBatch", text);
}

QString RenderSummaryText(const RenderBatch& batch)
{
    return QCoreApplication::translate("RenderBatch", "characters: %1, clipped: %2, missing from the font: %3")
        .arg(batch.Items.size())
        .arg(batch.Clipped)
        .arg(batch.Missing);
}

} // namespace kavrel
