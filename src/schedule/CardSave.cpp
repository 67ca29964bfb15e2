/*
 * Saves one new card row into the card database file, checking it first against the table's actual
 * definition. save refuses if access, the birth date, the table, the fixed fields, text lengths,
 * vaccine date columns or number uniqueness fail. Every refusal ends with the not-saved line. An
 * optional prepared step runs inside the same transaction as the insert and the pinyin initials
 * whenever either of them is needed. A statement watch covers the database work, except while the
 * prepared step is being made.
 */
#include "CardSave.h"

#include "store/CardFileAccess.h"
#include "store/CardInitials.h"
#include "store/Database.h"
#include "store/FieldDef.h"
#include "store/Schema.h"
#include "store/StatementWatch.h"
#include "store/TableBinding.h"
#include "text/DateForms.h"

#include <QFileInfo>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <optional>

namespace mirelto::schedule {

namespace {

using store::FieldDef;
using store::FieldType;
using store::TableDef;
namespace schema = store::schema;

const QString NotSaved = QStringLiteral("数据没有保存。");
const QString RebuildHint = QStringLiteral("请先用设置程序重建建卡数据库。");

CardSaveResult refuse(const QString &why) {
    return {false, why + QLatin1Char('\n') + NotSaved, {}, false};
}

// A card text that does not fit its field is refused rather than cut or dropped.
QString checkLength(const TableDef &def, const QString &fieldName, const QString &text) {
    const int index = def.indexOf(fieldName);
    if (index < 0)
        return {};
    const FieldDef &field = def.fields.at(index);
    // Counted in code points, so a character outside the BMP counts once. For example, 12
    // characters in a text field of size 10 are refused with 10 and 12 in the message.
    const auto length = text.toUcs4().size();
    // Non-text fields and names missing from the table are never limited here.
    if (field.type != FieldType::Text || length <= field.size)
        return {};
    return QStringLiteral("“%1”最多只能填写 %2 个字，现在填了 %3 个字。")
        .arg(fieldName)
        .arg(field.size)
        .arg(length);
}

} // namespace

double CardSave::numberFrom(const QString &numberText) {
    return text::forms::leadingNumber(numberText);
}

QString CardSave::missingColumnsText(const QStringList &vaccines) {
    QStringList quoted;
    for (const QString &name : vaccines)
        quoted << QStringLiteral("“%1”").arg(name);
    return QStringLiteral("建卡数据库中没有疫苗%1的字段：疫苗名称表改过以后，建卡数据库还没有重建。"
                          "用设置程序重建建卡数据库，就会添加这些字段。")
        .arg(quoted.join(QStringLiteral("、")));
}

QString CardSave::missingColumnsQuestion(const QStringList &vaccines) {
    // The question appends the yes and no choices to the missing-columns text.
    return missingColumnsText(vaccines) +
           QStringLiteral("\r\n\r\n按“是”保存这张卡片，但不保存这些疫苗的日期；\r\n"
                          "按“否”返回，不保存。");
}

CardSaveResult CardSave::save(const QString &cardFilePath, const CardInput &input,
                              MissingColumns missing) {
    if (!store::CardFileAccess::allowed())
        return refuse(store::CardFileAccess::refusal());
    // An invalid birth date means no preview has filled the input yet.
    if (!input.born.isValid())
        return refuse(QStringLiteral("还没有预览过，没有出生日期和接种日期。"));

    QString error;
    auto db = store::Database::open(cardFilePath, &error);
    if (!db)
        return refuse(QStringLiteral("无法打开建卡数据库。%1").arg(error));
    // A server that stops answering midway ends the save, not the window
    // (not watched while the operator answers a question).
    std::optional<store::StatementWatch::Scope> watch(std::in_place, db->connection());
    const auto found = db->tableDef(schema::CardTable);
    if (!found)
        return refuse(db->tableProblem(
            QStringLiteral("建卡数据库“%1”中没有数据表“%2”。%3")
                .arg(QFileInfo(cardFilePath).fileName(), schema::CardTable, RebuildHint)));
    const TableDef &def = *found;
    for (const QString &fixed : schema::fixedCardFields()) {
        if (def.indexOf(fixed) < 0)
            return refuse(QStringLiteral("建卡数据库中没有字段“%1”。%2").arg(fixed, RebuildHint));
    }

    // An empty child name is stored as No.
    const QString child = input.child.isEmpty() ? QStringLiteral("No") : input.child;
    // Field name -> value, in the order the card table lists its fields.
    QMap<QString, QVariant> values;
    values.insert(schema::CardNumber, numberFrom(input.numberText));
    values.insert(schema::CardFather, input.father);
    values.insert(schema::CardChild, child);
    values.insert(schema::CardAddress, input.address);
    values.insert(schema::CardSex, input.sex);
    values.insert(schema::CardBirth, input.born);

    for (const QString &name :
         {schema::CardFather, schema::CardChild, schema::CardAddress, schema::CardSex}) {
        const QString tooLong = checkLength(def, name, values.value(name).toString());
        if (!tooLong.isEmpty())
            return refuse(tooLong);
    }

    // Every vaccine of the schedule needs its own date column; the fixed
    // fields and the "接种(i)" columns never take a vaccine date.
    const QStringList fixed = schema::fixedCardFields();
    QStringList withoutColumn;
    for (const ScheduleEntry &entry : input.schedule) {
        const int index = def.indexOf(entry.name);
        const bool usable = index >= 0 && def.fields.at(index).type == FieldType::Date &&
                            !fixed.contains(entry.name);
        // A vaccine is listed once, however many schedule entries name it, when it has no date
        // column, its column is not a date, or its column is a fixed field.
        if (!usable) {
            if (!withoutColumn.contains(entry.name))
                withoutColumn << entry.name;
            continue;
        }
        values.insert(entry.name, entry.date); // a repeated name keeps the last date
    }
    // With any other MissingColumns choice, those vaccines are left out and the card is still
    // saved.
    if (!withoutColumn.isEmpty() && missing == MissingColumns::Refuse) {
        CardSaveResult result = refuse(missingColumnsText(withoutColumn));
        result.missingColumns = withoutColumn;
        return result;
    }

    QStringList names;
    QStringList marks;
    QVariantList stored;
    // Only fields with a value become columns. A failed conversion refuses the save with the
    // conversion's own error.
    for (const FieldDef &field : def.fields) {
        if (!values.contains(field.name))
            continue;
        QVariant value;
        if (!store::TableBinding::convertForField(field, values.value(field.name), &value, &error))
            return refuse(error);
        names << store::quoted(field.name);
        marks << QStringLiteral("?");
        stored << value;
    }

    // The number is checked in its converted, stored form.
    const QVariant number = stored.at(names.indexOf(store::quoted(schema::CardNumber)));
    const auto taken =
        db->count(schema::CardTable,
                  QStringLiteral("%1 = ?").arg(store::quoted(schema::CardNumber)), {number});
    const QString takenText =
        QStringLiteral("编号 %1 已经有了，不能重复。请换一个编号。").arg(number.toLongLong());
    // A failed count does not stop the save. A duplicate then shows up as a UNIQUE error from the
    // insert, which gives the same message.
    if (taken && *taken > 0)
        return refuse(takenText);

    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(store::quoted(schema::CardTable), names.join(QStringLiteral(", ")),
                                 marks.join(QStringLiteral(", ")));
    std::optional<CardAlongside> alongside;
    if (input.prepareAlongside) {
        // No watch while the step is prepared.
        watch.reset();
        alongside = input.prepareAlongside(number.toInt());
        watch.emplace(db->connection());
        // Giving up returns the bare not-saved line with givenUp set.
        if (!alongside) {
            CardSaveResult result = refuse(QString());
            result.givenUp = true;
            return result;
        }
    }
    // The card, the pinyin initials of its names and whatever goes with it
    // are written together.
    const bool initials = store::CardInitials::kept(*db);
    // A lone insert needs no transaction. Initials or a prepared step make the writes
    // all-or-nothing.
    const bool together = initials || (alongside && *alongside);
    // An empty reason takes the connection's last SQL error, and the transaction is rolled back
    // before refusing.
    const auto failWrite = [&db](QString why) {
        if (why.isEmpty())
            why = store::describeSqlError(db->connection().lastError().text());
        db->rollback();
        return refuse(QStringLiteral("写入建卡数据库时出错：%1").arg(why));
    };
    if (together && !db->transaction())
        return refuse(QStringLiteral("写入建卡数据库时出错：%1").arg(db->errorText()));
    if (!db->exec(sql, stored)) {
        if (together)
            db->rollback();
        // Duplicate errors, in English or Chinese, map to the taken-number message.
        if (db->errorText().contains(QLatin1String("UNIQUE")) ||
            db->errorText().contains(QStringLiteral("重复")))
            return refuse(takenText);
        return refuse(QStringLiteral("写入建卡数据库时出错：%1").arg(db->errorText()));
    }
    if (initials) {
        // The new row's rowid is found by its number, which ties the initials to it.
        QSqlQuery saved(db->connection());
        saved.prepare(QStringLiteral("SELECT rowid FROM %1 WHERE %2 = ?")
                          .arg(store::quoted(schema::CardTable), store::quoted(schema::CardNumber)));
        saved.addBindValue(number);
        QString why;
        const bool located = saved.exec() && saved.next();
        const qint64 id = located ? saved.value(0).toLongLong() : -1;
        // Finished before the initials are written on the same connection.
        saved.finish();
        if (!located)
            why = store::describeSqlError(saved.lastError().text());
        if (!located || !store::CardInitials::writeFor(*db, id, &why))
            return failWrite(why);
    }
    if (alongside && *alongside) {
        QString why;
        // A failing step rolls back the card and initials and reports the step's own reason.
        if (!(*alongside)(*db, &why)) {
            db->rollback();
            return refuse(why);
        }
    }
    // A failed commit is reported with the connection's error after rolling back.
    if (together && !db->commit())
        return failWrite(QString());
    return {true, {}, {}, false};
}

} // namespace mirelto::schedule
