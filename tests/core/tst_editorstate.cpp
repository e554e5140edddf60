/*
 * Checks EditorState's layout test and OpenImage, which replaces the state's image stream with a
 * newly opened file. init writes two temporary files of 50 and 70 bytes, so Size tells which one
 * is open. CheckFileHold shows whether a file is still locked by an open stream. The tests rely on
 * OpenImage closing the current image before opening the new one, which is why reopening the same
 * file works and why a failed open leaves no image at all.
 */
#include "coretestsupport.h"

#include "core/editorstate.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kavrel;
using namespace kavrel::test;

// The editor's variables at start, the layout test, and opening an image
// in place of the current one.
class EditorStateTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void onlyOrdIsTheOrdinaryLayout_data();
    void onlyOrdIsTheOrdinaryLayout();
    void opensAnExistingFile();
    void reopeningTheOpenFileSucceeds();
    void openingAnotherFileReleasesTheFirst();
    void aFailedOpenLeavesNoImage();

private:
    QString Path(const QString& name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_first;
    QString m_second;
};

void EditorStateTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_first = Path(QStringLiteral("first.bin"));
    m_second = Path(QStringLiteral("second.bin"));
    QVERIFY(WriteFileBytes(m_first, PatternBytes(50, 1)));
    QVERIFY(WriteFileBytes(m_second, PatternBytes(70, 2)));
}

void EditorStateTest::cleanup()
{
    m_dir.reset();
}

void EditorStateTest::onlyOrdIsTheOrdinaryLayout_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("ordinary");

    QTest::newRow("ORD") << QStringLiteral("ORD") << true;
    QTest::newRow("SUB") << QStringLiteral("SUB") << false;
    // The comparison is exact: case and trailing blanks count, and an empty mode is not ordinary.
    QTest::newRow("lower case") << QStringLiteral("ord") << false;
    QTest::newRow("trailing blank") << QStringLiteral("ORD ") << false;
    QTest::newRow("empty") << QString() << false;
}

void EditorStateTest::onlyOrdIsTheOrdinaryLayout()
{
    QFETCH(QString, mode);
    QFETCH(bool, ordinary);
    EditorState state;
    state.LayoutMode = mode.toStdString();
    QCOMPARE(state.IsOrdinaryLayout(), ordinary);
}

void EditorStateTest::opensAnExistingFile()
{
    EditorState state;
    QVERIFY(OpenImage(state, Native(m_first)));
    QVERIFY(state.ImageStream);
    QCOMPARE(state.ImageStream->Size(), std::optional<std::int64_t>(50));
    // Byte 49 is the last byte of the 50-byte file and must match what init wrote.
    QCOMPARE(state.ImageStream->ReadImageByte(49), std::optional<std::uint8_t>(static_cast<std::uint8_t>(PatternBytes(50, 1).at(49))));
    QCOMPARE(CheckFileHold(Native(m_first)), FileHold::Held);
}

// The current image is closed before the file is opened again, so its own
// lock does not stand in the way.
void EditorStateTest::reopeningTheOpenFileSucceeds()
{
    EditorState state;
    QVERIFY(OpenImage(state, Native(m_first)));
    // The byte written through the first stream must be readable through the new one, so reopening
    // does not lose it.
    QVERIFY(state.ImageStream->WriteImageByte(3, 0x99));

    QVERIFY(OpenImage(state, Native(m_first)));
    QVERIFY(state.ImageStream);
    QCOMPARE(state.ImageStream->ReadImageByte(3), std::optional<std::uint8_t>(0x99));
    // The new stream holds the file just as the old one did.
    QCOMPARE(CheckFileHold(Native(m_first)), FileHold::Held);
    // While the state holds the file, a second open of the same file is refused.
    QVERIFY(!ImageStream::Open(Native(m_first)));
}

void EditorStateTest::openingAnotherFileReleasesTheFirst()
{
    EditorState state;
    QVERIFY(OpenImage(state, Native(m_first)));
    QVERIFY(OpenImage(state, Native(m_second)));
    QCOMPARE(state.ImageStream->Size(), std::optional<std::int64_t>(70));
    QCOMPARE(CheckFileHold(Native(m_first)), FileHold::Free);
    QCOMPARE(CheckFileHold(Native(m_second)), FileHold::Held);
}

// The previous image is already closed when the open fails.
void EditorStateTest::aFailedOpenLeavesNoImage()
{
    EditorState state;
    // A page address set beforehand must survive both the successful open and the failed one.
    state.PageAddress = 397056;
    QVERIFY(OpenImage(state, Native(m_first)));

    QVERIFY(!OpenImage(state, Native(Path(QStringLiteral("missing.bin")))));
    QVERIFY(!state.ImageStream);
    QCOMPARE(CheckFileHold(Native(m_first)), FileHold::Free);
    // The failed open must not create the missing file.
    QVERIFY(!QFile::exists(Path(QStringLiteral("missing.bin"))));
    QCOMPARE(state.PageAddress, 397056);

    // Held by another open, the file cannot become the image either.
    const auto other = ImageStream::Open(Native(m_second));
    QVERIFY(other);
    QVERIFY(!OpenImage(state, Native(m_second)));
    QVERIFY(!state.ImageStream);
}

QTEST_GUILESS_MAIN(EditorStateTest)
#include "tst_editorstate.moc"
