#include "ui/windowfont.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>

namespace kavrel {

namespace {

// The pixel size shared by the classic font and its fallback.
constexpr int ClassicFontPixels = 11;
// FitCaptions never shrinks below this floor, so starting from 11 pixels it takes at most three
// steps.
constexpr int SmallestFallbackPixels = 8;

QFont ClassicFont()
{
    QFont classic(QStringLiteral("MS Sans Serif"));
    classic.setPixelSize(ClassicFontPixels);
    return classic;
}

bool IsInstalled(const QFont& font)
{
    // QFontInfo names the family the database actually matched, so the two names differ when a
    // substitute was chosen.
    return QFontInfo(font).family() == font.family();
}

// Adds the stand-in once per process; true when it holds the classic family.
bool LoadStandIn(const QString& path)
{
    // Keyed by path, so a file is added only once; a path that failed is remembered as false and
    // not tried again.
    static QHash<QString, bool> loaded;
    if (const auto known = loaded.constFind(path); known != loaded.constEnd())
        return *known;
    const int id = QFile::exists(path) ? QFontDatabase::addApplicationFont(path) : -1;
    // True only when the file existed, was added, and brought in the classic family; any other
    // family in the file does not count.
    const bool classic = id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(ClassicFont().family());
    loaded.insert(path, classic);
    return classic;
}

QStyle::SubElement TextArea(const QAbstractButton* button)
{
    if (qobject_cast<const QRadioButton*>(button))
        return QStyle::SE_RadioButtonContents;
    if (qobject_cast<const QCheckBox*>(button))
        return QStyle::SE_CheckBoxContents;
    return QStyle::SE_PushButtonContents;
}

bool ButtonCaptionFits(const QAbstractButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    // The style's contents rectangle for this kind of button is the room its text has, without the
    // frame or check indicator.
    const int room = button.style()->subElementRect(TextArea(&button), &option, &button).width();
    return button.fontMetrics().horizontalAdvance(button.text()) <= room;
}

bool FixedLabelFits(const QLabel& label)
{
    const QRect room = label.contentsRect();
    // The measured rectangle follows the label's own alignment flags and must lie wholly inside
    // the contents rectangle.
    const QRect needed = label.fontMetrics().boundingRect(room, static_cast<int>(label.alignment()), label.text());
    return room.contains(needed);
}

// A label sized to its text, clear of every control that is not one.
bool SizedLabelIsClear(const QWidget& window, const QLabel& label, const QList<QLabel*>& sizedLabels)
{
    // The text's extent starts at the label's position and is as wide as the text, not the label,
    // and as tall as the label.
    const QRect text(label.pos(), QSize(label.fontMetrics().horizontalAdvance(label.text()), label.height()));
    // Only direct children of the window are tested for overlap.
    for (QWidget* control : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const auto* other = qobject_cast<QLabel*>(control);
        // Other sized labels are skipped, and so is this label itself, since it is in the list.
        if (!(other && sizedLabels.contains(other)) && text.intersects(control->geometry()))
            return false;
    }
    return true;
}

bool CaptionsFit(const QWidget& window, const QList<QLabel*>& sizedLabels)
{
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!ButtonCaptionFits(*button))
            return false;
    }
    for (QLabel* label : window.findChildren<QLabel*>()) {
        // An empty label has no text to fit.
        if (label->text().isEmpty())
            continue;
        const bool fits = sizedLabels.contains(label) ? SizedLabelIsClear(window, *label, sizedLabels)
                                                      : FixedLabelFits(*label);
        if (!fits)
            return false;
    }
    return true;
}

} // namespace

QFont WindowFont(const QString& standIn, std::optional<qreal> devicePixelRatio)
{
    // With no ratio given and no primary screen, the ratio is taken as 1.
    const qreal ratio = devicePixelRatio.value_or(
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0);
    const QFont classic = ClassicFont();
    if (ratio == 1.0 && (LoadStandIn(standIn) || IsInstalled(classic)))
        return classic;
    QFont fallback = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    fallback.setStyleHint(QFont::SansSerif);
    fallback.setPixelSize(ClassicFontPixels);
    return fallback;
}

// The classic font is narrower than most desktops' sans-serif: a fallback
// too wide for the fixed-size controls is made smaller until it fits.
void FitCaptions(QWidget& window, const QList<QLabel*>& sizedLabels)
{
    QFont fitted = window.font();
    // A font sized in points reports a pixel size of -1, and then the loop does not run.
    while (fitted.pixelSize() > SmallestFallbackPixels && !CaptionsFit(window, sizedLabels)) {
        fitted.setPixelSize(fitted.pixelSize() - 1);
        window.setFont(fitted);
        // Each sized label is resized to its text in the new font, so the next check measures it
        // afresh.
        for (QLabel* label : sizedLabels)
            label->adjustSize();
    }
}

} // namespace kavrel
