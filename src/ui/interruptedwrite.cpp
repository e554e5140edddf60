/*
 * Looks for a crash journal left by an interrupted write into the open image and lets the user
 * choose between putting the journalled bytes back and dropping the journal. Journal::Find decides
 * whether there is anything to offer at all. Confirm then picks Recover or Discard, and a failure
 * of either ends only in a warning that names the journal file.
 */
#include "ui/interruptedwrite.h"

#include "core/glyphs/hexaddress.h"
#include "core/image/journal.h"
#include "ui/dialogs.h"

#include <QCoreApplication>
#include <QFile>

namespace kavrel {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("InterruptedWrite", text);
}

} // namespace

void OfferRecovery(ImageStream& image, const QString& cacheFolder, Dialogs& dialogs)
{
    // The folder goes to the journal functions in the local 8-bit file name encoding, the form the
    // image and journal paths are decoded from below.
    const std::string folder = QFile::encodeName(cacheFolder).toStdString();
    const std::optional<InterruptedWrite> interrupted = Journal::Find(image, folder);
    if (!interrupted)
        return;
    const QString path = QFile::decodeName(QByteArray::fromStdString(image.Path()));
    const QString question =
        Tr("A write into %1 was cut off by a crash or kill: %2 bytes from %3 on may hold a mix of old and new. "
           "Put back what the image held before that write? No keeps the image as it is now.")
            .arg(path)
            .arg(interrupted->Bytes)
            .arg(QString::fromStdString(FormatHexAddress(static_cast<std::int32_t>(interrupted->First))));
    // Decoded before the question is asked, because both the discard branch and the recover branch
    // may name the journal in their warning.
    const QString journal = QFile::decodeName(QByteArray::fromStdString(interrupted->Path));
    if (!dialogs.Confirm(question)) {
        if (!Journal::Discard(image, folder))
            dialogs.ShowWarning(Tr("The journal %1 cannot be removed.").arg(journal));
        return;
    }
    if (!Journal::Recover(image, folder))
        dialogs.ShowWarning(Tr("Can not write. The bytes from the journal %1 could not all be put back; "
                               "it stays for another try when the image is opened again.")
                                .arg(journal));
}

} // namespace kavrel
