#include "cli/clihelp.h"
#include "cli/options.h"
#include "cli/optiontable.h"
#include "link/linesequence.h"
#include "shared/exitcode.h"
#include "support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestCliOptions : public QObject {
    Q_OBJECT
private slots:
    void init();
    void readsWhatIsAsked();
    void addressLists_data();
    void addressLists();
    void portNamesTaken_data();
    void portNamesTaken();
    void portLists_data();
    void portLists();
    void newAddressesTaken_data();
    void newAddressesTaken();
    void traceNeverTheHexFile_data();
    void traceNeverTheHexFile();
    void refusesWhatCannotBeDone_data();
    void refusesWhatCannotBeDone();
    void settingsFileUnderTheCommandLine_data();
    void settingsFileUnderTheCommandLine();
    void badSettingsAreRefusedByName_data();
    void badSettingsAreRefusedByName();
    void recordStore_data();
    void recordStore();
    void runTagsAndQuestions_data();
    void runTagsAndQuestions();
    void historyFilters_data();
    void historyFilters();
    void tracesKeptByDefault();
    void lineOptions_data();
    void lineOptions();
    void eachRequestTakesItsOwnOptions();
    void helpAndManPageNameEveryOptionAndCode();

private:
    QTemporaryDir m_config; // the window's settings folder, for each test its own file
    QString settingsFile(const QByteArray &text);
};

// No settings file of the user's, nor one left by the test before.
void TestCliOptions::init()
{
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    QFile::remove(m_config.filePath("bootline/bootline.conf"));
}

// Writes the settings file the terminal face reads by default.
QString TestCliOptions::settingsFile(const QByteArray &text)
{
    QDir().mkpath(m_config.filePath("bootline"));
    const QString path = m_config.filePath("bootline/bootline.conf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

CliOptions parsed(const QStringList &arguments)
{
    const auto result = parseCliOptions(QStringList{"bootline-cli"} + arguments);
    if (const QString *error = std::get_if<QString>(&result))
        qFatal("refused: %s", qPrintable(*error));
    return std::get<CliOptions>(result);
}

void TestCliOptions::readsWhatIsAsked()
{
    const CliOptions defaults = parsed({"firmware.hex"});
    QCOMPARE(defaults.file, QStringLiteral("firmware.hex"));
    QCOMPARE(defaults.ports.size(), 1);
    QCOMPARE(defaults.ports.first().port, QStringLiteral("COM3"));
    QCOMPARE(defaults.ports.first().addresses,
             QStringList{QString()}); // scan, as an empty address box
    QCOMPARE(defaults.replyTimeoutMs, 10000);
    QCOMPARE(defaults.retries, 0);
    QCOMPARE(defaults.probeAttempts, 127);
    QVERIFY(!defaults.plain && !defaults.query && !defaults.install && !defaults.json);

    const CliOptions all =
        parsed({"-p", "/dev/ttyUSB0", "-a", "7", "--plain", "--query", "--set-address", "10",
                "--install", "--reply-timeout", "250", "--retries", "2", "--trace", "-", "--json",
                "--probe-attempts", "3", "x.hex"});
    QCOMPARE(all.ports.size(), 1);
    QCOMPARE(all.ports.first().port, QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(all.ports.first().addresses, QStringList{"7"});
    QVERIFY(all.plain && all.query && all.install && all.json);
    QCOMPARE(all.newAddress, QStringLiteral("10"));
    QCOMPARE(all.replyTimeoutMs, 250);
    QCOMPARE(all.retries, 2);
    QCOMPARE(all.probeAttempts, 3);
    QCOMPARE(all.tracePath, QStringLiteral("-"));
    QVERIFY(!all.replyPace);

    const CliOptions paced = parsed({"--pace", "reply", "--gap", "5", "x.hex"});
    QVERIFY(paced.replyPace);
    QCOMPARE(paced.gapMs, 5);

    QCOMPARE(parsed({"--list-ports"}).request, CliOptions::Request::ListPorts);
    QCOMPARE(parsed({"--version"}).request, CliOptions::Request::Version);
    QCOMPARE(parsed({"-h"}).request, CliOptions::Request::Help);

    const CliOptions info = parsed({"--info", "--json", "x.hex"});
    QCOMPARE(info.request, CliOptions::Request::Info);
    QCOMPARE(info.file, QStringLiteral("x.hex"));
    QVERIFY(info.json);
    QVERIFY(parsed({"--dry-run", "-a", "1", "--query", "x.hex"}).dryRun);
    QVERIFY(!defaults.dryRun);
    QCOMPARE(parsed({"--base", "0x08000000", "x.bin"}).base, std::optional<quint32>(0x08000000));
    QCOMPARE(parsed({"--info", "--base", "4096", "x.bin"}).base, std::optional<quint32>(4096));
    QVERIFY(!defaults.base);
}

void TestCliOptions::addressLists_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("addresses");
    QTest::newRow("one") << "5" << QStringList{"5"};
    QTest::newRow("list and ranges") << "1,3,5-8" << QStringList{"1", "3", "5", "6", "7", "8"};
    QTest::newRow("blanks") << " 2 , 4-5 " << QStringList{"2", "4", "5"};
    QTest::newRow("scan") << "scan" << QStringList{QString()};
    QTest::newRow("no probe") << "0" << QStringList{"0"};
    QTest::newRow("the highest") << "247" << QStringList{"247"};
}

void TestCliOptions::addressLists()
{
    QFETCH(QString, list);
    QFETCH(QStringList, addresses);
    QCOMPARE(parsed({"-a", list, "x.hex"}).ports.first().addresses, addresses);
}

void TestCliOptions::portNamesTaken_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("COM1") << "COM1";
    QTest::newRow("the highest number") << "COM32767";
    QTest::newRow("a device") << "/dev/ttyUSB0";
    QTest::newRow("a by-id link") << "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0";
    QTest::newRow("a raw socket") << "socket://192.168.1.50:4001";
    QTest::newRow("rfc2217 by host name") << "rfc2217://bench-7.lan:2217";
    QTest::newRow("IPv6") << "rfc2217://[::1]:4001";
}

void TestCliOptions::portNamesTaken()
{
    QFETCH(QString, name);
    QCOMPARE(parsed({"-p", name, "x.hex"}).ports.first().port, name);
}

void TestCliOptions::portLists_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("plans"); // "port=address|address port=…", "scan" for a scan
    QTest::newRow("two ports, -a for both")
        << QStringList{"-p", "/dev/ttyUSB0,COM4", "-a", "1-2"} << "/dev/ttyUSB0=1|2 COM4=1|2";
    QTest::newRow("each its own list") << QStringList{"-p", "/dev/ttyUSB0@1-4,/dev/ttyUSB1@1,3"}
                                       << "/dev/ttyUSB0=1|2|3|4 /dev/ttyUSB1=1|3";
    QTest::newRow("a list and -a")
        << QStringList{"-p", "COM3@5,7,COM4", "-a", "9"} << "COM3=5|7 COM4=9";
    QTest::newRow("scan by default")
        << QStringList{"-p", "COM3,COM4@scan"} << "COM3=scan COM4=scan";
    QTest::newRow("-p given twice")
        << QStringList{"-p", "COM3", "-p", "COM4@2"} << "COM3=scan COM4=2";
    QTest::newRow("blanks") << QStringList{"-p", " COM3 , COM4@ 1 , 2 "} << "COM3=scan COM4=1|2";
    QTest::newRow("network ports, each its bus")
        << QStringList{"-p", "socket://10.0.0.5:4001@1-2,rfc2217://[::1]:4002@7"}
        << "socket://10.0.0.5:4001=1|2 rfc2217://[::1]:4002=7";
    // Device names with "@" in them, as under /dev/serial/by-path.
    const QString there = m_config.filePath("pci-0000:00:14.0-usb-0:1@5");
    QFile made(there);
    if (!made.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(there));
    const QString absent = m_config.filePath("usb@2");
    QTest::newRow("@ in a name that is there: the whole name")
        << QStringList{"-p", there, "-a", "7"} << there + "=7";
    QTest::newRow("@ in a name that is there, then a list")
        << QStringList{"-p", there + "@1,3"} << there + "=1|3";
    QTest::newRow("@ in a name that is not there: the list after the last @")
        << QStringList{"-p", absent + "@4"} << absent + "=4";
    QTest::newRow("an absent name with one @: its list")
        << QStringList{"-p", absent, "-a", "7"} << m_config.filePath("usb") + "=2";
}

