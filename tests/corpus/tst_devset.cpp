// The finder's targets on the development set: real firmware whose fonts
// were located by hand. A target the finder has not reached yet is an
// expected failure with the reason; when the finder reaches it, the test
// reports an unexpected pass until the row is marked reached.
#include "corpusfile.h"
#include "recall.h"

#include <QTest>

#include <map>

using namespace kavrel;
using namespace kavrel::corpus;

class TestDevSet : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void eachFontFoundWhole_data();
    void eachFontFoundWhole();
    void noLikelyFalseFind_data();
    void noLikelyFalseFind();

private:
    std::map<QString, FileResult> m_results; // by member file name
};

void TestDevSet::initTestCase()
{
    const QList<CorpusFile> files = LoadTruthList(QFINDTESTDATA("realfirmware-dev.json"), DefaultCacheFolder());
    QCOMPARE(files.size(), 8);
    for (const CorpusFile& file : files) {
        if (!file.Missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is %2; the mirror may be out of reach").arg(file.Name, file.Missing)));
        m_results.emplace(file.Name, ScanAndEvaluate(file));
    }
}

// Each row one font of the list: found in its layout, width and height from
// its glyph 0, covering CoveredShare of its glyphs, none outside, ranked
// above every false find. `reached` says whether the finder meets it today.
void TestDevSet::eachFontFoundWhole_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<bool>("reached");

    QTest::newRow("vgabios 8x8") << QStringLiteral("vgabios.bin") << qint64(0x0F78) << true;
    QTest::newRow("vgabios 8x14") << QStringLiteral("vgabios.bin") << qint64(0x1778) << true;
    QTest::newRow("vgabios 8x16") << QStringLiteral("vgabios.bin") << qint64(0x2578) << true;
    QTest::newRow("seabios 8x8 lower half") << QStringLiteral("bios.bin") << qint64(0x1FA6E) << true;
    QTest::newRow("cbios msx1 6-pixel 8x8") << QStringLiteral("cbios_main_msx1.rom") << qint64(0x1BBF) << true;
    QTest::newRow("memtest86+ 8x16") << QStringLiteral("memtest86+x64.bin") << qint64(0x141A0) << true;
    QTest::newRow("hppa sti 6x13") << QStringLiteral("hppa-firmware.img") << qint64(0x22010) << true;
    QTest::newRow("hppa sti 8x16") << QStringLiteral("hppa-firmware.img") << qint64(0x22D30) << true;
    QTest::newRow("slof ascii 8x16") << QStringLiteral("slof.bin") << qint64(0xE4AC8) << true;
    QTest::newRow("grub unifont ascii 8x16") << QStringLiteral("grubx64.efi") << qint64(0xAF188) << false;
    QTest::newRow("bochs vga 8x16") << QStringLiteral("bochs-bin") << qint64(0x31A680) << true;
}

void TestDevSet::eachFontFoundWhole()
{
    QFETCH(QString, file);
    QFETCH(qint64, offset);
    QFETCH(bool, reached);

    const auto result = m_results.find(file);
    QVERIFY2(result != m_results.end(), qPrintable(file));
    const FontResult* font = nullptr;
    for (const FontResult& candidate : result->second.Fonts) {
        if (candidate.Truth.Offset == offset)
            font = &candidate;
    }
    QVERIFY2(font, "the row names a font the list does not hold");
    if (!reached)
        QEXPECT_FAIL("", qPrintable(QStringLiteral("not reached yet: %1").arg(font->Shortfall())), Continue);
    QVERIFY2(font->Met(), qPrintable(font->Shortfall()));
}

void TestDevSet::noLikelyFalseFind_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("reached");

    for (const char* name : {"vgabios.bin", "bios.bin", "cbios_main_msx1.rom", "memtest86+x64.bin",
                             "hppa-firmware.img", "slof.bin", "grubx64.efi", "bochs-bin"})
        QTest::newRow(name) << QString::fromLatin1(name) << true;
}

void TestDevSet::noLikelyFalseFind()
{
    QFETCH(QString, file);
    QFETCH(bool, reached);

    const auto result = m_results.find(file);
    QVERIFY2(result != m_results.end(), qPrintable(file));
    const int falseFinds = result->second.FalseFindsLikely();
    if (!reached)
        QEXPECT_FAIL("", qPrintable(QStringLiteral("not reached yet: %1 false finds").arg(falseFinds)), Continue);
    QCOMPARE(falseFinds, 0);
}

QTEST_GUILESS_MAIN(TestDevSet)
#include "tst_devset.moc"
