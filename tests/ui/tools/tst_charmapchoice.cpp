// The code page of the open image: shared by the Tools windows and
// remembered with the image's path.

#include "ui/tools/charmapchoice.h"

#include <QComboBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kavrel;

class CharacterMapChoiceTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void startsInUnicode();
    void eachImageKeepsItsOwnMap();
    void rememberedAcrossRuns();
    void boxesFollowTheChoice();
    void unknownStoredNameFallsBackToUnicode();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QSettings> m_settings;
};

// QTest runs init before every test slot, so each test starts with an empty settings file in a
// folder of its own, and no test's stored choices reach another.
void CharacterMapChoiceTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_settings = std::make_unique<QSettings>(m_folder->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
}

void CharacterMapChoiceTest::startsInUnicode()
{
    CharacterMapChoice choice;
    choice.UseSettings(m_settings.get());
    QVERIFY(choice.Current().IsUnicode());
    // An image with no stored entry leaves the choice in Unicode.
    choice.ImageOpened(QStringLiteral("/images/never seen.bin"));
    QVERIFY(choice.Current().IsUnicode());
}

void CharacterMapChoiceTest::eachImageKeepsItsOwnMap()
{
    CharacterMapChoice choice;
    choice.UseSettings(m_settings.get());
    const QString vga = QStringLiteral("/images/vga.rom");
    // This path has letters beyond ASCII, a space and brackets, so the per-image entries must hold
    // for names like these too.
    const QString receiver = QStringLiteral("/images/приёмник [1].bin");
    choice.ImageOpened(vga);
    choice.Choose(*CharacterMap::FromName(QStringLiteral("IBM437")));
    // Switching images swaps the current map for that image's own map, which is Unicode for an
    // image that has none.
    choice.ImageOpened(receiver);
    QVERIFY(choice.Current().IsUnicode());
    choice.Choose(*CharacterMap::FromName(QStringLiteral("KOI8-R")));
    choice.ImageOpened(vga);
    QCOMPARE(choice.Current().Name(), QStringLiteral("IBM437"));
    choice.ImageOpened(receiver);
    QCOMPARE(choice.Current().Name(), QStringLiteral("KOI8-R"));
    // Back to Unicode forgets the image.
    choice.Choose(CharacterMap());
    // Opening the other image first makes the next ImageOpened a real switch back rather than a
    // repeat of the current image.
    choice.ImageOpened(vga);
    choice.ImageOpened(receiver);
    QVERIFY(choice.Current().IsUnicode());
}

void CharacterMapChoiceTest::rememberedAcrossRuns()
{
    const QString path = QStringLiteral("/images/fw.bin");
    {
        // The first choice lives only in this block, so leaving the block stands for the program
        // closing.
        CharacterMapChoice choice;
        choice.UseSettings(m_settings.get());
        choice.ImageOpened(path);
        choice.Choose(*CharacterMap::FromName(QStringLiteral("IBM866")));
    }
    // The file is written out before a second QSettings reads it, as the next run of the program
    // would read it.
    m_settings->sync();
    QSettings again(m_settings->fileName(), QSettings::IniFormat);
    CharacterMapChoice choice;
    choice.UseSettings(&again);
    choice.ImageOpened(path);
    QCOMPARE(choice.Current().Name(), QStringLiteral("IBM866"));
}

void CharacterMapChoiceTest::boxesFollowTheChoice()
{
    // No UseSettings call is made here: the boxes and the choice work without a settings file.
    CharacterMapChoice choice;
    QWidget parent;
    QComboBox* first = choice.CreateBox(&parent);
    QComboBox* second = choice.CreateBox(&parent);
    // Each box offers every known map name.
    QCOMPARE(first->count(), CharacterMap::Names().size());
    QSignalSpy changed(&choice, &CharacterMapChoice::Changed);
    // Setting one box's text picks that map and emits Changed once, and the other box follows it.
    first->setCurrentText(QStringLiteral("windows-1251"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(choice.Current().Name(), QStringLiteral("windows-1251"));
    QCOMPARE(second->currentText(), QStringLiteral("windows-1251"));
    // Choosing the map it has changes nothing.
    choice.Choose(*CharacterMap::FromName(QStringLiteral("cp1251")));
    // The test relies on cp1251 naming the same map as windows-1251, so Choose sees no change and
    // emits no second Changed.
    QCOMPARE(changed.count(), 1);
}

void CharacterMapChoiceTest::unknownStoredNameFallsBackToUnicode()
{
    CharacterMapChoice choice;
    choice.UseSettings(m_settings.get());
    choice.ImageOpened(QStringLiteral("/a"));
    choice.Choose(*CharacterMap::FromName(QStringLiteral("IBM850")));
    // Another program's or a later version's entry.
    for (const QString& key : m_settings->allKeys())
        m_settings->setValue(key, QStringLiteral("EBCDIC-XYZ"));
    // Every stored value, the one for /a included, now names no known map, so reopening /a must
    // fall back to Unicode.
    choice.ImageOpened(QStringLiteral("/a"));
    QVERIFY(choice.Current().IsUnicode());
}

// This builds the application object and runs each private slot as a test, with init before each
// one.
QTEST_MAIN(CharacterMapChoiceTest)
#include "tst_charmapchoice.moc"
