#pragma once

#include "CardTablePrintJob.h"

class QTableView;

namespace mirelto::store {
class TableBinding;
}

namespace mirelto::cards {

// What the card table's printing reads from the card panel: the grid's
// columns as the operator sees them (shown, width in twips at 15 twips to the
// pixel, caption) and the current result of the card binding, field by field
// as text.
CardTablePrintJob::Source printSourceOf(const QTableView &grid, store::TableBinding &cards);

} // namespace mirelto::cards