void TestCliOptions::portLists()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, plans);
    QStringList seen;
    for (const PortPlan &plan : parsed(arguments + QStringList{"x.hex"}).ports) {
        QStringList addresses = plan.addresses;
        addresses.replaceInStrings(QRegularExpression("^$"), "scan");
        seen << plan.port + u'=' + addresses.join(u'|');
    }
    QCOMPARE(seen.join(u' '), plans);
}

void TestCliOptions::newAddressesTaken_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("newAddress"); // the box text the engine gets, in decimal
    QTest::newRow("the lowest") << "1"
                                << "1";
    QTest::newRow("the highest") << "247"
                                 << "247";
    QTest::newRow("a leading zero is still decimal") << "010"
                                                     << "10";
}

void TestCliOptions::newAddressesTaken()
{
    QFETCH(QString, given);
    QFETCH(QString, newAddress);
    QCOMPARE(parsed({"-a", "1", "--set-address", given}).newAddress, newAddress);
}

void TestCliOptions::traceNeverTheHexFile_data()
{
    QTest::addColumn<QString>("tracePath"); // relative to the folder of fw.hex
    QTest::newRow("its name") << "fw.hex";
    QTest::newRow("another way there") << "sub/../fw.hex";
    QTest::newRow("a link to it") << "link.hex";
}

