#pragma once

#include "core/image/copyprogress.h"
#include "core/image/imagestream.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kavrel {

// Copies image bytes [from, to) into `target` (see BlockTarget for how an
// existing target is replaced or written in place); true once every byte
// is on the disk. A target the user may not write is refused. From equal to To copies the whole image. Refuses a negative From,
// To below From, a span past the end of the image or an image that ends
// early, and a target that is the image itself, held by another editor or
// that cannot be checked for a holder. A save that `progress` stops leaves
// the target as it was.
bool SaveBlock(ImageStream& image, std::int32_t from, std::int32_t to, const std::string& target,
               const CopyProgress& progress = {});

// Called with the run of image bytes a write will replace, before anything
// is written; false refuses the write.
using SaveReplaced = std::function<bool(std::int64_t offset, std::int64_t length)>;

// Copies the whole of `source` (a file or a block device, exactly its size)
// into the image at `from`, growing the image when it runs past the end;
// true once every byte is on the disk. Refuses a negative From, a source of
// another kind, and a source that is the image itself, held by another
// editor or that cannot be checked. `saveReplaced`, when given, is asked
// first. Bytes copied before a failure stay, as do those copied before
// `progress` stopped the merge.
bool MergeBlock(ImageStream& image, std::int32_t from, const std::string& source,
                const SaveReplaced& saveReplaced = {}, const CopyProgress& progress = {});

} // namespace kavrel
