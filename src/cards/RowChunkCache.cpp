#include "RowChunkCache.h"

#include <algorithm>

namespace mirelto::cards {

RowChunkCache::RowChunkCache(int chunkRows, int keptChunks)
    : m_chunkRows(std::max(1, chunkRows)), m_maxChunks(std::max(1, keptChunks)) {}

const QVariantList &RowChunkCache::row(int row, int rowCount, const Reader &read) {
    if (row < 0 || row >= rowCount)
        return m_empty;
    const int first = row - row % m_chunkRows;
    auto found = std::find_if(m_chunks.begin(), m_chunks.end(),
                              [first](const Chunk &chunk) { return chunk.first == first; });
    if (found == m_chunks.end()) {
        if (static_cast<int>(m_chunks.size()) >= m_maxChunks) {
            // The chunk used longest ago makes room.
            found = std::min_element(
                m_chunks.begin(), m_chunks.end(),
                [](const Chunk &a, const Chunk &b) { return a.lastUse < b.lastUse; });
        } else {
            found = m_chunks.insert(m_chunks.end(), Chunk{});
        }
        found->first = first;
        found->rows.clear();
        const int end = std::min(rowCount, first + m_chunkRows);
        found->rows.reserve(static_cast<size_t>(end - first));
        for (int r = first; r < end; ++r)
            found->rows.push_back(read(r));
        ++m_reads;
    }
    found->lastUse = ++m_clock;
    const auto at = static_cast<size_t>(row - first);
    return at < found->rows.size() ? found->rows[at] : m_empty;
}

void RowChunkCache::clear() {
    m_chunks.clear();
}

void RowChunkCache::forget(int row) {
    const int first = row - row % m_chunkRows;
    std::erase_if(m_chunks, [first](const Chunk &chunk) { return chunk.first == first; });
}

} // namespace mirelto::cards
