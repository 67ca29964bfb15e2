#include "DoseMarking.h"

#include "store/CardFile.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "text/DateForms.h"

#include <QMap>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace mirelto::doses {

namespace schema = store::schema;

namespace {

struct StoredCard {
    bool found = false;
    QString child;
    QDate born;
    QMap<QString, QDate> dates; // by vaccine
    QMap<QString, bool> marked; // by vaccine
};

StoredCard readCard(store::Database &cards, const QList<store::VaccineColumn> &columns,
                    int number) {
    StoredCard card;
    QSqlQuery query(cards.connection());
    query.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                      .arg(store::quoted(schema::CardTable), store::quoted(schema::CardNumber)));
    query.addBindValue(number);
    if (!query.exec() || !query.next())
        return card;
    card.found = true;
    card.child = query.value(schema::CardChild).toString();
    card.born = QDate::fromString(query.value(schema::CardBirth).toString(), Qt::ISODate);
    for (const store::VaccineColumn &column : columns) {
        card.dates.insert(column.name,
                          QDate::fromString(query.value(column.name).toString(), Qt::ISODate));
        card.marked.insert(column.name, !query.value(column.markName).toString().isEmpty());
    }
    return card;
}

// Whether a row counts, directly or through other rows, from one of `bases`.
bool countsFrom(const QList<schedule::VaccineRow> &rows, const schedule::VaccineRow &row,
                const QSet<QString> &bases) {
    QString reference = row.reference;
    for (int step = 0; step < rows.size(); ++step) { // a loop of references ends here
        if (bases.contains(reference))
            return true;
        auto next = std::find_if(rows.begin(), rows.end(), [&](const schedule::VaccineRow &r) {
            return r.name == reference;
        });
        if (next == rows.end())
            return false;
        reference = next->reference;
    }
    return false;
}

CardMarking planCard(const QList<store::VaccineColumn> &columns,
                     const QList<schedule::VaccineRow> &vaccines, const StoredCard &card,
                     int number, const QStringList &asked, QDate givenOn, QDate today) {
    CardMarking plan;
    plan.number = number;
    plan.child = card.child;
    if (!card.found) {
        plan.problem = QStringLiteral("编号 %1 的卡片已不在数据库中").arg(number);
        return plan;
    }
    if (const QString problem = givenDateProblem(givenOn, today); !problem.isEmpty()) {
        plan.problem = problem;
        return plan;
    }
    QStringList gone;
    for (const QString &vaccine : asked) {
        const bool inTable = std::any_of(vaccines.begin(), vaccines.end(),
                                         [&](const auto &row) { return row.name == vaccine; });
        if (!inTable || !card.dates.contains(vaccine))
            gone << vaccine;
    }
    if (!gone.isEmpty()) {
        plan.problem =
            QStringLiteral("疫苗“%1”已不在疫苗名称表中").arg(gone.join(QStringLiteral("、")));
        return plan;
    }
    if (!card.born.isValid()) {
        plan.problem = QStringLiteral("卡片没有出生日期，无法重新计算");
        return plan;
    }
    schedule::ScheduleInputs inputs;
    inputs.rows = vaccines;
    inputs.bornDate = card.born;
    inputs.cardDate = today;
    for (const schedule::VaccineRow &row : vaccines) {
        std::optional<QDate> given;
        if (asked.contains(row.name))
            given = givenOn;
        else if (card.marked.value(row.name) && card.dates.value(row.name).isValid())
            given = card.dates.value(row.name);
        inputs.given << given;
    }
    const schedule::ScheduleResult schedule = schedule::DateOut(inputs);
    if (!schedule.ok) {
        plan.problem = schedule.error;
        return plan;
    }
    QMap<QString, QDate> computed;
    for (const schedule::ScheduleEntry &entry : schedule.entries) {
        if (!computed.contains(entry.name))
            computed.insert(entry.name, entry.date);
    }
    plan.marked = asked;
    for (const QString &vaccine : asked) {
        if (card.dates.value(vaccine) != givenOn)
            plan.changes << DateChange{vaccine, card.dates.value(vaccine), givenOn};
    }
    const QSet<QString> bases(asked.begin(), asked.end());
    for (const store::VaccineColumn &column : columns) {
        if (bases.contains(column.name) || card.marked.value(column.name))
            continue;
        const auto row = std::find_if(vaccines.begin(), vaccines.end(),
                                      [&](const auto &r) { return r.name == column.name; });
        if (row == vaccines.end() || !countsFrom(vaccines, *row, bases))
            continue;
        const QDate now = computed.value(column.name);
        if (now.isValid() && now != card.dates.value(column.name))
            plan.changes << DateChange{column.name, card.dates.value(column.name), now};
    }
    return plan;
}

