// The command line: good and bad values, and a start from it in a real
// window against one set by hand.

#include "windowfixture.h"

#include "core/glyphs/hexaddress.h"
#include "ui/commandline.h"
#include "ui/radiogroup.h"
#include "views/imagecontrol.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace kavrel;
using namespace kavrel::uitest;

// Tests run on the window and fixture that WindowTestBed provides as m_window and m_fixture. Its
// Choose and Toggle helpers drive the controls as a user would, and Shown reads back what a view
// displays.
class CommandLineTest : public QObject, private WindowTestBed {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void goodLines_data();
    void goodLines();
    void badLinesExitWithStatus2_data();
    void badLinesExitWithStatus2();
    void helpAndVersion();
    void startActsAsTheControls_data();
    void startActsAsTheControls();
    void fileThatCannotBeOpenedIsReportedAsOpenDoes();
};

void CommandLineTest::initTestCase()
{
    // --version prints the name and version set here, so helpAndVersion expects exactly
    // "kavrelfont 1.2.3\n".
    QCoreApplication::setApplicationName(QStringLiteral("kavrelfont"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
}

void CommandLineTest::init()
{
    // Each data row gets a fresh window and fixture, and cleanup tears them down, so no state
    // carries from one row to the next.
    SetUp(false);
}

void CommandLineTest::cleanup()
{
    TearDown();
}

void CommandLineTest::goodLines_data()
{
    // In widthPixels and height, -1 means the option was not given; an empty "at" means no address
    // was parsed.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("at");
    QTest::addColumn<int>("widthPixels");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("subtitle");

    const auto row = [](const char* name, QStringList arguments, const char* file, const char* at, int width, int height,
                        bool subtitle) {
        // ParseCommandLine takes the whole list with the program name first, as in argv, so each
        // row gets that name prepended.
        arguments.prepend(QStringLiteral("kavrelfont"));
        QTest::newRow(name) << arguments << QString::fromLatin1(file) << QString::fromLatin1(at) << width << height
                            << subtitle;
    };
    const QString image = QStringLiteral("fw.bin");
    row("nothing", {}, "", "", -1, -1, false);
    row("file", {image}, "fw.bin", "", -1, -1, false);
    // --at takes hexadecimal with or without a prefix. The expected text is FormatHexAddress's
    // form, eight uppercase digits, so 60f00 compares as 00060F00.
    row("at", {QStringLiteral("--at"), QStringLiteral("60f00"), image}, "fw.bin", "00060F00", -1, -1, false);
    row("at=0x", {QStringLiteral("--at=0x1234"), image}, "fw.bin", "00001234", -1, -1, false);
    row("at $", {QStringLiteral("--at"), QStringLiteral("$ff"), image}, "fw.bin", "000000FF", -1, -1, false);
    row("at 8 digits", {QStringLiteral("--at"), QStringLiteral("FFFFFFFF"), image}, "fw.bin", "FFFFFFFF", -1, -1, false);
    // Fourteen digits are accepted because only the value must fit in 32 bits, not the digit
    // count. Compare "at past 32 bits" among the bad lines, whose nine digits exceed that.
    row("at leading zeros", {QStringLiteral("--at"), QStringLiteral("00000000060F00"), image}, "fw.bin", "00060F00", -1, -1,
        false);
    row("at 0X", {QStringLiteral("--at"), QStringLiteral("0X60f00"), image}, "fw.bin", "00060F00", -1, -1, false);
    row("width 16", {QStringLiteral("--width"), QStringLiteral("16"), image}, "fw.bin", "", 16, -1, false);
    row("width 32", {QStringLiteral("--width=32"), image}, "fw.bin", "", 32, -1, false);
    // Any height from 6 to 42 is accepted, not only the window's presets: 6 and 42 are the two
    // ends.
    row("height 19", {QStringLiteral("--height"), QStringLiteral("19"), image}, "fw.bin", "", -1, 19, false);
    row("height 34", {QStringLiteral("--height"), QStringLiteral("34"), image}, "fw.bin", "", -1, 34, false);
    row("height 36", {QStringLiteral("--height"), QStringLiteral("36"), image}, "fw.bin", "", -1, 36, false);
    row("height 6", {QStringLiteral("--height"), QStringLiteral("6"), image}, "fw.bin", "", -1, 6, false);
    row("height 42", {QStringLiteral("--height"), QStringLiteral("42"), image}, "fw.bin", "", -1, 42, false);
    row("subtitle", {QStringLiteral("--subtitle"), image}, "fw.bin", "", -1, -1, true);
    // The settings the editor takes with the subtitle layout, as the finder lists them.
    row("subtitle with its settings",
        {QStringLiteral("--subtitle"), QStringLiteral("--width"), QStringLiteral("8"), QStringLiteral("--height"), QStringLiteral("36"), image},
        "fw.bin", "", 8, 36, true);
    // Options may follow the file. "100" gives address 0x100, shown as 00000100, and width 24 is
    // kept as 3 bytes.
    row("all", {image, QStringLiteral("--at"), QStringLiteral("100"), QStringLiteral("--width"), QStringLiteral("24"),
                QStringLiteral("--height"), QStringLiteral("24")},
        "fw.bin", "00000100", 24, 24, false);
    // After "--" every argument is a file, so "--width" becomes the file name and no option is
    // set.
    row("file after --", {QStringLiteral("--"), QStringLiteral("--width")}, "--width", "", -1, -1, false);
}

void CommandLineTest::goodLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(QString, at);
    QFETCH(int, widthPixels);
    QFETCH(int, height);
    QFETCH(bool, subtitle);

    const CommandLine line = ParseCommandLine(arguments);
    // If a good line is refused, QVERIFY2 prints the parser's own error text.
    QVERIFY2(line.Options, qPrintable(line.Error));
    QCOMPARE(line.Error, QString());
    QCOMPARE(line.Options->File, file);
    QCOMPARE(line.Options->At ? QString::fromStdString(FormatHexAddress(*line.Options->At)) : QString(), at);
    // The parser keeps the width in bytes, so it is multiplied by 8 to compare as pixels: a stored
    // 2 compares as 16.
    QCOMPARE(line.Options->WidthBytes ? 8 * *line.Options->WidthBytes : -1, widthPixels);
    QCOMPARE(line.Options->Height.value_or(-1), height);
    QCOMPARE(line.Options->Subtitle, subtitle);
}

void CommandLineTest::badLinesExitWithStatus2_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    const auto row = [](const char* name, QStringList arguments, const char* message) {
        arguments.prepend(QStringLiteral("kavrelfont"));
        QTest::newRow(name) << arguments << QString::fromLatin1(message);
    };
    const QString image = QStringLiteral("fw.bin");
    const QString at = QStringLiteral("--at");
    const QString width = QStringLiteral("--width");
    const QString height = QStringLiteral("--height");
    row("at not hex", {at, QStringLiteral("xyz"), image}, "--at needs a hexadecimal address below 100000000, not 'xyz'.");
    row("at past 32 bits", {at, QStringLiteral("123456789"), image}, "--at needs a hexadecimal address below 100000000, not '123456789'.");
    // The message quotes the value exactly as given, so an empty value after "--at=" shows as ''
    // and a bare prefix as '0x'.
    row("at empty", {QStringLiteral("--at="), image}, "--at needs a hexadecimal address below 100000000, not ''.");
    row("at bare 0x", {at, QStringLiteral("0x"), image}, "--at needs a hexadecimal address below 100000000, not '0x'.");
    row("at signed", {at, QStringLiteral("-10"), image}, "--at needs a hexadecimal address below 100000000, not '-10'.");
    // Only 8, 16, 24 and 32 are widths. 12 is refused even though it lies inside that span.
    row("width 12", {width, QStringLiteral("12"), image}, "--width must be 8, 16, 24 or 32, not '12'.");
    row("width word", {width, QStringLiteral("wide"), image}, "--width must be 8, 16, 24 or 32, not 'wide'.");
    row("height 5", {height, QStringLiteral("5"), image}, "--height must be a number from 6 to 42, not '5'.");
    row("height 43", {height, QStringLiteral("43"), image}, "--height must be a number from 6 to 42, not '43'.");
    row("height 2x", {height, QStringLiteral("2x"), image}, "--height must be a number from 6 to 42, not '2x'.");
    // Giving an option twice is an error even when both values are valid.
    row("width twice", {width, QStringLiteral("8"), width, QStringLiteral("16"), image}, "--width is given more than once.");
    row("missing value", {image, width}, "Missing value after '--width'.");
    row("unknown option", {QStringLiteral("--colour"), image}, "Unknown option 'colour'.");
    row("two files", {image, QStringLiteral("other.bin")}, "only one FILE can be opened, not 2.");
    // With --subtitle the only width and height allowed are 8 and 36. 16 is refused, and so is 18,
    // although the message names 18 as the glyph's own row count.
    row("subtitle and width", {QStringLiteral("--subtitle"), width, QStringLiteral("16"), image},
        "--subtitle shows its 16 x 18 glyphs with --width 8 and --height 36, and takes no other.");
    row("subtitle and its own height", {QStringLiteral("--subtitle"), height, QStringLiteral("18"), image},
        "--subtitle shows its 16 x 18 glyphs with --width 8 and --height 36, and takes no other.");
    // Without a FILE, any of the four options is an error.
    row("at without file", {at, QStringLiteral("100")}, "--at, --width, --height and --subtitle need a FILE to open.");
}

