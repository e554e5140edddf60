/*
 * Carries out the sheet commands. Export saves a run of glyphs from the current glyph as a PNG
 * sheet or a font file, and import writes a sheet or a font back into the image. Copy and paste
 * move the current glyph through the clipboard. Each command reads the image stream, the current
 * glyph address and the geometry from the editor state, and asks the user through Dialogs. Every
 * byte it puts into the image goes through Write, which hands it to the ImageWriter and warns on
 * failure. Results the views do not show go out as CommandDone.
 */
#include "ui/tools/sheetcommands.h"

#include "core/glyphs/glyphlayout.h"
#include "core/glyphs/glyphmodel.h"
#include "core/glyphs/hexaddress.h"
#include "ui/dialogs.h"
#include "ui/imagewarnings.h"
#include "ui/tools/charmapchoice.h"
#include "ui/tools/pastepicturedialog.h"
#include "ui/tools/fontimportdialog.h"
#include "pictures/boundedpng.h"
#include "pictures/counttext.h"
#include "pictures/fontimport.h"
#include "ui/imagewriter.h"
#include "pictures/fontsheet.h"
#include "views/imagebytes.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>

#include <limits>

namespace kavrel {

namespace {

// The clipboard format a copied sheet travels in beside the plain image data. ReadClipboard looks
// for it before any other picture.
const QString SheetMimeType = QStringLiteral("image/png");

// A one-glyph sheet at the current glyph, with count 1, one column and scale 1, so Copy and Paste
// work on exactly the current glyph's bytes.
FontSheet CurrentGlyphSheet(const EditorState& state)
{
    return FontSheet{state.Geometry(), state.SymbolAddress, 1, 1, 1};
}

// The largest picture Paste Glyph reads: a run as wide as a sheet may be,
// as high as the tallest glyph at the largest sheet scale. Checked against
// the picture's header before anything is decoded.
constexpr QSize LargestPaste(FontSheet::MaxSide, MaximumHeight * FontSheet::MaxScale);

// The warning for a picture over LargestPaste. The PNG path uses it after DecodePng reports
// TooLarge, and the other-format path uses it after DeclaredSize.
QString TooLargeToPaste(QSize size)
{
    return QCoreApplication::translate("SheetCommands", "The picture is %1 × %2 pixels, too large to paste: Paste Glyph takes "
                                                        "at most %3 × %4.")
        .arg(size.width())
        .arg(size.height())
        .arg(LargestPaste.width())
        .arg(LargestPaste.height());
}

// The size a clipboard picture in another format declares, when one of its
// formats has a header that says.
std::optional<QSize> DeclaredSize(const QMimeData& mime)
{
    // Tries the image formats in the clipboard's own order and stops at the first whose reader
    // gives a valid size. The oversized check can then run before imageData() turns the picture
    // into a QImage.
    for (const QString& format : mime.formats()) {
        if (!format.startsWith(QLatin1String("image/")))
            continue;
        // A local copy, because QBuffer needs a QByteArray it can point at.
        QByteArray data = mime.data(format);
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        if (const QSize size = reader.size(); size.isValid())
            return size;
    }
    // When no format declares a size, the caller goes on to take the picture without the size
    // check.
    return std::nullopt;
}

// What the clipboard holds to paste: a sheet this program copied, or any
// plain picture, and its pixels when they are all clearly ink or blank (a
// sheet's always are).
struct ClipboardPicture {
    // The picture as pasted, for the preview dialog. It is null when the clipboard held this
    // program's own sheet.
    QImage Picture;
    // The glyph's pixels when ReadGlyphPicture found every pixel clearly ink or blank. When it is
    // empty, the paste goes to the preview.
    std::optional<GlyphBitmap> Exact;
};

// Pairs a decoded picture with ReadGlyphPicture's reading of it. A null picture fails with the
// message ReadGlyphPicture left in unclear.
std::optional<ClipboardPicture> PlainPicture(const QImage& picture, QString* error)
{
    QString unclear;
    // ReadGlyphPicture runs before the null check, so its message is at hand when the picture is
    // null.
    ClipboardPicture pasted{picture, ReadGlyphPicture(picture, &unclear)};
    if (picture.isNull()) {
        *error = unclear;
        return std::nullopt;
    }
    return pasted;
}

// Decides what a paste gets, in this order: this program's PNG sheet, then any picture the
// clipboard offers, else an error. Every failure leaves its message in error and returns nothing.
std::optional<ClipboardPicture> ReadClipboard(const QMimeData* mime, QString* error)
{
    if (mime && mime->hasFormat(SheetMimeType)) {
        const QByteArray png = mime->data(SheetMimeType);
        // The pixel limit is LargestPaste's area, multiplied in 64 bits so the product of the two
        // sides cannot overflow int.
        const DecodedPng decoded = DecodePng(png, LargestPaste, std::int64_t{LargestPaste.width()} * LargestPaste.height());
        // Refused here, never decoded again as the clipboard's own picture.
        if (!decoded.Error.isEmpty()) {
            *error = decoded.TooLarge ? TooLargeToPaste(decoded.Size) : decoded.Error;
            return std::nullopt;
        }
        // A PNG without sheet text is taken as a plain picture, using the pixels DecodePng already
        // produced.
        if (!HasSheetText(decoded.Picture))
            return PlainPicture(decoded.Picture, error);
        // Read again from the raw PNG bytes. No layout is passed because the sheet's own text
        // gives its geometry.
        const SheetContents contents = ReadSheetPng(png, std::nullopt);
        if (!contents.IsValid()) {
            *error = contents.Error;
            return std::nullopt;
        }
        // Only a one-glyph sheet pastes. A sheet of 0 or of 2 or more glyphs is refused with its
        // count.
        if (contents.Sheet.Count != 1) {
            *error = QCoreApplication::translate("SheetCommands", "The clipboard holds a sheet of %1 glyphs; Paste Glyph takes one.")
                         .arg(contents.Sheet.Count);
            return std::nullopt;
        }
        // An exact glyph with no picture. DecodeGlyph rebuilds the bitmap in the sheet's own
        // geometry, and PasteGlyph then compares its size with the current glyph's.
        return ClipboardPicture{QImage(), DecodeGlyph(contents.Sheet.Geometry, contents.Bytes)};
    }
    if (mime && mime->hasImage()) {
        const std::optional<QSize> declared = DeclaredSize(*mime);
        // Either side over the limit refuses the paste. For example, a picture at the full width
        // but one pixel too high is refused.
        if (declared && (declared->width() > LargestPaste.width() || declared->height() > LargestPaste.height())) {
            *error = TooLargeToPaste(*declared);
            return std::nullopt;
        }
        return PlainPicture(qvariant_cast<QImage>(mime->imageData()), error);
    }
    *error = QCoreApplication::translate("SheetCommands", "The clipboard holds no picture.");
    return std::nullopt;
}

} // namespace

// Parented to the window, so the commands are deleted with it. Every referenced object must
// outlive this one.
SheetCommands::SheetCommands(QWidget* window, EditorState& state, Dialogs& dialogs,
                             const CharacterMapChoice& charMaps, ImageWriter& writer)
    : QObject(window)
    , m_window(window)
    , m_state(state)
    , m_dialogs(dialogs)
    , m_charMaps(charMaps)
    , m_writer(writer)
{
}

int SheetCommands::GlyphsToTheEnd() const
{
    // Whole glyphs from SymbolAddress to the end of the image, with an unknown size counting as 0.
    const std::int64_t glyphs = WholeGlyphsToTheEnd(m_state.ImageStream->Size().value_or(0), m_state.SymbolAddress,
                                                    m_state.Geometry());
    // Clamped to int's maximum so a very large image still fits the dialogs' int counts.
    return static_cast<int>(std::min<std::int64_t>(std::numeric_limits<int>::max(), glyphs));
}

// The one path by which these commands change the image; name becomes the undo entry's text. On
// failure, the warning adds what WriteFailureWarning says about the image stream.
bool SheetCommands::Write(std::int32_t offset, std::span<const std::uint8_t> bytes, const QString& name)
{
    const bool written = m_writer.WriteImage(name, offset, bytes);
    if (!written)
        m_dialogs.ShowWarning(WriteFailureWarning(*m_state.ImageStream, tr("Cannot write the glyphs into the image.")));
    return written;
}

// Saves a run of glyphs, chosen by the user, from the current glyph on as a PNG sheet. When a font
// format is picked, it hands off to ExportFont instead. Nothing is written into the image.
void SheetCommands::ExportGlyphs()
{
    if (!m_state.ImageStream)
        return;
    const GlyphGeometry geometry = m_state.Geometry();
    const int available = GlyphsToTheEnd();
    // Zero means the current glyph starts less than one glyph's bytes before the end, so there is
    // nothing to export.
    if (available == 0) {
        m_dialogs.ShowWarning(tr("No whole glyph lies between %1 and the end of the image.")
                                  .arg(QString::fromStdString(FormatHexAddress(m_state.SymbolAddress))));
        return;
    }
    // The dialog starts at DefaultSheetCount, with available as its upper bound, the default
    // columns and scale 1.
    SheetChoice initial{DefaultSheetCount(m_state.ImageStream->Size().value_or(0), m_state.SymbolAddress, geometry),
                        available, FontSheet::DefaultColumns, 1};
    initial.OffersFormats = true;
    // A Unicode code page starts the labels at the space character; any other starts them at code
    // 0.
    initial.FirstCode = m_charMaps.Current().IsUnicode() ? U' ' : 0;
    const auto choice = m_dialogs.ChooseSheetLayout(m_window, tr("Export Glyphs as PNG"), initial);
    if (!choice)
        return;
    // A chosen font format skips the PNG save dialog, because ExportFont asks for its own file.
    if (choice->Font) {
        ExportFont(*choice);
        return;
    }
    const auto chosen = m_dialogs.ChooseSheetToExport(m_window, m_sheetName);
    if (!chosen)
        return;
    m_sheetName = *chosen;

    // The user's count, columns and scale, at the current glyph's geometry and address.
    FontSheet sheet{geometry, m_state.SymbolAddress, choice->Count, choice->Columns, choice->Scale};
    QString error;
    const auto bytes = ReadSheetBytes(*m_state.ImageStream, sheet, &error);
    // Labels in the code page the Tools windows share.
    std::vector<QString> labels;
    // Labels are added only when the read succeeded and the user asked for them. The labelled
    // layout is checked again, and its message replaces the read's empty error.
    if (bytes && choice->Labels) {
        labels = SheetLabels(m_charMaps.Current(), choice->FirstCode, sheet.Count);
        sheet = WithLabels(sheet, labels);
        error = CheckSheetLayout(sheet);
    }
    const QString imageName = QFileInfo(ImagePath(*m_state.ImageStream)).fileName();
    // One warning covers a failed read, a rejected labelled layout and a failed save. Because of
    // short-circuiting, SavePng runs only when the first two passed, and error holds the first
    // failure's message.
    if (!bytes || !error.isEmpty() ||
        !SavePng(BuildSheet(sheet, *bytes, imageName, labels), QFileInfo(*chosen).absoluteFilePath(), *m_state.ImageStream, &error)) {
        m_dialogs.ShowWarning(error);
        return;
    }
    emit CommandDone(tr("Exported %1 to %2").arg(GlyphCountText(sheet.Count), QFileInfo(*chosen).fileName()));
}

// Font files go to ImportFont. A sheet that carries its own geometry goes to its recorded offset,
// and a plain PNG goes to the current glyph with a layout the user gives.
void SheetCommands::ImportGlyphs()
{
    if (!m_state.ImageStream)
        return;
    const auto chosen = m_dialogs.ChooseSheetToImport(m_window, m_sheetName);
    if (!chosen)
        return;
    m_sheetName = *chosen;
    const QString path = QFileInfo(*chosen).absoluteFilePath();
    if (LooksLikeFontFile(path)) {
        ImportFont(path);
        return;
    }

    // Loaded first with no layout, so a sheet this program wrote keeps the geometry and offset it
    // carries.
    SheetContents contents = LoadSheetFile(path, std::nullopt);
    if (contents.LacksGeometry) {
        // A plain PNG: the current glyph's geometry and address, and the
        // layout the user gives.
        const int available = std::max(1, GlyphsToTheEnd());
        // The count starts at the smaller of DefaultCount and what is left.
        const SheetChoice initial{std::min(available, FontSheet::DefaultCount), available, FontSheet::DefaultColumns, 1};
        const auto choice = m_dialogs.ChooseSheetLayout(m_window, tr("Import Glyphs from PNG"), initial);
        if (!choice)
            return;
        // Loaded a second time, now with the layout the user chose.
        contents = LoadSheetFile(path, FontSheet{m_state.Geometry(), m_state.SymbolAddress, choice->Count,
                                                 choice->Columns, choice->Scale});
    }
    // Fit is checked only after a valid load, so a load error is never overwritten.
    if (contents.IsValid())
        contents.Error = CheckSheetFits(contents.Sheet, m_state.ImageStream->Size().value_or(0));
    if (!contents.IsValid()) {
        m_dialogs.ShowWarning(contents.Error);
        return;
    }
    // A sheet goes back where it came from unless the user says otherwise.
    const QString imageName = QFileInfo(ImagePath(*m_state.ImageStream)).fileName();
    // A non-empty refusal offers three answers. 0 imports at the sheet's own offset, 1 moves the
    // sheet to the current glyph, and any other answer cancels.
    if (const QString refusal = CheckSheetOrigin(contents, *m_state.ImageStream, imageName); !refusal.isEmpty()) {
        const int answer = m_dialogs.Ask(refusal, {tr("Import Anyway"), tr("Import at the Current Glyph"), tr("Cancel")});
        if (answer == 1) {
            // Moving the sheet moves its end too, so its fit is checked again at the new offset.
            contents.Sheet.Offset = m_state.SymbolAddress;
            contents.Error = CheckSheetFits(contents.Sheet, m_state.ImageStream->Size().value_or(0));
            if (!contents.IsValid()) {
                m_dialogs.ShowWarning(contents.Error);
                return;
            }
        } else if (answer != 0) {
            return;
        }
    }
    const QString at = QString::fromStdString(FormatHexAddress(contents.Sheet.Offset));
    // One Write for the whole sheet, so the import is a single undo entry named with its count and
    // address.
    if (Write(contents.Sheet.Offset, contents.Bytes, tr("Import %1 at %2").arg(GlyphCountText(contents.Sheet.Count), at)))
        emit CommandDone(tr("Imported %1 from %2").arg(GlyphCountText(contents.Sheet.Count), QFileInfo(path).fileName()));
}

// Reads Count glyphs from the current glyph, in one column at scale 1, and writes them as a file
// in the chosen font format, with the current code page and first code. ExportGlyphs calls it only
// after it has found choice.Font set.
void SheetCommands::ExportFont(const SheetChoice& choice)
{
    const auto chosen = m_dialogs.ChooseFontToExport(m_window, m_fontName, *choice.Font);
    if (!chosen)
        return;
    m_fontName = *chosen;
    const FontSheet sheet{m_state.Geometry(), m_state.SymbolAddress, choice.Count, 1, 1};
    QString error;
    const auto bytes = ReadSheetBytes(*m_state.ImageStream, sheet, &error);
    if (!bytes) {
        m_dialogs.ShowWarning(error);
        return;
    }
    FontRun run;
    run.Geometry = sheet.Geometry;
    run.Bytes = *bytes;
    run.Map = m_charMaps.Current();
    run.FirstCode = choice.FirstCode;
    // The font's name is the chosen file's name without its last suffix.
    run.Name = QFileInfo(*chosen).completeBaseName();
    // A failure here or in the save leaves its message in error for the one warning below.
    const std::optional<QByteArray> file = WriteFontFile(*choice.Font, run, &error);
    if (!file || !SaveExportFile(*file, QFileInfo(*chosen).absoluteFilePath(), *m_state.ImageStream, &error)) {
        m_dialogs.ShowWarning(error);
        return;
    }
    emit CommandDone(tr("Exported %1 to %2").arg(GlyphCountText(choice.Count), QFileInfo(*chosen).fileName()));
}

// Loads the font for the current code page and hands it to a FontImportDialog, which does any
// writing.
void SheetCommands::ImportFont(const QString& path)
{
    const CharacterMap& map = m_charMaps.Current();
    QString error;
    std::optional<FontFile> font = LoadFontFile(path, map, &error);
    if (!font) {
        m_dialogs.ShowWarning(error);
        return;
    }
    // The run starts at the current glyph; the dialog shows what goes where
    // before anything is written.
    auto* dialog = new FontImportDialog(m_state, m_dialogs, m_writer, std::move(*font), map, QFileInfo(path).fileName(),
                                        m_window);
    // Imported goes straight out as CommandDone, and the dialog deletes itself once finished, so
    // nothing here keeps a pointer to it.
    connect(dialog, &FontImportDialog::Imported, this, &SheetCommands::CommandDone);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    // At least 1 glyph of room, even when no whole glyph is left.
    dialog->Start(std::max(1, GlyphsToTheEnd()));
    // Modal to the window without waiting here.
    dialog->open();
}

// Puts the current glyph on the clipboard twice: as plain image data for other programs, and as
// the sheet's PNG bytes under SheetMimeType, which ReadClipboard reads back exactly.
void SheetCommands::CopyGlyph()
{
    if (!m_state.ImageStream)
        return;
    const FontSheet sheet = CurrentGlyphSheet(m_state);
    const auto bytes = ReadShownBytes(*m_state.ImageStream, sheet.Offset, sheet.Geometry.ByteCount());
    if (!bytes) {
        // The clipboard keeps what it held rather than a blank glyph.
        m_dialogs.ShowWarning(tr("The glyph at %1 cannot be read from the image.")
                                  .arg(QString::fromStdString(FormatHexAddress(sheet.Offset))));
        return;
    }
    const QImage picture = BuildSheet(sheet, *bytes);
    // setMimeData hands the object to the clipboard, which owns it from then on.
    auto* mime = new QMimeData;
    mime->setImageData(picture);
    // The sheet itself, text and all, for a paste that keeps it exact.
    mime->setData(SheetMimeType, PngBytes(picture));
    QGuiApplication::clipboard()->setMimeData(mime);
    emit CommandDone(tr("Copied the glyph at %1").arg(QString::fromStdString(FormatHexAddress(sheet.Offset))));
}

// An exact bitmap no larger than the current glyph is written straight in; any other picture goes
// to the preview dialog.
void SheetCommands::PasteGlyph()
{
    if (!m_state.ImageStream)
        return;
    QString error;
    const auto pasted = ReadClipboard(QGuiApplication::clipboard()->mimeData(), &error);
    if (!pasted) {
        m_dialogs.ShowWarning(error);
        return;
    }
    const FontSheet sheet = CurrentGlyphSheet(m_state);
    const GlyphGeometry& geometry = sheet.Geometry;
    const std::optional<GlyphBitmap>& exact = pasted->Exact;
    // Three cases go to the preview: no exact reading, wider than the glyph's pixel width, or
    // taller than its height. For example, with an 8×16 glyph a 9-pixel-wide bitmap is previewed,
    // while a 6×10 one is written.
    if (!exact || exact->Width() > geometry.WidthPixels() || exact->Height() > geometry.Height) {
        // Grey, wider or taller than the glyph: the glyphs it makes are
        // shown before anything is written.
        if (!m_pasteDialog)
            m_pasteDialog = new PastePictureDialog(m_state, m_dialogs, m_writer, m_window);
        // Opened only when Start accepts the picture.
        if (m_pasteDialog->Start(pasted->Picture, exact))
            m_pasteDialog->open();
        return;
    }
    // Even a one-glyph sheet can run past the end of the image; then nothing is written.
    if (const QString outside = CheckSheetFits(sheet, m_state.ImageStream->Size().value_or(0)); !outside.isEmpty()) {
        m_dialogs.ShowWarning(outside);
        return;
    }
    // A smaller picture sits at the top left; EncodeGlyph leaves the rest blank.
    Write(sheet.Offset, EncodeGlyph(geometry, *exact),
          tr("Paste Glyph at %1").arg(QString::fromStdString(FormatHexAddress(sheet.Offset))));
}

} // namespace kavrel