QString dateText(QDate date) {
    return date.isValid() ? text::forms::shortDate(date) : QStringLiteral("（空）");
}

} // namespace

QString givenMark() {
    return store::schema::GivenMark;
}

QString givenDateProblem(QDate givenOn, QDate today) {
    if (givenOn <= today)
        return {};
    return QStringLiteral("实际接种日期 %1 晚于今天（%2）")
        .arg(text::forms::shortDate(givenOn), text::forms::shortDate(today));
}

QList<CardMarking> planMarking(store::Database &cards, const QList<schedule::VaccineRow> &vaccines,
                               const QList<DoseToMark> &doses, QDate givenOn, QDate today) {
    QList<CardMarking> plans;
    const auto def = cards.tableDef(schema::CardTable);
    const QList<store::VaccineColumn> columns =
        def ? store::vaccineColumns(*def) : QList<store::VaccineColumn>();
    // The doses grouped by card, cards in the order first met.
    QList<int> numbers;
    QMap<int, QStringList> asked;
    for (const DoseToMark &dose : doses) {
        if (!asked.contains(dose.number))
            numbers << dose.number;
        if (!asked[dose.number].contains(dose.vaccine))
            asked[dose.number] << dose.vaccine;
    }
    for (int number : numbers)
        plans << planCard(columns, vaccines, readCard(cards, columns, number), number,
                          asked.value(number), givenOn, today);
    return plans;
}

QString markingText(const QList<CardMarking> &plans) {
    QStringList lines;
    for (const CardMarking &plan : plans) {
        QString line = QStringLiteral("编号 %1 %2：").arg(plan.number).arg(plan.child);
        if (!plan.problem.isEmpty()) {
            lines << line + plan.problem + QStringLiteral("，不作更改。");
            continue;
        }
        line += plan.marked.join(QStringLiteral("、")) + QStringLiteral(" 已种");
        for (const DateChange &change : plan.changes)
            line += QStringLiteral("；%1 %2 → %3")
                        .arg(change.vaccine, dateText(change.from), dateText(change.to));
        lines << line + QStringLiteral("。");
    }
    return lines.join(QStringLiteral("\r\n"));
}

bool writeMarking(store::Database &cards, const CardMarking &plan, QString *error,
                  const std::function<void()> &betweenWrites) {
    const auto def = cards.tableDef(schema::CardTable);
    if (!def || !plan.problem.isEmpty()) {
        if (error)
            *error =
                def ? plan.problem
                    : cards.tableProblem(QStringLiteral("没有数据表“%1”。").arg(schema::CardTable));
        return false;
    }
    QMap<QString, QString> markOf;
    for (const store::VaccineColumn &column : store::vaccineColumns(*def))
        markOf.insert(column.name, column.markName);

    // Every column name from the table's own definition, every value bound.
    const auto write = [&](const QStringList &fields, QVariantList values) {
        QStringList sets;
        for (const QString &field : fields)
            sets << store::quoted(field) + QStringLiteral(" = ?");
        values << plan.number;
        return cards.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                              .arg(store::quoted(schema::CardTable),
                                   sets.join(QStringLiteral(", ")),
                                   store::quoted(schema::CardNumber)),
                          values);
    };
    QStringList markFields;
    QVariantList marks;
    for (const QString &vaccine : plan.marked) {
        if (!markOf.contains(vaccine)) {
            if (error)
                *error = QStringLiteral("数据库中没有疫苗“%1”。").arg(vaccine);
            return false;
        }
        markFields << markOf.value(vaccine);
        marks << givenMark();
    }
    QStringList dateFields;
    QVariantList dates;
    for (const DateChange &change : plan.changes) {
        if (!markOf.contains(change.vaccine)) {
            if (error)
                *error = QStringLiteral("数据库中没有疫苗“%1”。").arg(change.vaccine);
            return false;
        }
        dateFields << change.vaccine;
        dates << change.to.toString(Qt::ISODate);
    }
    bool ok = markFields.isEmpty() || write(markFields, marks);
    if (ok && betweenWrites)
        betweenWrites();
    ok = ok && (dateFields.isEmpty() || write(dateFields, dates));
    if (!ok && error)
        *error = cards.errorText();
    return ok;
}

bool applyMarking(store::Database &cards, const CardMarking &plan, QString *error,
                  const std::function<void()> &betweenWrites) {
    if (!plan.problem.isEmpty()) {
        if (error)
            *error = plan.problem;
        return false;
    }
    if (!cards.transaction()) {
        if (error)
            *error = cards.errorText();
        return false;
    }
    if (writeMarking(cards, plan, error, betweenWrites) && cards.commit())
        return true;
    if (error && error->isEmpty())
        *error = cards.errorText();
    cards.rollback();
    return false;
}

} // namespace mirelto::doses
