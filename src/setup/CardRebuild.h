#pragma once

#include "FileOperations.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace mirelto::setup {

struct RebuildResult {
    enum class Status {
        Done,    // New.mdb is the new, empty card file; the old one is the backup
        Refused, // nothing was touched (names unusable, Mirelto running, no card file)
        Failed,  // a step failed; New.mdb is as it was
    };
    Status status = Status::Failed;
    QString message;    // for the operator, when not Done
    QString backupPath; // when Done
    QString note;       // when Done: a later, minor step that did not work

    bool done() const { return status == Status::Done; }
};

// What the rebuild works with besides the folder; tests replace both.
struct RebuildOptions {
    std::shared_ptr<FileOperations> files; // null: the real file operations
    std::function<QDateTime()> now;        // null: the current date and time
};

// Replaces the card file New.mdb by a new, empty one whose vaccine columns
// follow the vaccine table, keeping the old file as a dated backup beside it.
//
// The clinic never loses its cards on the way: the names are checked first,
// the new file is built under a temporary name, the old file is copied to the
// backup and the copy compared with it, and only then does the new file take
// the old one's place, in one rename. Any failure leaves New.mdb as it was and
// removes the temporary file.
class CardRebuild {
public:
    explicit CardRebuild(const QString &dataFolder, RebuildOptions options = {});

    RebuildResult run(const QStringList &vaccineNames);

    QString temporaryPath() const;

    // Gives the column choice (DBview of Adjust.mdb) at least one record per
    // field of the card table; the new records are shown (field 1 true).
    static bool extendColumnView(const QString &adjustPath, const QStringList &cardFields,
                                 QString *error);

private:
    QString m_folder;
    RebuildOptions m_options;
};

} // namespace mirelto::setup