void TestCliOptions::traceNeverTheHexFile()
{
    QFETCH(QString, tracePath);
    QTemporaryDir dir;
    QFile hex(dir.filePath("fw.hex"));
    QVERIFY(hex.open(QIODevice::WriteOnly));
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    QVERIFY(QFile::link(hex.fileName(), dir.filePath("link.hex")));
    const auto result = parseCliOptions(
        {"bootline-cli", "--trace", dir.filePath(tracePath), "-a", "5", hex.fileName()});
    const QString *error = std::get_if<QString>(&result);
    QVERIFY(error);
    QVERIFY2(error->contains("is the firmware file"), qPrintable(*error));
    QCOMPARE(parsed({"--trace", dir.filePath("fw.trace"), hex.fileName()}).tracePath,
             dir.filePath("fw.trace"));
}

void TestCliOptions::refusesWhatCannotBeDone_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    QTest::newRow("unknown option") << QStringList{"--fast", "x.hex"} << "fast";
    QTest::newRow("nothing to do") << QStringList{"-a", "1"} << "nothing to do";
    QTest::newRow("two files") << QStringList{"a.hex", "b.hex"} << "one firmware file";
    QTest::newRow("address 248") << QStringList{"-a", "248", "x.hex"} << "1 to 247";
    QTest::newRow("address twice") << QStringList{"-a", "1,1", "x.hex"} << "each once";
    QTest::newRow("address range backwards") << QStringList{"-a", "5-3", "x.hex"} << "1,3,5-8";
    QTest::newRow("address words") << QStringList{"-a", "all", "x.hex"} << "scan, 0";
    QTest::newRow("0 in a list") << QStringList{"-a", "0,1", "x.hex"} << "1 to 247";
    QTest::newRow("timeout 0") << QStringList{"--reply-timeout", "0", "x.hex"} << "--reply-timeout";
    QTest::newRow("timeout words")
        << QStringList{"--reply-timeout", "ten", "x.hex"} << "whole number";
    QTest::newRow("query without a probe") << QStringList{"-a", "0", "--query"} << "-a 0";
    QTest::newRow("pace fast") << QStringList{"--pace", "fast", "x.hex"} << "poll or reply";
    QTest::newRow("gap negative") << QStringList{"--gap", "-5", "x.hex"} << "--gap";
    QTest::newRow("retries negative") << QStringList{"--retries", "-1", "x.hex"} << "--retries";
    QTest::newRow("no probe") << QStringList{"--probe-attempts", "0", "x.hex"} << "1 to 127";
    QTest::newRow("probes past the scan")
        << QStringList{"--probe-attempts", "128", "x.hex"} << "1 to 127";
    const QString newAddressRule = "--set-address takes a whole number from 1 to 247";
    for (const char *newAddress : {"0", "248", "255", "256", "-1", "2.5", "abc"})
        QTest::addRow("new address %s", newAddress)
            << QStringList{"-a", "1", "--set-address", newAddress} << newAddressRule;
    // The window reads any name from its fourth character on: these would open COM3 or COM4.
    for (const char *port :
         {"ACM3", "usb3", "COM3.5", "COM 3", "COM-3", "com3", "COM0", "COM", "COM32768", "ttyUSB0"})
        QTest::addRow("port %s", port) << QStringList{"-p", port, "x.hex"} << "--port takes COM<n>";
    for (const char *port : {"telnet://host:23", "socket://host", "socket://host:0",
                             "socket://host:65536", "socket://:4001", "socket://host:4001/x"})
        QTest::addRow("port %s", port) << QStringList{"-p", port, "x.hex"} << "://HOST:PORT";
    QTest::newRow("a password in a network port")
        << QStringList{"-p", "rfc2217://user:secret@host:4001", "x.hex"} << "no user or password";
    QTest::newRow("new address while scanning")
        << QStringList{"--set-address", "10"} << "one board's address";
    QTest::newRow("new address for a bus")
        << QStringList{"-a", "1-3", "--set-address", "10"} << "one board's address";
    QTest::newRow("new address for a bus on one port")
        << QStringList{"-p", "COM3@1,COM4@1-2", "--set-address", "10"} << "one board's address";
    QTest::newRow("a port twice") << QStringList{"-p", "COM3@1,COM3@2", "x.hex"} << "COM3 twice";
    QTest::newRow("a port by two names")
        << QStringList{"-p", "/dev/ttyUSB0,/dev/ttyUSB0", "x.hex"} << "twice";
    QTest::newRow("one device by two paths")
        << QStringList{"-p", "/dev/null,/dev/../dev/null", "x.hex"} << "one device twice";
    QTest::newRow("a stray word after a port")
        << QStringList{"-p", "COM3,ttyUSB1", "x.hex"} << "not \"ttyUSB1\"";
    QTest::newRow("an empty item") << QStringList{"-p", "COM3,,COM4", "x.hex"} << "--port takes";
    QTest::newRow("a pattern without --watch")
        << QStringList{"-p", "/dev/serial/by-id/usb-*", "x.hex"}
        << "patterns are taken with --watch";
    QTest::newRow("settle without --watch") << QStringList{"--settle", "10", "x.hex"} << "--watch";
    QTest::newRow("a station that cannot probe")
        << QStringList{"--watch", "-a", "0", "x.hex"} << "tells one board from the next";
    QTest::newRow("info without a file")
        << QStringList{"--info"} << "--info needs one firmware file";
    QTest::newRow("info of two files")
        << QStringList{"--info", "a.hex", "b.hex"} << "--info needs one firmware file";
    QTest::newRow("dry run without a file")
        << QStringList{"--dry-run", "-a", "1", "--query"} << "--dry-run needs the firmware file";
    QTest::newRow("dry run with a new address")
        << QStringList{"--dry-run", "-a", "1", "--set-address", "5", "x.hex"}
        << "leave out --set-address";
    QTest::newRow("dry run with install")
        << QStringList{"--dry-run", "--install", "x.hex"} << "leave out --install";
    QTest::newRow("dry run without a probe")
        << QStringList{"--dry-run", "-a", "0", "x.hex"} << "-a 0 opens without probing";
    QTest::newRow("dry run station")
        << QStringList{"--dry-run", "--watch", "x.hex"} << "not for a station (--watch)";
    QTest::newRow("a base past 4 GiB")
        << QStringList{"--base", "0x100000000", "x.bin"} << "--base takes an address";
    QTest::newRow("a base that is no number")
        << QStringList{"--info", "--base", "flash", "x.bin"} << "not \"flash\"";
    QTest::newRow("a base without a file")
        << QStringList{"--base", "0", "--query"} << "give the file";
    QTest::newRow("a bad list after @")
        << QStringList{"-p", "COM3@1,COM4@300", "x.hex"} << "COM4: --address takes";
    QTest::newRow("a store timeout of nothing")
        << QStringList{"--store-timeout", "0", "x.hex"} << "--store-timeout takes";
    QTest::newRow("create-store does nothing else")
        << QStringList{"--create-store", "--log", "postgresql://db/x", "x.hex"} << "leave out";
    QTest::newRow("create-store with no store")
        << QStringList{"--create-store", "--log", "none"} << "give --log";
    // The run's records say which boards go again: these would name others.
    for (const QStringList &boards :
         QList<QStringList>{{"-p", "COM3"}, {"-a", "3"}, {"--dry-run"}, {"--set-address", "3"}})
        QTest::addRow("rerun with %s", qPrintable(boards.first()))
            << QStringList{"--rerun-failed", "run-7"} + boards << "the run's records say";
    QTest::newRow("two requests")
        << QStringList{"--import-unrecorded", "--rerun-failed", "run-7"}
        << "--rerun-failed and --import-unrecorded are two requests: give one";
    QTest::newRow("a run's option for the history")
        << QStringList{"--history", "--install"}
        << "--install is for a run of boards, a station (--watch) or --rerun-failed, not for "
           "--history";
    QTest::newRow("file-changed alone")
        << QStringList{"--file-changed", "x.hex"} << "--file-changed is for --rerun-failed";
    QTest::newRow("until without history")
        << QStringList{"--until", "2026-12-08", "x.hex"} << "--until is for --history";
    QTest::newRow("summary without history")
        << QStringList{"--summary", "x.hex"} << "--summary is for --history";
    QTest::newRow("a bad until") << QStringList{"--history", "--until", "2026-13-01"}
                                 << "--until takes a day";
    QTest::newRow("board 248") << QStringList{"--history", "--board", "248"} << "--board takes";
    QTest::newRow("a sha256 that is no hex")
        << QStringList{"--history", "--sha256", "a2c7g"} << "--sha256 takes";
    QTest::newRow("a sha256 too long")
        << QStringList{"--history", "--sha256", QString(65, u'a')} << "--sha256 takes";
    QTest::newRow("limit 0") << QStringList{"--history", "--limit", "0"}
                             << "--limit takes a whole number from 1 to 10000000";
    QTest::newRow("a tag without a value")
        << QStringList{"--history", "--tag", "lot="} << "--tag takes KEY=VALUE";
    QTest::newRow("one tag, two values")
        << QStringList{"--history", "--tag", "lot=1", "--tag", "lot=2"} << "two values";
    QTest::newRow("an empty run") << QStringList{"--history", "--run", ""} << "--run takes";
    QTest::newRow("csv and json") << QStringList{"--history", "--csv", "--json"} << "give one";
    QTest::newRow("summary as csv")
        << QStringList{"--history", "--summary", "--csv"} << "leave out --csv";
    QTest::newRow("by without summary")
        << QStringList{"--history", "--by", "port"} << "--by is for --summary";
    QTest::newRow("by what is not a grouping")
        << QStringList{"--history", "--summary", "--by", "week"}
        << "--by takes day, port, file or tag.KEY";
    QTest::newRow("by a tag that is not a key")
        << QStringList{"--history", "--summary", "--by", "tag."} << "--by takes";
    QTest::newRow("import with a file")
        << QStringList{"--import-unrecorded", "x.hex"} << "leave out x.hex";
    QTest::newRow("import with no store")
        << QStringList{"--import-unrecorded", "--log", "none"} << "give --log";
    QTest::newRow("keep traces without a folder")
        << QStringList{"--keep-traces", "all", "x.hex"} << "give --trace-dir";
    QTest::newRow("keep traces of a kind unknown")
        << QStringList{"--trace-dir", "t", "--keep-traces", "done", "x.hex"} << "failed or all";
    QTest::newRow("one trace and a trace each")
        << QStringList{"--trace", "t.trace", "--trace-dir", "t", "x.hex"} << "give one of them";
}

