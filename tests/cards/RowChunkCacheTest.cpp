// The paging of the card grid: rows come in chunks of neighbours, only the
// chunks used last are kept, and a forgotten chunk is read again.
#include "cards/RowChunkCache.h"

#include <gtest/gtest.h>

#include <vector>

using mirelto::cards::RowChunkCache;

namespace {

// Stands in for the row source: it records each row it is asked for, so a test can see which rows
// a chunk read pulled in.
struct CountingReader {
    std::vector<int> rowsRead;
    RowChunkCache::Reader reader() {
        return [this](int row) {
            rowsRead.push_back(row);
            // Gives each row the value row times ten, so the test can check that the returned row
            // is the one asked for.
            return QVariantList{row * 10};
        };
    }
};

} // namespace

struct ChunkCase {
    const char *name;
    int rowCount;
    // The row asked for; firstRead and lastRead are the first and last rows its chunk should read.
    int asked;
    int firstRead;
    int lastRead;
};

class ChunkReads : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(ChunkReads, ReadsTheChunkAroundTheRowOnce) {
    const ChunkCase c = GetParam();
    // The expectations treat 100 as the rows per chunk, so row 512345 falls in the chunk 512300 to
    // 512399.
    RowChunkCache cache(100, 4);
    CountingReader reads;
    EXPECT_EQ(cache.row(c.asked, c.rowCount, reads.reader()).value(0).toInt(), c.asked * 10);
    ASSERT_FALSE(reads.rowsRead.empty());
    EXPECT_EQ(reads.rowsRead.front(), c.firstRead);
    EXPECT_EQ(reads.rowsRead.back(), c.lastRead);
    // The chunk is read as consecutive rows, each once, so the count equals its span.
    EXPECT_EQ(int(reads.rowsRead.size()), c.lastRead - c.firstRead + 1);
    // Its neighbours come from the same chunk without reading.
    cache.row(c.firstRead, c.rowCount, reads.reader());
    cache.row(c.lastRead, c.rowCount, reads.reader());
    EXPECT_EQ(int(reads.rowsRead.size()), c.lastRead - c.firstRead + 1);
    // Asking for the chunk's first and last rows must not start a second chunk read.
    EXPECT_EQ(cache.chunksRead(), 1);
}

// With 250 rows, row 249's chunk starts at 200 and stops at the last row, 249; with 3 rows, it
// holds rows 0 to 2.
INSTANTIATE_TEST_SUITE_P(Rows, ChunkReads,
                         ::testing::Values(ChunkCase{"first", 1000000, 0, 0, 99},
                                           ChunkCase{"middle", 1000000, 512345, 512300, 512399},
                                           ChunkCase{"last of a million", 1000000, 999999, 999900,
                                                     999999},
                                           ChunkCase{"short last chunk", 250, 249, 200, 249},
                                           ChunkCase{"fewer rows than a chunk", 3, 1, 0, 2}),
                         [](const auto &param) {
                             // Test names take only letters, digits and underscores, so spaces
                             // become underscores.
                             std::string name = param.param.name;
                             for (char &ch : name)
                                 if (ch == ' ')
                                     ch = '_';
                             return name;
                         });

TEST(RowChunkCache, RowsOutsideTheResultAreEmptyAndNotRead) {
    RowChunkCache cache(10, 2);
    CountingReader reads;
    EXPECT_TRUE(cache.row(-1, 5, reads.reader()).isEmpty());
    // With 5 rows the valid rows are 0 to 4, so row 5 lies outside, as does -1.
    EXPECT_TRUE(cache.row(5, 5, reads.reader()).isEmpty());
    EXPECT_TRUE(reads.rowsRead.empty());
}

TEST(RowChunkCache, KeepsOnlyTheChunksUsedLast) {
    RowChunkCache cache(10, 2);
    CountingReader reads;
    cache.row(0, 1000, reads.reader());   // chunk 0
    cache.row(500, 1000, reads.reader()); // chunk 50
    cache.row(5, 1000, reads.reader());   // chunk 0 again: now the newest
    cache.row(900, 1000, reads.reader()); // chunk 90 pushes out chunk 50
    EXPECT_EQ(cache.keptChunks(), 2);
    EXPECT_EQ(cache.chunksRead(), 3);
    cache.row(1, 1000, reads.reader());
    EXPECT_EQ(cache.chunksRead(), 3);
    // Row 501 is in chunk 50, which chunk 90 pushed out, so it is read again.
    cache.row(501, 1000, reads.reader());
    EXPECT_EQ(cache.chunksRead(), 4);
}

TEST(RowChunkCache, ForgottenChunkIsReadAgain) {
    RowChunkCache cache(10, 4);
    CountingReader reads;
    cache.row(12, 100, reads.reader());
    // Row 17 shares chunk 1 (rows 10 to 19) with row 12, so forgetting it drops that chunk.
    cache.forget(17);
    cache.row(12, 100, reads.reader());
    EXPECT_EQ(cache.chunksRead(), 2);
    cache.clear();
    EXPECT_EQ(cache.keptChunks(), 0);
}
