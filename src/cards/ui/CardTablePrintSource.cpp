#include "CardTablePrintSource.h"

#include "store/TableBinding.h"

#include <QHeaderView>
#include <QTableView>

namespace mirelto::cards {

CardTablePrintJob::Source printSourceOf(const QTableView &grid, store::TableBinding &cards) {
    CardTablePrintJob::Source source;
    const QAbstractItemModel *model = grid.model();
    for (int j = 0; j < cards.fieldCount(); ++j) {
        PrintColumn column;
        column.shown = !grid.isColumnHidden(j);
        column.widthTwips = grid.columnWidth(j) * 15.0;
        column.alignment = 0; // the grid's cells stand flush left
        column.caption =
            model ? model->headerData(j, Qt::Horizontal).toString() : cards.fieldName(j);
        source.columns << column;
    }
    source.rowCount = cards.recordCount();
    store::TableBinding *binding = &cards;
    source.row = [binding](qint64 row) {
        const QVariantList values = binding->recordAt(static_cast<int>(row));
        QStringList texts;
        for (int j = 0; j < values.size(); ++j)
            texts << store::TableBinding::asText(binding->definition().fields.at(j), values.at(j));
        return texts;
    };
    return source;
}

} // namespace mirelto::cards
