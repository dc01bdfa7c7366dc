#include "concurrentwriters.h"
#include "record/recordcolumns.h"
#include "record/recordkeeper.h"
#include "record/recordstore.h"
#include "samplerecord.h"
#include "storecases.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

class TestRecordStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void jsonKeys_data();
    void jsonKeys();
    void addresses_data();
    void addresses();
    void refusedAddresses_data();
    void refusedAddresses();
    void passwordsAreHidden_data();
    void passwordsAreHidden();
    void connectionParameters_data();
    void connectionParameters();
    void aPasswordIsForTheOwnerAlone_data();
    void aPasswordIsForTheOwnerAlone();
    void roundTrip();
    void filters_data();
    void filters();
    void keptBesideTheStore_data();
    void keptBesideTheStore();
    void standardErrorAsTheLastResort();
    void noneWritesNothing();
    void manyProcessesAtOnce();
    void firstWriteWhileAnotherReads();
    void unfinishedJobs();
    void oldStoreBroughtUp_data();
    void oldStoreBroughtUp();
    void indexesAdded();
    void storeFaults_data();
    void storeFaults();
    void unrecordedFileStaysWhole_data();
    void unrecordedFileStaysWhole();

private:
    QString freshPath(const QString &name) const;

    QTemporaryDir m_data; // XDG_DATA_HOME: the user's own store is never touched
    QTemporaryDir m_files;
    std::unique_ptr<RecordStore> m_filterStore;
};

QList<QByteArray> linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().split('\n');
}

void TestRecordStore::initTestCase()
{
    QVERIFY(m_data.isValid() && m_files.isValid());
    qputenv("XDG_DATA_HOME", m_data.path().toLocal8Bit());
    QCOMPARE(defaultStorePath(), m_data.filePath("bootline/history.sqlite"));
}

QString TestRecordStore::freshPath(const QString &name) const
{
    static int stores = 0;
    return m_files.filePath(QStringLiteral("%1-%2/history.sqlite").arg(name).arg(++stores));
}

// The keys of bootline-cli's board event, which scripts read (docs/json.md).
void TestRecordStore::jsonKeys_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("extra");

    QTest::newRow("done") << QString() << QString() << QStringList();
    QTest::newRow("failed") << "no reply to line 7" << QString() << QStringList{"error"};
    QTest::newRow("traced") << QString() << QString() << QStringList{"trace"};
    QTest::newRow("refused") << "the board refused line 7"
                             << "ERROR 3" << QStringList{"error", "reply"};
}

void TestRecordStore::jsonKeys()
{
    QFETCH(QString, error);
    QFETCH(QString, reply);
    QFETCH(QStringList, extra);

    JobRecord record = sampleRecord();
    record.error = error;
    record.reply = reply;
    if (extra.contains("trace"))
        record.trace = "/traces/1.trace";
    const QJsonObject json = toJson(record);
    QStringList expected{"board",   "port",    "result",     "exit",     "lines",  "resends",
                         "seconds", "started", "ended",      "face",     "host",   "version",
                         "file",    "sha256",  "file_lines", "pace",     "job_id", "run",
                         "attempt", "tags",    "record_id",  "port_kind"};
    expected += extra;
    expected.sort();
    QCOMPARE(json.keys(), expected);
    QCOMPARE(json.value("started").toString(), QStringLiteral("2026-12-08T04:12:56.123Z"));
    QCOMPARE(json.value("ended").toString(), QStringLiteral("2026-12-08T04:12:58.102Z"));
    record.started = QDateTime();
    QCOMPARE(toJson(record).value("started").toString(), QString());
}

// What an address holds, in one text: the path, or the parts of a URL as
// they will be given to the driver (-1: the usual port).
QString partsOf(const StoreAddress &address)
{
    if (address.kind != StoreAddress::Kind::Postgres)
        return address.path;
    return QStringLiteral("%1:%2@%3:%4/%5")
        .arg(address.user, address.password, address.host)
        .arg(address.port)
        .arg(address.database);
}

