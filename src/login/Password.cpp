#include "Password.h"

#include "store/Database.h"
#include "store/PasswordHash.h"
#include "store/Schema.h"

#include <QSqlQuery>

namespace mirelto::login {

namespace schema = store::schema;
using store::quoted;

namespace {

struct Stored {
    QString text;
    bool binary = false; // a value the field can never have been given as text
};

Stored storedValue(store::Database &startFile) {
    QSqlQuery query(startFile.connection());
    query.setForwardOnly(true);
    // A server column holds text only; a file's may hold anything.
    const QString kind = startFile.onServer()
                             ? QStringLiteral("'text'")
                             : QStringLiteral("typeof(%1)").arg(quoted(schema::PasswordField));
    if (!query.exec(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY rowid LIMIT 1")
                        .arg(quoted(schema::PasswordField), kind, quoted(schema::PasswordTable))) ||
        !query.next())
        return {};
    return {query.value(0).toString(), query.value(1).toString() == QLatin1String("blob")};
}

} // namespace

Password::Check Password::check(store::Database &startFile, const QString &typed) {
    const Stored stored = storedValue(startFile);
    const Check result = store::PasswordHash::verify(stored.text, typed, stored.binary);
    if (result == Check::Right && store::PasswordHash::inClear(stored.text, stored.binary)) {
        // A password kept in the clear is hashed at once; failing that, the
        // login still goes on, and the next one tries again.
        QString error;
        change(startFile, typed, &error);
    }
    return result;
}

QString Password::damagedMessage() {
    return QStringLiteral("数据文件“Start.sjk”中保存的密码已损坏，无法核对密码。\r\n"
                          "请从备份中恢复“Start.sjk”，或请技术人员重新设置密码。");
}

bool Password::change(store::Database &startFile, const QString &newPassword, QString *error) {
    const QString hashed = store::PasswordHash::hash(newPassword);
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

} // namespace mirelto::login
