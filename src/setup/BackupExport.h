#pragma once

#include <QString>

namespace mirelto::setup {

class FileOperations;

// A data file kept on the server written out as an SQLite file of the same
// tables (fields, types, unique indexes, and records in their order), so it
// can be carried away or opened like any file of ours; a card table gets
// its search indexes too.
class BackupExport {
public:
    // Reads the schema that stands for serverPath (Engine::schemaFor) and
    // writes filePath, which must not exist. The file is made under
    // temporaryFor(filePath) and takes its name only when whole; on failure
    // nothing is left and *error says why in Chinese.
    static bool write(const QString &serverPath, const QString &filePath, FileOperations &files,
                      QString *error);
    static QString temporaryFor(const QString &filePath);

    // The backups the server keeps of this data folder's card file whose
    // ".old" file is missing from the folder (a rebuild cut off after its
    // commit, before its export): each is written now. What to tell the
    // operator, or "" when none was missing.
    static QString writeMissing(const QString &dataFolder, FileOperations &files);
};

} // namespace mirelto::setup
