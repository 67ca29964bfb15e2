#pragma once

#include <QString>
#include <QStringList>

namespace mirelto::store {

// Where a clinic's PostgreSQL database is, as Mirelto.conf names it under
// [Server]. The password is never kept here: libpq takes it from the user's
// ~/.pgpass, or the server lets the user in on its own terms.
struct ServerAddress {
    QString host; // a name, an address, or the folder of a Unix socket
    int port = 5432;
    QString database;
    QString user;
    // The three data files are schemas named with this prefix, so one
    // database can hold more than one clinic's data.
    QString schemaPrefix = QStringLiteral("mirelto_");
    // For tests that make a data folder per case: the schemas then also
    // carry a short tag of the folder, so each folder has data of its own.
    bool schemasPerFolder = false;

    bool isSet() const { return !database.isEmpty(); }
    // "host:port/database" for messages.
    QString describe() const;
};

// Which engine keeps the data files: SQLite files in the data folder (the
// default), or schemas in one PostgreSQL database shared by several desks.
// Chosen once as a program starts; the store follows it everywhere.
class Engine {
public:
    // Longer prefixes could make a schema name longer than the server keeps.
    static constexpr int MaxSchemaPrefixBytes = 24;

    static bool onServer();
    static const ServerAddress &server();
    static void useServer(const ServerAddress &address);
    static void useFiles();

    // The [Server] group of the first Mirelto.conf that names a database.
    // An address with a password in it is refused (*error says so).
    static ServerAddress fromSettings(const QStringList &settingsFiles, QString *error);

    // The schema that stands for a data file on the server: the three files
    // by their role (Start.sjk -> <prefix>start, Adjust.mdb -> <prefix>adjust,
    // New.mdb -> <prefix>cards, with any ending kept: New.mdb.rebuilding ->
    // <prefix>cards.rebuilding), any other name as it is, after the prefix.
    static QString schemaFor(const QString &path);
    // Whether a path names the in-memory stand-in, which is never on a server.
    static bool isInMemory(const QString &path);
};

} // namespace mirelto::store
