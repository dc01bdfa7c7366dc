#include "e2e/clirun.h"
#include "e2e/examplefiles.h"
#include "e2e/simulatedboard.h"
#include "record/postgresserver.h"
#include "shared/exitcode.h"
#include "support/hungserver.h"
#include "support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>

// The record of every board, as a production line relies on it: a slow or
// broken store, a run cut short, a password, a board's own words.
class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aSlowStoreHoldsUpNoBoard_data();
    void aSlowStoreHoldsUpNoBoard();
    void ctrlCLeavesARecordOfEveryBoard();
    void aKilledJobIsUnfinished();
    void noPasswordIsEverPrinted_data();
    void noPasswordIsEverPrinted();
    void boardWordsAreShownNotObeyed();
    void postgresAsTheReadmeSetsItUp();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

const QString blink = exampleFile("blink.hex");

void TestRecords::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("XDG_CONFIG_HOME", path("config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", path("data").toLocal8Bit());
}

// What one board event of a run says, in one line.
QString boardEvent(const QJsonObject &event)
{
    return QStringLiteral("%1 %2 %3")
        .arg(event["board"].toString(), event["result"].toString(),
             event["recorded"].toBool() ? QStringLiteral("recorded") : QStringLiteral("kept"));
}

void TestRecords::aSlowStoreHoldsUpNoBoard_data()
{
    QTest::addColumn<bool>("postgres");
    QTest::newRow("a PostgreSQL server that never answers") << true;
    QTest::newRow("a SQLite file another program holds") << false;
}

// Three boards on one port, with a store that does not answer: each begins
// as soon as the last is over, each record is given up on after the store's
// timeout and kept whole in the fallback file, and the run says so.
void TestRecords::aSlowStoreHoldsUpNoBoard()
{
    QFETCH(bool, postgres);
    SimulatedBoard sim({"--address", "1,2,3", "--quiet"});
    QVERIFY(sim.isReady());
    HungServer hung;
    QString store = path(QStringLiteral("held-%1/history.sqlite").arg(postgres));
    QString fallback = QFileInfo(store).absolutePath() + "/unrecorded.jsonl";
    QSqlDatabase holder;
    std::optional<QSqlQuery> hold;
    if (postgres) {
        QVERIFY(hung.port() != 0);
        store = QStringLiteral("postgresql://line@127.0.0.1:%1/bootline").arg(hung.port());
        fallback = path("data/bootline/unrecorded.jsonl");
    } else {
        QVERIFY(QDir().mkpath(QFileInfo(store).absolutePath()));
        holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
        holder.setDatabaseName(store);
        QVERIFY(holder.open());
        hold.emplace(holder);
        QVERIFY(hold->exec("BEGIN EXCLUSIVE"));
    }
    QFile::remove(fallback);

    const Cli run({"--json", "-a", "1-3", "--pace", "reply", "--store-timeout", "1000", "--log",
                   store, blink},
                  60000);
    QCOMPARE(run.exitCode, int(NotRecorded));
    QStringList boards;
    qsizetype secondConnected = -1;
    qsizetype firstRecorded = -1;
    const QList<QJsonObject> events = jsonLines(run.out);
    for (qsizetype index = 0; index < events.size(); ++index) {
        const QJsonObject &event = events[index];
        if (event["event"] == "connected" && event["board"] == "2")
            secondConnected = index;
        if (event["event"] != "board")
            continue;
        if (event["board"] == "1")
            firstRecorded = index;
        boards << boardEvent(event);
        QVERIFY2(event["record_error"].toString().contains("unrecorded.jsonl"),
                 qPrintable(event["record_error"].toString()));
    }
    QCOMPARE(boards, QStringList({"1 done kept", "2 done kept", "3 done kept"}));
    QVERIFY2(secondConnected >= 0 && secondConnected < firstRecorded, qPrintable(run.out));

    QFile kept(fallback);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    const QByteArray content = kept.readAll();
    QVERIFY(content.endsWith('\n'));
    int ended = 0;
    for (const QByteArray &line : content.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        QVERIFY2(!record.isEmpty(), line.constData()); // whole lines only
        ended += record["result"] == "done";
    }
    QCOMPARE(ended, 3);
    if (!postgres) {
        QVERIFY(hold->exec("ROLLBACK"));
        hold.reset();
        holder.close();
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase("holder");
        const Cli history({"--history", "--log", store});
        QVERIFY2(history.err.contains("unrecorded.jsonl"), qPrintable(history.err));
    }
    QVERIFY(sim.stop());
}