void TestCliOptions::refusesWhatCannotBeDone()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    const auto result = parseCliOptions(QStringList{"bootline-cli"} + arguments);
    const QString *error = std::get_if<QString>(&result);
    QVERIFY(error);
    QVERIFY2(error->contains(says), qPrintable(*error));
    QVERIFY2(!error->contains("secret"), "a password was shown");
}

// A station runs all day: unless asked, it keeps the traces of failed jobs alone.
void TestCliOptions::tracesKeptByDefault()
{
    QVERIFY(parsed({"--trace-dir", "t", "x.hex"}).keepDoneTraces);
    QVERIFY(!parsed({"--watch", "--trace-dir", "t", "x.hex"}).keepDoneTraces);
    QVERIFY(
        parsed({"--watch", "--trace-dir", "t", "--keep-traces", "all", "x.hex"}).keepDoneTraces);
}

void TestCliOptions::settingsFileUnderTheCommandLine_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected"); // pace gap retries timeout probes
    QTest::newRow("none") << QByteArray() << QStringList{} << "poll 0 0 10000 127";
    QTest::newRow("all from the file")
        << QByteArray("pace=reply\ngap=5\nretries=3\nreply-timeout=800\nprobe-attempts=9\n")
        << QStringList{} << "reply 5 3 800 9";
    QTest::newRow("the command line wins")
        << QByteArray("pace=reply\nretries=3\nprobe-attempts=9\n")
        << QStringList{"--pace", "poll", "--retries", "1"} << "poll 0 1 10000 9";
    QTest::newRow("keys of the window's alone are let be")
        << QByteArray("[General]\npace=poll\ntheme=dark\n") << QStringList{}
        << "poll 0 0 10000 127";
}

