#pragma once

#include <QString>
#include <QStringList>

namespace mirelto::setup {

// The file steps of the card-file rebuild. Tests replace single steps to make
// them fail; the program uses these.
class FileOperations {
public:
    virtual ~FileOperations() = default;

    // Makes the new, empty card file at path (which must not exist).
    virtual bool createCardFile(const QString &path, const QStringList &vaccineNames,
                                QString *error);
    // Copies from to a new file `to`; never writes over an existing file.
    virtual bool copyToNew(const QString &from, const QString &to, QString *error);
    // Whether the two files hold the same bytes.
    virtual bool sameContent(const QString &a, const QString &b);
    // Puts from in the place of to in one step (to may exist).
    virtual bool replace(const QString &from, const QString &to, QString *error);
    virtual bool remove(const QString &path);
};

} // namespace mirelto::setup
