#include "ChildDoses.h"

#include "store/Database.h"
#include "store/EngineErrors.h"
#include "store/FieldDef.h"
#include "store/Schema.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace mirelto::programme {

namespace schema = store::schema;

namespace {

// Dates come back as dates from the server and as ISO text from SQLite.
QDate dateOf(const QVariant &value) {
    if (value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate();
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().date();
    return QDate::fromString(value.toString().trimmed().left(10), Qt::ISODate);
}

bool readFailed(const QSqlQuery &query, store::Database &cards, QString *error) {
    if (error)
        *error = store::describeSqlError(query.lastError(), nullptr, {}, cards.connection());
    return false;
}

} // namespace

char genderOf(const QString &sex) {
    const QString s = sex.trimmed();
    if (s == QStringLiteral("男"))
        return 'M';
    if (s == QStringLiteral("女"))
        return 'F';
    return 0;
}

Child childFromCard(const QSqlRecord &card) {
    Child child;
    child.number = card.value(schema::CardNumber).toInt();
    child.name = card.value(schema::CardChild).toString();
    child.sex = card.value(schema::CardSex).toString();
    child.birth = dateOf(card.value(schema::CardBirth));
    const int fixed = int(schema::fixedCardFields().size());
    for (int field = fixed, i = 1; field + 1 < card.count(); field += 2, ++i) {
        if (card.fieldName(field + 1) != schema::markFieldName(i))
            break; // not the card table's layout past this point
        if (card.value(field + 1).toString().trimmed() != schema::GivenMark)
            continue;
        const QDate date = dateOf(card.value(field));
        if (date.isValid())
            child.given << GivenRow{card.fieldName(field), date};
    }
    return child;
}

void addRecordedDoses(Child *child, const QList<GivenRow> &recorded) {
    for (const GivenRow &dose : recorded)
        if (dose.date.isValid() && !child->given.contains(dose))
            child->given << dose;
}

bool readChild(store::Database &cards, int number, Child *child, QString *error) {
    QSqlQuery query(cards.connection());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                      .arg(store::quoted(schema::CardTable), store::quoted(schema::CardNumber)));
    query.addBindValue(number);
    if (!query.exec())
        return readFailed(query, cards, error);
    if (!query.next()) {
        if (query.lastError().isValid())
            return readFailed(query, cards, error);
        if (error)
            *error = QStringLiteral("没有编号为%1的卡片。").arg(number);
        return false;
    }
    *child = childFromCard(query.record());
    if (!cards.hasTable(schema::DoseTable))
        return true;
    QSqlQuery doses(cards.connection());
    doses.setForwardOnly(true);
    doses.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                      .arg(store::quoted(schema::DoseVaccine), store::quoted(schema::DoseGivenOn),
                           store::quoted(schema::DoseTable), store::quoted(schema::DoseCard)));
    doses.addBindValue(number);
    if (!doses.exec())
        return readFailed(doses, cards, error);
    QList<GivenRow> recorded;
    while (doses.next())
        recorded << GivenRow{doses.value(0).toString(), dateOf(doses.value(1))};
    if (doses.lastError().isValid())
        return readFailed(doses, cards, error);
    addRecordedDoses(child, recorded);
    return true;
}

} // namespace mirelto::programme
