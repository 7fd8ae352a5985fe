#pragma once
// The test programs: one per folder of tests/, holding every test class of the
// folder; its first argument names the one to run (the test file's name, as in
// `tests_state test_state -v2`). A test file ends with one of the QUARNEL_TEST_*
// macros instead of QTEST_*: each registers how to run its class.

#include <QtTest/qtest.h>

namespace quarnel::test {

using RunTest = int (*)(int argc, char* argv[]);

// Registers `run` under the base name of `sourceFile` (its __FILE__). Returns true.
bool registerTest(const char* sourceFile, RunTest run);

}  // namespace quarnel::test

#define QUARNEL_TEST_REGISTER_(TestObject, ...)                                      \
    static int quarnelRun##TestObject(int argc, char* argv[]) {                      \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();            \
        __VA_ARGS__                                                                  \
        TestObject tc;                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                   \
        return QTest::qExec(&tc, argc, argv);                                        \
    }                                                                                \
    [[maybe_unused]] static const bool quarnelRegistered##TestObject =               \
        quarnel::test::registerTest(__FILE__, quarnelRun##TestObject);

// The same application as QTEST_MAIN, QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN.
// QTEST_MAIN picks its application by the libraries the program links; a folder's
// program links the union of its tests', so each test names the one it needs.
#define QUARNEL_TEST_WIDGETS_MAIN(TestObject) \
    QUARNEL_TEST_REGISTER_(TestObject, QTEST_QAPP_SETUP(QApplication))
#define QUARNEL_TEST_GUI_MAIN(TestObject) \
    QUARNEL_TEST_REGISTER_(TestObject, QTEST_QAPP_SETUP(QGuiApplication))
#define QUARNEL_TEST_GUILESS_MAIN(TestObject) \
    QUARNEL_TEST_REGISTER_(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
#define QUARNEL_TEST_APPLESS_MAIN(TestObject) QUARNEL_TEST_REGISTER_(TestObject)

// For a test with set-up of its own: `run` makes the application and calls qExec.
#define QUARNEL_TEST_RUN(run)                                                        \
    [[maybe_unused]] static const bool quarnelRegistered##run =                      \
        quarnel::test::registerTest(__FILE__, run);