void CommandLineTest::badLinesExitWithStatus2()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    // Every bad line leaves Options empty, exits with status 2 and prints nothing on Output. Its
    // message goes to Error between the "kavrelfont: " prefix and the --help hint.
    const CommandLine line = ParseCommandLine(arguments);
    QVERIFY(!line.Options);
    QCOMPARE(line.ExitStatus, 2);
    QCOMPARE(line.Output, QString());
    QCOMPARE(line.Error, QStringLiteral("kavrelfont: %1\nTry 'kavrelfont --help' for more information.\n").arg(message));
}

void CommandLineTest::helpAndVersion()
{
    // --version and --help both end with status 0 and no Options, so the program prints and stops
    // without opening a window.
    const CommandLine version = ParseCommandLine({QStringLiteral("kavrelfont"), QStringLiteral("--version")});
    QVERIFY(!version.Options);
    QCOMPARE(version.ExitStatus, 0);
    QCOMPARE(version.Output, QStringLiteral("kavrelfont 1.2.3\n"));

    const CommandLine help = ParseCommandLine({QStringLiteral("kavrelfont"), QStringLiteral("--help")});
    QVERIFY(!help.Options);
    QCOMPARE(help.ExitStatus, 0);
    QCOMPARE(help.Error, QString());
    // Only these fragments are required of the help text, so the wording around them can change
    // without breaking the test.
    for (const char* part : {"[options] [FILE]", "--at <HEX>", "--width <PIXELS>", "--height <ROWS>", "--subtitle", "--version"})
        QVERIFY2(help.Output.contains(QLatin1String(part)), part);
}