void TestCliOptions::settingsFileUnderTheCommandLine()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    settingsFile(settings);
    const CliOptions options = parsed(arguments + QStringList{"x.hex"});
    QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5")
                 .arg(options.replyPace ? "reply" : "poll")
                 .arg(options.gapMs)
                 .arg(options.retries)
                 .arg(options.replyTimeoutMs)
                 .arg(options.probeAttempts),
             expected);

    // --config names another file, read instead.
    QTemporaryDir other;
    const QString otherFile = other.filePath("bench3.conf");
    QFile file(otherFile);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("retries=7\n") > 0);
    file.close();
    QCOMPARE(parsed({"--config", otherFile, "x.hex"}).retries, 7);
}

void TestCliOptions::badSettingsAreRefusedByName_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("says"); // after the file's name
    QTest::newRow("pace") << QByteArray("pace=Reply\n") << ": pace=Reply: pace takes poll or reply";
    QTest::newRow("retries") << QByteArray("retries=-1\n")
                             << ": retries=-1: retries takes a whole number from 0";
    QTest::newRow("gap with a comma") << QByteArray("gap=1,5\n") << ": gap=1,5: gap takes";
    QTest::newRow("probe attempts")
        << QByteArray("probe-attempts=200\n") << ": probe-attempts=200: probe-attempts takes";
}

void TestCliOptions::badSettingsAreRefusedByName()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, says);
    const QString path = settingsFile(settings);
    const auto result = parseCliOptions({"bootline-cli", "x.hex"});
    const QString *error = std::get_if<QString>(&result);
    QVERIFY(error);
    QVERIFY2(error->startsWith(path + says), qPrintable(*error));
    // Given on the command line, the file's value is not used, nor refused.
    const QString key = QString::fromLatin1(settings.left(settings.indexOf('=')));
    const QString good = key == "pace" ? "poll" : "1";
    QVERIFY(std::holds_alternative<CliOptions>(
        parseCliOptions({"bootline-cli", "--" + key, good, "x.hex"})));
    QFile::remove(path);
    const auto missing = parseCliOptions({"bootline-cli", "--config", path, "x.hex"});
    QVERIFY(std::holds_alternative<QString>(missing));
}

