#include "Password.h"

#include "Database.h"
#include "Schema.h"

#include <QSqlQuery>

#include <sodium.h>

namespace mirelto::store {

namespace {

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QString storedHash(Database &startFile) {
    QSqlQuery query(startFile.connection());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid LIMIT 1")
                        .arg(quoted(schema::PasswordField), quoted(schema::PasswordTable))) ||
        !query.next())
        return {};
    return query.value(0).toString();
}

} // namespace

QString Password::hash(const QString &password) {
    if (!sodiumReady())
        return {};
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool Password::verify(const QString &storedHash, const QString &typed) {
    // An empty field is the empty password.
    if (storedHash.isEmpty())
        return typed.isEmpty();
    if (!sodiumReady())
        return false;
    const QByteArray stored = storedHash.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

bool Password::matches(Database &startFile, const QString &typed) {
    return verify(storedHash(startFile), typed);
}

bool Password::change(Database &startFile, const QString &newPassword, QString *error) {
    const QString hashed = hash(newPassword);
    if (hashed.isEmpty()) {
        if (error)
            *error = QStringLiteral("无法生成密码的校验值。");
        return false;
    }
    const QString table = quoted(schema::PasswordTable);
    const QString field = quoted(schema::PasswordField);
    bool ok = false;
    if (startFile.count(schema::PasswordTable).value_or(0) == 0)
        ok = startFile.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, field),
                            {hashed});
    else
        ok = startFile.exec(
            QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = (SELECT min(rowid) FROM %1)")
                .arg(table, field),
            {hashed});
    if (!ok && error)
        *error = startFile.errorText();
    return ok;
}

} // namespace mirelto::store