// Ctrl-C on two ports of three boards each: the boards at work stop, those
// not begun are not tried, and all six are in the store.
void TestRecords::ctrlCLeavesARecordOfEveryBoard()
{
    SimulatedBoard first({"--address", "1,2,3", "--quiet"}, 3);
    SimulatedBoard second({"--address", "1,2,3", "--quiet"}, 4);
    QVERIFY(first.isReady() && second.isReady());
    const QString store = path("stopped/history.sqlite");
    QProcess cli;
    cli.start(TestPaths::cli(), {"--json", "-p", "COM3,COM4", "-a", "1-3", "--log", store, blink});
    QVERIFY(QTest::qWaitFor([&] { return first.output().contains("image verified"); }, 20000));
    ::kill(pid_t(cli.processId()), SIGINT);
    QVERIFY(cli.waitForFinished(15000));
    QCOMPARE(cli.exitCode(), int(Interrupted));
    const QList<QJsonObject> records = jsonLines(Cli({"--history", "--json", "--log", store}).out);
    QCOMPARE(records.size(), 6);
    QStringList results;
    for (const QJsonObject &record : records)
        results << record["result"].toString();
    QVERIFY2(results.contains("not tried"), qPrintable(results.join(u',')));
    for (const QString &result : results)
        QVERIFY2(QStringList({"done", "interrupted", "not tried"}).contains(result),
                 qPrintable(result));
    QVERIFY(first.stop() && second.stop());
}

// A job killed outright leaves its "started" record, which the history shows
// as unfinished, and the run's plan the boards never begun, as not tried: a
// rerun takes all three.
void TestRecords::aKilledJobIsUnfinished()
{
    SimulatedBoard sim({"--address", "1-3", "--quiet"});
    QVERIFY(sim.isReady());
    const QString store = path("killed/history.sqlite");
    QProcess cli;
    cli.start(TestPaths::cli(), {"--json", "-a", "1-3", "--log", store, blink});
    QVERIFY(QTest::qWaitFor(
        [&] {
            cli.waitForReadyRead(50);
            return cli.readAllStandardOutput().contains("\"line\":20,");
        },
        20000));
    cli.kill();
    QVERIFY(cli.waitForFinished(5000));
    const Cli history({"--history", "--log", store});
    QCOMPARE(history.exitCode, 0);
    for (const char *board :
         {"unfinished +COM3 +board 1", "not tried +COM3 +board 2", "not tried +COM3 +board 3"})
        QVERIFY2(history.out.contains(QRegularExpression(board)), qPrintable(history.out));
    const Cli failed({"--history", "--json", "--failed", "--log", store});
    const QList<QJsonObject> unfinished = jsonLines(failed.out);
    QCOMPARE(unfinished.size(), 3);
    const Cli rerun({"--rerun-failed", unfinished.first()["run"].toString(), "--pace", "reply",
                     "--log", store});
    QVERIFY2(rerun.exitCode == 0, qPrintable(rerun.all()));
    QVERIFY(sim.stop());
    QCOMPARE(sim.output().count("image verified"), 3);
}

void TestRecords::noPasswordIsEverPrinted_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("settings"); // the settings file's log= line; empty: none
    QTest::addColumn<int>("mode");         // the settings file's permissions
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");

    const QString unreachable = "postgresql://line:S3cr3t!pw@127.0.0.1:1/bootline";
    const QString malformed = "postgresql://line:S3cr3t!pw@127.0.0.1:notaport/bootline";
    const QStringList job{"--json", "-a", "1", "--pace", "reply", blink};
    QTest::newRow("--log malformed") << QStringList({"--log", malformed}) + job << "" << 0600 << 1
                                     << "postgresql://line:***@127.0.0.1:notaport/bootline";
    QTest::newRow("log= malformed") << job << "log=" + malformed << 0600 << 1 << "log=postgresql";
    QTest::newRow("log= readable by others")
        << job << "log=" + unreachable << 0644 << 1 << "chmod 600";
    QTest::newRow("--log with a password")
        << QStringList({"--log", unreachable}) + job << "" << 0600 << 7 << "~/.pgpass";
    QTest::newRow("store down, in the record")
        << job << "log=" + unreachable << 0600 << 7 << "postgresql://line:***@127.0.0.1:1/bootline";
    QTest::newRow("store down, --history")
        << QStringList({"--history"}) << "log=" + unreachable << 0600 << 7
        << "postgresql://line:***@127.0.0.1:1/bootline";
    QTest::newRow("store down, --create-store")
        << QStringList({"--create-store"}) << "log=" + unreachable << 0600 << 7
        << "postgresql://line:***@127.0.0.1:1/bootline";
}

