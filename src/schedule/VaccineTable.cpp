/*
 * Reads the schedule's inputs from the record store: the vaccine rows and the notice's header and
 * footer. readVaccineRows first checks that the binding is open and that all four vaccine fields
 * exist. It then reads each field as a whole column, padding shorter columns to the count of
 * names, and gives no rows at all if any read failed or any row lacks a name. readNoticeTexts
 * takes only the first record. Each Database overload builds a binding on its own table and
 * forwards to the binding overload.
 */
#include "VaccineTable.h"

#include "store/Database.h"
#include "store/Schema.h"
#include "store/TableBinding.h"

namespace mirelto::schedule {

namespace schema = store::schema;

namespace {

// One field of every record as text; a field the table lacks reads as empty.
// A read that failed gives nothing and sets *failure.
QStringList columnText(const store::TableBinding &binding, const QString &field, int count,
                       QString *failure) {
    QStringList texts;
    // A negative index means the table has no such field, and the whole column is then padded with
    // empty texts.
    const int index = binding.fieldIndex(field);
    if (index >= 0) {
        const store::FieldDef &def = binding.definition().fields.at(index);
        QString why;
        const QVariantList values = binding.column(index, &why);
        // A non-empty reason from the column read counts as a failure, even when some values came
        // back.
        if (!why.isEmpty()) {
            *failure = why;
            return {};
        }
        for (const QVariant &value : values)
            texts << store::TableBinding::asText(def, value);
    }
    // Padding keeps every list as long as the name list, so the row loop can index all four lists
    // at i. With count 0, as for the names, nothing is added.
    while (texts.size() < count)
        texts << QString();
    return texts;
}

// A binding that is not open gives false and copies its error text when an error slot is given.
bool usable(const store::TableBinding &binding, QString *error) {
    if (binding.isOpen())
        return true;
    if (error)
        *error = binding.errorText();
    return false;
}

} // namespace

// Builds the damaged-table message, which names the table and the given reason.
QString damagedTable(const QString &why) {
    return QStringLiteral("数据文件“Start.sjk”中的数据表“%1”已损坏：%2。\r\n"
                          "请用初始设置程序检查疫苗名称表，或从备份中恢复“Start.sjk”。")
        .arg(schema::VaccineTable, why);
}

QList<VaccineRow> readVaccineRows(const store::TableBinding &binding, QString *error) {
    QList<VaccineRow> rows;
    if (!usable(binding, error))
        return rows;
    // A table that lost a field or a name would give a schedule with every
    // vaccine on the card date or without its name: none is given instead.
    QStringList missing;
    for (const QString &field : {schema::VaccineName, schema::VaccineReference,
                                 schema::VaccineInterval, schema::VaccineDay}) {
        if (binding.fieldIndex(field) < 0)
            missing << QStringLiteral("“%1”").arg(field);
    }
    if (!missing.isEmpty()) {
        if (error)
            *error =
                damagedTable(QStringLiteral("缺少字段%1").arg(missing.join(QStringLiteral("、"))));
        return rows;
    }
    QString failure;
    // Names are read first with count 0; their count then sets the padding of the other three
    // columns. Each read may overwrite failure, and failure is checked only after all four.
    const QStringList names = columnText(binding, schema::VaccineName, 0, &failure);
    const QStringList references =
        columnText(binding, schema::VaccineReference, names.size(), &failure);
    const QStringList intervals =
        columnText(binding, schema::VaccineInterval, names.size(), &failure);
    const QStringList days = columnText(binding, schema::VaccineDay, names.size(), &failure);
    // A vaccine list read in part would be a schedule short of vaccines.
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return {};
    }
    // Row numbers in the message count from 1, so index 0 is reported as row 1.
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).trimmed().isEmpty()) {
            if (error)
                *error = damagedTable(QStringLiteral("第%1行没有疫苗名称").arg(i + 1));
            return {};
        }
    }
    rows.reserve(names.size());
    for (int i = 0; i < names.size(); ++i)
        rows.append({names.at(i), references.at(i), intervals.at(i), days.at(i)});
    return rows;
}

QList<VaccineRow> readVaccineRows(store::Database &start, QString *error) {
    const store::TableBinding binding(start, schema::VaccineTable);
    return readVaccineRows(binding, error);
}

NoticeTexts readNoticeTexts(const store::TableBinding &binding, QString *error) {
    NoticeTexts texts;
    // A closed binding or an empty table leaves both texts empty.
    if (!usable(binding, error) || binding.recordCount() == 0)
        return texts;
    const QVariantList first = binding.recordAt(0);
    auto field = [&](const QString &name) {
        const int index = binding.fieldIndex(name);
        // A field missing from the table, or outside the first record, reads as empty text.
        if (index < 0 || index >= first.size())
            return QString();
        return store::TableBinding::asText(binding.definition().fields.at(index), first.at(index));
    };
    texts.header = field(schema::NoticeHeader);
    texts.footer = field(schema::NoticeFooter);
    return texts;
}

NoticeTexts readNoticeTexts(store::Database &start, QString *error) {
    const store::TableBinding binding(start, schema::NoticeTable);
    return readNoticeTexts(binding, error);
}

} // namespace mirelto::schedule
