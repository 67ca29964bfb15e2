#include "Engine.h"

#include "DataFolder.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSettings>

namespace mirelto::store {

namespace {

struct EngineState {
    bool onServer = false;
    ServerAddress server;
};

EngineState &state() {
    static EngineState current;
    return current;
}

} // namespace

QString ServerAddress::describe() const {
    const QString where = host.isEmpty() ? QStringLiteral("本机") : host;
    return QStringLiteral("%1:%2/%3").arg(where).arg(port).arg(database);
}

bool Engine::onServer() {
    return state().onServer;
}

const ServerAddress &Engine::server() {
    return state().server;
}

void Engine::useServer(const ServerAddress &address) {
    state().onServer = true;
    state().server = address;
}

void Engine::useFiles() {
    state() = EngineState{};
}

ServerAddress Engine::fromSettings(const QStringList &settingsFiles, QString *error) {
    for (const QString &file : settingsFiles) {
        if (!QFileInfo(file).isFile())
            continue;
        QSettings settings(file, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Server"));
        ServerAddress address;
        address.database = settings.value(QStringLiteral("Database")).toString().trimmed();
        if (address.database.isEmpty())
            continue;
        if (settings.contains(QStringLiteral("Password"))) {
            if (error)
                *error = QStringLiteral("设置文件“%1”中写有数据库的密码。为了安全，"
                                        "Mirelto 不从设置文件读取密码：请删除“Password=”这一行，"
                                        "把密码写在本用户的 ~/.pgpass 文件中。")
                             .arg(file);
            return {};
        }
        address.host = settings.value(QStringLiteral("Host")).toString().trimmed();
        address.user = settings.value(QStringLiteral("User")).toString().trimmed();
        const QString port = settings.value(QStringLiteral("Port")).toString().trimmed();
        if (!port.isEmpty()) {
            bool ok = false;
            address.port = port.toInt(&ok);
            if (!ok || address.port <= 0 || address.port > 65535) {
                if (error)
                    *error = QStringLiteral("设置文件“%1”中的端口“%2”不是有效的端口号。")
                                 .arg(file, port);
                return {};
            }
        }
        const QString prefix = settings.value(QStringLiteral("SchemaPrefix")).toString();
        if (settings.contains(QStringLiteral("SchemaPrefix")))
            address.schemaPrefix = prefix.trimmed();
        // The server cuts names longer than 63 bytes short without a word;
        // with this limit even a dated backup's name stays whole.
        if (address.schemaPrefix.toUtf8().size() > MaxSchemaPrefixBytes) {
            if (error)
                *error = QStringLiteral("设置文件“%1”中的 SchemaPrefix“%2”太长：最多 %3 个字节"
                                        "（%3 个英文字母或 8 个汉字）。")
                             .arg(file, address.schemaPrefix)
                             .arg(MaxSchemaPrefixBytes);
            return {};
        }
        return address;
    }
    return {};
}

QString Engine::schemaFor(const QString &path) {
    const QFileInfo file(path);
    const QString name = file.fileName();
    QString prefix = server().schemaPrefix;
    if (server().schemasPerFolder)
        prefix += QString::fromLatin1(QCryptographicHash::hash(file.absolutePath().toUtf8(),
                                                               QCryptographicHash::Sha1)
                                          .toHex()
                                          .left(8)) +
                  QLatin1Char('_');
    static const struct {
        const QString &file;
        const char *role;
    } roles[] = {{StartFile, "start"}, {AdjustFile, "adjust"}, {CardFile, "cards"}};
    for (const auto &role : roles) {
        if (name.startsWith(role.file, Qt::CaseInsensitive))
            return prefix + QLatin1String(role.role) + name.mid(role.file.size());
    }
    return prefix + name;
}

bool Engine::isInMemory(const QString &path) {
    return path == QLatin1String(":memory:");
}

} // namespace mirelto::store
