#include "ColumnChoice.h"

#include "store/Database.h"
#include "store/TableBinding.h"

namespace mirelto::cards {

namespace {
constexpr int NameField = 0;
constexpr int ShownField = 1;
} // namespace

QList<bool> readColumnTicks(store::TableBinding &columnView, int fieldCount) {
    QList<bool> ticks;
    for (int i = 0; i < fieldCount; ++i) {
        const QVariantList record = columnView.recordAt(i);
        ticks << (record.size() <= ShownField || record.at(ShownField).toBool());
    }
    columnView.moveFirst();
    return ticks;
}

bool storeColumnTicks(store::TableBinding &columnView, const QList<bool> &ticks,
                      const QStringList &fieldNames, QString *error) {
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        columnView.cancelUpdate();
        return false;
    };
    if (!columnView.isOpen() || columnView.fieldCount() <= ShownField)
        return fail(columnView.errorText().isEmpty() ? QStringLiteral("数据表“DBview”无法读取。")
                                                     : columnView.errorText());

    store::Database &db = columnView.database();
    if (!db.transaction())
        return fail(db.errorText());
    const int present = columnView.recordCount();
    for (int i = 0; i < ticks.size(); ++i) {
        bool ok = false;
        if (i < present) {
            ok = columnView.setPosition(i) && columnView.setValue(ShownField, ticks.at(i)) &&
                 columnView.update();
        } else {
            columnView.addNew();
            ok = columnView.setValue(NameField, fieldNames.value(i)) &&
                 columnView.setValue(ShownField, ticks.at(i)) && columnView.update();
        }
        if (!ok) {
            const QString why = columnView.errorText();
            db.rollback();
            columnView.cancelUpdate();
            columnView.refresh();
            return fail(why);
        }
    }
    if (!db.commit()) {
        const QString why = db.errorText();
        db.rollback();
        columnView.refresh();
        return fail(why);
    }
    columnView.refresh();
    return true;
}

QString ticksStoredText() {
    return QStringLiteral("数据库显示调整成功！");
}

} // namespace mirelto::cards
