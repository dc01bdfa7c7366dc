#pragma once

#include <QList>
#include <QString>

#include <utility>
#include <variant>

// How long a record may take to reach its store before it is kept in the
// fallback file instead: bounds connecting, waiting for a lock, and writing.
constexpr int DefaultStoreTimeoutMs = 10000;

// Where the records of board jobs go, as the --log option or the window's
// log= setting names it.
struct StoreAddress {
    enum class Kind { None, Sqlite, Postgres };
    Kind kind = Kind::Sqlite;

    QString path; // SQLite: the file, absolute

    // PostgreSQL: the parts of postgresql://user:password@host:port/database
    // A server's name; or the folder of its local socket, from ?host=/folder
    // (it begins with /); empty: libpq's default local socket.
    QString host;
    int port = -1; // -1: the server's usual 5432
    QString user;  // empty: the system user's name, as libpq does
    QString password;
    QString database;
    // libpq's connection parameters given after "?", such as sslmode=require,
    // in the order given.
    QList<std::pair<QString, QString>> parameters;

    // For messages: the path, or the URL with its password shown as ***.
    QString describe() const;
};

// Empty: the default SQLite file; "none": no records; postgresql://... (or
// postgres://...): a PostgreSQL database; anything else: a SQLite file. Or
// what is wrong with the text, in words for the user.
std::variant<StoreAddress, QString> parseStoreAddress(const QString &given);

// The text as given, with whatever may be a password in it shown as ***:
// for messages about a store address that could not be read.
QString withoutPassword(const QString &given);

// Why a settings file may not hold a database password: others can read it.
// Empty when it may (only its owner can read it).
QString passwordFileExposure(const QString &settingsFile);

// $XDG_DATA_HOME/bootline/history.sqlite, ~/.local/share when it is unset.
QString defaultStorePath();
