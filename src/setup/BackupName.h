#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace mirelto::setup {

// The name of the card file's backup: the date in the short date form, a
// blank, the hour, a blank, the minute, ".old" ("2003-9-26 9 5.old").
class BackupName {
public:
    // The name for a moment, with every character that cannot stand in a file
    // name replaced by "-".
    static QString forMoment(const QDateTime &moment);
    // A name in the folder that nothing has yet (entryAt): the plain name, or
    // when that is taken (two rebuilds in one minute) "… (2).old", "… (3).old"
    // and so on.
    // On the server a name is taken by a schema (Engine::schemaFor) as well
    // as by a file, as the backup is both.
    static QString unusedIn(const QString &folder, const QDateTime &moment);
    // The same with the caller's test of whether a path is taken.
    static QString unusedIn(const QString &folder, const QDateTime &moment,
                            const std::function<bool(const QString &path)> &taken);
    static QString safeFileName(const QString &name);
    // Whether anything stands at the path: a file, a folder, or a link,
    // also one that points nowhere (which the new name could not replace).
    static bool entryAt(const QString &path);
};

} // namespace mirelto::setup
