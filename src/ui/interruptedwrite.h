#pragma once

#include <QString>

namespace kavrel {

class Dialogs;
class ImageStream;

// When the image has a crash journal in `cacheFolder`, a write into it was
// cut off by a crash or kill the last time: says so and asks whether to put
// back the bytes that write replaced. Yes puts them back; No drops the
// journal and keeps the image as it is. Called right after the image is
// opened, before anything reads it for the views.
void OfferRecovery(ImageStream& image, const QString& cacheFolder, Dialogs& dialogs);

} // namespace kavrel
