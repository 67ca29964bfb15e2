#include "SchoolCheck.h"

#include "CatchUpList.h"

#include "programme/ChildDoses.h"
#include "programme/Standing.h"
#include "store/Database.h"
#include "store/EngineErrors.h"
#include "store/Schema.h"
#include "text/DateForms.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace mirelto::doses {

namespace schema = store::schema;

namespace {

QDate valueDate(const QVariant &value) {
    if (value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate();
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().date();
    return QDate::fromString(value.toString().trimmed().left(10), Qt::ISODate);
}

// 男/女 as the cards write them; a school's M/F or 男性 read the same.
QString sexOf(const QString &text) {
    const QString t = text.trimmed();
    if (t.startsWith(QStringLiteral("男")) ||
        t.compare(QStringLiteral("M"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("男");
    if (t.startsWith(QStringLiteral("女")) ||
        t.compare(QStringLiteral("F"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("女");
    return t;
}

} // namespace

QDate pupilBirth(const QString &text) {
    static const QRegularExpression parts(QStringLiteral(
        "^\\s*(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?\\s*$"));
    static const QRegularExpression packed(QStringLiteral("^\\s*(\\d{4})(\\d{2})(\\d{2})\\s*$"));
    QRegularExpressionMatch m = parts.match(text);
    if (!m.hasMatch())
        m = packed.match(text);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

PupilList pupilsFromRecords(const QList<QStringList> &records) {
    PupilList list;
    if (records.isEmpty()) {
        list.error = QStringLiteral("名单是空的。");
        return list;
    }
    const QStringList header = records.first();
    const auto column = [&](std::initializer_list<const char16_t *> names) -> qsizetype {
        for (qsizetype i = 0; i < header.size(); ++i) {
            const QString h = header.at(i).trimmed().remove(QChar(0xFEFF));
            for (const char16_t *name : names)
                if (h == QString::fromUtf16(name))
                    return i;
        }
        return -1;
    };
    const qsizetype name = column({u"姓名", u"学生姓名", u"儿童姓名"});
    const qsizetype birth = column({u"出生日期"});
    const qsizetype sex = column({u"性别"});
    const qsizetype parent = column({u"父名", u"家长姓名", u"父亲姓名", u"家长"});
    const qsizetype school = column({u"学校", u"学校名称", u"幼儿园"});
    const qsizetype grade = column({u"班级"});
    const qsizetype previous = column({u"查验结果"});
    if (name < 0 || birth < 0) {
        list.error = QStringLiteral("名单的第一行要写明列名，至少要有“姓名”和“出生日期”。");
        return list;
    }
    for (qsizetype r = 1; r < records.size(); ++r) {
        const QStringList &record = records.at(r);
        const auto field = [&](qsizetype i) {
            return i < 0 ? QString() : record.value(i).trimmed();
        };
        if (std::all_of(record.begin(), record.end(),
                        [](const QString &f) { return f.trimmed().isEmpty(); }))
            continue; // a blank line
        Pupil pupil;
        pupil.line = int(r + 1);
        pupil.name = field(name);
        pupil.birth = pupilBirth(field(birth));
        pupil.sex = sexOf(field(sex));
        pupil.parent = field(parent);
        pupil.school = field(school);
        pupil.grade = field(grade);
        pupil.previous = field(previous);
        if (pupil.name.isEmpty()) {
            list.refused << QStringLiteral("第%1行：没有姓名。").arg(pupil.line);
            continue;
        }
        if (!pupil.birth.isValid()) {
            list.refused << QStringLiteral("第%1行：出生日期“%2”不是日期。")
                                .arg(pupil.line)
                                .arg(field(birth));
            continue;
        }
        list.pupils << pupil;
    }
    list.ok = true;
    return list;
}

QStringList differencesOf(const Pupil &pupil, const CardPerson &card) {
    QStringList differs;
    if (pupil.name.trimmed() != card.name.trimmed())
        differs << schema::CardChild;
    if (pupil.birth != card.birth)
        differs << schema::CardBirth;
    if (!pupil.sex.isEmpty() && pupil.sex != card.sex.trimmed())
        differs << schema::CardSex;
    if (!pupil.parent.isEmpty() && pupil.parent != card.father.trimmed())
        differs << schema::CardFather;
    return differs;
}

bool matchPupils(store::Database &cards, const QList<Pupil> &pupils, QList<PupilMatch> *out,
                 QString *error) {
    QSqlQuery query(cards.connection());
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM %6 WHERE %4 = ? OR %2 = ?")
                           .arg(store::quoted(schema::CardNumber), store::quoted(schema::CardChild),
                                store::quoted(schema::CardSex), store::quoted(schema::CardBirth),
                                store::quoted(schema::CardFather),
                                store::quoted(schema::CardTable)))) {
        *error = store::describeSqlError(query.lastError(), nullptr, {}, cards.connection());
        return false;
    }
    out->clear();
    for (const Pupil &pupil : pupils) {
        query.addBindValue(cards.onServer() ? QVariant(pupil.birth)
                                            : QVariant(pupil.birth.toString(Qt::ISODate)));
        query.addBindValue(pupil.name);
        if (!query.exec()) {
            *error = store::describeSqlError(query.lastError(), nullptr, {}, cards.connection());
            return false;
        }
        QList<CardPerson> equal;
        PupilMatch match;
        match.pupil = pupil;
        while (query.next()) {
            const CardPerson card{query.value(0).toInt(), query.value(1).toString(),
                                  query.value(2).toString(), valueDate(query.value(3)),
                                  query.value(4).toString()};
            const QStringList differs = differencesOf(pupil, card);
            if (differs.isEmpty()) {
                equal << card;
            } else if (differs.size() == 1) {
                match.candidates << card;
                match.differs << differs.first();
            }
        }
        if (query.lastError().isValid()) {
            *error = store::describeSqlError(query.lastError(), nullptr, {}, cards.connection());
            return false;
        }
        query.finish();
        if (equal.size() == 1) {
            match.kind = MatchKind::Matched;
            match.number = equal.first().number;
            match.candidates.clear();
            match.differs.clear();
        } else if (!equal.isEmpty() || !match.candidates.isEmpty()) {
            // Several equal cards come first, for the operator to choose one.
            for (qsizetype i = equal.size() - 1; i >= 0; --i) {
                match.candidates.prepend(equal.at(i));
                match.differs.prepend(QString());
            }
            match.kind = MatchKind::Near;
        }
        *out << match;
    }
    return true;
}

QString DoseToCatchUp::text() const {
    return QStringLiteral("%1第%2剂").arg(vaccine).arg(dose);
}

QString PupilCheck::text() const {
    switch (state) {
    case CheckState::Complete:
        return QStringLiteral("全程完成");
    case CheckState::CatchUp: {
        QStringList texts;
        for (const DoseToCatchUp &d : doses)
            texts << d.text();
        return QStringLiteral("需补种：%1").arg(texts.join(QStringLiteral("、")));
    }
    case CheckState::NoCard:
        return QStringLiteral("无卡");
    case CheckState::Unreadable:
        break;
    }
    return QStringLiteral("无法评估：%1").arg(error);
}

PupilCheck checkPupil(store::Database &cards, const programme::ProgrammeLinks &links, int number,
                      QDate asOf) {
    PupilCheck check;
    if (number <= 0)
        return check; // NoCard
    programme::Child child;
    QString error;
    if (!programme::readChild(cards, number, &child, &error)) {
        check.state = CheckState::Unreadable;
        check.error = error;
        return check;
    }
    const programme::Standing standing = programme::standingOf(child, links, asOf);
    if (!standing.ok) {
        check.state = CheckState::Unreadable;
        check.error = standing.error;
        return check;
    }
    for (const programme::VaccineLine &v : standing.vaccines) {
        const QDate missed = missedFrom(v.recommended, v.overdue);
        if (v.state == programme::VaccineState::Due && missed.isValid() && missed <= asOf)
            check.doses << DoseToCatchUp{v.group, v.vaccine, v.nextDose, v.earliest};
    }
    check.state = check.doses.isEmpty() ? CheckState::Complete : CheckState::CatchUp;
    return check;
}

} // namespace mirelto::doses

namespace mirelto::doses {

namespace {

QString escaped(const QString &text) {
    return text.toHtmlEscaped();
}

} // namespace

QString evaluationPageHtml(const CheckedPupil &p, QDate checkedOn) {
    QString html = QStringLiteral("<h2 align=\"center\">预防接种完成情况评估</h2>");
    html +=
        QStringLiteral("<table cellpadding=\"4\" width=\"100%\">"
                       "<tr><td>姓名：%1</td><td>性别：%2</td><td>出生日期：%3</td></tr>"
                       "<tr><td>学校：%4</td><td>班级：%5</td><td>家长姓名：%6</td></tr>"
                       "</table>")
            .arg(escaped(p.pupil.name), escaped(p.pupil.sex), text::forms::longDate(p.pupil.birth),
                 escaped(p.pupil.school), escaped(p.pupil.grade), escaped(p.pupil.parent));
    switch (p.check.state) {
    case CheckState::Complete:
        html += QStringLiteral("<p>评估结果：<b>国家免疫规划疫苗已全程接种。</b></p>");
        break;
    case CheckState::CatchUp:
        html += QStringLiteral("<p>评估结果：<b>需补种</b>以下疫苗：</p>"
                               "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">"
                               "<tr><th>疫苗</th><th>剂次</th><th>最早可种日期</th></tr>");
        for (const DoseToCatchUp &d : p.check.doses)
            html += QStringLiteral("<tr><td>%1</td><td>第%2剂</td><td>%3</td></tr>")
                        .arg(escaped(d.vaccine))
                        .arg(d.dose)
                        .arg(d.earliest.isValid() ? text::forms::longDate(d.earliest)
                                                  : QStringLiteral("即日起"));
        html += QStringLiteral("</table><p>请家长携带接种证到接种单位补种。</p>");
        break;
    case CheckState::NoCard:
        html += QStringLiteral("<p>评估结果：<b>本接种单位没有该儿童的接种卡</b>，"
                               "请家长携带接种证到接种单位核对或补证。</p>");
        break;
    case CheckState::Unreadable:
        html += QStringLiteral("<p>评估结果：无法评估（%1）。</p>").arg(escaped(p.check.error));
        break;
    }
    html += QStringLiteral("<p>查验日期：%1</p><p>接种单位（盖章）：</p>")
                .arg(text::forms::longDate(checkedOn));
    return html;
}

QStringList checkedHeader() {
    return {QStringLiteral("学校"), QStringLiteral("班级"),    schema::CardChild,
            schema::CardSex,        schema::CardBirth,         QStringLiteral("家长姓名"),
            schema::CardNumber,     QStringLiteral("查验结果")};
}

QStringList checkedRow(const CheckedPupil &p) {
    return {p.pupil.school,
            p.pupil.grade,
            p.pupil.name,
            p.pupil.sex,
            text::forms::shortDate(p.pupil.birth),
            p.pupil.parent,
            p.number > 0 ? QString::number(p.number) : QString(),
            p.check.text()};
}

CheckSummary summarize(const QList<CheckedPupil> &pupils) {
    // The doses to catch up that occur, in the programme's order.
    QList<QPair<int, int>> doses; // group, dose
    QHash<QPair<int, int>, QString> names;
    for (const CheckedPupil &p : pupils) {
        for (const DoseToCatchUp &d : p.check.doses) {
            const QPair<int, int> key{d.group, d.dose};
            if (!names.contains(key)) {
                names.insert(key, d.text());
                doses << key;
            }
        }
    }
    std::sort(doses.begin(), doses.end());
    CheckSummary summary;
    summary.header = QStringList{QStringLiteral("学校"),         QStringLiteral("班级"),
                                 QStringLiteral("查验人数"),     QStringLiteral("无卡人数"),
                                 QStringLiteral("全程完成人数"), QStringLiteral("需补种人数")};
    for (const auto &key : std::as_const(doses))
        summary.header << names.value(key);
    // Schools and classes in the order the list first names them, then a total.
    QList<QPair<QString, QString>> classes;
    for (const CheckedPupil &p : pupils)
        if (!classes.contains(QPair<QString, QString>{p.pupil.school, p.pupil.grade}))
            classes << QPair<QString, QString>{p.pupil.school, p.pupil.grade};
    const auto rowOf = [&](const QString &school, const QString &grade, bool all) {
        QList<int> counts(4 + doses.size(), 0);
        for (const CheckedPupil &p : pupils) {
            if (!all && (p.pupil.school != school || p.pupil.grade != grade))
                continue;
            ++counts[0];
            counts[1] += p.check.state == CheckState::NoCard ? 1 : 0;
            counts[2] += p.check.state == CheckState::Complete ? 1 : 0;
            counts[3] += p.check.state == CheckState::CatchUp ? 1 : 0;
            for (const DoseToCatchUp &d : p.check.doses)
                ++counts[4 + doses.indexOf(QPair<int, int>{d.group, d.dose})];
        }
        QStringList row{school, grade};
        for (int n : counts)
            row << QString::number(n);
        return row;
    };
    for (const auto &c : std::as_const(classes))
        summary.rows << rowOf(c.first, c.second, false);
    summary.rows << rowOf(QStringLiteral("合计"), QString(), true);
    return summary;
}

} // namespace mirelto::doses

namespace mirelto::doses {

namespace {

bool readPupils(QSqlQuery &query, store::Database &cards, QList<CheckedPupil> *out,
                QString *error) {
    while (query.next()) {
        CheckedPupil p;
        p.number = query.value(0).toInt();
        p.pupil.name = query.value(1).toString();
        p.pupil.sex = query.value(2).toString().trimmed();
        p.pupil.birth = valueDate(query.value(3));
        p.pupil.parent = query.value(4).toString();
        *out << p;
    }
    if (query.lastError().isValid()) {
        *error = store::describeSqlError(query.lastError(), nullptr, {}, cards.connection());
        return false;
    }
    return true;
}

QString personColumns() {
    return QStringLiteral("%1, %2, %3, %4, %5")
        .arg(store::quoted(schema::CardNumber), store::quoted(schema::CardChild),
             store::quoted(schema::CardSex), store::quoted(schema::CardBirth),
             store::quoted(schema::CardFather));
}

QVariant dateValue(store::Database &cards, QDate date) {
    return cards.onServer() ? QVariant(date) : QVariant(date.toString(Qt::ISODate));
}

} // namespace

bool pupilsBornBetween(store::Database &cards, QDate from, QDate to, QList<CheckedPupil> *out,
                       QString *error) {
    out->clear();
    if (!from.isValid() || !to.isValid() || to < from) {
        *error = QStringLiteral("日期范围不正确：起始日期不能晚于结束日期。");
        return false;
    }
    QSqlQuery query(cards.connection());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 >= ? AND %3 <= ? ORDER BY %4")
                      .arg(personColumns(), store::quoted(schema::CardTable),
                           store::quoted(schema::CardBirth), store::quoted(schema::CardNumber)));
    query.addBindValue(dateValue(cards, from));
    query.addBindValue(dateValue(cards, to));
    if (!query.exec()) {
        *error = store::describeSqlError(query.lastError(), nullptr, {}, cards.connection());
        return false;
    }
    return readPupils(query, cards, out, error);
}

bool pupilsOfNumbers(store::Database &cards, const QList<int> &numbers, QList<CheckedPupil> *out,
                     QString *error) {
    out->clear();
    QSqlQuery query(cards.connection());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                      .arg(personColumns(), store::quoted(schema::CardTable),
                           store::quoted(schema::CardNumber)));
    for (int number : numbers) {
        query.addBindValue(number);
        if (!query.exec()) {
            *error = store::describeSqlError(query.lastError(), nullptr, {}, cards.connection());
            return false;
        }
        const qsizetype before = out->size();
        if (!readPupils(query, cards, out, error))
            return false;
        query.finish();
        if (out->size() == before) {
            CheckedPupil none; // kept, so the operator sees the number had no card
            none.pupil.name = QStringLiteral("（编号%1）").arg(number);
            *out << none;
        }
    }
    return true;
}

QList<int> numbersIn(const QString &text) {
    QList<int> numbers;
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    for (auto it = digits.globalMatch(text); it.hasNext();) {
        bool ok = false;
        const int n = it.next().captured().toInt(&ok);
        if (ok && n > 0 && !numbers.contains(n))
            numbers << n;
    }
    return numbers;
}

QString recheckText(const CheckedPupil &p) {
    if (!p.pupil.previous.startsWith(QStringLiteral("需补种")))
        return {};
    return p.check.state == CheckState::Complete ? QStringLiteral("已补种")
                                                 : QStringLiteral("仍需补种");
}

} // namespace mirelto::doses
