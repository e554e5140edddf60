#pragma once

#include "core/image/checksumalgorithms.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace kavrel {

class ImageStream;

// What the checksum tool computes over a range: the core's checks, which a
// firmware stores in a field of 1 to 4 bytes, and the digests a vendor
// publishes beside a download (MD5, SHA-1, SHA-256), which need Qt's hashes
// and so live here rather than in the core.
struct CalculatorAlgorithm {
    QString Name;
    QString Title;
    // Bytes of the value.
    int Width = 0;
    std::optional<ChecksumAlgorithm> Check;
    std::optional<QCryptographicHash::Algorithm> Digest;

    bool IsDigest() const { return Digest.has_value(); }
};

const QList<CalculatorAlgorithm>& CalculatorAlgorithms();
const CalculatorAlgorithm* CalculatorAlgorithmNamed(const QString& name);

// The range From and To give, as Save Block takes them: [from, to), or
// the whole image when they are equal. Empty, with a message, when To lies
// before From or the range runs outside the image.
std::optional<ByteSpan> CalculatorRange(std::int32_t from, std::int32_t to, std::int64_t imageSize, QString* error);

// The value in its usual writing, most significant byte first (a digest's
// own byte order). Bytes inside `zeroed` count as 0. Empty when the range
// cannot be read or `progress` stopped the calculation.
std::optional<QByteArray> Calculate(const ImageStream& image, const CalculatorAlgorithm& algorithm, ByteSpan range,
                                    std::optional<ByteSpan> zeroed = std::nullopt, const CopyProgress& progress = {});
// Upper-case hexadecimal digits of a value.
QString ValueText(const QByteArray& value);

// A value to store at an address: `width` bytes in the byte order asked
// for. A check may be stored in 1, 2 or 4 bytes (cut to its low bytes or
// widened with zero bytes); a digest only whole, as its bytes come.
struct StoreRequest {
    std::int64_t At = 0;
    int Width = 0;
    bool BigEndian = false;
};

// The bytes to write. When the field lies inside the range it reads as 0
// while the value is computed, so that the stored value checks out
// afterwards (as an option ROM's sum byte or a header's own CRC). Empty,
// with a message, when the width does not suit the algorithm, the field
// lies outside the image or the range cannot be read (or `progress`
// stopped the calculation).
std::optional<QByteArray> PlanStore(const ImageStream& image, const CalculatorAlgorithm& algorithm, ByteSpan range,
                                    const StoreRequest& request, QString* error, const CopyProgress& progress = {});

} // namespace kavrel
