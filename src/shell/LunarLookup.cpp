#include "LunarLookup.h"

#include "store/Database.h"
#include "store/FieldDef.h"
#include "store/Schema.h"
#include "store/TableBinding.h"
#include "text/DateForms.h"

#include <QSqlQuery>

namespace mirelto::shell {

namespace schema = store::schema;

namespace {

const QString LineBreak = QStringLiteral("\r\n");

QString fourBreaks() {
    return LineBreak.repeated(4);
}

} // namespace

LunarLookup::LunarLookup(store::Database &start) : m_start(start) {}

bool LunarLookup::fieldNames(QString *solar, QString *lunar) const {
    const auto def = m_start.tableDef(schema::LunarTable);
    if (!def || def->fields.size() < 2)
        return false;
    *solar = def->fields.at(0).name;
    *lunar = def->fields.at(1).name;
    return true;
}

bool LunarLookup::hasDays() const {
    return first().has_value();
}

std::optional<LunarRecord> LunarLookup::first() const {
    return edge(false);
}

std::optional<LunarRecord> LunarLookup::last() const {
    return edge(true);
}

std::optional<LunarRecord> LunarLookup::edge(bool lastRecord) const {
    const auto def = m_start.tableDef(schema::LunarTable);
    if (!def || def->fields.size() < 2)
        return std::nullopt;
    QSqlQuery query(m_start.connection());
    query.setForwardOnly(true);
    const QString sql =
        QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY rowid %4 LIMIT 1")
            .arg(store::quoted(def->fields.at(0).name), store::quoted(def->fields.at(1).name),
                 store::quoted(schema::LunarTable),
                 lastRecord ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    if (!query.exec(sql) || !query.next())
        return std::nullopt;
    using store::TableBinding;
    return LunarRecord{TableBinding::fromStored(def->fields.at(0), query.value(0)).toDate(),
                       TableBinding::fromStored(def->fields.at(1), query.value(1)).toString()};
}

QString LunarLookup::lunarOf(QDate solar) const {
    const auto def = m_start.tableDef(schema::LunarTable);
    if (!def || def->fields.size() < 2 || !solar.isValid())
        return {};
    QVariant stored;
    if (!store::TableBinding::convertForField(def->fields.at(0), solar, &stored, nullptr))
        return {};
    QSqlQuery query(m_start.connection());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY rowid LIMIT 1")
                      .arg(store::quoted(def->fields.at(1).name), store::quoted(schema::LunarTable),
                           store::quoted(def->fields.at(0).name)));
    query.addBindValue(stored);
    if (!query.exec() || !query.next())
        return {};
    return query.value(0).toString();
}

std::optional<QDate> LunarLookup::solarOf(const QString &lunarText) const {
    const QString typed = lunarText.trimmed();
    const auto def = m_start.tableDef(schema::LunarTable);
    if (typed.isEmpty() || !def || def->fields.size() < 2)
        return std::nullopt;
    QSqlQuery query(m_start.connection());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY rowid LIMIT 1")
                      .arg(store::quoted(def->fields.at(0).name), store::quoted(schema::LunarTable),
                           store::quoted(def->fields.at(1).name)));
    query.addBindValue(typed);
    if (!query.exec() || !query.next())
        return std::nullopt;
    const QDate solar = store::TableBinding::fromStored(def->fields.at(0), query.value(0)).toDate();
    if (!solar.isValid())
        return std::nullopt;
    return solar;
}

namespace lunartext {

QString hints(const LunarRecord &first, const LunarRecord &last) {
    return fourBreaks() +
           QStringList{
               QStringLiteral(" 阳历换阴历：输入如“02-4-3”的格式；"),
               QStringLiteral(" 阴历换阳历：输入如“02-3-21”的格式；"),
               QStringLiteral(" 阴历为闰月：输入如“01-闰4-3”格式。"),
               QStringLiteral(" 阳历从%1到%2有效。")
                   .arg(text::forms::shortDate(first.solar), text::forms::shortDate(last.solar)),
               QStringLiteral(" 阴历从%1到%2有效。").arg(first.lunar, last.lunar)}
               .join(LineBreak);
}

QString notFound() {
    return fourBreaks() + QStringLiteral(" 日期输入出错或日期超出查询范围。");
}

QString noDays() {
    return fourBreaks() + QStringLiteral(" 日期表中没有日期，无法换算。");
}

QString lunarWords(const QString &lunar) {
    if (lunar.size() < 3)
        return lunar;
    QString words = lunar.left(2) + QStringLiteral("年") + lunar.mid(3);
    words.replace(QLatin1Char('-'), QStringLiteral("月"));
    return words + QStringLiteral("号");
}

QString weekdayName(QDate date) {
    static const QStringList names = {QStringLiteral("星期一"), QStringLiteral("星期二"),
                                      QStringLiteral("星期三"), QStringLiteral("星期四"),
                                      QStringLiteral("星期五"), QStringLiteral("星期六"),
                                      QStringLiteral("星期天")};
    if (!date.isValid())
        return {};
    return names.at(date.dayOfWeek() - 1);
}

QString outDate(QDate solar, const QString &lunar) {
    return fourBreaks() + QStringLiteral(" 阳历为：") + text::forms::longDate(solar) + LineBreak +
           QStringLiteral(" 阴历为：") + lunarWords(lunar) + LineBreak + QStringLiteral(" ") +
           weekdayName(solar);
}

QString today(const QString &lunar) {
    return QStringLiteral("今天阴历为：") + lunar;
}

} // namespace lunartext

} // namespace mirelto::shell