void TestCliOptions::recordStore_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("store"); // as described, or what the refusal says
    QTest::newRow("the default") << QByteArray() << QStringList{"x.hex"}
                                 << "/data/bootline/history.sqlite";
    QTest::newRow("from the settings")
        << QByteArray("log=none\n") << QStringList{"x.hex"} << "none";
    QTest::newRow("the command line wins")
        << QByteArray("log=/var/h.sqlite\n")
        << QStringList{"--log", "postgresql://line@db.local/bench", "x.hex"}
        << "postgresql://line@db.local/bench";
    QTest::newRow("history reads the same store")
        << QByteArray("log=/var/h.sqlite\n") << QStringList{"--history"} << "/var/h.sqlite";
    QTest::newRow("history of another")
        << QByteArray() << QStringList{"--history", "--log", "/var/b.sqlite"} << "/var/b.sqlite";
    QTest::newRow("refused in the settings")
        << QByteArray("log=mysql://db/x\n") << QStringList{"x.hex"}
        << "log=mysql://db/x: log takes";
    QTest::newRow("refused on the command line")
        << QByteArray() << QStringList{"--history", "--log", "postgresql://db"} << "--log takes";
    QTest::newRow("a bad day") << QByteArray() << QStringList{"--history", "--since", "monday"}
                               << "--since takes";
    QTest::newRow("history does nothing else")
        << QByteArray() << QStringList{"--history", "x.hex"} << "leave out x.hex";
    QTest::newRow("create-store makes the one named")
        << QByteArray("log=/var/h.sqlite\n")
        << QStringList{"--create-store", "--log", "postgresql://line@db/x?sslmode=require"}
        << "postgresql://line@db/x";
    QTest::newRow("a password shown as ***")
        << QByteArray() << QStringList{"--history", "--log", "postgresql://line:pw@db:x/y"}
        << "postgresql://line:***@db:x/y";
    QTest::newRow("since without history")
        << QByteArray() << QStringList{"--since", "2026-01-01", "x.hex"}
        << "--since is for --history";
}

void TestCliOptions::recordStore()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, arguments);
    QFETCH(QString, store);
    qputenv("XDG_DATA_HOME", m_config.filePath("data").toLocal8Bit());
    if (!settings.isEmpty())
        settingsFile(settings);
    const auto result = parseCliOptions(QStringList{"bootline-cli"} + arguments);
    if (const QString *error = std::get_if<QString>(&result))
        QVERIFY2(error->contains(store), qPrintable(*error));
    else if (store.startsWith("/data/"))
        QCOMPARE(std::get<CliOptions>(result).log.describe(), m_config.path() + store);
    else
        QCOMPARE(std::get<CliOptions>(result).log.describe(), store);
}

void TestCliOptions::runTagsAndQuestions_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected"); // "tags | asked keys", or "refused: " and what it says
    QTest::newRow("none") << QByteArray() << QStringList{} << " | ";
    QTest::newRow("--tag, repeated")
        << QByteArray() << QStringList{"--tag", "operator=ana", "--tag", "order=WO-1182"}
        << "operator=ana order=WO-1182 | ";
    QTest::newRow("a value holding = and blanks")
        << QByteArray() << QStringList{"--tag", "note=line 3=left"} << "note=line 3=left | ";
    QTest::newRow("from the settings") << QByteArray("tag.operator=ana\ntag.line=3\n")
                                       << QStringList{} << "line=3 operator=ana | ";
    QTest::newRow("the command line wins per key")
        << QByteArray("tag.operator=ana\ntag.line=3\n") << QStringList{"--tag", "operator=bo"}
        << "line=3 operator=bo | ";
    QTest::newRow("asked in order, each once")
        << QByteArray() << QStringList{"--ask", "serial", "--ask", "lot", "--ask", "serial"}
        << " | serial lot";
    const QString tagRule = "refused: --tag takes KEY=VALUE, KEY of letters, digits, _, - and . "
                            "and VALUE not empty, not \"%1\"";
    for (const char *bad : {"operator", "operator=", "=ana", "the operator=ana", "op/x=1"})
        QTest::addRow("--tag %s", bad)
            << QByteArray() << QStringList{"--tag", bad} << tagRule.arg(bad);
    QTest::newRow("one key given two values")
        << QByteArray() << QStringList{"--tag", "order=A", "--tag", "order=B"}
        << "refused: --tag gives order two values";
    QTest::newRow("--ask a bad key")
        << QByteArray() << QStringList{"--ask", "serial no"} << "refused: --ask takes a KEY";
    QTest::newRow("--ask a tag") << QByteArray() << QStringList{"--ask", "serial=1"}
                                 << "refused: --ask takes a KEY";
    QTest::newRow("an empty tag in the settings")
        << QByteArray("tag.operator=\n") << QStringList{} << "refused: FILE: tag.operator=: a tag";
    QTest::newRow("a bad settings tag, though --tag gives the key")
        << QByteArray("tag.operator=\n") << QStringList{"--tag", "operator=bo"}
        << "refused: FILE: tag.operator=: a tag";
}

void TestCliOptions::runTagsAndQuestions()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    const QString path = settings.isEmpty() ? QString() : settingsFile(settings);
    const auto result =
        parseCliOptions(QStringList{"bootline-cli"} + arguments + QStringList{"x.hex"});
    if (const QString *error = std::get_if<QString>(&result)) {
        const QString says = expected.mid(9).replace(QStringLiteral("FILE"), path);
        QCOMPARE(error->left(says.size()), says);
        return;
    }
    const CliOptions options = std::get<CliOptions>(result);
    QStringList tags;
    for (auto tag = options.tags.cbegin(); tag != options.tags.cend(); ++tag)
        tags << tag.key() + u'=' + tag.value();
    QCOMPARE(tags.join(u' ') + QStringLiteral(" | ") + options.ask.join(u' '), expected);
    // The other requests ask no one.
    for (const char *request : {"--history", "--info", "--create-store"}) {
        if (options.ask.isEmpty())
            break;
        const auto refused =
            parseCliOptions(QStringList{"bootline-cli", request, "--ask", "serial", "x.hex"});
        QVERIFY(std::holds_alternative<QString>(refused));
        QVERIFY2(std::get<QString>(refused).startsWith("--ask is for a run"),
                 qPrintable(std::get<QString>(refused)));
    }
}