void CommandLineTest::startActsAsTheControls_data()
{
    // widthItem and heightItem are the radio items the hand-set window chooses, with -1 meaning
    // left alone. A non-empty customHeight is put into the custom height field.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("widthItem");
    QTest::addColumn<int>("heightItem");
    QTest::addColumn<QString>("customHeight");
    QTest::addColumn<bool>("subtitle");

    // With no --at, the field shows 00060F00, the address both windows start on.
    QTest::newRow("defaults") << QStringList{} << QStringLiteral("00060F00") << -1 << -1 << QString() << false;
    QTest::newRow("at") << QStringList{QStringLiteral("--at"), QStringLiteral("1234")} << QStringLiteral("00001234") << -1
                        << -1 << QString() << false;
    QTest::newRow("width and preset height")
        << QStringList{QStringLiteral("--at=200"), QStringLiteral("--width=16"), QStringLiteral("--height=24")}
        << QStringLiteral("00000200") << 1 << 2 << QString() << false;
    // 11 is no preset height, so the hand-set window enters "11" and chooses item 4, Custom.
    // --width=32 is item 3.
    QTest::newRow("custom height") << QStringList{QStringLiteral("--width=32"), QStringLiteral("--height=11")}
                                   << QStringLiteral("00060F00") << 3 << 4 << QStringLiteral("11") << false;
    // Subtitle rows choose no items, because turning subtitle on sets both radio groups itself.
    QTest::newRow("subtitle") << QStringList{QStringLiteral("--at=400"), QStringLiteral("--subtitle")}
                              << QStringLiteral("00000400") << -1 << -1 << QString() << true;
    QTest::newRow("subtitle as the finder lists it")
        << QStringList{QStringLiteral("--at=424"), QStringLiteral("--width=8"), QStringLiteral("--height=36"), QStringLiteral("--subtitle")}
        << QStringLiteral("00000424") << -1 << -1 << QString() << true;
}

