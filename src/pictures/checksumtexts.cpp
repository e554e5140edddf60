/*
 * Turns checksum structures and their check results into the translated phrases people read, all
 * under the "ChecksumTexts" translation context. StateText builds on ProblemText, which goes
 * through each check of a state, so one entry's text runs from its overall state down to each
 * failing value.
 */
#include "pictures/checksumtexts.h"

#include "core/glyphs/hexaddress.h"

#include <QCoreApplication>
#include <QStringList>

namespace kavrel {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("ChecksumTexts", text);
}

QString Address(std::int64_t offset)
{
    return QString::fromStdString(FormatHexAddress(static_cast<std::int32_t>(offset)));
}

QString Hex(std::uint32_t value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

} // namespace

QString KindText(StructureKind kind)
{
    return kind == StructureKind::OptionRom ? Tr("PC option ROM") : Tr("U-Boot image");
}

QString StructureText(const ChecksumStructure& structure)
{
    return Tr("%1 at %2 (%3 bytes)").arg(KindText(structure.Kind), Address(structure.Extent.Offset)).arg(structure.Extent.Length);
}

// Lists only the failed checks, joined by "; ", so a state whose checks all pass gives an empty
// string. An option ROM's values are written as two hex digits because they are byte sums; the
// others take eight, as 32-bit values, after the check's translated name.
QString ProblemText(StructureKind kind, const StructureState& state)
{
    QStringList problems;
    for (const CheckResult& check : state.Checks) {
        if (check.IsValid())
            continue;
        if (kind == StructureKind::OptionRom)
            problems.append(Tr("its bytes sum to %1, not %2").arg(Hex(check.Actual, 2), Hex(check.Expected, 2)));
        else
            problems.append(Tr("its %1 is %2, the header says %3").arg(Tr(check.Name), Hex(check.Actual, 8), Hex(check.Expected, 8)));
    }
    return problems.join(QStringLiteral("; "));
}

QString StateText(const ChecksumWatch::Entry& entry)
{
    QString text;
    if (!entry.Now)
        text = Tr("cannot be read");
    else if (entry.Now->IsValid())
        text = Tr("valid");
    else
        text = Tr("broken: %1").arg(ProblemText(entry.Structure.Kind, *entry.Now));
    // Added after whichever of the three states applies, so a structure that was broken when
    // opened still says so even when it now reads as valid.
    if (!entry.ValidAtOpen())
        text += QLatin1Char(' ') + Tr("(broken when opened)");
    return text;
}

QString FixPlaceText(const ChecksumStructure& structure)
{
    if (structure.Kind == StructureKind::OptionRom)
        return Tr("its last byte, at %1").arg(Address(structure.Extent.End() - 1));
    return Tr("the two CRCs in its header");
}

} // namespace kavrel
