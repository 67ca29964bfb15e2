#include "Password.h"

#include "Database.h"
#include "Schema.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <sodium.h>

namespace mirelto::store {

namespace {

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The hashes this program writes; the field holds at most this many characters.
constexpr int StoredLimit = 255;

struct Stored {
    QString text;
    bool binary = false; // a value the field can never have been given as text
};

Stored storedValue(Database &startFile) {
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

enum class Kind { Empty, Hash, Plain, Damaged };

// "$argon2id$v=19$m=65536,t=2,p=1$salt$hash": the cost is read before any
// verifying, as a damaged or hostile file could ask for gigabytes and hours.
bool hashWithinOurLimits(const QString &stored) {
    static const QRegularExpression shape(
        QStringLiteral("^\\$argon2id\\$v=19\\$m=(\\d{1,10}),t=(\\d{1,10}),p=(\\d{1,3})\\$[A-Za-z0-"
                       "9+/]+\\$[A-Za-z0-9+/]+$"));
    const auto m = shape.match(stored);
    if (!m.hasMatch())
        return false;
    const qulonglong memoryKiB = m.captured(1).toULongLong();
    const qulonglong passes = m.captured(2).toULongLong();
    const qulonglong lanes = m.captured(3).toULongLong();
    return memoryKiB >= 8 && memoryKiB * 1024 <= crypto_pwhash_MEMLIMIT_INTERACTIVE &&
           passes >= 1 && passes <= crypto_pwhash_OPSLIMIT_INTERACTIVE && lanes == 1;
}

bool plainPassword(const QString &stored) {
    if (stored.size() > StoredLimit)
        return false;
    for (QChar c : stored) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.isNonCharacter() ||
            c.category() == QChar::Other_NotAssigned)
            return false;
    }
    return true;
}

Kind kindOf(const QString &stored, bool binary) {
    if (binary)
        return Kind::Damaged;
    if (stored.isEmpty())
        return Kind::Empty;
    if (stored.startsWith(QLatin1String("$argon2")))
        return hashWithinOurLimits(stored) ? Kind::Hash : Kind::Damaged;
    return plainPassword(stored) ? Kind::Plain : Kind::Damaged;
}

Password::Check checkStored(const Stored &stored, const QString &typed) {
    switch (kindOf(stored.text, stored.binary)) {
    case Kind::Empty:
        return typed.isEmpty() ? Password::Check::Right : Password::Check::Wrong;
    case Kind::Plain:
        return stored.text == typed ? Password::Check::Right : Password::Check::Wrong;
    case Kind::Damaged:
        return Password::Check::Damaged;
    case Kind::Hash:
        break;
    }
    if (!sodiumReady())
        return Password::Check::Damaged;
    const QByteArray hashed = stored.text.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(hashed.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0
               ? Password::Check::Right
               : Password::Check::Wrong;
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

Password::Check Password::verify(const QString &stored, const QString &typed) {
    return checkStored({stored, false}, typed);
}

Password::Check Password::check(Database &startFile, const QString &typed) {
    const Stored stored = storedValue(startFile);
    const Check result = checkStored(stored, typed);
    if (result == Check::Right && kindOf(stored.text, stored.binary) == Kind::Plain) {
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