// One window starts from the command line; a second one gets the same by
// typing, Open and the controls, on its own copy of the image (the first
// holds its image). Both show the same.
void CommandLineTest::startActsAsTheControls()
{
    QFETCH(QStringList, options);
    QFETCH(QString, field);
    QFETCH(int, widthItem);
    QFETCH(int, heightItem);
    QFETCH(QString, customHeight);
    QFETCH(bool, subtitle);

    // The options come before the image path, as a user would type them.
    const CommandLine line = ParseCommandLine(QStringList{QStringLiteral("kavrelfont")} + options + QStringList{m_fixture->ImagePath});
    QVERIFY2(line.Options, qPrintable(line.Error));
    QVERIFY(ApplyStartOptions(*m_window, *line.Options));
    // A successful start titles the window with the opened file's absolute path.
    QCOMPARE(m_window->windowTitle(), QFileInfo(m_fixture->ImagePath).absoluteFilePath());

    WindowFixture byHand;
    // This is a second, independent fixture and window. Original equalling the first fixture's
    // shows both images hold the same bytes, so comparing their views below is meaningful.
    QVERIFY(QTest::qWaitForWindowExposed(byHand.Window.get()));
    TForm1* other = byHand.Window.get();
    other->Edit1->setText(field);
    QCOMPARE(byHand.Original, m_fixture->Original);
    QVERIFY(byHand.OpenImage());
    if (widthItem >= 0)
        Choose(other->RadioGroup1, widthItem);
    // The custom text goes in before the height item is chosen, because choosing Custom reads the
    // field at that moment.
    if (!customHeight.isEmpty())
        other->Edit2->setText(customHeight);
    if (heightItem >= 0)
        Choose(other->RadioGroup2, heightItem);
    // Subtitle is toggled last: once it is on, the width and height groups take no choice.
    if (subtitle)
        Toggle(other->CheckBox1);

    const EditorState& started = m_window->State();
    const EditorState& set = other->State();
    // Equal state, control positions and view images show that the command-line start ends exactly
    // where the hand-driven window does.
    QCOMPARE(started.PageAddress, set.PageAddress);
    QCOMPARE(started.SymbolAddress, set.SymbolAddress);
    QCOMPARE(started.GlyphWidth, set.GlyphWidth);
    QCOMPARE(started.GlyphHeight, set.GlyphHeight);
    QCOMPARE(started.LayoutMode, set.LayoutMode);
    QCOMPARE(m_window->Edit1->text(), field);
    QCOMPARE(m_window->CheckBox1->isChecked(), subtitle);
    QCOMPARE(m_window->RadioGroup1->ItemIndex(), other->RadioGroup1->ItemIndex());
    QCOMPARE(m_window->RadioGroup2->ItemIndex(), other->RadioGroup2->ItemIndex());
    QCOMPARE(m_window->Edit2->isEnabled(), other->Edit2->isEnabled());
    QCOMPARE(Shown(m_window->Image1), Shown(other->Image1));
    QCOMPARE(Shown(m_window->Image2), Shown(other->Image2));
    QCOMPARE(Shown(m_window->Image3), Shown(other->Image3));
    // The command-line start must raise no error or warning dialog.
    QVERIFY(m_fixture->Dialogs.ErrorReports.isEmpty());
    QVERIFY(m_fixture->Dialogs.Warnings.isEmpty());
}

void CommandLineTest::fileThatCannotBeOpenedIsReportedAsOpenDoes()
{
    // This file is never created, so opening it fails.
    const QString missing = m_fixture->PathOf(QStringLiteral("missing.bin"));
    const CommandLine line = ParseCommandLine({QStringLiteral("kavrelfont"), QStringLiteral("--width=16"), missing});
    QVERIFY(line.Options);
    // A failed start leaves the window as it was: no image stream, Button2 disabled, width still
    // item 0 despite --width=16, and the default title.
    QVERIFY(!ApplyStartOptions(*m_window, *line.Options));
    QVERIFY(!m_window->State().ImageStream);
    QVERIFY(!m_window->Button2->isEnabled());
    QCOMPARE(m_window->RadioGroup1->ItemIndex(), 0);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Kavrel Font Editor"));

    // Opening the same path with the fixture's Open adds a second report identical to the first.
    // So a failed start reports exactly as the Open command does.
    QVERIFY(!m_fixture->Open(missing));
    QCOMPARE(m_fixture->Dialogs.ErrorReports.size(), 2);
    QCOMPARE(m_fixture->Dialogs.ErrorReports.at(0), m_fixture->Dialogs.ErrorReports.at(1));
    QCOMPARE(m_fixture->Dialogs.ErrorReports.at(0), QStringLiteral("Cannot open file %1").arg(QFileInfo(missing).absoluteFilePath()));
}

QTEST_MAIN(CommandLineTest)
#include "tst_commandline.moc"
