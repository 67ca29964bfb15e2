#include "CardNotice.h"

#include "store/TableBinding.h"
#include "text/DateForms.h"

#include <QDate>

#include <algorithm>

namespace mirelto::cards {

namespace {

constexpr int FixedFields = 6;

struct VaccineDate {
    QString name;
    QDate date; // invalid: no date stored
};

QDate asDate(const QVariant &value) {
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (!value.isValid() || value.isNull())
        return {};
    return text::forms::readDate(value.toString()).value_or(QDate());
}

} // namespace

QString cardNotice(const store::TableDef &cardTable, const QVariantList &card,
                   const schedule::NoticeTexts &texts) {
    const QString &crlf = schedule::LineBreak;
    const auto fields = cardTable.fields.size();
    QString body;
    for (qsizetype i = 0; i < FixedFields && i < fields; ++i) {
        const QVariant value = i < card.size() ? card.at(i) : QVariant();
        body += cardTable.fields.at(i).name + QStringLiteral("：") +
                store::TableBinding::asText(cardTable.fields.at(i), value) + crlf;
    }

    QList<VaccineDate> vaccines;
    for (qsizetype at = FixedFields; at < fields - 1; at += 2) {
        const QVariant value = at < card.size() ? card.at(at) : QVariant();
        vaccines << VaccineDate{cardTable.fields.at(at).name, asDate(value)};
    }
    // Earliest first; equal dates keep field order, undated ones go last.
    std::stable_sort(vaccines.begin(), vaccines.end(),
                     [](const VaccineDate &a, const VaccineDate &b) {
                         if (!a.date.isValid() || !b.date.isValid())
                             return a.date.isValid() && !b.date.isValid();
                         return a.date < b.date;
                     });
    for (const VaccineDate &vaccine : vaccines) {
        const QString when = vaccine.date.isValid() ? text::forms::longDate(vaccine.date)
                                                    : QStringLiteral("未填日期");
        body += crlf + when + QStringLiteral("：") + vaccine.name;
    }
    return texts.header + crlf + body + crlf + crlf + texts.footer;
}

QString deleteQuestion(const QVariantList &card) {
    auto text = [&card](int i) {
        if (i >= card.size() || card.at(i).isNull())
            return QString();
        return card.at(i).toString();
    };
    const bool boy = card.size() <= 4 || text(4) == QStringLiteral("男");
    return QStringLiteral("确实要删除") + text(0) + QStringLiteral("号；") + schedule::LineBreak +
           text(1) + (boy ? QStringLiteral("之子") : QStringLiteral("之女")) +
           QStringLiteral("的记录吗？");
}

QString addQuestion() {
    return QStringLiteral("确实要人工添加一条数据吗？");
}

QString printQuestion() {
    return QStringLiteral("确实要打印以上记录吗？");
}

} // namespace mirelto::cards
