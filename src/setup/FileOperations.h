#pragma once

#include <QString>
#include <QStringList>

class QFile;

namespace mirelto::setup {

// The file steps of the card-file rebuild. Tests replace single steps to make
// them fail; the program uses these.
//
// The old card file is read through one QFile that the rebuild keeps open
// while it holds the store's lock on that file: closing any other handle of
// the file would drop that lock for the whole program.
class FileOperations {
public:
    virtual ~FileOperations() = default;

    // Makes the new, empty card file at path (which must not exist).
    virtual bool createCardFile(const QString &path, const QStringList &vaccineNames,
                                QString *error);
    // Copies the open file from, from its start, to a new file `to`, and has
    // the copy on the disk before returning; never writes over an existing file.
    virtual bool copyToNew(QFile &from, const QString &to, QString *error);
    // Whether the file `copy` holds the same bytes as the open file original.
    virtual bool sameContent(QFile &original, const QString &copy);
    // Gives the file from the name to, which must not be taken.
    virtual bool renameToNew(const QString &from, const QString &to, QString *error);
    // Puts from in the place of to in one step (to may exist).
    virtual bool replace(const QString &from, const QString &to, QString *error);
    virtual bool remove(const QString &path);

    // Copies what is left of from into the open file to and has it on the
    // disk; on failure *error names the reason (a full disk among them).
    static bool copyBytes(QFile &from, QFile &to, QString *error);
    // The system's reason for a failed file operation, in the operator's words.
    static QString reasonForErrno(int code);
};

} // namespace mirelto::setup
