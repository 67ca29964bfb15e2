#include "Schema.h"

namespace mirelto::store::schema {

QList<TableDef> startTables() {
    return {
        {VaccineTable,
         {FieldDef::text(VaccineName, 50), FieldDef::text(VaccineReference, 50),
          FieldDef::text(VaccineInterval, 50), FieldDef::text(VaccineDay, 50)},
         {}},
        {NoticeTable, {FieldDef::text(NoticeHeader, 255), FieldDef::text(NoticeFooter, 255)}, {}},
        {PasswordTable, {FieldDef::text(PasswordField, 255)}, {}},
        {WebTable, {FieldDef::text(WebField, 255)}, {}},
        {LunarTable, {FieldDef::date(LunarSolar), FieldDef::text(LunarText, 20)}, {}},
    };
}

QList<TableDef> adjustTables() {
    return {
        {ReminderTable,
         {FieldDef::text(ReminderEvent, 255), FieldDef::text(ReminderYear, 10),
          FieldDef::text(ReminderMonth, 10), FieldDef::text(ReminderDay, 10),
          FieldDef::text(ReminderDaysAhead, 10)},
         {}},
        {ColumnViewTable,
         {FieldDef::text(ColumnViewName, 64), FieldDef::yesNo(ColumnViewShown)},
         {}},
        {PageTable,
         {FieldDef::text(QStringLiteral("ThePaper"), 50),
          FieldDef::text(QStringLiteral("TheFacan"), 20),
          FieldDef::text(QStringLiteral("TheTop"), 10),
          FieldDef::text(QStringLiteral("TheDown"), 10),
          FieldDef::text(QStringLiteral("TheLeft"), 10),
          FieldDef::text(QStringLiteral("TheRight"), 10)},
         {}},
    };
}

QStringList fixedCardFields() {
    return {CardNumber, CardFather, CardChild, CardAddress, CardSex, CardBirth};
}

QString markFieldName(int oneBasedIndex) {
    return QStringLiteral("接种(%1)").arg(oneBasedIndex);
}

TableDef cardTable(const QStringList &vaccineNames) {
    TableDef def;
    def.name = CardTable;
    def.fields = {FieldDef::longInteger(CardNumber), FieldDef::text(CardFather, 8),
                  FieldDef::text(CardChild, 8),      FieldDef::text(CardAddress, 20),
                  FieldDef::text(CardSex, 4),        FieldDef::date(CardBirth)};
    for (int i = 0; i < vaccineNames.size(); ++i) {
        def.fields << FieldDef::date(vaccineNames.at(i));
        def.fields << FieldDef::text(markFieldName(i + 1), 4);
    }
    def.uniqueFields = {CardNumber};
    return def;
}

TableDef batchTable() {
    // 外包装码: the product codes and GTINs of the outer levels, between blanks.
    return {BatchTable,
            {FieldDef::text(BatchVaccine, 50), FieldDef::text(BatchMaker, 50),
             FieldDef::text(BatchNumber, 20), FieldDef::date(BatchExpiry),
             FieldDef::longInteger(BatchDosesPerPackage), FieldDef::text(BatchProductCode, 7),
             FieldDef::text(BatchGtin, 14), FieldDef::text(BatchOuterCodes, 255)},
            {}};
}

TableDef doseTable() {
    // The batch is copied into the record as it was at the dose, so a batch
    // corrected or removed later leaves the record as given.
    return {DoseTable,
            {FieldDef::longInteger(DoseCard), FieldDef::text(DoseVaccine, 50),
             FieldDef::date(DoseGivenOn), FieldDef::text(DoseMaker, 50),
             FieldDef::text(DoseBatch, 20), FieldDef::date(DoseExpiry),
             FieldDef::text(DoseCode, 100), FieldDef::text(DoseNoCodeReason, 100),
             FieldDef::text(DoseGivenBy, 20), FieldDef::text(DoseWrittenAt, 19),
             FieldDef::text(DoseException, 100)},
            {}};
}

TableDef programmeTable() {
    return {ProgrammeTable, {FieldDef::text(ProgrammeName, 20)}, {}};
}

TableDef linkTable() {
    return {LinkTable,
            {FieldDef::text(LinkVaccine, 50), FieldDef::text(LinkCode, 8),
             FieldDef::longInteger(LinkDose)},
            {}};
}

} // namespace mirelto::store::schema
