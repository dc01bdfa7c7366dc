#include "record/storefailure.h"

#include <QTest>

// A store's fault in one line, naming the store, with the next step where
// the driver's words tell it.
class TestStoreFailure : public QObject {
    Q_OBJECT
private slots:
    void saysWhatToDo_data();
    void saysWhatToDo();
};

void TestStoreFailure::saysWhatToDo_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QStringList>("says");
    const QString line = "postgresql://line:secret@dbhost/bootline";
    QTest::newRow("libpq's lines, folded")
        << line << "open"
        << "connection to server at \"dbhost\", port 5432 failed: Connection refused\n\tIs the "
           "server running on that host?\nQPSQL: Unable to connect"
        << QStringList{"postgresql://line:***@dbhost/bootline: connection to",
                       "Connection refused Is the server running on that host? QPSQL",
                       "listen_addresses"};
    QTest::newRow("no password") << line << "open"
                                 << "fe_sendauth: no password supplied\n"
                                 << QStringList{"the role line", "~/.pgpass", "set-up"};
    QTest::newRow("a wrong password") << line << "open"
                                      << "FATAL:  password authentication failed for user \"line\""
                                      << QStringList{"refused: mend its line in ~/.pgpass"};
    QTest::newRow("a bench reads") << line << "read"
                                   << "ERROR:  permission denied for table bootline_jobs\n(42501)"
                                   << QStringList{"may not read the records", "such as the reader"};
    QTest::newRow("a reader writes")
        << "postgresql://reader@dbhost/bootline"
        << "write to"
        << "ERROR:  permission denied for table bootline_jobs"
        << QStringList{"The role reader may not add records", "INSERT on bootline_jobs"};
    QTest::newRow("not a SQLite file")
        << "/tmp/notes.txt"
        << "read"
        << "file is not a database Unable to fetch row"
        << QStringList{"/tmp/notes.txt is not a SQLite database, so not a Bootline store"};
    QTest::newRow("words without a known step")
        << "/tmp/h.sqlite"
        << "write to"
        << "disk I/O error"
        << QStringList{"could not write to the record store /tmp/h.sqlite: disk I/O error"};
}

void TestStoreFailure::saysWhatToDo()
{
    QFETCH(QString, store);
    QFETCH(QString, what);
    QFETCH(QString, words);
    QFETCH(QStringList, says);
    const QString text =
        storeFailure(what, std::get<StoreAddress>(parseStoreAddress(store)), words);
    for (const QString &part : says)
        QVERIFY2(text.contains(part), qPrintable(text));
    QVERIFY2(!text.contains(u'\n') && !text.contains(u'\t') && !text.contains("secret"),
             qPrintable(text));
}

QTEST_APPLESS_MAIN(TestStoreFailure)
#include "tst_storefailure.moc"