void TestRecordStore::addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("parts");
    QTest::addColumn<QString>("described");

    const int sqlite = int(StoreAddress::Kind::Sqlite);
    const int postgres = int(StoreAddress::Kind::Postgres);
    const QString here = QDir::currentPath();
    const QString standard = m_data.filePath("bootline/history.sqlite");

    QTest::newRow("empty: the default") << " " << sqlite << standard << standard;
    QTest::newRow("none") << " None " << int(StoreAddress::Kind::None) << ""
                          << "none";
    QTest::newRow("absolute path") << "/var/lib/bench/jobs.db" << sqlite << "/var/lib/bench/jobs.db"
                                   << "/var/lib/bench/jobs.db";
    QTest::newRow("relative path")
        << "logs/../jobs.db" << sqlite << here + "/jobs.db" << here + "/jobs.db";
    QTest::newRow("home") << "~/jobs.db" << sqlite << QDir::homePath() + "/jobs.db"
                          << QDir::homePath() + "/jobs.db";
    QTest::newRow("a colon in a file name")
        << "C:/jobs.db" << sqlite << here + "/C:/jobs.db" << here + "/C:/jobs.db";
    QTest::newRow("postgresql, all parts") << "postgresql://bench:s3cret@db.lab:5433/boards"
                                           << postgres << "bench:s3cret@db.lab:5433/boards"
                                           << "postgresql://bench:***@db.lab:5433/boards";
    QTest::newRow("postgres, no port, no password")
        << "postgres://bench@10.0.0.7/boards" << postgres << "bench:@10.0.0.7:-1/boards"
        << "postgresql://bench@10.0.0.7/boards";
    QTest::newRow("no user") << "postgresql://db.lab/boards" << postgres << ":@db.lab:-1/boards"
                             << "postgresql://db.lab/boards";
    QTest::newRow("encoded password") << "POSTGRESQL://bench:p%40ss%3Aw@db.lab/boards" << postgres
                                      << "bench:p@ss:w@db.lab:-1/boards"
                                      << "postgresql://bench:***@db.lab/boards";
    // The server's local socket, as libpq takes it: its default, or a folder.
    QTest::newRow("the default socket")
        << "postgresql://ana@/bootline" << postgres << "ana:@:-1/bootline"
        << "postgresql://ana@/bootline";
    QTest::newRow("no user either") << "postgresql:///bootline" << postgres << ":@:-1/bootline"
                                    << "postgresql:///bootline";
    QTest::newRow("a socket folder")
        << "postgresql://ana:pw@/bootline?host=/var/run/postgresql&sslmode=disable" << postgres
        << "ana:pw@/var/run/postgresql:-1/bootline"
        << "postgresql://ana:***@/bootline?host=/var/run/postgresql";
    QTest::newRow("a folder with a space, and its port")
        << "postgres://:5433/bootline?host=/tmp/pg%20a" << postgres << ":@/tmp/pg a:5433/bootline"
        << "postgresql://:5433/bootline?host=/tmp/pg%20a";
}

void TestRecordStore::addresses()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, parts);
    QFETCH(QString, described);

    const StoreAddress address = parsed(text);
    QCOMPARE(int(address.kind), kind);
    QCOMPARE(partsOf(address), parts);
    QCOMPARE(address.describe(), described);
    // Messages tell the user to run a command with it: it reads back the same.
    if (address.password.isEmpty())
        QCOMPARE(partsOf(parsed(described)), parts);
}

void TestRecordStore::refusedAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("why");

    QTest::newRow("a host parameter that is a server")
        << "postgresql://bench:secret@/boards?host=db.lab"
        << "host=db.lab is not a socket folder";
    QTest::newRow("two hosts") << "postgresql://bench:secret@db.lab/boards?host=/run/pg"
                               << "host twice";
    QTest::newRow("two folders") << "postgresql://bench:secret@/boards?host=/a&host=/b"
                                 << "host twice";
    QTest::newRow("no database") << "postgresql://bench:secret@db.lab"
                                 << "no database";
    QTest::newRow("only a slash") << "postgresql://bench:secret@db.lab:5432/"
                                  << "no database";
    QTest::newRow("a path, not a name") << "postgres://bench:secret@db.lab/a/b"
                                        << "no database";
    QTest::newRow("a parameter libpq has not") << "postgresql://bench:secret@db.lab/boards?x=1"
                                               << "not a parameter";
    QTest::newRow("bad port") << "postgresql://bench:secret@db.lab:54x/boards"
                              << "port is a number";
    QTest::newRow("another kind") << "mysql://bench:secret@db.lab/boards"
                                  << "mysql://";
}

