#include "ui/statusline.h"

#include "core/glyphs/hexaddress.h"
#include "pictures/counttext.h"
#include "ui/imagewarnings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPainter>

namespace kavrel {

namespace {

// How far the classic window's controls sit from its edges ("Open" at 8,
// "Merge Block" ending 8 before the right edge).
constexpr int ClientAreaMargin = 8;

QString Hex(std::int64_t address)
{
    return QString::fromStdString(FormatHexAddress(static_cast<std::int32_t>(address)));
}

// Where an address lies against the image, or nothing when inside it.
QString OutsideText(const QString& what, std::int32_t address, const StatusPlace& place)
{
    const std::int64_t size = place.ImageSize.value_or(0);
    const QString bytes = ByteCountText(size);
    if (address < 0)
        return QCoreApplication::translate("StatusLine", "%1 %2 lies before the start of %3 (%4)")
            .arg(what, Hex(address), place.FileName, bytes);
    if (address >= size)
        return QCoreApplication::translate("StatusLine", "%1 %2 lies beyond the end of %3 (%4)")
            .arg(what, Hex(address), place.FileName, bytes);
    return {};
}

// The current glyph's number in the chosen font, from 0, when it is one of
// the font's glyphs and shown in the font's geometry.
std::optional<std::int64_t> IndexInFont(const StatusPlace& place)
{
    if (!place.ChosenFont || place.ChosenFont->Geometry != place.Geometry)
        return std::nullopt;
    const std::int64_t from = place.SymbolAddress - place.ChosenFont->Offset;
    const std::int64_t bytes = place.Geometry.ByteCount();
    if (from < 0 || from % bytes != 0 || from / bytes >= place.ChosenFont->Glyphs)
        return std::nullopt;
    return from / bytes;
}

QString CharacterText(char32_t character)
{
    const QString code = QStringLiteral("U+%1").arg(static_cast<uint>(character), 4, 16, QLatin1Char('0')).toUpper();
    const QString shown = QString::fromUcs4(&character, 1);
    return QChar::isPrint(character) ? QStringLiteral("\u201C%1\u201D %2").arg(shown, code) : code;
}

// A label that shows the middle of a text too long for it elided, so a long
// file name never widens the fixed-size window.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent)
        : QLabel(parent)
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect room = contentsRect();
        painter.drawText(room, static_cast<int>(alignment()), fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width()));
    }
};

} // namespace

std::optional<StatusPlace> PlaceOf(const EditorState& state, const std::optional<FoundFont>& chosenFont)
{
    if (!state.ImageStream)
        return std::nullopt;
    return StatusPlace{QFileInfo(ImagePath(*state.ImageStream)).fileName(), state.ImageStream->Size(),
                       state.PageAddress, state.SymbolAddress, state.Geometry(), chosenFont};
}

std::optional<std::int64_t> FirstCodeOf(const FoundFont& font)
{
    switch (font.Glyphs) {
    case 256:
        return 0;
    case 224:
    case 96:
    case 95:
        return 32;
    default:
        return std::nullopt;
    }
}

QString GroupedNumber(std::int64_t number)
{
    QLocale locale;
    // The C locale leaves digit groups out by default.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<qlonglong>(number));
}

QString ByteCountText(std::int64_t number)
{
    return CountText(number, QCoreApplication::translate("StatusLine", "%1 byte"),
                     QCoreApplication::translate("StatusLine", "%1 bytes"), GroupedNumber(number));
}

QString PlaceText(const std::optional<StatusPlace>& place, const CharacterLookup& characterOf)
{
    if (!place)
        return QCoreApplication::translate("StatusLine", "Open a firmware image, or drop one here");
    if (!place->ImageSize)
        return QCoreApplication::translate("StatusLine", "The size of %1 cannot be read").arg(place->FileName);
    if (QString page = OutsideText(QCoreApplication::translate("StatusLine", "Page"), place->PageAddress, *place); !page.isEmpty())
        return page;
    if (QString glyph = OutsideText(QCoreApplication::translate("StatusLine", "Glyph"), place->SymbolAddress, *place); !glyph.isEmpty())
        return glyph;
    QString text = QCoreApplication::translate("StatusLine", "Glyph %1").arg(Hex(place->SymbolAddress));
    const std::optional<std::int64_t> index = IndexInFont(*place);
    if (!index)
        return text;
    text += QCoreApplication::translate("StatusLine", ", number %1 of %2 in the font at %3")
                .arg(*index)
                .arg(place->ChosenFont->Glyphs)
                .arg(Hex(place->ChosenFont->Offset));
    if (characterOf) {
        if (const std::optional<char32_t> character = characterOf(*place->ChosenFont, *index))
            text += QStringLiteral(", ") + CharacterText(*character);
    }
    return text;
}

QString SizeText(const std::optional<StatusPlace>& place)
{
    if (!place || !place->ImageSize)
        return {};
    return ByteCountText(*place->ImageSize);
}

StatusLine::StatusLine(QWidget* parent)
    : QStatusBar(parent)
    , m_place(new ElidedLabel(this))
    , m_size(new QLabel(this))
{
    setObjectName(QStringLiteral("statusLine"));
    // The window has a fixed size.
    setSizeGripEnabled(false);
    m_place->setObjectName(QStringLiteral("statusPlace"));
    m_size->setObjectName(QStringLiteral("statusSize"));
    addWidget(m_place, 1);
    addPermanentWidget(m_size);
    // The texts keep the distance from the window's edges that the client
    // area's controls keep above them; without it the size touches the
    // frame. The line puts 2 pixels of its own before its first text.
    setContentsMargins(ClientAreaMargin - 2, 0, ClientAreaMargin, 0);
    ShowPlace(std::nullopt);
}

void StatusLine::ShowPlace(const std::optional<StatusPlace>& place)
{
    const QString text = PlaceText(place, m_characterOf);
    // A result stays until the user goes somewhere else.
    if (text != m_place->text())
        clearMessage();
    m_place->setText(text);
    // The whole text, when the line has to cut it.
    m_place->setToolTip(text);
    m_size->setText(SizeText(place));
    m_last = place;
}

void StatusLine::ShowResult(const QString& text)
{
    showMessage(text);
}

void StatusLine::SetCharacterLookup(CharacterLookup lookup)
{
    m_characterOf = std::move(lookup);
    ShowPlace(m_last);
}

QString StatusLine::ShownText() const
{
    return currentMessage().isEmpty() ? m_place->text() : currentMessage();
}

QString StatusLine::ShownSize() const
{
    return m_size->text();
}

} // namespace kavrel
