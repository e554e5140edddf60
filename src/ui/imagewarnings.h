#pragma once

#include <QString>

namespace kavrel {

class ImageStream;

// The warnings about the open image itself, shared by every command that
// writes into it.

// What a failed write shows: `failure` ("Can not write.", "Can not
// merge." …), or the warning that the file was removed or replaced when
// that is why nothing could be written.
QString WriteFailureWarning(const ImageStream& image, const QString& failure);
// Another program removed or replaced the file at `path`; the editor still
// has the old one open, and Save Block with From equal to To keeps it.
QString OrphanedImageWarning(const QString& path);
// Another program changed the file's size or contents.
QString ChangedImageWarning(const QString& path);
// Added to the warning about another program's change when that dropped
// the undo history.
QString HistoryClearedNote();
// The views could not read the file at `path` and show it blank.
QString UnreadableImageWarning(const QString& path);
// Closing the image reported that edits may not have reached the disk.
QString CloseFailedWarning(const QString& path);
// The file at `path` as the user knows it, from its local encoding.
QString ImagePath(const ImageStream& image);

} // namespace kavrel
