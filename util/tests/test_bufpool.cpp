#include "build.h"
#include <atomic>
#include <cstring>
#include <thread>

TEST(BufferPool, TenEntriesThenRefusalThenReuse)
{
    BoxWatch watch;
    void *blocks[TMPBUF_SLOTS];
    for (int i = 0; i < TMPBUF_SLOTS; i++) {
        blocks[i] = GetTmpBufFnPV(100 + i);
        ASSERT_NE(blocks[i], nullptr) << "request " << i;
        const BYTE *b = (const BYTE *)blocks[i];
        for (int k = 0; k <= 100 + i; k++) ASSERT_EQ(b[k], 0) << "byte " << k << " of block " << i;
    }
    EXPECT_TRUE(watch.seen.empty());

    EXPECT_EQ(GetTmpBufFnPV(8), nullptr);
    ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
    EXPECT_EQ(watch.seen[0].text, ResText(MSG_NO_MEMORY));
    EXPECT_EQ(watch.seen[0].icon, "exclamation");

    FreeTmpBufFnV(blocks[3]);
    void *again = GetTmpBufFnPV(8);
    EXPECT_NE(again, nullptr);
    blocks[3] = again;
    for (void *p : blocks) FreeTmpBufFnV(p);
}

TEST(BufferPool, ZeroSizeAndForeignAddresses)
{
    BoxWatch watch;
    BYTE *one = (BYTE *)GetTmpBufFnPV(0);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one[0], 0);

    BYTE *big = (BYTE *)GetTmpBufFnPV(64);
    FreeTmpBufFnV(big + 1);    // inside a block: ignored
    FreeTmpBufFnV(nullptr);    // ignored
    big[64] = 'x';             // the block is still ours
    FreeTmpBufFnV(big);
    FreeTmpBufFnV(one);
    EXPECT_TRUE(watch.seen.empty());

    // With every entry given back, ten more fit again.
    void *blocks[TMPBUF_SLOTS];
    for (auto &b : blocks) ASSERT_NE(b = GetTmpBufFnPV(1), nullptr);
    for (auto b : blocks) FreeTmpBufFnV(b);
}

TEST(BufferPool, AdjustKeepsContentsAndZeroesGrowth)
{
    BYTE *p = (BYTE *)GetTmpBufFnPV(10);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 11; i++) p[i] = (BYTE)(i + 1);
    void *v = p;
    ASSERT_EQ(AdjustBufSizeFnSW(&v, 20), SW_OK);
    BYTE *q = (BYTE *)v;
    for (int i = 0; i < 11; i++) EXPECT_EQ(q[i], i + 1) << "byte " << i;
    for (int i = 11; i < 21; i++) EXPECT_EQ(q[i], 0) << "byte " << i;
    FreeTmpBufFnV(q);

    // The entry now holds the new address: a fresh pool has all ten again.
    void *blocks[TMPBUF_SLOTS];
    for (auto &b : blocks) ASSERT_NE(b = GetTmpBufFnPV(1), nullptr);
    for (auto b : blocks) FreeTmpBufFnV(b);
}

TEST(BufferPool, AdjustOfUnknownBlockFails)
{
    BoxWatch watch;
    char local[4];
    void *v = local;
    EXPECT_EQ(AdjustBufSizeFnSW(&v, 20), SW_ERROR);
    EXPECT_EQ(v, (void *)local);
    ASSERT_EQ(watch.seen.size(), 1u) << Describe(watch);
    EXPECT_EQ(watch.seen[0].text, ResText(MSG_NO_MEMORY));
}

TEST(BufferPool, ManyThreadsNeverShareAnEntry)
{
    // Eight threads take, grow and give back blocks as fast as they can.
    // Every block a thread gets must be its own entry of the pool: it
    // writes its id into it, and a resize (which finds the block by its
    // entry) keeps the bytes whole. Two threads that took the same free
    // entry at once would leave one block without an entry, and its
    // resize would fail. No thread takes more than one block, so the pool
    // never runs dry and no box is shown.
    BoxWatch watch;
    watch.WatchOtherThreads();
    std::vector<std::thread> threads;
    std::atomic<int> clashes{0}, lost{0};
    for (int t = 0; t < 8; t++) {
        threads.emplace_back([t, &clashes, &lost] {
            for (int i = 0; i < 300; i++) {
                void *v = GetTmpBufFnPV(16);
                if (!v) { clashes++; continue; }
                memset(v, t + 1, 16);
                if (AdjustBufSizeFnSW(&v, 32) != SW_OK) { lost++; continue; }
                const BYTE *p = (const BYTE *)v;
                for (int k = 0; k < 16; k++)
                    if (p[k] != t + 1) clashes++;
                FreeTmpBufFnV(v);
            }
        });
    }
    for (auto &th : threads) th.join();
    EXPECT_EQ(clashes.load(), 0);
    EXPECT_EQ(lost.load(), 0) << "blocks the pool had no entry for";
    std::vector<SeenBox> boxes = watch.Seen();
    EXPECT_TRUE(boxes.empty()) << boxes.size() << " boxes, the first: " << boxes[0].text;
}
