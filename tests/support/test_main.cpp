/*
 * Runs one test class out of the many linked into a program, chosen by the first argument. The
 * macros in the test files call registerTest during static initialisation, so the list is filled
 * before main searches it. A missing or unknown name prints the registered names and returns 2.
 */
#include "test_main.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace quarnel::test {
namespace {

struct Entry {
    std::string name;
    RunTest run;
};

// A function's static: registrations run during static initialisation.
std::vector<Entry>& entries() {
    static std::vector<Entry> all;
    return all;
}

// "tests/state/test_state.cpp" gives "test_state"; only the last extension goes, so "a.b.cpp"
// gives "a.b".
std::string baseName(const char* path) {
    std::string name(path);
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    if (const auto dot = name.rfind('.'); dot != std::string::npos) {
        name.erase(dot);
    }
    return name;
}

void printNames(std::FILE* out) {
    for (const auto& e : entries()) {
        std::fprintf(out, "  %s\n", e.name.c_str());
    }
}

}  // namespace

// The result lets a static bool's initialiser make the call.
bool registerTest(const char* sourceFile, RunTest run) {
    entries().push_back({baseName(sourceFile), run});
    return true;
}

}  // namespace quarnel::test

int main(int argc, char* argv[]) {
    using namespace quarnel::test;
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s <test> [QtTest options]\ntests in this program:\n", argv[0]);
        printNames(stderr);
        return 2;
    }
    for (const auto& e : entries()) {
        if (e.name == argv[1]) {
            // QtTest sees the program's name and then the options after the test's.
            argv[1] = argv[0];
            // For `tests_state test_state -v2`, argc drops from 3 to 2 and the test sees
            // `tests_state -v2`.
            return e.run(argc - 1, argv + 1);
        }
    }
    std::fprintf(stderr, "%s: no test named \"%s\"; tests in this program:\n", argv[0], argv[1]);
    printNames(stderr);
    return 2;
}
