/*
 * Turns a period's dose export rows into the 19-field rows of the county upload. countyRows reads
 * the dose export and finds each record's vaccine-table row name again, so the programme link of
 * that row can supply the national vaccine code and, when linked, the programme's dose number.
 * countyHeader and countyColumns give the captions and cell kinds in the same order as the row
 * fields, and countyTitle names the sheet for the period.
 */
#include "CountyExport.h"

#include "doses/DoseExport.h"
#include "programme/ProgrammeLinks.h"
#include "text/DateForms.h"

#include <QHash>

namespace mirelto::reports {

namespace {

// Where each field of a dose export row lands (doseExportHeader()).
enum DoseField { Card, Child, Sex, Birth, Vaccine, Dose, GivenOn, Maker, Batch, Expiry, Code };

} // namespace

QStringList countyHeader() {
    return {QStringLiteral("预防接种档案编号"),
            QStringLiteral("受种者姓名"),
            QStringLiteral("居委会"),
            QStringLiteral("身份证件类别"),
            QStringLiteral("身份证件号码"),
            QStringLiteral("性别"),
            QStringLiteral("出生时间"),
            QStringLiteral("国籍"),
            QStringLiteral("人群分类"),
            QStringLiteral("疫苗编码"),
            QStringLiteral("疫苗名称"),
            QStringLiteral("疫苗接种时间"),
            QStringLiteral("疫苗剂次"),
            QStringLiteral("疫苗生产企业"),
            QStringLiteral("疫苗批号"),
            QStringLiteral("疫苗追溯码"),
            QStringLiteral("接种单位"),
            QStringLiteral("区县"),
            QStringLiteral("地市")};
}

QList<doses::sheet::Column> countyColumns() {
    QList<doses::sheet::Column> columns;
    for (const QString &caption : countyHeader())
        columns << doses::sheet::Column{caption, doses::sheet::Kind::Text};
    // Places in countyHeader(): 6 is 出生时间 and 11 is 疫苗接种时间 (dates), 12 is 疫苗剂次 (a number).
    // Reordering the header moves these cells, so these indices must move with them.
    columns[6].kind = doses::sheet::Kind::Date;
    columns[11].kind = doses::sheet::Kind::Date;
    columns[12].kind = doses::sheet::Kind::Number;
    return columns;
}

CountyRows countyRows(store::Database &cards, const QStringList &vaccineNames,
                      const programme::ProgrammeLinks &links, QDate from, QDate to) {
    CountyRows result;
    // The export's rows name the vaccine and its place; the table's row is
    // found again from them.
    QHash<QString, QString> rowOf;
    for (const QString &name : vaccineNames) {
        const doses::VaccineDose place = doses::vaccineDose(name, vaccineNames);
        // The separator keeps pairs apart that plain joining would merge: vaccine "X1" with dose 2
        // and vaccine "X" with dose 12 both join to "X12", but here they give different keys.
        rowOf.insert(place.vaccine + QChar(0x1f) + QString::number(place.dose), name);
    }
    const doses::DoseExportRows records = doses::doseExportRows(cards, vaccineNames, from, to);
    // A failed read passes its error on, with ok still false and no rows.
    if (!records.ok) {
        result.error = records.error;
        return result;
    }
    for (const QStringList &record : records.rows) {
        // A dose without a code has its reason in the code's field; the
        // platform takes a code or nothing.
        QString traced = record.at(Code);
        if (traced.startsWith(QStringLiteral("无追溯码")))
            traced.clear();
        const QString key = record.at(Vaccine) + QChar(0x1f) + record.at(Dose);
        // When no table row matches the record's vaccine and dose, the name looked up is the two
        // simply joined: 乙肝疫苗 and 1 give 乙肝疫苗1.
        const programme::Link link =
            links.linkOf(rowOf.value(key, record.at(Vaccine) + record.at(Dose)));
        // A linked row reports the programme's dose number, which can differ from the dose's place
        // among the clinic's rows of that vaccine. An unlinked row keeps the export's own number.
        const QString dose = link.linked() ? QString::number(link.dose) : record.at(Dose);
        const QString empty;
        // Fields follow countyHeader() one for one. The empty ones are 居委会, the two ID fields, 国籍,
        // 人群分类, 接种单位, 区县 and 地市.
        result.rows << QStringList{record.at(Card),
                                   record.at(Child),
                                   empty,
                                   empty,
                                   empty,
                                   record.at(Sex),
                                   record.at(Birth),
                                   empty,
                                   empty,
                                   link.code,
                                   record.at(Vaccine),
                                   record.at(GivenOn),
                                   dose,
                                   record.at(Maker),
                                   record.at(Batch),
                                   traced,
                                   empty,
                                   empty,
                                   empty};
    }
    // ok is set only once every record has become a row.
    result.ok = true;
    return result;
}

QString countyTitle(QDate from, QDate to) {
    return QStringLiteral("%1至%2接种信息上报")
        .arg(text::forms::longDate(from), text::forms::longDate(to));
}

} // namespace mirelto::reports
