#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace mirelto::store {

// The four kinds of field the record store keeps.
enum class FieldType {
    LongInteger, // 32-bit signed
    Text,        // at most `size` characters
    Date,        // a calendar day without time, kept as yyyy-MM-dd so it sorts
    YesNo,
};

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0; // characters, for text fields only

    static FieldDef longInteger(const QString &name) { return {name, FieldType::LongInteger, 0}; }
    static FieldDef text(const QString &name, int size) { return {name, FieldType::Text, size}; }
    static FieldDef date(const QString &name) { return {name, FieldType::Date, 0}; }
    static FieldDef yesNo(const QString &name) { return {name, FieldType::YesNo, 0}; }

    bool operator==(const FieldDef &) const = default;
};

struct TableDef {
    QString name;
    QList<FieldDef> fields;
    QStringList uniqueFields; // each gets a unique index named after its field

    int indexOf(const QString &fieldName) const;
    bool operator==(const TableDef &) const = default;
};

// The column type text under which a field is declared in the file, and back.
QString declaredType(const FieldDef &field);
bool parseDeclaredType(const QString &declared, FieldDef &field);

// Whether the store can take a name as a table or field name: not empty, no
// control characters, no surrounding blanks, at most 64 characters, none of
// the characters . ! ` [ ] " that bracketed statements cannot carry.
bool isAcceptableName(const QString &name);

// SQL identifier quoting: the name in double quotes, inner quotes doubled.
QString quoted(const QString &identifier);

// A short Chinese description of what a field holds, for error texts.
QString describe(const FieldDef &field);

} // namespace mirelto::store