void TestRecordStore::refusedAddresses()
{
    QFETCH(QString, text);
    QFETCH(QString, why);

    const auto result = parseStoreAddress(text);
    QVERIFY(std::holds_alternative<QString>(result));
    const QString error = std::get<QString>(result);
    QVERIFY2(error.contains(why, Qt::CaseInsensitive), qPrintable(error));
    QVERIFY2(!error.contains("secret"), qPrintable(error));
}

void TestRecordStore::passwordsAreHidden_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a password") << "postgresql://line:S3cr3t@db/x"
                                << "postgresql://line:***@db/x";
    QTest::newRow("an @ in it, unencoded") << "postgresql://line:a@b/c@db:5432/x"
                                           << "postgresql://line:***@db:5432/x";
    QTest::newRow("a port that is not one") << "postgresql://line:S3cr3t@db:notaport/x"
                                            << "postgresql://line:***@db:notaport/x";
    QTest::newRow("no password") << "postgresql://line@db/x"
                                 << "postgresql://line@db/x";
    QTest::newRow("a file") << "/var/lib/a:b@c.sqlite"
                            << "/var/lib/a:b@c.sqlite";
}

void TestRecordStore::passwordsAreHidden()
{
    QFETCH(QString, given);
    QFETCH(QString, shown);
    QCOMPARE(withoutPassword(given), shown);
    const auto parsed = parseStoreAddress(given);
    const QString said = std::holds_alternative<QString>(parsed)
                             ? std::get<QString>(parsed)
                             : std::get<StoreAddress>(parsed).describe();
    QVERIFY2(!said.contains("S3cr3t") && !said.contains("a@b/c"), qPrintable(said));
}

void TestRecordStore::connectionParameters_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("passed"); // or what the refusal says
    QTest::newRow("TLS") << "sslmode=verify-full&sslrootcert=/etc/bench/ca.pem"
                         << "sslmode=verify-full sslrootcert=/etc/bench/ca.pem";
    QTest::newRow("timeout and name") << "connect_timeout=3&application_name=bench%207"
                                      << "connect_timeout=3 application_name=bench 7";
    QTest::newRow("unknown") << "sslmode=require&hostaddr=evil"
                             << "hostaddr is not a parameter";
    QTest::newRow("no value") << "sslmode="
                              << "needs a value";
    QTest::newRow("a second option smuggled in") << "sslmode=require%3Bhost%3Devil"
                                                 << "without a ;";
}

void TestRecordStore::connectionParameters()
{
    QFETCH(QString, query);
    QFETCH(QString, passed);
    const auto parsed = parseStoreAddress("postgresql://line:pw@db/x?" + query);
    if (const QString *error = std::get_if<QString>(&parsed)) {
        QVERIFY2(error->contains(passed), qPrintable(*error));
        QVERIFY2(!error->contains(":pw@"), qPrintable(*error));
    } else {
        QStringList given;
        for (const auto &[key, value] : std::get<StoreAddress>(parsed).parameters)
            given << key + u'=' + value;
        QCOMPARE(given.join(u' '), passed);
    }
}

