#pragma once

#include "core/image/checksums.h"

#include <QString>

namespace kavrel::cli {

class Arguments;

// The checks of the image's structures around the one write of a writing
// subcommand (import, render): taken before it, looked at after it. A
// check the write broke is reported on standard error, or fixed when the
// command line asks for it with --fix-checksums.
class ChecksumReview {
public:
    static inline const QString FixOption = QStringLiteral("fix-checksums");
    // Adds --fix-checksums to a command line.
    static void AddOption(Arguments& arguments);

    ChecksumReview(const ImageStream& image, const Arguments& arguments);
    // False, after saying so, when a fix could not be written.
    bool AfterWrite(ImageStream& image, ByteSpan written);

private:
    ChecksumWatch m_watch;
    bool m_fix = false;
};

} // namespace kavrel::cli
