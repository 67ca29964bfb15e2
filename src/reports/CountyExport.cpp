#include "CountyExport.h"

#include "doses/DoseExport.h"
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
    columns[6].kind = doses::sheet::Kind::Date;
    columns[11].kind = doses::sheet::Kind::Date;
    columns[12].kind = doses::sheet::Kind::Number;
    return columns;
}

QString usualVaccineCode(const QString &vaccine, int dose) {
    // The polio doses change product within the series: two inactivated
    // doses, then two oral ones.
    if (vaccine == QStringLiteral("脊灰"))
        return dose <= 2 ? QStringLiteral("0306") : QStringLiteral("0311");
    static const QHash<QString, QString> codes = {
        {QStringLiteral("卡介苗"), QStringLiteral("0101")},
        {QStringLiteral("乙肝"), QStringLiteral("0202")},
        {QStringLiteral("百白破"), QStringLiteral("0402")},
        {QStringLiteral("白破"), QStringLiteral("0601")},
        {QStringLiteral("麻腮风"), QStringLiteral("1201")},
        {QStringLiteral("麻风"), QStringLiteral("1401")},
        {QStringLiteral("A群流脑"), QStringLiteral("1601")},
        {QStringLiteral("AC流脑"), QStringLiteral("1701")},
        {QStringLiteral("乙脑"), QStringLiteral("1801")},
        {QStringLiteral("甲肝"), QStringLiteral("1901")},
    };
    return codes.value(vaccine);
}

CountyRows countyRows(store::Database &cards, const QStringList &vaccineNames, QDate from, QDate to,
                      const VaccineCode &code) {
    CountyRows result;
    const doses::DoseExportRows records = doses::doseExportRows(cards, vaccineNames, from, to);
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
        const int dose = record.at(Dose).toInt();
        const QString empty;
        result.rows << QStringList{record.at(Card),
                                   record.at(Child),
                                   empty,
                                   empty,
                                   empty,
                                   record.at(Sex),
                                   record.at(Birth),
                                   empty,
                                   empty,
                                   code ? code(record.at(Vaccine), dose) : empty,
                                   record.at(Vaccine),
                                   record.at(GivenOn),
                                   record.at(Dose),
                                   record.at(Maker),
                                   record.at(Batch),
                                   traced,
                                   empty,
                                   empty,
                                   empty};
    }
    result.ok = true;
    return result;
}

QString countyTitle(QDate from, QDate to) {
    return QStringLiteral("%1至%2接种信息上报")
        .arg(text::forms::longDate(from), text::forms::longDate(to));
}

} // namespace mirelto::reports
