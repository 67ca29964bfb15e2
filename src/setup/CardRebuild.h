#pragma once

#include "CardCarryOver.h"
#include "FileOperations.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace mirelto::store {
class Database;
}

namespace mirelto::setup {

struct RebuildResult {
    enum class Status {
        Done,    // New.mdb is the new card file; the old one is the backup
        Refused, // nothing was touched (names unusable, Mirelto running, no card file)
        Failed,  // a step failed; New.mdb is as it was
    };
    Status status = Status::Failed;
    QString message;    // for the operator, when not Done
    QString backupPath; // when Done
    QString note;       // when Done: a later, minor step that did not work
    // When not Done: whether only mending the vaccine table can help (trying
    // again as it stands cannot).
    bool namesRefused = false;
    qint64 cardsCarried = 0;     // when the cards were kept
    QStringList droppedVaccines; // vaccine columns of the old file the new one lacks

    bool done() const { return status == Status::Done; }
};

// The points a rebuild passes, in order; a test can stop the rebuild at each.
// On the server all but the last fall inside one transaction, and the
// backup is neither written nor compared but named.
enum class RebuildStep {
    Locked,         // both locks are held and the old file is checked
    NewFileMade,    // the new card file is complete under its temporary name
    BackupWritten,  // the copy of the old file is on the disk, temporary name
    BackupCompared, // and is the same as the old file
    BackupNamed,    // and has its ".old" name
    CardsCarried,   // the kept cards are in the new file (when asked)
    Replaced,       // the new file is New.mdb
};

// What the rebuild works with besides the folder; tests replace them.
struct RebuildOptions {
    std::shared_ptr<FileOperations> files;    // null: the real file operations
    std::function<QDateTime()> now;           // null: the current date and time
    std::function<void(RebuildStep)> reached; // null: nothing
};

// Replaces the card file New.mdb by a new one whose vaccine columns follow the
// vaccine table, keeping the old file as a dated backup beside it; the new
// file is empty, or holds the old cards when they are to be kept.
//
// The clinic never loses its cards on the way. The names are checked first.
// Mirelto is kept out by the card-file lock, and any other writer by the
// store's own exclusive lock on the old file, held from before the copy until
// the new file has taken its place; taking that lock also rolls back what a
// save cut off by a crash left half written, and the old file must then pass
// the store's structure check. The backup is written under a temporary name,
// flushed to the disk and compared with the old file before it gets its
// ".old" name. The new file is built under a temporary name, the kept cards
// copied into it in one statement and its indexes made after them, and it
// takes the old one's place in one rename. Any failure leaves New.mdb as it was; whatever a rebuild cut off by
// a crash left behind is removed by the next one.
//
// On the server (store::Engine::onServer()) the card file is a schema, and
// the rebuild is one transaction on one connection, under the server's
// card-file lock: the old schema takes the backup's dated name, the new one
// is made and filled under a temporary name and takes the card file's, and
// the column choice grows, all committed at once or not at all. The backup
// is then also written as an SQLite ".old" file in the data folder.
class CardRebuild {
public:
    enum class KeepCards { No, Yes };

    explicit CardRebuild(const QString &dataFolder, RebuildOptions options = {});

    // renamedFrom: the vaccines renamed since the last rebuild (the editor
    // knows them), whose dates and marks a rebuild keeping the cards moves
    // to the new names.
    RebuildResult run(const QStringList &vaccineNames, KeepCards keep = KeepCards::No,
                      const VaccineRenames &renamedFrom = {});

    QString temporaryPath() const;
    QString temporaryBackupPath() const;

    // Gives the column choice (DBview of Adjust.mdb) at least one record per
    // field of the card table; the new records are shown (field 1 true).
    static bool extendColumnView(const QString &adjustPath, const QStringList &cardFields,
                                 QString *error);
    // The same in an open file, without a transaction of its own.
    static bool addColumnViewRecords(store::Database &adjust, const QStringList &cardFields,
                                     QString *error);
    static QStringList cardFieldNames(const QStringList &vaccineNames);

private:
    void reached(RebuildStep step) const;
    void removeLeftovers() const;
    RebuildResult runOnServer(const QStringList &vaccineNames, KeepCards keep,
                              const VaccineRenames &renamedFrom);

    QString m_folder;
    RebuildOptions m_options;
};

} // namespace mirelto::setup
