// Which words of the editor's command line reach Qt: a file name after
// "--" that looks like one of Qt's options stays a file name.

#include "ui/commandline.h"

#include <QApplication>
#include <QTest>

#include <memory>
#include <vector>

using namespace kavrel;

class QtArgumentsTest : public QObject {
    Q_OBJECT

private slots:
    void qtTakesOnlyWordsBeforeTheSeparator_data();
    void qtTakesOnlyWordsBeforeTheSeparator();
};

void QtArgumentsTest::qtTakesOnlyWordsBeforeTheSeparator_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<bool>("mirrored");
    // Qt keeps a mirrored layout for the rest of the process, so the rows
    // that mirror come last.
    QTest::newRow("no option") << QStringList{QStringLiteral("fw.bin")} << false;
    QTest::newRow("a file named -reverse") << QStringList{QStringLiteral("--"), QStringLiteral("-reverse")} << false;
    QTest::newRow("Qt's own -reverse") << QStringList{QStringLiteral("-reverse"), QStringLiteral("fw.bin")} << true;
    QTest::newRow("Qt's option, then a file named -reverse")
        << QStringList{QStringLiteral("-reverse"), QStringLiteral("--"), QStringLiteral("-reverse")} << true;
}

// The application is made as main makes it, one per row.
void QtArgumentsTest::qtTakesOnlyWordsBeforeTheSeparator()
{
    QFETCH(QStringList, words);
    QFETCH(bool, mirrored);
    std::vector<QByteArray> storage{QByteArray("kavrelfont")};
    for (const QString& word : words)
        storage.push_back(word.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : storage)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::vector<char*> given = argv;
    const int separator = QtArgumentCount(static_cast<int>(storage.size()), argv.data());
    QCOMPARE(separator, words.contains(QStringLiteral("--")) ? words.indexOf(QStringLiteral("--")) + 1
                                                             : static_cast<int>(storage.size()));
    int argc = separator;
    {
        const QApplication application(argc, argv.data());
        QCOMPARE(QGuiApplication::isRightToLeft(), mirrored);
    }
    // From the separator on, Qt neither took nor moved a word.
    for (std::size_t i = static_cast<std::size_t>(separator); i < given.size(); ++i)
        QCOMPARE(argv[i], given[i]);
}

QTEST_APPLESS_MAIN(QtArgumentsTest)
#include "tst_qtarguments.moc"
