#pragma once

#include <QVariantList>

#include <functional>
#include <vector>

namespace mirelto::cards {

// The rows of a big result kept near what is on screen: rows are read in
// chunks of neighbours, and only the most recently used chunks are kept, so a
// million cards cost what a few screens of them cost.
class RowChunkCache {
public:
    using Reader = std::function<QVariantList(int row)>;

    explicit RowChunkCache(int chunkRows = 64, int keptChunks = 48);

    // The row, read with its chunk (rows [start, start + chunkRows) below
    // rowCount) when it is not kept.
    const QVariantList &row(int row, int rowCount, const Reader &read);
    void clear();
    // Drops the chunk holding the row, so it is read again.
    void forget(int row);

    int chunkRows() const { return m_chunkRows; }
    int keptChunks() const { return static_cast<int>(m_chunks.size()); }
    // How many chunks were read since the cache was made (for the benchmark
    // and the tests of the paging).
    long long chunksRead() const { return m_reads; }

private:
    struct Chunk {
        int first = 0;
        long long lastUse = 0;
        std::vector<QVariantList> rows;
    };

    int m_chunkRows;
    int m_maxChunks;
    long long m_clock = 0;
    long long m_reads = 0;
    std::vector<Chunk> m_chunks;
    QVariantList m_empty;
};

} // namespace mirelto::cards