void TestCliOptions::historyFilters_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("filter"); // as described below
    QTest::newRow("none") << QStringList{} << "until= board= sha256= run= tags= limit=0";
    QTest::newRow("until a day takes the whole day")
        << QStringList{"--until", "2026-12-08"}
        << "until=2026-12-09T00:00:00.000Z board= sha256= run= tags= limit=0";
    QTest::newRow("until a time leaves it out")
        << QStringList{"--until", "2026-12-08 09:30"}
        << "until=2026-12-08T09:30:00.000Z board= sha256= run= tags= limit=0";
    QTest::newRow("a board as recorded, a prefix in either case")
        << QStringList{"--board", " 05 ", "--sha256", "A2C7"}
        << "until= board=05 sha256=a2c7 run= tags= limit=0";
    QTest::newRow("scan, the whole hash")
        << QStringList{"--board", "scan", "--sha256", QString(64, u'F')}
        << "until= board=scan sha256=" + QString(64, u'f') + " run= tags= limit=0";
    QTest::newRow("tags, a run, the newest 10 million")
        << QStringList{"--tag", "order=A-17", "--tag",   "lot.no=L=2",
                       "--run", "a1b2",       "--limit", "10000000"}
        << "until= board= sha256= run=a1b2 tags=lot.no:L=2,order:A-17 limit=10000000";
}

void TestCliOptions::historyFilters()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, filter);
    const CliOptions options = parsed(QStringList{"--history", "--log", "none"} + arguments);
    const HistoryFilter &history = options.history;
    QStringList tags;
    for (auto tag = history.tags.begin(); tag != history.tags.end(); ++tag)
        tags << tag.key() + u':' + tag.value();
    QCOMPARE(QStringLiteral("until=%1 board=%2 sha256=%3 run=%4 tags=%5 limit=%6")
                 .arg(recordTimeText(history.until), history.board, history.sha256Prefix,
                      history.runId, tags.join(u','))
                 .arg(history.limit),
             filter);
    // The forms come along with any filter.
    const CliOptions summary =
        parsed(QStringList{"--history", "--summary", "--json", "--by", "tag.lot"} + arguments);
    QVERIFY(summary.summary && summary.json && !summary.csv);
    QCOMPARE(summary.summaryBy, QStringLiteral("tag.lot"));
    QVERIFY(parsed(QStringList{"--history", "--csv"} + arguments).csv);
}

void TestCliOptions::lineOptions_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected"); // latency rs485 before after, or what a refusal says
    QTest::newRow("defaults") << QByteArray() << QStringList{} << "low - - -";
    QTest::newRow("all on the command line")
        << QByteArray()
        << QStringList{"--no-low-latency", "--rs485", "--rs485-delays", "2,5",
                       "--before",         "reset",   "--after",        "dtr,wait:5,-dtr"}
        << "timer 2,5 -dtr,rts,wait:100,-rts,wait:50 dtr,wait:5,-dtr";
    QTest::newRow("all in the file")
        << QByteArray("low-latency=no\nrs485=yes\nrs485-delays=2,5\nbefore=reset\nafter=rts\n")
        << QStringList{} << "timer 2,5 -dtr,rts,wait:100,-rts,wait:50 rts";
    QTest::newRow("the command line wins, the file's bad value unread")
        << QByteArray("rs485=yes\nbefore=jump\n") << QStringList{"--before", "dtr"}
        << "low 0,0 dtr -";
    QTest::newRow("delays without RS-485")
        << QByteArray() << QStringList{"--rs485-delays", "2,5"} << "turn it on with --rs485";
    QTest::newRow("a bad sequence") << QByteArray() << QStringList{"--after", "dtr,jump"}
                                    << "--after takes a line sequence (\"jump\" is no step";
    QTest::newRow("a delay out of range")
        << QByteArray() << QStringList{"--rs485", "--rs485-delays", "0,1001"}
        << "--rs485-delays takes the milliseconds before and after sending, BEFORE,AFTER, each "
           "a whole number from 0 to 1000, not \"0,1001\"";
    QTest::newRow("a bad value in the file") << QByteArray("low-latency=off\n") << QStringList{}
                                             << ": low-latency=off: low-latency takes yes or no";
}