void TestRecordStore::aPasswordIsForTheOwnerAlone_data()
{
    QTest::addColumn<int>("permissions");
    QTest::addColumn<bool>("refused");
    const int owner = int(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QTest::newRow("600") << owner << false;
    QTest::newRow("640") << (owner | int(QFileDevice::ReadGroup)) << true;
    QTest::newRow("604") << (owner | int(QFileDevice::ReadOther)) << true;
}

void TestRecordStore::aPasswordIsForTheOwnerAlone()
{
    QFETCH(int, permissions);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    QFile file(dir.filePath("bootline.conf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::Permissions(permissions)));
    const QString why = passwordFileExposure(file.fileName());
    QCOMPARE(!why.isEmpty(), refused);
    if (refused)
        QVERIFY2(why.contains(file.fileName()) && why.contains("chmod 600"), qPrintable(why));
}

void TestRecordStore::roundTrip()
{
    checkRoundTrip(parsed(freshPath("roundtrip")));
}

void TestRecordStore::filters_data()
{
    addFilterRows();
}

void TestRecordStore::filters()
{
    if (!m_filterStore)
        m_filterStore = filterStore(parsed(freshPath("filters")));
    checkFilterRow(*m_filterStore);
}

// The store cannot be written; the fallback file can.
void TestRecordStore::keptBesideTheStore_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("why");

    const QString folder = m_files.filePath("a-folder");
    QDir().mkpath(folder + "/history.sqlite");
    QTest::newRow("the file is a folder")
        << folder + "/history.sqlite" << folder + "/unrecorded.jsonl"
        << "could not open the record store " + folder + "/history.sqlite: ";
    QTest::newRow("no server") << "postgresql://bench:secret@127.0.0.1:1/boards"
                               << m_data.filePath("bootline/unrecorded.jsonl")
                               << "could not open the record store "
                                  "postgresql://bench:***@127.0.0.1:1/boards: ";
}

void TestRecordStore::keptBesideTheStore()
{
    QFETCH(QString, address);
    QFETCH(QString, fallback);
    QFETCH(QString, why);

    RecordStore store(parsed(address));
    QCOMPARE(unrecordedFile(store.address()), fallback);
    JobRecord record = sampleRecord();
    for (const int board : {1, 2}) {
        record.board = QString::number(board);
        const KeepOutcome outcome = keepRecord(store, record);
        QVERIFY(!outcome.stored);
        QVERIFY2(outcome.message.startsWith("not recorded in the store: " + why),
                 qPrintable(outcome.message));
        QVERIFY2(outcome.message.endsWith("; kept in " + fallback), qPrintable(outcome.message));
        QVERIFY(!outcome.message.contains("secret"));
        const QList<QByteArray> lines = linesOf(fallback); // each appended, on its own line
        QCOMPARE(lines.size(), board + 1);
        QJsonObject meantFor = toJson(record); // naming its store, the password hidden
        meantFor.insert("store", store.address().describe());
        QCOMPARE(lines.at(board - 1), QJsonDocument(meantFor).toJson(QJsonDocument::Compact));
    }
}

// Neither the store nor the file beside it can be made: under a plain file.
void TestRecordStore::standardErrorAsTheLastResort()
{
    const QString plainFile = m_files.filePath("plain");
    QFile file(plainFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QProcess writer;
    writer.start(recordWriter(), {plainFile + "/bench/history.sqlite", "1", "COM9"});
    QVERIFY(writer.waitForFinished(30000));
    QCOMPARE(writer.exitCode(), 1);
    const QByteArray error = writer.readAllStandardError();
    JobRecord record = sampleRecord();
    record.port = "COM9";
    record.board = "1";
    const QJsonObject json = QJsonDocument::fromJson(error.split('\n').first()).object();
    QCOMPARE(json.value("port").toString(), record.port);
    QCOMPARE(json.value("board").toString(), record.board);
    QVERIFY2(error.contains("could not keep it in " + plainFile.toLocal8Bit() +
                            "/bench/unrecorded.jsonl either; written to standard error"),
             error.constData());
}

QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        files << entries.next();
    return files;
}

void TestRecordStore::noneWritesNothing()
{
    const QStringList before = filesUnder(m_data.path());
    RecordStore store(parsed("none"));
    const KeepOutcome outcome = keepRecord(store, sampleRecord());
    QVERIFY(outcome.stored);
    QVERIFY(outcome.message.isEmpty());
    QString error;
    const auto records = store.read({}, &error);
    QVERIFY(records && records->isEmpty());
    QCOMPARE(filesUnder(m_data.path()), before);
}

// Boards on many benches end at once: no record is lost to a locked file,
// and the first writers race to make the file and its table.
void TestRecordStore::manyProcessesAtOnce()
{
    const int processes = 8;
    const int each = 100;
    const QString path = freshPath("many");
    double perSecond = 0;
    const QString failures = writeAtOnce(path, processes, each, &perSecond);
    QVERIFY2(failures.isEmpty(), qPrintable(failures));
    qInfo("SQLite: %d processes wrote %d records at %.0f records/s", processes, processes * each,
          perSecond);

    RecordStore store(parsed(path));
    checkAllRead(store, processes * each);
    QVERIFY(!QFile::exists(QFileInfo(path).absolutePath() + "/unrecorded.jsonl"));
}

// A first record goes in while someone reads the fresh file (`--history`
// on another bench, a window's check): SQLite does not wait while the file
// changes its journal, and the record was refused. Once in a few hundred
// first writes, so many rounds.
void TestRecordStore::firstWriteWhileAnotherReads()
{
    for (int round = 0; round < 200; ++round) {
        const QString path = freshPath("reader");
        bool written = false;
        QString error;
        const std::unique_ptr<QThread> writer(QThread::create([&] {
            RecordStore store(parsed(path));
            written = store.write(sampleRecord(), &error);
        }));
        RecordStore reader(parsed(path));
        writer->start();
        QString readError;
        while (!writer->isFinished())
            reader.read({}, &readError);
        QVERIFY(writer->wait());
        QVERIFY2(written, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(error)));
    }
}

void TestRecordStore::unfinishedJobs()
{
    checkUnfinishedJobs(parsed(freshPath("unfinished")));
}

void TestRecordStore::oldStoreBroughtUp_data()
{
    addOldStoreRows();
}

void TestRecordStore::oldStoreBroughtUp()
{
    const QString path = freshPath(QString("old-") + QTest::currentDataTag());
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    checkOldStoreBroughtUp(parsed(path));
}

void TestRecordStore::indexesAdded()
{
    checkIndexesAdded(parsed(freshPath("third-schema")));
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestRecordStore::storeFaults_data()
{
    QTest::addColumn<int>("records"); // written first; 0: no store made
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("says"); // empty: read whole

    QStringList names;
    for (const RecordColumn &column : recordColumns())
        names << column.name;
    names.removeOne("record_id"); // each copy an id of its own
    const QString twice = QString("INSERT INTO bootline_jobs (%1,record_id) SELECT "
                                  "%1,hex(randomblob(16)) FROM bootline_jobs")
                              .arg(names.join(','));
    const QString noTable = "holds no table of job records";
    QTest::newRow("missing file") << 0 << QStringList() << "it does not exist";
    QTest::newRow("damaged file") << 3 << QStringList(13, twice) << "malformed"; // 24576
    QTest::newRow("newer schema") << 3 << QStringList{"PRAGMA user_version = 6"}
                                  << "schema version 6, newer than this Bootline knows (5)";
    QTest::newRow("no table") << 0 << QStringList{"CREATE TABLE notes (line TEXT)"} << noTable;
    QTest::newRow("another's jobs table")
        << 0 << QStringList{"CREATE TABLE jobs (id INTEGER, name TEXT)"} << noTable;
    QTest::newRow("a file we may not write") << 3 << QStringList() << "";
}

// Read by someone who may not write (nobody, when the test is root): it
// fails with the store named and why, or reads every record; and it never
// changes the file.
void TestRecordStore::storeFaults()
{
    QFETCH(int, records);
    QFETCH(QStringList, statements);
    QFETCH(QString, says);

    const QString tag = QTest::currentDataTag();
    const QString folder = m_files.filePath(QString(tag).replace(' ', '-'));
    const QString path = folder + "/history.sqlite";
    QVERIFY(QDir().mkpath(folder) &&
            QFile::setPermissions(m_files.path(), QFile::Permissions(0x7755)));
    QString error;
    {
        RecordStore store(parsed(path));
        for (int record = 0; record < records; ++record)
            QVERIFY2(store.write(sampleRecord(), &error), qPrintable(error));
    }
    QCOMPARE(execOn(parsed(path), statements), QString());
    QFile file(path);
    if (tag == "damaged file") {
        // The middle half: whichever pages the table and its indexes have
        // there, a read of every record meets some of them.
        const qint64 damaged = file.size() / 2;
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(file.size() / 4));
        QCOMPARE(file.write(QByteArray(damaged, char(0xa5))), damaged);
        file.close();
    }
    if (tag == "a file we may not write")
        QVERIFY(file.setPermissions(QFile::Permissions(0x4444)) &&
                QFile::setPermissions(folder, QFile::Permissions(0x5555)));
    const QByteArray before = contentsOf(path);

    QProcess reader;
    const bool root = ::geteuid() == 0;
    reader.start(root ? "runuser" : recordWriter(),
                 QStringList{"-u", "nobody", "--", recordWriter()}.mid(root ? 0 : 4) +
                     QStringList{"--read", path});
    QVERIFY(reader.waitForFinished(30000));
    QFile::setPermissions(folder, QFile::Permissions(0x7755));
    error = QString::fromLocal8Bit(reader.readAllStandardError());
    QCOMPARE(reader.readAllStandardOutput(), QByteArray(says.isEmpty() ? "3" : ""));
    QVERIFY2(says.isEmpty() || error.startsWith("could not read the record store " + path + ": "),
             qPrintable(error));
    QVERIFY2(error.contains(says), qPrintable(error));
    if (tag == "newer schema") { // nor written
        RecordStore store(parsed(path));
        QVERIFY(!store.write(sampleRecord(), &error) && error.contains(says));
    }
    QCOMPARE(contentsOf(path), before);
    QCOMPARE(QFile::exists(path), records > 0 || !statements.isEmpty());
}

void TestRecordStore::unrecordedFileStaysWhole_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<int>("damaged");

    const QByteArray whole = jsonLine(sampleRecord()) + '\n';
    QTest::newRow("whole lines") << whole << false << 0;
    QTest::newRow("a fragment at the end") << whole + whole.left(40) << false << 1;
    QTest::newRow("the disk full mid-line") << whole << true << 0;
}

