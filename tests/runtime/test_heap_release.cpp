#include "runtime/heap_release.h"
#include "support/test_main.h"

#include <QTest>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace quarnel;

class TestHeapRelease : public QObject {
    Q_OBJECT
private slots:
    // Without the setting, glibc raises its mapping threshold once a mapped
    // block is freed, and the next block of that size stays in the heap for
    // good. With it, every large block is mapped on its own again.
    void largeBlocksStayMappedAfterOneWasFreed() {
#if !defined(__GLIBC__)
        QSKIP("glibc only");
#elif defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("the sanitizers bring their own allocator");
#else
        releaseLargeBlocksOnFree();
        constexpr size_t kBlock = 2 * 1024 * 1024;
        for (int round = 0; round < 3; ++round) {
            const size_t mappedBefore = mallinfo2().hblkhd;
            void* block = std::malloc(kBlock);
            QVERIFY(block);
            std::memset(block, 1, kBlock);
            QVERIFY2(mallinfo2().hblkhd >= mappedBefore + kBlock, qPrintable(QString::number(round)));
            std::free(block);
            QCOMPARE(mallinfo2().hblkhd, mappedBefore);
        }
        returnFreeHeapPages();  // harmless at any time
#endif
    }
};

QUARNEL_TEST_GUILESS_MAIN(TestHeapRelease)
#include "test_heap_release.moc"
