#include "record/storeaddress.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {

const QString Usage =
    QStringLiteral("give a SQLite file, postgresql://user:password@host:port/database or none");

std::variant<StoreAddress, QString> parsePostgres(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    // QUrl's own error quotes the whole text, password and all.
    if (!url.isValid()) {
        return QStringLiteral("cannot read the record store's URL: the port is a number, and "
                              "@ : / in a name or password are written %40 %3A %2F; ") +
               Usage;
    }
    const QString refused = QStringLiteral("cannot use the record store %1: %2");
    const QString shown = url.toString(QUrl::RemovePassword);
    if (url.host().isEmpty())
        return refused.arg(shown, QStringLiteral("it names no host: ") + Usage);
    const QString database = url.path().mid(1);
    if (database.isEmpty() || database.contains(u'/')) {
        return refused.arg(
            shown, QStringLiteral("it names no database, one name after the host: ") + Usage);
    }
    if (url.hasQuery() || url.hasFragment())
        return refused.arg(shown, QStringLiteral("options after ? or # are not taken: ") + Usage);

    StoreAddress address;
    address.kind = StoreAddress::Kind::Postgres;
    address.host = url.host();
    address.port = url.port(-1);
    address.user = url.userName();
    address.password = url.password();
    address.database = database;
    return address;
}

} // namespace

QString defaultStorePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/bootline/history.sqlite");
}

std::variant<StoreAddress, QString> parseStoreAddress(const QString &given)
{
    const QString text = given.trimmed();
    StoreAddress address;
    if (text.isEmpty()) {
        address.path = defaultStorePath();
        return address;
    }
    if (text.compare(QStringLiteral("none"), Qt::CaseInsensitive) == 0) {
        address.kind = StoreAddress::Kind::None;
        return address;
    }
    // Any other scheme:// is a store we do not have, not a file of that name.
    // Two letters at least, so that C:/ stays a path.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+)://"));
    const QRegularExpressionMatch match = scheme.match(text);
    if (match.hasMatch()) {
        const QString name = match.captured(1).toLower();
        if (name == QStringLiteral("postgresql") || name == QStringLiteral("postgres"))
            return parsePostgres(text);
        return QStringLiteral("cannot use the record store %1: %2:// is not a kind of store "
                              "Bootline knows; %3")
            .arg(QUrl(text).toString(QUrl::RemovePassword), name, Usage);
    }
    QString path = text;
    if (path.startsWith(QStringLiteral("~/")))
        path = QDir::homePath() + path.mid(1);
    address.path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return address;
}

QString StoreAddress::describe() const
{
    switch (kind) {
    case Kind::None:
        return QStringLiteral("none");
    case Kind::Sqlite:
        return path;
    case Kind::Postgres:
        break;
    }
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(user);
    url.setHost(host);
    url.setPort(port);
    url.setPath(u'/' + database);
    return url.toString();
}
