// Whole-application benchmark: the client, offscreen against quarneld-sim, and
// beside it an empty Qt Widgets window of the same size, run alternately.
// Prints `name: value` lines; each client figure is followed by the empty
// window's (`_empty`) and their ratio (`_ratio` = client / empty, left out
// when the empty window's figure is zero). Each screen's start is also set
// beside the empty window showing a line in each of that screen's fonts
// (`_text`): what the fonts alone cost a window here.
#include "driver/launcher.h"
#include "driver/process_stats.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

using namespace quarnel::bench;

namespace {

// Starts vary by a quarter from one to the next on a shared machine.
constexpr int kFirstFrameRuns = 11;
constexpr int kStallRuns = 3;
constexpr int kIdleSeconds = 10;
constexpr int kSettleMs = 2000;  // after the first frame: loads, animations, caches
constexpr qsizetype kLogBytes = 8 * 1024 * 1024;

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void print(const char* name, double client, double empty) {
    std::printf("%s: %.2f\n", name, client);
    std::printf("%s_empty: %.2f\n", name, empty);
    if (empty > 0) std::printf("%s_ratio: %.2f\n", name, client / empty);
    std::fflush(stdout);
}

double rssMiB(const Run& run) { return residentKiB(run.probe->pid()) / 1024.0; }

// The service's answer to get_log: 8 MiB of log lines.
QByteArray bigLogAnswer() {
    const QByteArray line = "2026-12-15T14:00:00.000Z INFO [route] node 42 status ROUTE_ACTIVE latency 37 ms\\n";
    QByteArray content;
    content.reserve(kLogBytes + line.size());
    while (content.size() < kLogBytes) content += line;
    return "answer get_log {\"content\":\"" + content + "\",\"platform\":\"linux x86_64\"}";
}

struct Idle {
    double cpuMs = 0;
    double wakeups = 0;
};

Idle idle(const Run& run) {
    const ProcessUsage before = processUsage(run.probe->pid());
    QThread::sleep(kIdleSeconds);
    const ProcessUsage after = processUsage(run.probe->pid());
    return {(after.cpuNs - before.cpuNs) / 1e6, double(after.contextSwitches - before.contextSwitches)};
}

double stallOnce(Run& run, const QByteArray& command) { return run.probe->request(command, "stall_ms").toDouble(); }

// Median over a few runs of a command answered with "stall_ms <ms>".
double stall(Run& run, const QByteArray& command, const std::function<void()>& before = {}) {
    std::vector<double> ms;
    for (int i = 0; i < kStallRuns; ++i) {
        if (before) before();
        ms.push_back(stallOnce(run, command));
    }
    return median(ms);
}

double fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

void printText(const char* name, double client, double empty, double text) {
    std::printf("%s_text: %.2f\n", name, text);
    std::printf("%s_text_to_empty: %.2f\n", name, text / empty);
    std::printf("%s_client_to_text: %.2f\n", name, client / text);
    std::fflush(stdout);
}

void firstFrames(Launcher& launcher) {
    // One untimed start each, so that all find the libraries in the page cache.
    for (Program p : {Program::client, Program::empty, Program::text}) launcher.start(p, Screen::signin).finish();
    for (Screen screen : {Screen::signin, Screen::privacy}) {
        const bool signin = screen == Screen::signin;
        std::map<Program, std::vector<double>> ms;
        for (int i = 0; i < kFirstFrameRuns; ++i) {
            for (Program p : {Program::client, Program::empty, Program::text}) {
                Run run = launcher.start(p, screen);
                ms[p].push_back(run.firstFrameMs);
                run.finish();
            }
        }
        const std::vector<double>& client = ms[Program::client];
        const std::vector<double>& empty = ms[Program::empty];
        const std::vector<double>& text = ms[Program::text];
        const char* name = signin ? "signin_first_frame_ms" : "privacy_first_frame_ms";
        print(name, median(client), median(empty));
        printText(name, median(client), median(empty), median(text));
        // Noise only ever adds: the fastest starts show what each costs.
        name = signin ? "signin_first_frame_fastest_ms" : "privacy_first_frame_fastest_ms";
        print(name, fastest(client), fastest(empty));
        printText(name, fastest(client), fastest(empty), fastest(text));
    }
}

void signInScreen(Launcher& launcher) {
    double rss[2];
    Idle quiet[2], later[2];
    for (Program p : {Program::client, Program::empty}) {
        Run run = launcher.start(p, Screen::signin);
        QThread::msleep(kSettleMs);
        rss[int(p)] = rssMiB(run);
        quiet[int(p)] = idle(run);
        // The focused field's caret stops blinking 10 s after the last input.
        later[int(p)] = idle(run);
        run.finish();
    }
    print("signin_rss_mib", rss[0], rss[1]);
    print("signin_idle_10s_cpu_ms", quiet[0].cpuMs, quiet[1].cpuMs);
    print("signin_idle_10s_wakeups", quiet[0].wakeups, quiet[1].wakeups);
    print("signin_idle_next_10s_cpu_ms", later[0].cpuMs, later[1].cpuMs);
    print("signin_idle_next_10s_wakeups", later[0].wakeups, later[1].wakeups);

    // The probe against the application itself, built by the same main.
    Run orlix = launcher.start(Program::orlix, Screen::signin);
    QThread::msleep(kSettleMs);
    const double orlixRss = rssMiB(orlix);
    orlix.finish();
    std::printf("signin_rss_mib_orlix: %.2f\n", orlixRss);
    std::printf("signin_rss_mib_probe_to_orlix: %.2f\n", rss[0] / orlixRss);
}

void privacyScreen(Launcher& launcher) {
    struct Figures {
        double rss = 0, mapRss = 0, afterZoomPanRss = 0;
        Idle quiet;
        double zoomStall = 0, panStall = 0, logStall = 0, languageStall = 0;
    } f[2];
    const QByteArray logAnswer = bigLogAnswer();
    for (Program p : {Program::client, Program::empty}) {
        Figures& out = f[int(p)];
        Run run = launcher.start(p, Screen::privacy);
        QThread::msleep(kSettleMs);
        out.rss = rssMiB(run);
        run.probe->request("resize 1200 720", "ok");
        QThread::msleep(kSettleMs);
        out.mapRss = rssMiB(run);
        out.quiet = idle(run);
        // Memory after one zoom in and out and one pan; the stalls over more.
        std::vector<double> zoom{stallOnce(run, "zoom")}, pan{stallOnce(run, "pan")};
        QThread::msleep(kSettleMs);
        out.afterZoomPanRss = rssMiB(run);
        while (zoom.size() < size_t(kStallRuns)) {
            zoom.push_back(stallOnce(run, "zoom"));
            pan.push_back(stallOnce(run, "pan"));
        }
        out.zoomStall = median(zoom);
        out.panStall = median(pan);
        out.logStall = stall(run, "get-log", [&] {
            if (run.sim) run.sim->request(logAnswer, "OK answer");
        });
        out.languageStall = stall(run, "language");
        run.finish();
    }
    print("privacy_rss_mib", f[0].rss, f[1].rss);
    print("privacy_map_rss_mib", f[0].mapRss, f[1].mapRss);
    print("privacy_map_after_zoom_pan_rss_mib", f[0].afterZoomPanRss, f[1].afterZoomPanRss);
    print("privacy_map_idle_10s_cpu_ms", f[0].quiet.cpuMs, f[1].quiet.cpuMs);
    print("privacy_map_idle_10s_wakeups", f[0].quiet.wakeups, f[1].quiet.wakeups);
    // The empty window's figures are the event loop's own noise over the same spans.
    print("stall_map_zoom_ms", f[0].zoomStall, f[1].zoomStall);
    print("stall_map_pan_ms", f[0].panStall, f[1].panStall);
    print("stall_get_log_8mib_ms", f[0].logStall, f[1].logStall);
    print("stall_language_change_ms", f[0].languageStall, f[1].languageStall);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Launcher launcher;
    if (!launcher.valid()) return 1;
    std::printf("first_frame_runs: %d\nstall_runs: %d\n", kFirstFrameRuns, kStallRuns);
    firstFrames(launcher);
    signInScreen(launcher);
    privacyScreen(launcher);
    return 0;
}