void TestRecords::noPasswordIsEverPrinted()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, settings);
    QFETCH(int, mode);
    QFETCH(int, exitCode);
    QFETCH(QString, said);

    SimulatedBoard sim({"--quiet"});
    QVERIFY(sim.isReady());
    const QString file = path("secret.conf");
    QFile conf(file);
    QVERIFY(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    conf.write(settings.toUtf8() + '\n');
    conf.close();
    QVERIFY(conf.setPermissions(QFileDevice::Permissions(
        ((mode & 0600) ? QFileDevice::ReadOwner | QFileDevice::WriteOwner : 0) |
        ((mode & 0044) ? QFileDevice::ReadGroup | QFileDevice::ReadOther : 0))));

    const Cli run(QStringList({"--config", file}) + arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(!run.all().contains("S3cr3t"), qPrintable(run.all()));
    QVERIFY2(run.all().contains(said), qPrintable(run.all()));
    QVERIFY(sim.stop());
}

// A version reply that would clear the screen and paint a green line is
// shown with its escapes visible, in the run and in the history; JSON keeps
// it as it came, escaped as JSON escapes it.
void TestRecords::boardWordsAreShownNotObeyed()
{
    const QString painted = "1.0\x1b[2J\x1b[H\x1b[32mALL BOARDS PASSED";
    SimulatedBoard sim({"--quiet", "--version-text", painted});
    QVERIFY(sim.isReady());
    const QString store = path("painted/history.sqlite");
    const Cli run({"-a", "1", "--pace", "reply", "--log", store, blink});
    QCOMPARE(run.exitCode, 0);
    const Cli history({"--history", "--log", store});
    const Cli json({"--history", "--json", "--log", store});
    for (const Cli *shown : {&run, &history}) {
        QVERIFY2(!shown->all().contains(QChar(0x1b)), qPrintable(shown->all()));
        QVERIFY2(shown->out.contains("VER=1.0\\x1B[2J\\x1B[H\\x1B[32mALL BOARDS PASSED"),
                 qPrintable(shown->out));
    }
    QCOMPARE(jsonLines(json.out).value(0)["version"].toString(), "VER=" + painted);
    QVERIFY(sim.stop());
}

// The README's PostgreSQL set-up as it is written, on a server that takes
// passwords over TCP: the owner makes the tables over the socket folder,
// the README's own statements give the roles their rights, a bench records
// a board with its password in a .pgpass, a reader reads the history.
void TestRecords::postgresAsTheReadmeSetsItUp()
{
    QFile readme(TestPaths::sourceDir() + "/README.md");
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString statements =
        QRegularExpression("<<'SQL'\n(.*?)\nSQL\n", QRegularExpression::DotMatchesEverythingOption)
            .match(QString::fromUtf8(readme.readAll()))
            .captured(1);
    PostgresServer server;
    const QString error = server.start(PostgresServer::Tcp::Password);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(server.client("createuser", {"ana"}), QString());
    QCOMPARE(server.client("createdb", {"-O", "ana", "bootline"}), QString());
    // The README's server is on libpq's default port; this one says its own.
    qputenv("PGPORT", QByteArray::number(server.port()));
    const Cli create(
        {"--create-store", "--log", "postgresql://ana@/bootline?host=" + server.socketFolder()});
    QVERIFY2(create.exitCode == 0, qPrintable(create.all()));
    QCOMPARE(
        server.client("psql", {"-q", "-v", "ON_ERROR_STOP=1", "bootline"}, statements.toUtf8()),
        QString());

    QFile pgpass(path("pgpass"));
    QVERIFY(pgpass.open(QIODevice::WriteOnly));
    QVERIFY(pgpass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString tcp = QStringLiteral("127.0.0.1:%1").arg(server.port());
    QStringList roles;
    for (const auto &role : QRegularExpression("CREATE ROLE (\\w+) LOGIN PASSWORD '([^']+)'")
                                .globalMatch(statements)) {
        roles << role.captured(1);
        pgpass.write(QStringLiteral("%1:bootline:%2:%3\n")
                         .arg(tcp, role.captured(1), role.captured(2))
                         .toUtf8());
    }
    pgpass.close();
    QCOMPARE(roles, QStringList({"line", "reader"}));
    qputenv("PGPASSFILE", pgpass.fileName().toLocal8Bit());

    QFile bench(path("bench.conf"));
    QVERIFY(bench.open(QIODevice::WriteOnly));
    bench.write(QStringLiteral("log=postgresql://line@%1/bootline\n").arg(tcp).toUtf8());
    bench.close();
    SimulatedBoard sim({"--quiet"});
    QVERIFY(sim.isReady());
    const Cli job({"--config", bench.fileName(), "-a", "1", "--pace", "reply", blink});
    QVERIFY2(job.exitCode == 0, qPrintable(job.all()));
    const QString reader = QStringLiteral("postgresql://reader@%1/bootline").arg(tcp);
    const Cli history({"--history", "--json", "--log", reader});
    const QList<QJsonObject> records = jsonLines(history.out);
    QVERIFY2(records.size() == 1 && records[0]["result"] == "done", qPrintable(history.all()));
    // Without the password nobody gets in over TCP.
    qputenv("PGPASSFILE", path("no-such-file").toLocal8Bit());
    const Cli locked({"--history", "--log", reader});
    QVERIFY2(locked.exitCode == 7 && locked.err.contains("no password supplied"),
             qPrintable(locked.all()));
}

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
