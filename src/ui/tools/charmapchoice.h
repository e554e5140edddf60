#pragma once

#include "pictures/charmap.h"

#include <QObject>
#include <QString>

class QComboBox;
class QSettings;
class QWidget;

namespace kavrel {

// The character map of the open image, shared by every Tools window that
// maps characters to glyphs, and remembered with the image's path in the
// settings (once the window has given it some), so the next opening of the
// same image is in the same code page.
class CharacterMapChoice : public QObject {
    Q_OBJECT
public:
    explicit CharacterMapChoice(QObject* parent = nullptr);

    void UseSettings(QSettings* settings);
    const CharacterMap& Current() const { return m_current; }

    // A box listing every map, kept showing the current one; picking in it
    // changes the map for every window.
    QComboBox* CreateBox(QWidget* parent);

public slots:
    // Takes the map remembered for the image, Unicode for one never mapped.
    void ImageOpened(const QString& path);
    void Choose(const CharacterMap& map);

signals:
    void Changed();

private:
    QSettings* m_settings = nullptr;
    QString m_path;
    CharacterMap m_current;
};

} // namespace kavrel
