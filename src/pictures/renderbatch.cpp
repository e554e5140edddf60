/*
 * Plans writes of rendered glyphs into an image without writing anything. The characters are first
 * mapped to glyph indices. The bytes spanning the lowest to the highest index are then read once,
 * each glyph is drawn by a caller-supplied function, and the encoded result is copied into a copy
 * of those bytes. The batch keeps both byte arrays with per-glyph items, or a RenderProblem saying
 * why nothing can be written, and the text functions turn a batch into messages.
 */
#include "pictures/renderbatch.h"

#include "core/glyphs/glyphlayout.h"

#include <QCoreApplication>
#include <QFontInfo>

#include <algorithm>
#include <ranges>
#include <span>

namespace kavrel {

std::vector<char32_t> CharacterRange(const CharacterMap& map, std::int64_t first, std::int64_t last)
{
    std::vector<char32_t> characters;
    // Clamps the range to 0..LastCode and skips codes the map gives no character; an inverted
    // range yields nothing.
    for (std::int64_t code = std::max<std::int64_t>(first, 0); code <= std::min(last, map.LastCode()); ++code) {
        if (const auto character = map.CharacterOf(code))
            characters.push_back(*character);
    }
    return characters;
}

std::vector<char32_t> CharactersOf(const QString& text)
{
    std::vector<char32_t> characters;
    for (const uint code : text.toUcs4()) {
        const auto character = static_cast<char32_t>(code);
        // Drops repeats while keeping first-occurrence order, so each character is rendered once.
        if (std::find(characters.begin(), characters.end(), character) == characters.end())
            characters.push_back(character);
    }
    return characters;
}

RenderBatch PlanRender(ImageStream& image, const RenderRequest& request)
{
    GlyphRenderer renderer(request.Options, request.Geometry);
    // A bitmap font drawn at another of its sizes would land as other
    // pixels than the user asked for.
    if (QFontInfo(renderer.Font()).pixelSize() != request.Options.PixelSize) {
        RenderBatch refused;
        refused.Problem = RenderProblem::SizeNotDrawn;
        return refused;
    }
    return PlanGlyphs(image, request, [&renderer](char32_t character) { return renderer.Render(character); });
}

RenderBatch PlanGlyphs(ImageStream& image, const RenderRequest& request, const DrawCharacter& draw)
{
    std::vector<PlacedGlyph> placed;
    int notInMap = 0;
    for (const char32_t character : request.Characters) {
        // Characters the map cannot place are only counted, not refused; the count survives even
        // when a problem is set.
        if (const auto index = request.Map.IndexOf(character, request.SymbolCode))
            placed.push_back(PlacedGlyph{character, *index});
        else
            ++notInMap;
    }
    RenderBatch batch;
    // An empty request and a request with no placeable characters are told apart, so the message
    // can say which.
    if (placed.empty())
        batch.Problem = request.Characters.empty() ? RenderProblem::NoCharacters : RenderProblem::NoneInCodePage;
    else
        batch = PlanPlacedGlyphs(image, request.Geometry, request.SymbolAddress, placed,
                                 [&draw](const PlacedGlyph& glyph) { return draw(glyph.Character); });
    batch.NotInMap = notInMap;
    return batch;
}

RenderBatch PlanPlacedGlyphs(ImageStream& image, const GlyphGeometry& geometry, std::int64_t symbolAddress,
                             const std::vector<PlacedGlyph>& placed, const DrawPlaced& draw)
{
    RenderBatch batch;
    // Requires a non-empty `placed`; both callers return a problem before calling with none.
    const auto [lowest, highest] = std::ranges::minmax(placed | std::views::transform(&PlacedGlyph::Index));
    // The whole span is read into memory, so a wide span is refused even when only two glyphs lie
    // far apart.
    if (highest - lowest >= MaximumRenderGlyphs) {
        batch.Problem = RenderProblem::TooMany;
        return batch;
    }
    const std::int64_t glyphBytes = geometry.ByteCount();
    auto offsetOf = [&](std::int64_t index) { return GlyphOffsetInRun(symbolAddress, index, geometry); };
    batch.Offset = offsetOf(lowest);
    const std::int64_t end = offsetOf(highest) + glyphBytes;
    const std::optional<std::int64_t> size = image.Size();
    // A size failure is checked first, then the start, then the end, so only the first problem
    // found is reported.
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
    // One read covers every glyph. Items index into it with their offset minus batch.Offset.
    batch.Before.resize(static_cast<std::size_t>(end - batch.Offset));
    if (!image.Read(batch.Offset, batch.Before)) {
        batch.Problem = RenderProblem::ReadFailed;
        return batch;
    }
    // Glyphs missing from the font leave their bytes in After as read. When two placed glyphs
    // share an index, the later one's bytes win.
    batch.After = batch.Before;

    for (const PlacedGlyph& glyph : placed) {
        RenderItem item;
        item.Character = glyph.Character;
        item.Offset = offsetOf(glyph.Index);
        const auto at = static_cast<std::size_t>(item.Offset - batch.Offset);
        const std::span<const std::uint8_t> current(batch.Before.data() + at, static_cast<std::size_t>(glyphBytes));
        // Current is decoded from the bytes as read, so it shows the glyph before the write.
        item.Current = DecodeGlyph(geometry, current);
        item.Rendered = draw(glyph);
        if (item.Rendered.Missing) {
            ++batch.Missing;
        } else {
            batch.Clipped += item.Rendered.Clipped ? 1 : 0;
            const std::vector<std::uint8_t> bytes = EncodeGlyph(geometry, item.Rendered.Bitmap);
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
    case RenderProblem::NoneInCodePage:
        text = QT_TRANSLATE_NOOP("RenderBatch", "The code page has none of the characters.");
        break;
    case RenderProblem::SizeNotDrawn:
        text = QT_TRANSLATE_NOOP("RenderBatch",
                                 "The font is not drawn at this pixel size: it is a bitmap font, and Qt draws it only "
                                 "at another of its sizes. Choose the size Qt draws, or the font's bitmap file (Bitmap font in "
                                 "Render from Font, --font-file on the command line), which is drawn at each of its own sizes.");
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
    // The strings above are only marked for extraction; translation happens here, under the same
    // context.
    return QCoreApplication::translate("RenderBatch", text);
}

QString RenderSummaryText(const RenderBatch& batch)
{
    QString text = QCoreApplication::translate("RenderBatch", "characters: %1, clipped: %2, missing from the font: %3")
                       .arg(batch.Items.size())
                       .arg(batch.Clipped)
                       .arg(batch.Missing);
    // The code-page count is appended only when some character was left out.
    if (batch.NotInMap > 0)
        text += QCoreApplication::translate("RenderBatch", ", not in the code page: %1").arg(batch.NotInMap);
    return text;
}

} // namespace kavrel
