#pragma once

#include "Database.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace mirelto::store {

class WorkPacer;

// The three data files of the program, open.
struct DataFiles {
    std::unique_ptr<Database> start;  // Start.sjk
    std::unique_ptr<Database> adjust; // Adjust.mdb
    std::unique_ptr<Database> cards;  // New.mdb
};

// First run and opening of the data folder.
class DataFileSetup {
public:
    // Whether the card file is opened, or (when Mirelto could not take its
    // lock on it) left alone and stood in for by an empty card table in memory.
    enum class CardFileUse { Open, StandIn };

    // Creates every one of the three files that does not exist, with its tables
    // and first rows. An existing file is never touched. Returns false with
    // Chinese texts in *errors when a file could not be made.
    static bool createMissing(const QString &folder, QStringList *errors,
                              CardFileUse cards = CardFileUse::Open);
    // Opens the three files; each must be one of ours with the tables it must
    // hold. A file that cannot be read is named in *errors with the reason.
    // The pacer gives the window its turns while an older card file gets its indexes.
    static bool openAll(const QString &folder, DataFiles *files, QStringList *errors,
                        CardFileUse cards = CardFileUse::Open, WorkPacer *pacer = nullptr);
    // Both steps, as the programs start.
    static bool prepare(const QString &folder, DataFiles *files, QStringList *errors,
                        CardFileUse cards = CardFileUse::Open, WorkPacer *pacer = nullptr);

    // Pieces of the first run, also used by the setup program.
    static bool createStartFile(const QString &path, QString *error);
    static bool createAdjustFile(const QString &path, const QStringList &cardFields,
                                 QString *error);
    static QStringList defaultVaccineNames();
    static QString defaultHeader();
    static QString defaultFooter();
};

} // namespace mirelto::store
