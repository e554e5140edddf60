/*
 * Holds the current character map and remembers, per image path, any non-Unicode choice in the
 * settings under a hashed key. ImageOpened loads the remembered map, Choose stores or clears it,
 * and both emit Changed so every box made by CreateBox follows.
 */
#include "ui/tools/charmapchoice.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QSettings>

namespace kavrel {

namespace {

// Paths may hold any character, settings keys may not: the key is a hash of
// the path.
QString KeyOf(const QString& path)
{
    // Every path maps to a fixed-length key of 40 hex digits under CharacterMaps/.
    return QStringLiteral("CharacterMaps/") +
           QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace

CharacterMapChoice::CharacterMapChoice(QObject* parent) : QObject(parent) {}

void CharacterMapChoice::UseSettings(QSettings* settings)
{
    m_settings = settings;
}

QComboBox* CharacterMapChoice::CreateBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->addItems(CharacterMap::Names());
    box->setCurrentText(m_current.Name());
    connect(box, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (const auto map = CharacterMap::FromName(name))
            Choose(*map);
    });
    connect(this, &CharacterMapChoice::Changed, box, [this, box] { box->setCurrentText(m_current.Name()); });
    return box;
}

void CharacterMapChoice::ImageOpened(const QString& path)
{
    m_path = path;
    const QString name = m_settings ? m_settings->value(KeyOf(path)).toString() : QString();
    m_current = CharacterMap::FromName(name).value_or(CharacterMap());
    emit Changed();
}

void CharacterMapChoice::Choose(const CharacterMap& map)
{
    // An equal map returns here, which also ends the round trip when Changed sets a box's text and
    // the box reports that text back.
    if (map == m_current)
        return;
    m_current = map;
    if (m_settings && !m_path.isEmpty()) {
        if (map.IsUnicode())
            m_settings->remove(KeyOf(m_path));
        else
            m_settings->setValue(KeyOf(m_path), map.Name());
    }
    emit Changed();
}

} // namespace kavrel
