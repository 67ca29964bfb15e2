#include "CardQuery.h"

#include "store/CardInitials.h"
#include "store/Schema.h"
#include "text/DateForms.h"
#include "text/PinyinInitials.h"

#include <cmath>

namespace mirelto::cards {

namespace {

QString kindName(ValueKind kind) {
    switch (kind) {
    case ValueKind::Number:
        return QStringLiteral("数字");
    case ValueKind::Date:
        return QStringLiteral("日期");
    case ValueKind::Text:
        return QStringLiteral("文字");
    }
    return {};
}

QString fieldKindName(store::FieldType type) {
    switch (type) {
    case store::FieldType::LongInteger:
        return QStringLiteral("数字字段");
    case store::FieldType::Text:
        return QStringLiteral("文本字段");
    case store::FieldType::Date:
        return QStringLiteral("日期字段");
    case store::FieldType::YesNo:
        return QStringLiteral("是/否字段");
    }
    return {};
}

bool fits(store::FieldType type, ValueKind kind) {
    switch (type) {
    case store::FieldType::Text:
        return kind == ValueKind::Text;
    case store::FieldType::LongInteger:
    case store::FieldType::YesNo:
        return kind == ValueKind::Number;
    case store::FieldType::Date:
        return kind == ValueKind::Date;
    }
    return false;
}

QVariant boundValue(ValueKind kind, const QString &value) {
    switch (kind) {
    case ValueKind::Number: {
        const double number = *text::forms::readNumber(value);
        if (number == std::floor(number) && std::abs(number) < 9.0e15)
            return QVariant(static_cast<qint64>(number));
        return QVariant(number);
    }
    case ValueKind::Date:
        return QVariant(text::forms::readDate(value)->toString(Qt::ISODate));
    case ValueKind::Text:
        return QVariant(value);
    }
    return {};
}

// Cards whose 姓名 or 父名 reads with the typed initials: "=" exactly these
// initials, "包含" initials holding them.
bool buildInitialsCondition(const QueryCondition &condition, QString *sql, QVariant *value,
                            QString *error) {
    const bool contains = condition.comparator == containsComparator();
    if (!contains && condition.comparator != QStringLiteral("=")) {
        *error = QStringLiteral("按拼音查找只能用“=”或“包含”。");
        return false;
    }
    const QString letters = text::PinyinInitials::normalisedSearch(condition.value);
    if (letters.isEmpty()) {
        *error = QStringLiteral("请输入姓名的拼音首字母（字母或数字），例如 wxm。");
        return false;
    }
    *sql = store::CardInitials::condition(contains);
    *value = store::CardInitials::values(letters, contains).constFirst();
    return true;
}

// A text field holding the typed text anywhere; % and _ in it are plain
// characters. The ids come from a scan of the field's own index (a tenth of
// the table), not of every card.
bool buildContainsCondition(const store::TableDef &table, const store::FieldDef &field,
                            const QString &text, QString *sql, QVariant *value, QString *error) {
    if (field.type != store::FieldType::Text) {
        *error = QStringLiteral("“%1”不是文本字段，不能用“包含”查找。").arg(field.name);
        return false;
    }
    if (text.isEmpty()) {
        *error = QStringLiteral("请输入要查找的文字。");
        return false;
    }
    QString escaped = text;
    escaped.replace(QLatin1Char('!'), QStringLiteral("!!"))
        .replace(QLatin1Char('%'), QStringLiteral("!%"))
        .replace(QLatin1Char('_'), QStringLiteral("!_"));
    *sql = QStringLiteral("rowid IN (SELECT rowid FROM %1 WHERE %2 LIKE ? ESCAPE '!')")
               .arg(store::quoted(table.name), store::quoted(field.name));
    *value = QVariant(QStringLiteral("%") + escaped + QStringLiteral("%"));
    return true;
}

// One condition as SQL with its bound value, or an error.
bool buildCondition(const store::TableDef &table, const QueryCondition &condition, QString *sql,
                    QVariant *value, QString *error) {
    if (condition.field == initialsField())
        return buildInitialsCondition(condition, sql, value, error);
    const int index = table.indexOf(condition.field);
    if (index < 0) {
        *error = QStringLiteral("查询项目“%1”不是数据库中的字段。").arg(condition.field);
        return false;
    }
    if (condition.comparator == containsComparator())
        return buildContainsCondition(table, table.fields.at(index), condition.value, sql, value,
                                      error);
    if (!comparators().contains(condition.comparator)) {
        *error = QStringLiteral("比较符“%1”无法使用。").arg(condition.comparator);
        return false;
    }
    const store::FieldDef &field = table.fields.at(index);
    const ValueKind kind = kindOf(condition.value);
    if (!fits(field.type, kind)) {
        *error = QStringLiteral("查询条件中的数据类型不匹配：“%1”是%2，不能与%3“%4”比较。")
                     .arg(field.name, fieldKindName(field.type), kindName(kind), condition.value);
        return false;
    }
    *sql =
        store::quoted(field.name) + QLatin1Char(' ') + condition.comparator + QStringLiteral(" ?");
    *value = boundValue(kind, condition.value);
    return true;
}

} // namespace

QStringList comparators() {
    return {QStringLiteral("="), QStringLiteral("<"),  QStringLiteral("<="),
            QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
}

QString containsComparator() {
    return QStringLiteral("包含");
}

QString initialsField() {
    return QStringLiteral("拼音");
}

QStringList joiners() {
    return {QString(), QStringLiteral("AND"), QStringLiteral("OR")};
}

ValueKind kindOf(const QString &value) {
    if (text::forms::isNumber(value))
        return ValueKind::Number;
    if (text::forms::isDate(value))
        return ValueKind::Date;
    return ValueKind::Text;
}

BuiltQuery buildCardQuery(const store::TableDef &cardTable, const CardQuery &query) {
    BuiltQuery built;
    if (!joiners().contains(query.joiner)) {
        built.error = QStringLiteral("条件连接符“%1”无法使用。").arg(query.joiner);
        return built;
    }
    QString first;
    QVariant firstValue;
    if (!buildCondition(cardTable, query.first, &first, &firstValue, &built.error))
        return built;
    built.source.table = cardTable.name;
    built.source.where = first;
    built.source.values = {firstValue};
    if (!query.joiner.isEmpty()) {
        QString second;
        QVariant secondValue;
        if (!buildCondition(cardTable, query.second, &second, &secondValue, &built.error))
            return built;
        built.source.where = QStringLiteral("(%1) %2 (%3)").arg(first, query.joiner, second);
        built.source.values << secondValue;
    }
    built.ok = true;
    return built;
}

} // namespace mirelto::cards
