/*
 * Backs the checksum calculator. It offers the checksum algorithms from ChecksumAlgorithms
 * followed by three Qt digests, checks a From/To range typed by the user, and computes a value by
 * streaming the image's bytes through the chosen algorithm. PlanStore works out the bytes for
 * writing a result into the image: it checks the width and the field, computes with the field
 * handed over as the zeroed span when it overlaps the range, then trims or pads the value and
 * orders its bytes.
 */
#include "pictures/checksumcalculator.h"

#include "core/glyphs/hexaddress.h"
#include "core/image/imagestream.h"

#include <QCoreApplication>

#include <algorithm>

namespace kavrel {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("ChecksumCalculator", text);
}

QString Address(std::int64_t offset)
{
    // The offset is narrowed to 32 bits before formatting.
    return QString::fromStdString(FormatHexAddress(static_cast<std::int32_t>(offset)));
}

QList<CalculatorAlgorithm> MakeAlgorithms()
{
    QList<CalculatorAlgorithm> algorithms;
    for (const ChecksumAlgorithmInfo& info : ChecksumAlgorithms()) {
        // Each checksum entry has Check set and Digest empty; the digest entries below have the
        // reverse, and Calculate relies on exactly one of the two being set.
        algorithms.append({QString::fromLatin1(info.Name.data(), static_cast<qsizetype>(info.Name.size())),
                           QCoreApplication::translate("ChecksumCalculator", std::string(info.Title).c_str()), info.Width,
                           info.Algorithm, std::nullopt});
    }
    // The digests' widths are their lengths in bytes.
    algorithms.append({QStringLiteral("md5"), QStringLiteral("MD5"), 16, std::nullopt, QCryptographicHash::Md5});
    algorithms.append({QStringLiteral("sha1"), QStringLiteral("SHA-1"), 20, std::nullopt, QCryptographicHash::Sha1});
    algorithms.append({QStringLiteral("sha256"), QStringLiteral("SHA-256"), 32, std::nullopt, QCryptographicHash::Sha256});
    return algorithms;
}

} // namespace

const QList<CalculatorAlgorithm>& CalculatorAlgorithms()
{
    // Built once on first call and never changed, so pointers from CalculatorAlgorithmNamed stay
    // valid for the whole run.
    static const QList<CalculatorAlgorithm> algorithms = MakeAlgorithms();
    return algorithms;
}

const CalculatorAlgorithm* CalculatorAlgorithmNamed(const QString& name)
{
    const QList<CalculatorAlgorithm>& algorithms = CalculatorAlgorithms();
    const auto found = std::find_if(algorithms.begin(), algorithms.end(),
                                    [&](const CalculatorAlgorithm& algorithm) { return algorithm.Name == name; });
    return found == algorithms.end() ? nullptr : &*found;
}

std::optional<ByteSpan> CalculatorRange(std::int32_t from, std::int32_t to, std::int64_t imageSize, QString* error)
{
    // Equal ends, 0 to 0 for instance, mean the whole image.
    if (from == to)
        return ByteSpan{0, imageSize};
    if (to < from) {
        *error = Tr("To (%1) lies before From (%2).").arg(Address(to), Address(from));
        return std::nullopt;
    }
    if (from < 0 || to > imageSize) {
        *error = Tr("The range from %1 to %2 runs outside the image of %3 bytes.")
                     .arg(Address(from), Address(to))
                     .arg(imageSize);
        return std::nullopt;
    }
    // The end is exclusive: From 0x10 and To 0x20 cover 16 bytes, and To may equal the image size.
    return ByteSpan{from, std::int64_t{to} - from};
}

std::optional<QByteArray> Calculate(const ImageStream& image, const CalculatorAlgorithm& algorithm, ByteSpan range,
                                    std::optional<ByteSpan> zeroed, const CopyProgress& progress)
{
    if (algorithm.Check) {
        const auto value = ComputeOverImage(image, *algorithm.Check, range, zeroed, progress);
        if (!value)
            return std::nullopt;
        const std::vector<std::uint8_t> bytes = ValueBytes(*value, algorithm.Width, true);
        // ValueBytes is given the algorithm's width, so a CRC-32 comes back as 4 bytes.
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    QCryptographicHash hash(*algorithm.Digest);
    const bool read = ReadRange(image, range, zeroed, [&hash](std::span<const std::uint8_t> bytes) {
        hash.addData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }, progress);
    if (!read)
        return std::nullopt;
    return hash.result();
}

// Two uppercase hex digits per byte, most significant first: the bytes 1F A0 read "1FA0".
QString ValueText(const QByteArray& value)
{
    return QString::fromLatin1(value.toHex()).toUpper();
}

std::optional<QByteArray> PlanStore(const ImageStream& image, const CalculatorAlgorithm& algorithm, ByteSpan range,
                                    const StoreRequest& request, QString* error, const CopyProgress& progress)
{
    // A digest is stored only at its full length, while a checksum may be cut to 1, 2 or 4 bytes.
    const bool widthSuits = algorithm.IsDigest() ? request.Width == algorithm.Width
                                                 : (request.Width == 1 || request.Width == 2 || request.Width == 4);
    if (!widthSuits) {
        *error = algorithm.IsDigest()
                     ? Tr("%1 is stored whole, in %2 bytes.").arg(algorithm.Title).arg(algorithm.Width)
                     : Tr("A value is stored in 1, 2 or 4 bytes, not %1.").arg(request.Width);
        return std::nullopt;
    }
    const ByteSpan field{request.At, request.Width};
    // An image whose size is unknown counts as size 0, so any field is refused.
    if (field.Offset < 0 || field.End() > image.Size().value_or(0)) {
        *error = Tr("The %1 bytes at %2 lie outside the image.").arg(request.Width).arg(Address(request.At));
        return std::nullopt;
    }
    // The field is passed as the zeroed span only when it overlaps the range being summed.
    const auto value =
        Calculate(image, algorithm, range, field.Overlaps(range) ? std::optional(field) : std::nullopt, progress);
    if (!value) {
        *error = Tr("The image cannot be read.");
        return std::nullopt;
    }
    // Most significant first: the low bytes are the last ones.
    QByteArray stored = value->right(request.Width).rightJustified(request.Width, '\0');
    // Little-endian reverses the trimmed bytes: a 2-byte store of the value 12 34 56 78 keeps 56
    // 78 and writes 78 56.
    if (!request.BigEndian && !algorithm.IsDigest())
        std::reverse(stored.begin(), stored.end());
    return stored;
}

} // namespace kavrel