void TestCliOptions::lineOptions()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    settingsFile(settings);
    const auto result =
        parseCliOptions(QStringList{"bootline-cli"} + arguments + QStringList{"x.hex"});
    if (const QString *error = std::get_if<QString>(&result)) {
        QVERIFY2(error->contains(expected), qPrintable(*error));
        return;
    }
    const LineOptions line = std::get<CliOptions>(result).lineOptions;
    const auto orDash = [](const QString &text) { return text.isEmpty() ? "-" : text; };
    QCOMPARE(QStringLiteral("%1 %2 %3 %4")
                 .arg(line.lowLatency ? "low" : "timer",
                      line.rs485 ? QStringLiteral("%1,%2")
                                       .arg(line.rs485->delayBeforeSendMs)
                                       .arg(line.rs485->delayAfterSendMs)
                                 : "-",
                      orDash(lineSequenceText(line.afterOpen)),
                      orDash(lineSequenceText(line.beforeClose))),
             expected);
}

// Every option with every request: refused, naming both, exactly when the
// request does not take it; a value of its own may still be refused.
void TestCliOptions::eachRequestTakesItsOwnOptions()
{
    const QString config = settingsFile({});
    const QHash<QString, QString> values{
        {"port", "COM4"},         {"address", "1"},
        {"pace", "poll"},         {"expect-sha256", QString(64, u'a')},
        {"tag", "lot=1"},         {"keep-traces", "all"},
        {"rs485-delays", "0,0"},  {"before", "reset"},
        {"after", "reset"},       {"since", "2026-01-01"},
        {"until", "2026-01-02"},  {"sha256", "ab"},
        {"by", "port"},           {"config", config},
        {"log", "none"},          {"store-timeout", "1000"},
        {"reply-timeout", "100"}, {"trace", "t.trace"}};
    const QHash<CliRequest, QStringList> asked{
        {CliRequest::Run, {"x.hex"}},
        {CliRequest::Station, {"--watch", "x.hex"}},
        {CliRequest::RerunFailed, {"--rerun-failed", "run-7"}},
        {CliRequest::History, {"--history"}},
        {CliRequest::CreateStore, {"--create-store", "--log", "postgresql://db/x"}},
        {CliRequest::ImportUnrecorded, {"--import-unrecorded"}},
        {CliRequest::Info, {"--info", "x.hex"}},
        {CliRequest::ListPorts, {"--list-ports"}}};
    for (const CliRequestKind &kind : cliRequestKinds()) {
        for (const CliOption &option : cliOptions()) {
            const QString name = option.longName();
            const bool anotherRequest =
                std::any_of(cliRequestKinds().begin(), cliRequestKinds().end(),
                            [&name](const CliRequestKind &other) { return other.option == name; });
            if (name == kind.option || (anotherRequest && kind.option.isEmpty()))
                continue; // that asks for the other request instead
            QStringList arguments = QStringList{"bootline-cli"} + asked.value(kind.request);
            arguments << QStringLiteral("--") + name;
            if (!option.valueName.isEmpty())
                arguments << values.value(name, QStringLiteral("1"));
            const auto result = parseCliOptions(arguments);
            const QString error =
                std::holds_alternative<QString>(result) ? std::get<QString>(result) : QString();
            const bool refused = error.startsWith(QStringLiteral("--%1 is for ").arg(name)) &&
                                 error.contains(QStringLiteral("not for ") + kind.name);
            const QString what = QStringLiteral("%1 --%2: %3").arg(kind.name, name, error);
            if (anotherRequest)
                QVERIFY2(error.contains("are two requests"), qPrintable(what));
            else
                QVERIFY2(refused == !option.takenBy.testFlag(kind.request), qPrintable(what));
        }
    }
}

// --help and the manual page come from the same table, and miss nothing.
void TestCliOptions::helpAndManPageNameEveryOptionAndCode()
{
    QFile manPage(TestPaths::sourceDir() + QStringLiteral("/packaging/bootline-cli.1"));
    QVERIFY(manPage.open(QIODevice::ReadOnly));
    const QString manual = QString::fromUtf8(manPage.readAll());
    const QString help = cliHelpText();
    QStringList declared{"help", "version"};
    for (const CliOption &option : cliOptions()) {
        const QString name = option.longName();
        declared << name;
        QVERIFY2(help.contains(QStringLiteral("--") + name + u' '), qPrintable(name));
        QVERIFY2(manual.contains(QStringLiteral("\\-\\-") + QString(name).replace(u'-', "\\-")),
                 qPrintable(name));
    }
    static const QRegularExpression manOption(
        QStringLiteral(R"(\\-\\-([a-z0-9]+(\\-[a-z0-9]+)*))"));
    for (const QRegularExpressionMatch &match : manOption.globalMatch(manual)) {
        const QString name = match.captured(1).replace(QStringLiteral("\\-"), QStringLiteral("-"));
        QVERIFY2(declared.contains(name), qPrintable("the manual names --" + name));
    }
    for (const ExitCodeMeaning &code : ExitCodeMeanings) {
        QVERIFY2(help.contains(QStringLiteral("\n  %1 ").arg(code.code)), code.meaning);
        QVERIFY2(manual.contains(QStringLiteral(".B %1\n").arg(code.code)), code.meaning);
    }
}

QTEST_APPLESS_MAIN(TestCliOptions)
#include "tst_options.moc"
