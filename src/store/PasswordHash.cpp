#include "PasswordHash.h"

#include <QRegularExpression>

#include <sodium.h>

namespace mirelto::store {

namespace {

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The hashes this program writes; the field holds at most this many characters.
constexpr int StoredLimit = 255;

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

PasswordHash::Check checkStored(const QString &stored, bool binary, const QString &typed) {
    switch (kindOf(stored, binary)) {
    case Kind::Empty:
        return typed.isEmpty() ? PasswordHash::Check::Right : PasswordHash::Check::Wrong;
    case Kind::Plain:
        return stored == typed ? PasswordHash::Check::Right : PasswordHash::Check::Wrong;
    case Kind::Damaged:
        return PasswordHash::Check::Damaged;
    case Kind::Hash:
        break;
    }
    if (!sodiumReady())
        return PasswordHash::Check::Damaged;
    const QByteArray hashed = stored.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(hashed.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0
               ? PasswordHash::Check::Right
               : PasswordHash::Check::Wrong;
}

} // namespace

QString PasswordHash::hash(const QString &password) {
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

PasswordHash::Check PasswordHash::verify(const QString &stored, const QString &typed, bool binary) {
    return checkStored(stored, binary, typed);
}

bool PasswordHash::inClear(const QString &stored, bool binary) {
    return kindOf(stored, binary) == Kind::Plain;
}

} // namespace mirelto::store