// A line that does not fit is cut off again, and a fragment already there
// does not swallow the next line: every record appended is read back.
void TestRecordStore::unrecordedFileStaysWhole()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, diskFull);
    QFETCH(int, damaged);

    const QString path =
        m_files.filePath(QStringLiteral("unrecorded-%1.jsonl").arg(damaged + 2 * diskFull));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
    file.close();
    if (diskFull) {
        // The file may grow by 40 bytes: the line goes in in part, if at all.
        QProcess writer;
        writer.setChildProcessModifier([limit = rlim_t(before.size() + 40)] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit size{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &size);
        });
        writer.start(recordWriter(), {"--unrecorded", path});
        QVERIFY(writer.waitForFinished(30000));
        QCOMPARE(writer.exitCode(), 1);
        QCOMPARE(contentsOf(path), before);
    }
    JobRecord record = sampleRecord();
    record.jobId = "the next one";
    QVERIFY(appendUnrecorded(path, record, StoreAddress{}));
    const UnrecordedFile kept = readUnrecorded(path, StoreAddress{});
    QCOMPARE(kept.damagedLines, damaged);
    // Lines with no id of their own get one from their job, else from themselves.
    QList<JobRecord> read = kept.records;
    QCOMPARE(read.value(1).recordId, QString("the next one/ended"));
    QVERIFY(read.value(0).recordId.startsWith("line-"));
    for (JobRecord &each : read)
        each.recordId.clear();
    QCOMPARE(read, (QList<JobRecord>{sampleRecord(), record}));
}

QTEST_GUILESS_MAIN(TestRecordStore)
#include "tst_recordstore.moc"
