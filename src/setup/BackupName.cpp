#include "BackupName.h"

#include "store/Database.h"
#include "store/Engine.h"
#include "text/DateForms.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace mirelto::setup {

namespace {
const QString Ending = QStringLiteral(".old");
}

QString BackupName::safeFileName(const QString &name) {
    QString safe = name;
    for (QChar &c : safe) {
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('-');
    }
    return safe;
}

bool BackupName::entryAt(const QString &path) {
    // lstat, not stat: a link is an entry whatever it points to.
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QString BackupName::forMoment(const QDateTime &moment) {
    const QString name = QStringLiteral("%1 %2 %3")
                             .arg(text::forms::shortDate(moment.date()))
                             .arg(moment.time().hour())
                             .arg(moment.time().minute());
    return safeFileName(name) + Ending;
}

QString BackupName::unusedIn(const QString &folder, const QDateTime &moment) {
    return unusedIn(folder, moment, [](const QString &path) {
        return entryAt(path) ||
               (store::Engine::onServer() && store::Database::exists(path));
    });
}

QString BackupName::unusedIn(const QString &folder, const QDateTime &moment,
                             const std::function<bool(const QString &path)> &taken) {
    const QDir dir(folder);
    const QString plain = forMoment(moment);
    if (!taken(dir.filePath(plain)))
        return plain;
    const QString stem = plain.chopped(Ending.size());
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(Ending);
        if (!taken(dir.filePath(candidate)))
            return candidate;
    }
}

} // namespace mirelto::setup
