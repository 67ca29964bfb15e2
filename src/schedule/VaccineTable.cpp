#include "VaccineTable.h"

#include "store/Database.h"
#include "store/Schema.h"
#include "store/TableBinding.h"

namespace mirelto::schedule {

namespace schema = store::schema;

namespace {

// One field of every record as text; a field the table lacks reads as empty.
QStringList columnText(const store::TableBinding &binding, const QString &field, int count) {
    QStringList texts;
    const int index = binding.fieldIndex(field);
    if (index >= 0) {
        const store::FieldDef &def = binding.definition().fields.at(index);
        for (const QVariant &value : binding.column(index))
            texts << store::TableBinding::asText(def, value);
    }
    while (texts.size() < count)
        texts << QString();
    return texts;
}

bool usable(const store::TableBinding &binding, QString *error) {
    if (binding.isOpen())
        return true;
    if (error)
        *error = binding.errorText();
    return false;
}

} // namespace

QList<VaccineRow> readVaccineRows(const store::TableBinding &binding, QString *error) {
    QList<VaccineRow> rows;
    if (!usable(binding, error))
        return rows;
    // The names decide how many rows there are; the other columns follow them.
    const QStringList names = columnText(binding, schema::VaccineName, 0);
    const QStringList references = columnText(binding, schema::VaccineReference, names.size());
    const QStringList intervals = columnText(binding, schema::VaccineInterval, names.size());
    const QStringList days = columnText(binding, schema::VaccineDay, names.size());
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
    if (!usable(binding, error) || binding.recordCount() == 0)
        return texts;
    const QVariantList first = binding.recordAt(0);
    auto field = [&](const QString &name) {
        const int index = binding.fieldIndex(name);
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
